/*
 * Keeps the list of running file tasks and their count, and publishes changes to both. A task
 * enters through beginTransfer, its control's reports are posted to the scheduler and land in
 * report, and finishTransfer takes it out again. The list is replaced as a whole through its
 * setter, never edited in place, so that each change is published. Whoever begins a transfer must
 * finish it, even after a cancel, or its entry keeps occupying a place under the limit.
 */
#include "VeskaDock/store/FileTransferState.h"

#include <algorithm>

#include <QPointer>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/Published.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

FileTransferState::FileTransferState(QObject* parent) : QObject(parent) {}

void FileTransferState::setFileTransfers(std::int64_t value) {
    publish(*this, fileTransfers_, value, &FileTransferState::fileTransfersChanged);
}

void FileTransferState::setTransfers(std::vector<FileTransferActivity> value) {
    publish(*this, transfers_, std::move(value), &FileTransferState::transfersChanged);
}

void FileTransferState::setCopyRecoveryPending(std::int64_t value) {
    publish(*this, copyRecoveryPending_, value, &FileTransferState::copyRecoveryPendingChanged);
}

void FileTransferState::setCopyRecoveryInProgress(bool value) {
    publish(*this, copyRecoveryInProgress_, value, &FileTransferState::copyRecoveryInProgressChanged);
}

void FileTransferState::setFileRecoveryReport(std::optional<FileRecoveryReport> value) {
    publish(*this, fileRecoveryReport_, std::move(value), &FileTransferState::fileRecoveryReportChanged);
}

void FileTransferState::setFileRecoveryItems(FileRecoveryItems value) { fileRecoveryItems_ = std::move(value); }

void FileTransferState::setFileOperationsClosing(bool value) { fileOperationsClosing_ = value; }

std::string FileTransferState::transferRefusal() const {
    if (fileOperationsClosing_) return zavorovu::L("正在退出，请稍后重新打开 VeskaDock 再操作文件。");
    // The limit looks at listed entries, not at the task count, so work that counts itself without
    // an entry takes no place. With 31 listed another may start; with 32 it is refused.
    if (transfers_.size() >= transferLimit) return zavorovu::L("已有 32 个文件任务，请稍后再试。");
    return {};
}

std::optional<FileTransferActivity> FileTransferState::beginTransfer(const std::string& title,
                                                                     platform::Scheduler& scheduler) {
    if (!transferRefusal().empty()) return std::nullopt;
    const zavorovu::Uuid id = zavorovu::Uuid::random();
    // The worker reports on its own thread; only the main thread touches the list.
    auto receive = [self = QPointer<FileTransferState>(this), id,
                    &scheduler](const zavorovu::FileTransferControl::Snapshot& snapshot) {
        // The id and snapshot are copied into the posted task, which may run after the entry or
        // this object is gone; the guarded pointer covers the second case. The scheduler is held
        // by reference and must outlive the control.
        scheduler.post("transfers.progress", [self, id, snapshot] {
            if (self) self->report(id, snapshot);
        });
    };
    auto control = std::make_shared<zavorovu::FileTransferControl>(std::move(receive),
                                                                   [&scheduler] { return scheduler.uptime(); });
    // The control's own snapshot gives the entry its progress before the first report arrives.
    FileTransferActivity activity{id, title, control, control->snapshot()};
    std::vector<FileTransferActivity> listed = transfers_;
    listed.push_back(activity);
    setTransfers(std::move(listed));
    countFileTask(1);
    return activity;
}

void FileTransferState::report(const zavorovu::Uuid& id, zavorovu::FileTransferControl::Snapshot snapshot) {
    const auto found = std::find_if(transfers_.begin(), transfers_.end(),
                                    [&](const FileTransferActivity& activity) { return activity.id == id; });
    // A report posted before finishTransfer can run after it; it finds no entry and is dropped.
    if (found == transfers_.end()) return;
    // A late report of a cancelled task still shows it stopping.
    const bool cancelled = found->control && found->control->isCancelled();
    if (cancelled) snapshot.phase = zavorovu::FileTransferControl::Phase::cancelling;
    std::vector<FileTransferActivity> listed = transfers_;
    // The copy has the same order, so the position found in the current list is valid in it. It
    // must be used before setTransfers replaces that list.
    listed[static_cast<std::size_t>(found - transfers_.begin())].progress = std::move(snapshot);
    setTransfers(std::move(listed));
    if (cancelled) emit transferCancelled(id);
}

void FileTransferState::finishTransfer(const zavorovu::Uuid& id) {
    std::vector<FileTransferActivity> listed = transfers_;
    const auto removed = std::erase_if(listed, [&](const FileTransferActivity& activity) { return activity.id == id; });
    // The count drops only if an entry was removed, so finishing an id twice takes a count of 3 to
    // 2 and leaves it there.
    if (removed == 0) return;
    setTransfers(std::move(listed));
    countFileTask(-1);
}

void FileTransferState::cancelTransfers() {
    // Copies: a control reports as it is cancelled, and the report may come back at once.
    const std::vector<FileTransferActivity> listed = transfers_;
    // Each copy shares ownership of its control, so a control survives the loop even if its entry
    // is removed meanwhile.
    for (const FileTransferActivity& activity : listed)
        if (activity.control) activity.control->cancel();
}

// The count can exceed the list: two listed tasks and one that counted itself make 3.
void FileTransferState::countFileTask(int delta) { setFileTransfers(fileTransfers_ + delta); }

}  // namespace veskadock
