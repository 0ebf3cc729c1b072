/*
 * Moves a file or folder in journaled steps that can be undone. moveResult drives them: begin
 * checks everything and writes a locked journal, stage renames the item to a private name in its
 * own folder, publish renames it to the target or copies it across devices, and finish deletes the
 * journal. If a step after begin fails, restore renames the staged item back. The Ticket carries
 * the entry, the journal's descriptor and the outcome flags between the steps. The journal has to
 * exist before the first rename and may go only when nothing is left under the stage name.
 */
#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderMoveFaults.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace zavorovu {

namespace {

// Fails on anything but a directory and on a symlink as the last component; links earlier in the
// path are still followed.
FileDescriptor openFolder(FileSystem& fs, const std::string& path) {
    return openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

// The guarded rename. Returns the errno of a failing sync of the two folders after
// the rename happened (0 when both were synced); the rename itself throws.
int renameBetween(const MoveContext& context, const std::string& from, const std::string& to,
                  const FileEntryIdentity& sourceParent, const FileEntryIdentity& targetParent,
                  std::string_view point) {
    FileSystem& fs = context.fs();
    const std::string fromFolderPath = paths::parent(from);
    const std::string toFolderPath = paths::parent(to);
    FileDescriptor fromFolder = openFolder(fs, fromFolderPath);
    FileDescriptor toFolder = openFolder(fs, toFolderPath);
    // The identity is read by path after the descriptor was opened, and compared with the one the
    // caller recorded. The loop below then checks that path and descriptor mean the same folder.
    const FileEntryIdentity fromIdentity = FileEntryIdentity::read(fromFolderPath, fs);
    if (!fromIdentity.isDirectory()) refuse("恢复目录不是普通文件夹");
    if (fromIdentity != sourceParent) refuse("文件夹已改变，移动已停止");
    const FileEntryIdentity toIdentity = FileEntryIdentity::read(toFolderPath, fs);
    if (!toIdentity.isDirectory()) refuse("恢复目录不是普通文件夹");
    if (toIdentity != targetParent) refuse("文件夹已改变，移动已停止");
    // Ties the verified folders to the descriptors the rename uses.
    for (const auto& [fd, identity] :
         {std::pair{fromFolder.get(), fromIdentity}, std::pair{toFolder.get(), toIdentity}}) {
        FileStatus status;
        try {
            // AT_EMPTY_PATH makes this describe the descriptor itself, so a folder swapped in at
            // the path between the open and the read shows up as a different device or inode.
            status = fs.status(fd, "", AT_EMPTY_PATH);
        } catch (const std::system_error&) {
            refuse("文件夹已替换，移动已停止");
        }
        if (status.device != identity.device || status.inode != identity.inode) refuse("文件夹已替换，移动已停止");
    }
    // Uses the verified descriptors and bare names, so replacing a folder at either path after the
    // checks does not redirect the rename.
    fs.renameNoReplace(fromFolder.get(), paths::lastComponent(from), toFolder.get(), paths::lastComponent(to));
    context.reach(point);
    // Both names are durable before any journal that covers them goes.
    try {
        fs.fsync(toFolder.get());
        // When both names are in one folder, as in stage and restore, the first sync already
        // covers them.
        if (fromIdentity != toIdentity) fs.fsync(fromFolder.get());
    } catch (const std::system_error& error) {
        // Zero is reserved for "synced", so an error without a code is reported as EIO.
        return error.code().value() != 0 ? error.code().value() : EIO;
    }
    return 0;
}

// Rethrows to find the exception's type. Cancellations and exceptions outside std::exception give
// an empty text, which moveResult takes as "no reason to show".
std::string descriptionOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return "";
    } catch (const std::exception& error) {
        return failureText(error);
    } catch (...) {
        return "";
    }
}

}  // namespace

// A non-zero return still means the entry has moved; only the sync failed. The caller has to check
// it.
int FolderMove::rename(const std::string& from, const std::string& to, const FileEntryIdentity& sourceParent,
                       const FileEntryIdentity& targetParent, const MoveContext& context) {
    return renameBetween(context, from, to, sourceParent, targetParent, faults::folderMove::renamed);
}

// All checks come before the journal is written, so a refusal by one of them leaves no record.
// When this returns, the item is still under its source name.
std::unique_ptr<FolderMove::Ticket> FolderMove::begin(const std::string& sourcePath, const std::string& targetPath,
                                                      const FileEntryIdentity& expected, const std::string& directory,
                                                      const MoveContext& context) {
    requireLocalPath(sourcePath);
    requireLocalPath(targetPath);
    requireLocalPath(directory);
    FileSystem& fs = context.fs();
    const std::string source = paths::trimmed(sourcePath);
    const std::string target = paths::trimmed(targetPath);
    const std::string sourceName = paths::lastComponent(source);
    const std::string targetName = paths::lastComponent(target);
    if (!validName(sourceName) || !validName(targetName)) refuse("源和目标相同，文件未移动");

    // Only the parent folders are resolved. The last name is joined on as given, so moving a
    // symlink moves the link and not what it points to.
    const std::string sourceParent = paths::resolve(fs, paths::parent(source));
    const std::string targetParent = paths::resolve(fs, paths::parent(target));
    const std::string resolvedSource = paths::join(sourceParent, sourceName);
    const std::string resolvedTarget = paths::join(targetParent, targetName);
    // Compared after resolving, so two spellings of the same location are recognised as one.
    if (resolvedSource == "/" || resolvedSource == resolvedTarget) refuse("源和目标相同，文件未移动");

    const FileEntryIdentity item = FileEntryIdentity::read(resolvedSource, fs);
    // `expected` is the identity the caller saw earlier; another item that has since taken the
    // same name is refused.
    if (item != expected) refuse("剪切后的源文件已被替换，请重新剪切");
    const FileEntryIdentity sourceDirectory = moves::directoryIdentity(fs, sourceParent);
    const FileEntryIdentity targetDirectory = moves::directoryIdentity(fs, targetParent);
    if (item.isDirectory() && folderLiesWithin(targetParent, item, fs)) refuse("不能移动文件夹到自身或其子目录");
    // The root of a mounted volume has a different device from the folder holding it. With /mnt on
    // device 1 and a volume at /mnt/disk on device 2, 2 != 1 and the move is refused.
    if (item.device != sourceDirectory.device) refuse("不能移动磁盘挂载点，请选择磁盘内的文件");
    // An early answer with a clear message. The name can still be taken before publish.
    if (exists(resolvedTarget, fs)) throw ConfigError::invalid(LF(texts::nameTaken, targetName));

    Entry entry;
    entry.id = context.uuids->next();
    entry.sourceParent = sourceParent;
    entry.targetParent = targetParent;
    entry.sourceName = sourceName;
    entry.targetName = targetName;
    entry.sourceDirectory = sourceDirectory;
    entry.targetDirectory = targetDirectory;
    entry.sourceIdentity = expected;
    // Volume IDs are recorded beside the identities because device numbers can change after a
    // reboot or remount.
    entry.sourceVolumeID = context.volumes->volumeID(sourceParent);
    entry.targetVolumeID = context.volumes->volumeID(targetParent);

    const std::string folderPath = folder(directory);
    makeDurableDirectories(fs, folderPath, privateFolderMode);
    const FileEntryIdentity folderIdentity = moves::directoryIdentity(fs, folderPath);
    FileDescriptor journalFolder =
        moves::openCheckedDirectory(fs, folderPath, folderIdentity, "恢复目录不是普通文件夹");

    // Written under a temporary name and published whole, so that recovery never
    // meets a half-written journal; the lock travels with the descriptor.
    const std::string name = entry.id.text() + ".json";
    // Filled in by writeLockedRecord and then moved into the ticket, which keeps the journal's
    // descriptor open for the rest of the move.
    FileDescriptor handle;
    writeLockedRecord(context, journalFolder.get(),
                      {.temporary = ".write-" + entry.id.text(),
                       .name = name,
                       .writtenPoint = faults::folderMove::journalTemporary,
                       .publishedPoint = faults::folderMove::journalPublished},
                      recordText(entry.toJson()), handle);
    return std::make_unique<Ticket>(std::move(entry), std::move(handle), paths::join(folderPath, name));
}

// Checks the identity on both sides of the rename. The first check avoids a needless move; the
// second proves which item was actually taken.
void FolderMove::stage(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.source(), fs) != entry.sourceIdentity) refuse("源文件已改变，未移动");
    // An error here means the rename happened but was not synced. The throw leads moveResult to
    // restore, which finds the item under its stage name and puts it back.
    if (const int error = renameBetween(context, entry.source(), entry.stage(), entry.sourceDirectory,
                                        entry.sourceDirectory, faults::folderMove::stageRenamed);
        error != 0)
        throw posixError(error, "fsync");
    if (FileEntryIdentity::read(entry.stage(), fs) == entry.sourceIdentity) return;
    // Something else arrived under the source name between the check and the rename.
    restore(ticket, context);
    // The stray item is back under the source name by now, so the second restore, run by
    // moveResult after this throw, finds nothing staged and returns at once.
    refuse("源文件在移动时被替换，已停止");
}

std::string FolderMove::publish(Ticket& ticket, FileTransferControl* control, const MoveContext& context) {
    if (control != nullptr) control->checkCancellation();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.stage(), context.fs()) != entry.sourceIdentity)
        refuse("移动的文件身份已改变，已停止");
    if (entry.sourceDirectory.device == entry.targetDirectory.device) {
        try {
            const int syncError = renameBetween(context, entry.stage(), entry.target(), entry.sourceDirectory,
                                                entry.targetDirectory, faults::folderMove::published);
            // A failed sync is not thrown, since the item already has its target name. The flag
            // makes moveResult leave the journal in place instead.
            ticket.unsynced = syncError != 0;
            return entry.target();
        } catch (const std::system_error& error) {
            // Equal device numbers do not guarantee a rename: Linux also returns EXDEV between two
            // mount points of one filesystem. That case falls through to the copy, while other
            // errors end the move.
            if (error.code().value() != EXDEV) throw;
        }
    }
    copyForMove(ticket, control, context);
    return completeCopiedMove(ticket, control, context);
}

// The journal goes before the receipt. If removing the journal throws, the receipt is still there
// for whoever settles that journal later.
void FolderMove::finish(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (exists(ticket.entry.stage(), fs)) refuse("暂存文件尚未恢复");
    fs.unlink(AT_FDCWD, ticket.path, 0);
    try {
        synchronizeDirectory(paths::parent(ticket.path), fs);
    } catch (...) {
        // A journal that comes back is confirmed at the next start.
    }
    try {
        fs.unlink(AT_FDCWD, paths::join(copies(ticket.recoveryDirectory()), ticket.entry.id.text() + ".json"), 0);
    } catch (...) {
        // Usually there is no receipt.
    }
}

// Returns nothing when there was nothing staged or the item went back cleanly, and a failure text
// when it went back but the notice about the copy could not be written. If it throws, moveResult
// does not call finish.
std::optional<std::string> FolderMove::restore(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    // Covers a failure before stage renamed anything as well as an item already renamed on to the
    // target.
    if (!exists(entry.stage(), fs)) return std::nullopt;
    std::optional<std::string> unrecorded;
    if (const auto receipt = copyReceipt(ticket, context)) {
        // A staged item that no longer matches its verified copy may be half deleted,
        // wherever the copy is now.
        if (FileContentDigest::read(entry.stage(), nullptr, false, fs).content != receipt->content)
            refuse("源暂存内容已变化或部分清理，两处文件和恢复记录均保留，请检查");
        // Only a copy that is really at the target makes two places to tell about.
        bool copyAtTarget = false;
        // Failing to read the target or its volume counts as no copy there: no notice is prepared,
        // and the item still goes back.
        try {
            copyAtTarget =
                moves::sameEntry(receipt->destination, FileEntryIdentity::read(entry.target(), fs),
                                 receipt->destinationVolumeID, context.volumes->volumeID(entry.targetParent));
        } catch (const std::exception&) {}
        if (copyAtTarget) {
            // Putting the item back never waits on the notice: a notice that cannot be
            // written is reported, and the journal and receipt stay to record it later.
            try {
                MoveRecoveryNotices::prepare(ticket.journaledEntry.value_or(entry), *receipt,
                                             ticket.recoveryDirectory(), context);
            } catch (const std::exception& error) {
                unrecorded = failureText(error);
            }
            context.reach(faults::folderMove::noticePrepared);
        }
    }
    const int syncError = renameBetween(context, entry.stage(), entry.source(), entry.sourceDirectory,
                                        entry.sourceDirectory, faults::folderMove::restored);
    // Unlike in publish, a failed sync is thrown, so finish is not reached and the journal stays.
    if (syncError != 0) throw posixError(syncError, "fsync");
    return unrecorded;
}

// Failures of begin pass straight to the caller, as nothing has moved yet. Later ones are captured
// first, so that the rollback runs before any error is reported.
FolderMove::Result FolderMove::moveResult(const std::string& source, const std::string& target,
                                          const FileEntryIdentity& expected, FileTransferControl* control,
                                          const std::string& recoveryDirectory, const MoveContext& context) {
    if (control != nullptr) control->begin(source, std::nullopt);
    const std::unique_ptr<Ticket> ticket = begin(source, target, expected, recoveryDirectory, context);
    context.reach(faults::folderMove::begun);
    std::exception_ptr failure;
    std::string url;
    try {
        if (control != nullptr) control->checkCancellation();
        stage(*ticket, context);
        context.reach(faults::folderMove::staged);
        if (control != nullptr) control->checkCancellation();
        url = publish(*ticket, control, context);
        context.reach(faults::folderMove::publishedSynced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // After an unsynced publish the rename might not survive a power loss, so the journal is
        // kept although the move is reported as done.
        if (!ticket->unsynced) {
            try {
                finish(*ticket, context);
            } catch (...) {
                // The journal left behind is confirmed at the next start.
            }
        }
        // A rename keeps the item's identity, but a copy is a new file, so its own identity is
        // returned when there is one.
        return Result{url, ticket->copiedIdentity.value_or(expected)};
    }

    std::optional<std::string> unrecorded;
    try {
        unrecorded = restore(*ticket, context);
        context.reach(faults::folderMove::rolledBack);
        // With an unwritten notice, finish is skipped because it would delete the journal and
        // receipt that the notice is made from.
        if (!unrecorded) finish(*ticket, context);
    } catch (const std::exception& error) {
        // A failed rollback takes precedence over the original failure, since the user first needs
        // to know where the item is.
        throw ConfigError::invalid(
            LF("移动中断，恢复记录已保留。文件位置：%@。%@", ticket->entry.stage(), failureText(error)));
    }
    // The source is back but a copy also exists at the target. The error has to mention both, so
    // even a cancellation becomes a ConfigError here.
    if (ticket->publishedCopy) {
        // A cancellation gives no reason, and then nothing follows the sentence.
        const std::string& copy = ticket->entry.target();
        const std::string reason = descriptionOf(failure);
        const std::string kept = reason.empty()
                                     ? LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。", copy)
                                     : LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。%@", copy, reason);
        throw ConfigError::invalid((isCancellation(failure) ? L("已取消移动。") : L("移动未完成。")) + kept);
    }
    // With no copy left over, the original exception goes on with its type intact, so callers can
    // still recognise a cancellation.
    std::rethrow_exception(failure);
}

// Drops the identity from the result; a caller that goes on tracking the item after a copy needs
// moveResult.
std::string FolderMove::move(const std::string& source, const std::string& target, const FileEntryIdentity& expected,
                             FileTransferControl* control, const std::string& recoveryDirectory,
                             const MoveContext& context) {
    return moveResult(source, target, expected, control, recoveryDirectory, context).url;
}

}  // namespace zavorovu
