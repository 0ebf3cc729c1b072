#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

namespace platform {
class Scheduler;
}

#include "VeskaDock/store/FileRecoveryReport.h"
#include "VeskaDock/store/FileTransferActivity.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"

namespace veskadock {

// What recovering the file operations an earlier run left unfinished found: the lists
// behind the counts of the report.
struct FileRecoveryItems {
    // Texts awaiting the user, each begun with "副本：", "移动：", "替换：" or "压缩：".
    std::vector<std::string> pending;
    std::vector<zavorovu::FolderMove::RecoveredCopy> retainedCopies;
    std::vector<zavorovu::FolderMove::PendingMove> pendingMoves;
    std::vector<zavorovu::FolderDropReplacement::Retained> replacements;

    friend bool operator==(const FileRecoveryItems&, const FileRecoveryItems&) = default;
};

// What the user is told of a recovery: one sentence for each kind of outcome, always in
// the same order; empty when there is nothing to tell.
std::string fileRecoverySummary(const FileRecoveryReport& report, const FileRecoveryItems& items);

// The file tasks as the file actions, the transfer list and the menus share them: how
// many run and which, the recovery of interrupted operations with its outcome, and
// whether quitting has closed file operations. The store owns it and hands it out as
// `store.fileOperations()`. Published properties announce as the store's do; plain ones
// announce nothing. Main thread only.
class FileTransferState final : public QObject {
    Q_OBJECT

public:
    explicit FileTransferState(QObject* parent = nullptr);

    // Published.
    std::int64_t fileTransfers() const { return fileTransfers_; }
    const std::vector<FileTransferActivity>& transfers() const { return transfers_; }
    std::int64_t copyRecoveryPending() const { return copyRecoveryPending_; }
    bool copyRecoveryInProgress() const { return copyRecoveryInProgress_; }
    const std::optional<FileRecoveryReport>& fileRecoveryReport() const { return fileRecoveryReport_; }
    void setFileTransfers(std::int64_t value);
    void setTransfers(std::vector<FileTransferActivity> value);
    void setCopyRecoveryPending(std::int64_t value);
    void setCopyRecoveryInProgress(bool value);
    void setFileRecoveryReport(std::optional<FileRecoveryReport> value);

    // The running tasks: each listed one is counted, and so is file work that runs
    // without an entry (it counts itself with `countFileTask`).
    static constexpr std::size_t transferLimit = 32;
    // Lists a task the user sees and may cancel, counted until `finishTransfer`: a fresh
    // id and a control whose reports, from any thread, reach the entry on the main
    // thread through `scheduler`. None while quitting or with `transferLimit` listed.
    std::optional<FileTransferActivity> beginTransfer(const std::string& title, platform::Scheduler& scheduler);
    // Why `beginTransfer` refuses now, localized; empty when it would not.
    std::string transferRefusal() const;
    // The task ended, whichever way: its entry goes and the count drops; an id not
    // listed changes nothing.
    void finishTransfer(const zavorovu::Uuid& id);
    // Asks every listed task to stop; each stays listed until it has ended.
    void cancelTransfers();
    // One more (or one fewer) running file task.
    void countFileTask(int delta);

    // Plain. The lists go with the report: they are changed right after it is published.
    const FileRecoveryItems& fileRecoveryItems() const { return fileRecoveryItems_; }
    void setFileRecoveryItems(FileRecoveryItems value);
    // The application is quitting: no file operation may start.
    bool fileOperationsClosing() const { return fileOperationsClosing_; }
    void setFileOperationsClosing(bool value);

signals:
    void objectWillChange();
    void fileTransfersChanged(const std::int64_t& value);
    void transfersChanged(const std::vector<FileTransferActivity>& value);
    void copyRecoveryPendingChanged(const std::int64_t& value);
    void copyRecoveryInProgressChanged(const bool& value);
    void fileRecoveryReportChanged(const std::optional<FileRecoveryReport>& value);
    // A listed task's report came in after it was asked to stop.
    void transferCancelled(const zavorovu::Uuid& id);

private:
    void report(const zavorovu::Uuid& id, zavorovu::FileTransferControl::Snapshot snapshot);

    std::int64_t fileTransfers_ = 0;
    std::vector<FileTransferActivity> transfers_;
    std::int64_t copyRecoveryPending_ = 0;
    bool copyRecoveryInProgress_ = false;
    std::optional<FileRecoveryReport> fileRecoveryReport_;
    FileRecoveryItems fileRecoveryItems_;
    bool fileOperationsClosing_ = false;
};

}  // namespace veskadock
