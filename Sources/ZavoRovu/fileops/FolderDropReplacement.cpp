/*
 * Carries out replacements as a journaled sequence: the record is published before anything moves,
 * so after a crash the journal still names both places. replace goes through begin, stage, the
 * transfer and complete, sharing one Ticket whose descriptor keeps the main record locked; a
 * failure after begin goes to undo, which relies on restoreIncomplete. restore runs the same
 * sequence with a kept old version as the incoming item, then drops that version's own records.
 * begin, stage, complete and restoreIncomplete each compare identities with the disk before
 * acting, since the folder can change between steps.
 */
#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderDropReplacementFaults.h"
#include "ZavoRovu/fileops/FolderDropReplacementRecords.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace zavorovu {

namespace {

using namespace replacements;

// A null control means there is nothing to cancel. Cancellation travels as an exception, so once
// begin has returned it takes the same undo path as a failure.
void checkCancelled(FileTransferControl* control) {
    if (control != nullptr && control->isCancelled()) throw CancellationError();
}

// Undoes a replacement that did not finish; throws `first` when the old entry is back,
// else the message that names both places.
[[noreturn]] void undo(FolderDropReplacement::Ticket& ticket, std::exception_ptr first, const MoveContext& context) {
    try {
        FolderDropReplacement::restoreIncomplete(ticket, context);
    } catch (const std::exception& reason) {
        throw ConfigError::invalid(LF("替换尚未完成，文件保留待核对。旧版本：%@；目标：%@。%@", ticket.entry.backup(),
                                      ticket.entry.target(), failureText(reason)));
    }
    // Reached only when the old entry is back and its records are gone, so the caller sees the
    // original cause, such as a cancellation.
    std::rethrow_exception(first);
}

// The completion of a replacement whose new item is `placed` and whose backup holds
// `moved`. When only the record could not be written and both items are in place,
// the warning that says so; any other failure is thrown, for the caller to undo.
std::optional<std::string> completeOrWarn(FolderDropReplacement::Ticket& ticket, const FileEntryIdentity& placed,
                                          const FileEntryIdentity& moved, const MoveContext& context) {
    try {
        FolderDropReplacement::complete(ticket, placed, context);
        return std::nullopt;
    } catch (const std::exception& error) {
        const std::string problem = failureText(error);
        // complete can fail on its own identity checks as well as on writing the record. Both
        // names are therefore read again, and a read that fails counts as not in place.
        bool inPlace = false;
        try {
            inPlace = FileEntryIdentity::read(ticket.entry.target(), context.fs()) == placed &&
                      FileEntryIdentity::read(ticket.entry.backup(), context.fs()) == moved;
        } catch (...) {}
        // Returned, not thrown, because an undo could not succeed here: the new item occupies the
        // target, and restoreIncomplete refuses an occupied target.
        if (inPlace) return LF("文件已放入，旧版本和恢复记录仍需核对。%@", problem);
        // The inner handler has ended, so this rethrows the error from complete, not one from the
        // two reads.
        throw;
    }
}

}  // namespace

// MARK: steps

std::unique_ptr<FolderDropReplacement::Ticket> FolderDropReplacement::begin(
    const std::string& target, const FileEntrySnapshot& expected, const FileEntryIdentity& parent,
    const std::string& data, const std::optional<std::string>& source,
    const std::optional<FolderDropOperation>& operation, const MoveContext& context) {
    FileSystem& fs = context.fs();
    requireLocalPath(target);
    const std::string name = paths::lastComponent(target);
    if (!validName(name)) throw FolderDropFailure::destinationChanged();
    // Only the parent is resolved. The last component is joined on as given, so the record names
    // the entry in the folder and not what that entry might link to.
    const std::string parentPath = paths::resolve(fs, paths::parent(target));
    if (FileEntryIdentity::read(parentPath, fs) != parent) throw FolderDropFailure::destinationChanged();
    if (FileEntrySnapshot::optional(paths::join(parentPath, name), fs) != expected)
        throw FolderDropFailure::destinationChanged();

    const std::string journal = folder(data);
    makeDurableDirectories(fs, journal, privateFolderMode);
    journalIdentity(fs, journal);
    {
        FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        // With 255 unfinished records this replacement may still start and becomes the 256th; with
        // 256 it is refused before anything is written or moved.
        if (unfinishedRecords(fs.listDirectory(journalFd.get())).size() >= maximumPendingRecords)
            refuse("有较多旧版本待核对，请先查看文件恢复详情");
    }

    Entry entry;
    entry.id = context.uuids->next();
    entry.parent = parentPath;
    entry.name = name;
    entry.parentIdentity = parent;
    entry.old = expected;
    entry.source = source;
    entry.operation = operation;

    const std::string path = paths::join(journal, entry.id.text() + std::string(recordSuffix));
    // Must come before any move, as the record is what leads back to the old entry. replace and
    // restore call begin ahead of their try blocks, so undo never runs without a ticket, and a
    // refusal above has nothing to put back.
    FileDescriptor handle = folderdrop::createLockedRecord(
        context, journal, entry.id, recordText(entry.toJson()), faults::replacement::recordCreated,
        faults::replacement::recordTemporaryWritten, faults::replacement::recordPublished);
    context.reach(faults::replacement::begun);
    return std::make_unique<Ticket>(std::move(entry), std::move(handle), path, data);
}

void FolderDropReplacement::stage(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    // Time has passed since begin. Moving aside an entry other than the recorded one would leave a
    // backup that complete and restoreIncomplete both reject by its identity.
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity)
        throw FolderDropFailure::destinationChanged();
    if (FileEntrySnapshot::optional(entry.target(), fs) != entry.old) throw FolderDropFailure::destinationChanged();
    // No control is passed, so a cancel request is not noticed inside this move; replace and
    // restore check for it just before and just after stage.
    FolderMove::moveResult(entry.target(), entry.backup(), entry.old.identity, nullptr, ticket.data, context);
    context.reach(faults::replacement::staged);
}

void FolderDropReplacement::complete(Ticket& ticket, const FileEntryIdentity& identity, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    // Both items must be in place before the completion is written, because unfinishedRecords
    // stops listing a replacement as soon as its completion exists.
    if (FileEntryIdentity::read(entry.target(), fs) != identity) throw FolderDropFailure::destinationChanged();
    if (FileEntryIdentity::read(entry.backup(), fs) != entry.old.identity)
        throw FolderDropFailure::destinationChanged();

    const std::string journal = paths::parent(ticket.path);
    const std::string stem = stemOf(paths::lastComponent(ticket.path));
    const std::string temporary = stem + std::string(completionTemporarySuffix);
    FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // A temporary file left by a crash is ours; it never holds a completion that counts.
    if (existsAt(journalFd.get(), temporary, fs)) fs.unlink(journalFd.get(), temporary, 0);
    writeRecord(context, journalFd.get(),
                {.temporary = temporary,
                 .name = stem + std::string(completionSuffix),
                 .publication = RecordPublication::replacing,
                 .writtenPoint = faults::replacement::completionWritten,
                 .publishedPoint = faults::replacement::completionPublished},
                recordText(Completion{entry.id, identity}.toJson()));
    context.reach(faults::replacement::completed);
}

void FolderDropReplacement::removeRecord(const std::string& path, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string journal = paths::parent(path);
    // The main record goes last. If the process stops between the unlinks, what remains is a main
    // record without a completion, which unfinishedRecords still lists; the other order could
    // leave a completion that belongs to no record.
    const std::string completion = completionPathOf(path);
    if (exists(completion, fs)) fs.unlink(AT_FDCWD, completion, 0);
    // The same name that complete builds from the stem and completionTemporarySuffix.
    const std::string temporary = completion + ".tmp";
    if (exists(temporary, fs)) fs.unlink(AT_FDCWD, temporary, 0);
    context.reach(faults::replacement::completionRemoved);
    fs.unlink(AT_FDCWD, path, 0);
    context.reach(faults::replacement::recordRemoved);
    synchronizeDirectory(journal, fs);
}

void FolderDropReplacement::restoreIncomplete(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity)
        throw FolderDropFailure::destinationChanged();
    // The backup tells how far the replacement got. If it exists, stage moved the old entry and it
    // has to return; if not, the old entry should still be at the target and only the records need
    // to go.
    const auto backup = FileEntrySnapshot::optional(entry.backup(), fs);
    if (backup) {
        if (backup->identity != entry.old.identity) throw FolderDropFailure::destinationChanged();
        // Anything at the target, even a new item that was just placed, stops the return, so the
        // old entry never overwrites it.
        if (exists(entry.target(), fs)) throw FolderDropFailure::destinationChanged();
        FolderMove::moveResult(entry.backup(), entry.target(), entry.old.identity, nullptr, ticket.data, context);
        context.reach(faults::replacement::restoreMoved);
        // Both names live in the one folder: the old entry is durably back before the
        // record that would find it goes.
        synchronizeDirectory(paths::parent(entry.backup()), fs);
        if (paths::parent(entry.target()) != paths::parent(entry.backup()))
            synchronizeDirectory(paths::parent(entry.target()), fs);
        context.reach(faults::replacement::restoreSynced);
    }
    // Checked on both paths: the record may go only when the old entry is under its own name and
    // nothing is left at the backup. Otherwise it stays as the pointer to both places.
    if (FileEntryIdentity::read(entry.target(), fs) != entry.old.identity || exists(entry.backup(), fs))
        throw FolderDropFailure::destinationChanged();
    removeRecord(ticket.path, context);
}

FolderDropReplacement::Result FolderDropReplacement::replace(
    const std::string& source, const FileEntrySnapshot& state, const std::string& target,
    const FileEntrySnapshot& expected, const FileEntryIdentity& parent, FolderDropOperation operation,
    FileTransferControl* control, const std::string& data, const MoveContext& context) {
    FileSystem& fs = context.fs();
    checkCancelled(control);
    // An item dropped onto itself would be moved aside by stage and then be missing for the
    // transfer.
    if (source == target) throw FolderDropFailure::sourceChanged();
    if (FileEntrySnapshot::read(source, fs) != state) throw FolderDropFailure::sourceChanged();
    const std::unique_ptr<Ticket> ticket = begin(target, expected, parent, data, source, operation, context);

    Result result{ticket->entry.id, std::nullopt, std::nullopt};
    try {
        checkCancelled(control);
        stage(*ticket, context);
        checkCancelled(control);
        // The transfer gets the target as a path, so the folder must still be the one in which the
        // old entry was set aside.
        if (FileEntryIdentity::read(ticket->entry.parent, fs) != parent) throw FolderDropFailure::destinationChanged();
        result.durabilityWarning =
            FolderDropPlan::transfer(source, state, target, operation, control, data, context).durabilityWarning;
        context.reach(faults::replacement::transferred);
        // Read from the target and not taken from `state`, since a copy or an alias is a new entry
        // with its own identity. No cancel check follows the transfer: the new item is already
        // placed.
        const FileEntryIdentity placed = FileEntryIdentity::read(target, fs);
        result.commitWarning = completeOrWarn(*ticket, placed, ticket->entry.old.identity, context);
    } catch (...) {
        // undo never returns, so a result is handed back only when the new item is in place.
        undo(*ticket, std::current_exception(), context);
    }
    return result;
}

FolderDropReplacement::Result FolderDropReplacement::restore(const Entry& entry, const std::string& directory,
                                                             FileTransferControl* control, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity)
        throw FolderDropFailure::destinationChanged();
    if (FileEntryIdentity::read(entry.backup(), fs) != entry.old.identity)
        throw FolderDropFailure::destinationChanged();
    const FileEntrySnapshot kept = FileEntrySnapshot::read(entry.backup(), fs);
    // Whatever is at the target now, which need not be the item once placed there. It becomes the
    // `old` of the new record.
    const FileEntrySnapshot current = FileEntrySnapshot::read(entry.target(), fs);
    checkCancelled(control);
    if (entry.backup() == entry.target()) throw FolderDropFailure::sourceChanged();
    if (FileEntrySnapshot::read(entry.backup(), fs) != kept) throw FolderDropFailure::sourceChanged();

    // Two moves follow under the new record. Say the entry keeps A at its backup and B is at the
    // target: stage moves B to the new record's backup, then A moves from the entry's backup to
    // the target. If the second move fails, undo brings B back and A keeps its place and its
    // records.
    std::unique_ptr<Ticket> ticket = begin(entry.target(), current, entry.parentIdentity, directory, entry.backup(),
                                           FolderDropOperation::move, context);
    Result result{ticket->entry.id, std::nullopt, std::nullopt};
    try {
        checkCancelled(control);
        stage(*ticket, context);
        checkCancelled(control);
        if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity)
            throw FolderDropFailure::destinationChanged();
        // The kept version sat unguarded while the current item was moved aside, so it is compared
        // in full once more before it takes the name.
        if (FileEntrySnapshot::read(entry.backup(), fs) != kept) throw FolderDropFailure::sourceChanged();
        FolderMove::moveResult(entry.backup(), entry.target(), kept.identity, control, directory, context);
        context.reach(faults::replacement::restoreSwapped);
        const FileEntryIdentity placed = FileEntryIdentity::read(entry.target(), fs);
        result.commitWarning = completeOrWarn(*ticket, placed, current.identity, context);
    } catch (...) {
        undo(*ticket, std::current_exception(), context);
    }
    // The swap is made but not recorded as complete: the entry's own records stay, so
    // that recovery reports both.
    if (result.commitWarning) return result;
    // Releases the lock on the new record, which is complete. Nothing is undone from here on: if
    // the check below fails, the error leaves the entry's own records in the journal.
    ticket.reset();
    if (exists(entry.backup(), fs) || FileEntryIdentity::read(entry.target(), fs) != entry.old.identity)
        throw FolderDropFailure::destinationChanged();
    removeRecord(paths::join(folder(directory), entry.id.text() + std::string(recordSuffix)), context);
    return result;
}

}  // namespace zavorovu
