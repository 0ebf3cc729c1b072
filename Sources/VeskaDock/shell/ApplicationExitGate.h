#pragma once

#include <functional>
#include <memory>

#include <QMetaObject>

#include "Platform/Cancellable.h"
#include "Platform/CancellationToken.h"
#include "VeskaDock/docks/TerminationRestores.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;

// Winds down the file work of a quit: from the first request on, the store refuses new
// file work and pending drop reads are dropped; the listed transfers are cancelled and
// the gate waits until no file work runs. Main thread only.
class FileTransferExitGate {
public:
    // Asks running work the store does not list to stop as well; it ends on its own and
    // counts down.
    using CancelTransfers = std::function<void()>;

    FileTransferExitGate(platform::Scheduler& scheduler, CancelTransfers cancelTransfers = {});
    ~FileTransferExitGate();
    FileTransferExitGate(const FileTransferExitGate&) = delete;
    FileTransferExitGate& operator=(const FileTransferExitGate&) = delete;

    // True while it already waits (nothing else then). Otherwise closes the store to
    // file work; false when no transfer runs. Else cancels them, says so in the store's
    // message, and calls `finished` once on the main thread after the count reached
    // zero; true.
    bool request(DockStore& store, std::function<void()> finished);
    bool isWaiting() const { return waiting_; }

private:
    platform::Scheduler& scheduler_;
    CancelTransfers cancelTransfers_;
    bool waiting_ = false;
    QMetaObject::Connection observation_;
    platform::ScopedCancellable delivery_;
};

// Holds a quit back until what the application changed is given back, in this order:
// file transfers end, reserved windows get their frames back (at most 1.2 s), the
// system Dock's preferences come back (at most 3 s). The wait for the transfers has an
// overall deadline, and a forced request ends it at once: the restores then run anyway,
// so a hung transfer never leaves the user with nothing but killing the process. Main
// thread only; discarding the gate cancels its restores.
class ApplicationExitGate {
public:
    static constexpr double reservationTimeout = 1.2;
    static constexpr double systemDockTimeout = 3;
    static constexpr double transferDeadline = 12;

    enum class State { idle, waitingForTransfers, restoring, finished };

    explicit ApplicationExitGate(platform::Scheduler& scheduler, FileTransferExitGate::CancelTransfers cancel = {});
    ~ApplicationExitGate();
    ApplicationExitGate(const ApplicationExitGate&) = delete;
    ApplicationExitGate& operator=(const ApplicationExitGate&) = delete;

    // True when the quit must wait: `finished` then runs once, later, on the main
    // thread. False when it may go on now (`finished` never runs). A request while the
    // gate waits is absorbed (true); with `force`, it stops waiting for the transfers and
    // runs the restores now. `native` and `reservation` may be absent, and must outlive
    // the gate's restores.
    bool request(DockStore& store, SystemDockTermination* native, ReservationTermination* reservation,
                 std::function<void()> finished, bool force = false);

    State state() const { return state_; }
    bool isWaiting() const { return state_ != State::idle; }
    const FileTransferExitGate& files() const { return files_; }

private:
    struct Restore;
    static platform::Task<void> restore(std::shared_ptr<Restore> restore);
    void startRestores();

    platform::Scheduler& scheduler_;
    FileTransferExitGate files_;
    State state_ = State::idle;
    SystemDockTermination* native_ = nullptr;
    ReservationTermination* reservation_ = nullptr;
    std::function<void()> finished_;
    platform::ScopedCancellable deadline_;
    platform::CancellationToken task_;
    std::shared_ptr<ApplicationExitGate*> self_ = std::make_shared<ApplicationExitGate*>(this);
};

}  // namespace veskadock
