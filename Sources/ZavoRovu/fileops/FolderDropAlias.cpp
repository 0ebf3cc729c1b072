#include "ZavoRovu/fileops/FolderDropAlias.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAliasFaults.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/FolderDropStaging.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

namespace zavorovu {

namespace {

constexpr const char* aliasName = "alias";

bool isOurLink(const FileStatus& status) { return status.isSymbolicLink(); }

constexpr folderdrop::StagingKind staging{
    .journal = "PendingAliases",
    .prefix = FolderDropAlias::stagingPrefix,
    .inner = aliasName,
    .innerIsOurs = isOurLink,
    .recordLabel = "alias record",
    .maximumRecordBytes = FolderDropAlias::maximumRecordBytes,
    .invalidRecord = texts::invalidAliasRecord,
    .otherItemsKept = "替身暂存文件夹中有其他项目，已保留",
    .createdPoint = faults::alias::recordCreated,
    .writtenPoint = faults::alias::recordTemporaryWritten,
    .publishedPoint = faults::alias::recordPublished,
};

}  // namespace

std::string FolderDropAlias::folder(const std::string& directory) {
    return folderdrop::journalFolder(staging, directory);
}

FolderDropAlias::Result FolderDropAlias::make(const std::string& source, const FileEntrySnapshot& state,
                                              const std::string& target, FileTransferControl* control,
                                              const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (control != nullptr) control->begin(source, std::nullopt);
    const std::string parentPath = paths::parent(target);
    const FileEntryIdentity parentIdentity = FileEntryIdentity::read(parentPath, fs);
    if (!parentIdentity.isDirectory()) throw FolderDropFailure::destinationChanged();

    const folderdrop::StagingRecord record{context.uuids->next(), parentPath, parentIdentity};
    FileDescriptor handle = folderdrop::writeStagingRecord(staging, record, directory, context);
    context.reach(faults::alias::recordWritten);
    const std::string stagingPath = paths::join(parentPath, folderdrop::stagingName(staging, record.id));
    try {
        fs.makeDirectory(AT_FDCWD, stagingPath, 0700);
    } catch (...) {
        handle.reset();
        try {
            folderdrop::removeStagingRecord(staging, fs, directory, record.id);
        } catch (...) {}
        throw;
    }
    // `keepRecord`: the alias's name may not be durable yet, and the record makes the
    // next start look again.
    const auto cleanUp = [&](bool keepRecord) {
        try {
            FileDescriptor parent = openFile(fs, AT_FDCWD, parentPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (FileEntryIdentity::of(fs.status(parent.get(), "", AT_EMPTY_PATH)) == parentIdentity &&
                folderdrop::removeStaging(staging, fs, parent.get(), record.id)) {
                context.reach(faults::alias::stagingRemoved);
                if (!keepRecord) folderdrop::removeStagingRecord(staging, fs, directory, record.id);
            }
        } catch (...) {
            // The record stays; the next start sweeps the staging folder.
        }
    };
    Result result{target, std::nullopt};
    try {
        context.reach(faults::alias::stagingCreated);
        fs.makeSymbolicLink(source, AT_FDCWD, paths::join(stagingPath, aliasName));
        context.reach(faults::alias::linkMade);
        if (control != nullptr) control->checkCancellation();
        if (FileEntrySnapshot::read(source, fs) != state) throw FolderDropFailure::sourceChanged();
        const FileEntryIdentity stagingIdentity = FileEntryIdentity::read(stagingPath, fs);
        if (const int syncError = FolderMove::rename(paths::join(stagingPath, aliasName), target, stagingIdentity,
                                                     parentIdentity, context);
            syncError != 0)
            result.durabilityWarning = LF("替身已创建，但文件夹未能同步到磁盘，下次启动时会再核对：%@",
                                          failureText(posixError(syncError, "fsync")));
        context.reach(faults::alias::published);
    } catch (...) {
        cleanUp(false);
        throw;
    }
    cleanUp(result.durabilityWarning.has_value());
    return result;
}

FolderDropAlias::Sweep FolderDropAlias::sweep(const std::string& directory, const MoveContext& context) {
    folderdrop::StagingSweep swept = folderdrop::sweepStaging(staging, directory, context);
    return Sweep{swept.removed, swept.active, std::move(swept.problems)};
}

}  // namespace zavorovu
