/*
 * Copies a file or folder tree to a staging name beside its target and renames it into place once
 * it is complete. copyInto only works out the full destination; copy checks the paths, holds both
 * parent folders open, refuses a taken name or a copy into itself, then stages, publishes and
 * syncs. With a recovery directory, a journal ticket is begun before the copier starts. Success
 * and failure both pass through cleanUp, where the flags published and synchronized decide what
 * may be removed.
 */
#include "ZavoRovu/fileops/FolderTransfer.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

namespace zavorovu {

namespace {}  // namespace

FolderTransfer::Result FolderTransfer::copyInto(const std::string& source, const std::string& folder,
                                                FileTransferControl* control,
                                                const std::optional<std::string>& recoveryDirectory,
                                                const MoveContext& context) {
    // For example, "/a/b" copied into "/c" gets the destination "/c/b".
    const std::string name = paths::lastComponent(paths::trimmed(source));
    return copy(source, paths::join(paths::trimmed(folder), name), control, recoveryDirectory, std::nullopt, context);
}

FolderTransfer::Result FolderTransfer::copy(const std::string& sourcePath, const std::string& destinationPath,
                                            FileTransferControl* control,
                                            const std::optional<std::string>& recoveryDirectory,
                                            const std::optional<std::string>& displayName, const MoveContext& context) {
    // Begun before the checks, so a refusal below already belongs to a started transfer.
    if (control != nullptr) control->begin(sourcePath, displayName);
    // Paths must be absolute, and a NUL inside one would cut it short in a system call.
    for (const auto* path : {&sourcePath, &destinationPath})
        if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) refuse("只能拖入本机文件");
    FileSystem& fs = context.fs();

    const std::string source = paths::trimmed(sourcePath);
    const std::string destination = paths::trimmed(destinationPath);
    const std::string sourceName = paths::lastComponent(source);
    const std::string targetName = paths::lastComponent(destination);
    if (!validName(sourceName) || !validName(targetName)) refuse("只能拖入本机文件");

    // Only the parent is resolved, so a source that is itself a symbolic link remains the item to
    // copy.
    const std::string sourceParentPath = paths::resolve(fs, paths::parent(source));
    std::string folderPath;
    try {
        folderPath = paths::resolve(fs, paths::parent(destination));
    } catch (const std::system_error&) {
        refuse("目标文件夹不存在");
    }
    FileDescriptor folder;
    try {
        folder = openFile(fs, AT_FDCWD, folderPath, O_RDONLY | O_DIRECTORY);
    } catch (const std::system_error& error) {
        // Only a missing folder, or something that is not one, gets this text; a permission error,
        // for instance, is passed on as it is.
        if (error.code().value() == ENOENT || error.code().value() == ENOTDIR) refuse("目标文件夹不存在");
        throw;
    }
    // Taken from the open descriptor, to be compared below with the folder that the ticket
    // recorded.
    const FileStatus folderStatus = fs.status(folder.get(), "", AT_EMPTY_PATH);

    // The source is reached through its resolved parent's descriptor from here on.
    FileDescriptor sourceParent = openFile(fs, AT_FDCWD, sourceParentPath, O_RDONLY | O_DIRECTORY);
    const FileStatus sourceStatus = fs.status(sourceParent.get(), sourceName, AT_SYMLINK_NOFOLLOW);
    const FileEntryIdentity sourceIdentity = FileEntryIdentity::of(sourceStatus);

    // Compared by identity before the name is reported as taken, so copying "/a/x" onto "/a/x" is
    // refused as a copy onto itself.
    const bool targetTaken = existsAt(folder.get(), targetName, fs);
    if (targetTaken &&
        FileEntryIdentity::of(fs.status(folder.get(), targetName, AT_SYMLINK_NOFOLLOW)) == sourceIdentity)
        refuse("不能将文件夹复制到自身或其子目录");
    // A folder copied into its own subtree would keep meeting its own output.
    if (sourceStatus.isDirectory() && folderLiesWithin(folder.get(), sourceIdentity, fs))
        refuse("不能将文件夹复制到自身或其子目录");
    if (targetTaken) throw ConfigError::invalid(LF(texts::nameTaken, sourceName));

    std::unique_ptr<FolderCopyJournal::Ticket> ticket;
    std::string staging;
    if (recoveryDirectory) {
        ticket = FolderCopyJournal::begin(folderPath, *recoveryDirectory, context);
        // The ticket was begun by path, while the copy goes through the descriptor. If the two
        // differ, recovery would look in the wrong folder, so the ticket is finished before
        // anything is staged.
        if (ticket->entry().device != folderStatus.device || ticket->entry().inode != folderStatus.inode) {
            FolderCopyJournal::finish(*ticket, *recoveryDirectory, context);
            refuse(texts::targetFolderChanged);
        }
        staging = ticket->entry().stagingName();
    } else {
        // The same prefix with a fresh UUID, but no record covers this staging item if the process
        // dies.
        staging = FolderCopyJournal::stagingPrefix() + context.uuids->next().text();
    }
    context.reach(faults::transfer::journalWritten);

    const std::string target = paths::join(folderPath, targetName);
    FileTreeCopier copier(context, control);
    std::optional<std::string> durabilityWarning;
    bool published = false;
    bool synchronized = false;
    // Swallows its own errors, so they never replace the copy's real outcome. The staging item is
    // removed only while unpublished; after the rename it is the user's file.
    const auto cleanUp = [&] {
        if (!published && copier.created()) {
            try {
                removeTree(fs, folder.get(), staging, copier.created());
                fs.fsync(folder.get());
            } catch (...) {
                // The record stays for the next start's recovery.
            }
        }
        // A published name that may not be durable keeps its record: after a crash the
        // staging item could come back, and only the record lets recovery remove it.
        if (ticket && (!published || synchronized)) {
            try {
                FolderCopyJournal::finish(*ticket, *recoveryDirectory, context);
            } catch (...) {}
        }
        ticket.reset();
    };
    // Each file and folder of the copy is durable before its name is published: a copy
    // that reports success holds all of it after a power cut.
    copier.synchronize();
    try {
        try {
            copier.copy(sourceParent.get(), sourceName, sourceIdentity, folder.get(), staging);
        } catch (...) {
            rethrowNamingFullDisk(sourceName, folderPath);
        }
        // The last check for cancellation: once the rename has happened, the copy stands.
        if (control != nullptr) control->checkCancellation();
        context.reach(faults::transfer::beforePublish);
        try {
            // The name may have been taken while the bytes were copied. The earlier check only
            // saves that work; this rename is what keeps an existing item from being replaced.
            fs.renameNoReplace(folder.get(), staging, folder.get(), targetName);
        } catch (const std::system_error& error) {
            if (error.code().value() == EEXIST) throw ConfigError::invalid(LF(texts::nameTaken, sourceName));
            rethrowNamingFullDisk(sourceName, folderPath);
        }
        // Set straight after the rename, so that a later exception cannot make cleanUp treat the
        // copy as unfinished.
        published = true;
        context.reach(faults::transfer::published);
        // The new name is durable before the record that covers it goes. The copy is in
        // place all the same when that fails: the record stays for the next start.
        try {
            fs.fsync(folder.get());
            synchronized = true;
        } catch (const std::system_error&) {
            // Reported in the result and not thrown, because the copy is already in place.
            durabilityWarning = LF("副本已放好，但未能确认已写入磁盘，下次启动时会再次核对：%@", target);
        }
        if (synchronized) context.reach(faults::transfer::folderSynced);
    } catch (...) {
        // Runs before the exception leaves, while the folder descriptor and ticket it needs are
        // still alive.
        cleanUp();
        // A copy that was cancelled ends as cancelled, whatever else went wrong.
        if (control != nullptr && control->isCancelled() && !published) throw CancellationError();
        throw;
    }
    cleanUp();
    return Result{target, durabilityWarning};
}

}  // namespace zavorovu
