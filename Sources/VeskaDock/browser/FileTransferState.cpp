/*
 * Holds the state of running file transfers and of copy recovery, passing each field to publish
 * with its new value and its change signal, except for the two plain assignments at the end.
 */
#include "VeskaDock/browser/FileTransferState.h"

#include "VeskaDock/store/Published.h"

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

// Assigned without publish, so no change signal goes out from here: whoever depends on these items
// has to read them again after a change.
void FileTransferState::setFileRecoveryItems(FileRecoveryItems value) { fileRecoveryItems_ = std::move(value); }

void FileTransferState::setFileOperationsClosing(bool value) { fileOperationsClosing_ = value; }

}  // namespace veskadock
