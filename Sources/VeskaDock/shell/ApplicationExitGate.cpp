/*
 * Holds back the exit until running file transfers have ended and what was changed on the system
 * is restored. The outer gate first asks the file gate to cancel and wait, then restores the
 * reservation and the system Dock in a coroutine, and last calls the finished callback. A request
 * that returns true means the caller must wait for that callback.
 */
#include "VeskaDock/shell/ApplicationExitGate.h"

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

FileTransferExitGate::FileTransferExitGate(platform::Scheduler& scheduler, CancelTransfers cancelTransfers)
    : scheduler_(scheduler), cancelTransfers_(std::move(cancelTransfers)) {}

FileTransferExitGate::~FileTransferExitGate() { QObject::disconnect(observation_); }

bool FileTransferExitGate::request(DockStore& store, std::function<void()> finished) {
    if (waiting_) return true;
    store.fileOperations().setFileOperationsClosing(true);
    store.cancelDockDropReads();
    // False means the caller may exit at once, and finished is never called. The store has been
    // told that it is closing all the same.
    if (store.fileOperations().fileTransfers() < 1) return false;
    waiting_ = true;
    store.fileOperations().cancelTransfers();
    if (cancelTransfers_) cancelTransfers_();
    store.setMessage(zavorovu::L("正在结束文件操作，完成保存后退出…"));
    // The count announces before it holds the new value; the answer waits for a turn
    // of the main thread, after the transfer that counted down has settled.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    observation_ = QObject::connect(&store.fileOperations(), &FileTransferState::fileTransfersChanged,
                                    &store.fileOperations(), [this, done](const std::int64_t& count) {
                                        if (count > 0 || !*done) return;
                                        QObject::disconnect(observation_);
                                        // Kept in delivery_ and run on a later turn. The exchange
                                        // empties the callback, so it runs once at most.
                                        delivery_ = scheduler_.after(0, "exit.transfers", [done] {
                                            if (auto call = std::exchange(*done, {})) call();
                                        });
                                    });
    return true;
}

struct ApplicationExitGate::Restore {
    std::weak_ptr<ApplicationExitGate*> gate;
    SystemDockTermination* native = nullptr;
    ReservationTermination* reservation = nullptr;
};

ApplicationExitGate::ApplicationExitGate(platform::Scheduler& scheduler, FileTransferExitGate::CancelTransfers cancel)
    : scheduler_(scheduler), files_(scheduler, std::move(cancel)) {}

ApplicationExitGate::~ApplicationExitGate() {
    // Expires the weak pointers first, so a late continuation or a resumed restore finds no gate.
    self_.reset();
    task_.cancel();
}

bool ApplicationExitGate::request(DockStore& store, SystemDockTermination* native, ReservationTermination* reservation,
                                  std::function<void()> finished, bool force) {
    // A second request keeps the first callback and drops its own. With force it only cuts the
    // wait for transfers short.
    if (state_ != State::idle) {
        if (force && state_ == State::waitingForTransfers) startRestores();
        return true;
    }
    const bool nothingToRestore =
        (!native || (!native->holdsOriginal() && !native->hasRecoveryRecord() && !native->isRestoring())) &&
        store.fileOperations().fileTransfers() < 1 && (!reservation || !reservation->needsRestore());
    // state_ stays idle here, so a later request is judged afresh.
    if (nothingToRestore) return files_.request(store, std::move(finished));

    state_ = State::waitingForTransfers;
    native_ = native;
    reservation_ = reservation;
    finished_ = std::move(finished);
    if (native_) native_->beginTermination();
    const std::weak_ptr<ApplicationExitGate*> weak = self_;
    // Shared by the end of the transfers and the deadline; whichever comes second is ignored by
    // the state check in startRestores.
    auto continuation = [weak] {
        if (auto gate = weak.lock()) (*gate)->startRestores();
    };
    if (!files_.request(store, continuation)) {
        startRestores();
    } else {
        deadline_ = scheduler_.after(transferDeadline, "exit.deadline", continuation);
        // The transfers have been asked to cancel, but a forced exit does not wait for them.
        if (force) startRestores();
    }
    return true;
}

void ApplicationExitGate::startRestores() {
    if (state_ != State::waitingForTransfers) return;
    state_ = State::restoring;
    deadline_.cancel();
    platform::start(scheduler_, restore(std::make_shared<Restore>(Restore{self_, native_, reservation_})), task_);
}

platform::Task<void> ApplicationExitGate::restore(std::shared_ptr<Restore> restore) {
    // Works from its own Restore and not from this, because the gate may be destroyed during a
    // co_await. Hence the gate is checked again before each further step.
    if (restore->reservation) co_await restore->reservation->restoreForTermination(reservationTimeout);
    if (restore->native && !restore->gate.expired()) co_await restore->native->restoreForTermination(systemDockTimeout);
    const auto gate = restore->gate.lock();
    if (!gate) co_return;
    ApplicationExitGate& owner = **gate;
    owner.state_ = State::finished;
    // Moved out before the call, so finished_ is already empty while the callback runs.
    if (auto finished = std::exchange(owner.finished_, {})) finished();
}

}  // namespace veskadock
