/*
 * Settles the journals that interrupted folder moves left behind and reports what was finished,
 * restored or is still pending. recoverPendingMoves hands the sorted journal names to a
 * JournalPass, which locks and checks a record, then alternates between the pure decideJournal and
 * look, which fills in one observation at a time, until an action comes out for carryOut. Errors
 * are caught per journal, so one bad record does not stop the others. recover runs that pass
 * first, sweeps leftovers only if it met no locked record, and merges in the notices last.
 */
#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderMoveRecovery.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/MoveRecoveryFaults.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <variant>

namespace zavorovu {

using moves::problemLine;
using moves::sameEntry;

namespace moveRecovery {

// Returns the first missing observation that matters, or the action once enough is known; the
// caller fills in that field and asks again. With nothing staged, the item at neither place, a
// receipt and its copy present, the calls give itemAtSource, itemAtTarget, receipt, copyAtTarget
// and, on the fifth, confirm.
JournalStep decideJournal(const JournalObservation& seen) {
    switch (seen.staged) {
        case Staged::other: return JournalAction::keepStagedChanged;
        case Staged::item:
            // Without the removal mark no deletion of the staged item was journaled, so it can be
            // renamed back without a receipt or a digest.
            if (!seen.removingStage) return JournalAction::rollBack;
            if (!seen.hasReceipt) return Look::receipt;
            if (!*seen.hasReceipt) return JournalAction::keepStagedUnproven;
            if (!seen.copyAtTarget) return Look::copyAtTarget;
            // Deletion goes on only with both a receipt and a matching copy; otherwise the staged
            // item may be the last good one and stays.
            return *seen.copyAtTarget ? JournalAction::finishStageRemoval : JournalAction::keepStagedUnproven;
        case Staged::nothing: break;
    }
    // Nothing staged: the move completed, or never left the source, or cannot be told.
    if (!seen.itemAtSource) return Look::itemAtSource;
    if (!seen.itemAtTarget) return Look::itemAtTarget;
    // The item itself, found by identity at its target, settles the matter, so neither receipt nor
    // digest is needed.
    if (*seen.itemAtTarget) return JournalAction::confirm;
    if (!seen.hasReceipt) return Look::receipt;
    const bool atSource = *seen.itemAtSource;
    // Without a receipt no copy is proven: an item at its source means the move changed nothing,
    // and an item at neither place leaves the outcome open.
    if (!*seen.hasReceipt) return atSource ? JournalAction::confirm : JournalAction::keepUnproven;
    if (!seen.copyAtTarget) return Look::copyAtTarget;
    // A proven copy with the item gone from its source is a completed move. With the item still at
    // its source there are two of them, so the copy must be recorded before the journal goes.
    if (*seen.copyAtTarget) return atSource ? JournalAction::recordCopyAndConfirm : JournalAction::confirm;
    return atSource ? JournalAction::confirm : JournalAction::keepUnproven;
}

}  // namespace moveRecovery

namespace {

// Gives advice for the error codes that a user can act on, such as a disk that is not connected;
// other errors keep the text that failureText makes of them.
std::string recoveryMessage(const std::exception& error) {
    switch (errorCodeOf(error)) {
        case EPERM:
        case EACCES: return L("无法访问原文件或目标文件夹，请检查访问权限后重新检查");
        case ENOENT: return L("原磁盘尚未连接，或文件夹已移动；请连接磁盘后重新检查");
        case EEXIST: return L("原位置已有同名文件，请先核对原位置、目标和暂存文件；没有覆盖文件");
        default: return failureText(error);
    }
}

// The text for a copy kept at the target that no notice records yet.
std::string unrecordedCopyText(const FolderMove::Entry& entry, const std::string& reason) {
    if (reason.empty()) return LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。", entry.target());
    return LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。%@", entry.target(), reason);
}

// Settles journals one by one and adds the outcome to a shared Recovery. It keeps references to
// the directory, context and result and borrows the folder descriptor, so all of them must outlive
// the pass.
class JournalPass {
public:
    JournalPass(const std::string& directory, int folder, const MoveContext& context, FolderMove::Recovery& recovery)
        : directory_(directory), folder_(folder), context_(context), fs_(context.fs()), recovery_(recovery) {}

    // The inner overload sets `entry` as soon as the journal is read. A failure after that can be
    // reported with the move's paths, an earlier one only with the record's name.
    void settle(const std::string& name) {
        std::optional<FolderMove::Entry> entry;
        try {
            settle(name, entry);
        } catch (const std::exception& error) {
            keep(name, entry, recoveryMessage(error));
        }
    }

private:
    // One journal and what was learnt of its places, for the turn that settles it.
    struct Turn {
        const std::string& name;
        // Its own entry is the working copy, brought up to date with current identities, while
        // `entry` below stays as the journal has it. Both are references into settle's frame, so a
        // Turn must not outlive that call.
        FolderMove::Ticket& ticket;
        const FolderMove::Entry& entry;  // as journaled
        // Both volumes are as found now, to be compared with the ones the journal names.
        std::optional<std::string> sourceVolume;
        std::optional<std::string> targetVolume;
        std::optional<FileEntryIdentity> targetFolder;  // when it is the recorded one
        // Set by the receipt look, then used to check the copy and to write its notice.
        std::optional<FolderMove::CopyReceipt> receipt;
    };

    void keep(const std::string& name, const std::optional<FolderMove::Entry>& entry, const std::string& message) {
        const std::string line = problemLine(name, message);
        recovery_.pending.push_back(line);
        if (entry)
            recovery_.pendingMoves.push_back(
                FolderMove::PendingMove{entry->id, entry->source(), entry->target(), entry->stage(), line});
    }

    // False when a running move holds the record.
    bool lock(int fd) {
        if (tryLockRecord(fs_, fd)) return true;
        // A count above zero also keeps recover from sweeping.
        ++recovery_.active;
        return false;
    }

    void settle(const std::string& name, std::optional<FolderMove::Entry>& kept) {
        // A journal that was never published: its move staged nothing.
        if (name.starts_with(".write-") && recordId(name.substr(7), "")) {
            // The lock comes before the unlink because a running move may still be writing this
            // record before it publishes it.
            FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
            if (!lock(record.get())) return;
            fs_.unlink(folder_, name, 0);
            fs_.fsync(folder_);
            return;
        }
        // The suffix is tested first, so size() - 5 cannot wrap round on a name shorter than five
        // characters.
        if (!endsWith(name, ".json") || !Uuid::parse(std::string_view(name).substr(0, name.size() - 5)))
            refuse("无法识别的移动记录");
        FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
        // Locked before it is read, so that a running move's journal is neither judged nor changed
        // here.
        if (!lock(record.get())) return;
        const FolderMove::Entry entry = readJournal(name, record.get());
        kept = entry;

        FolderMove::Ticket ticket(entry, std::move(record), paths::join(FolderMove::folder(directory_), name));
        // Kept apart because ticket.entry is changed below, and what the journal holds must still
        // be known.
        ticket.journaledEntry = entry;
        Turn turn{name,         ticket,       entry,       context_.volumes->volumeID(entry.sourceParent),
                  std::nullopt, std::nullopt, std::nullopt};
        FolderMove::Entry& working = ticket.entry;
        // The source folder must be the recorded one before anything is decided. If it cannot be
        // read or differs, the exception leaves the journal in place and the move is listed as
        // pending.
        const FileEntryIdentity sourceFolder = moves::directoryIdentity(fs_, entry.sourceParent);
        if (!sameEntry(entry.sourceDirectory, sourceFolder, entry.sourceVolumeID, turn.sourceVolume))
            refuse("源目录已改变，恢复记录保留");
        // A disk plugged in again has a new device number; the steps compare the
        // current one from here on.
        working.sourceDirectory = sourceFolder;
        // The item follows its folder's device: if the disk was recorded as device 40 and is now
        // 52, both identities carry 52.
        working.sourceIdentity.device = sourceFolder.device;
        turn.targetVolume = context_.volumes->volumeID(entry.targetParent);
        // A target that cannot be reached is no failure here. targetFolder stays empty, the looks
        // at the target then answer false, and a staged item can still be rolled back.
        try {
            const FileEntryIdentity current = FileEntryIdentity::read(entry.targetParent, fs_);
            if (current.isDirectory() &&
                sameEntry(entry.targetDirectory, current, entry.targetVolumeID, turn.targetVolume))
                turn.targetFolder = current;
        } catch (const std::exception&) {}
        if (turn.targetFolder) working.targetDirectory = *turn.targetFolder;

        // Only the staging name and the removal mark are filled in up front; the other fields stay
        // absent until decideJournal asks for them.
        moveRecovery::JournalObservation seen;
        seen.removingStage = entry.removingStage;
        if (exists(entry.stage(), fs_)) {
            const FileEntryIdentity staged = FileEntryIdentity::read(entry.stage(), fs_);
            if (sameEntry(entry.sourceIdentity, staged, entry.sourceVolumeID, turn.sourceVolume)) {
                seen.staged = moveRecovery::Staged::item;
                // removeTree is later given this identity, so it has to be the one read now and
                // not the recorded one.
                working.sourceIdentity = staged;
            } else {
                seen.staged = moveRecovery::Staged::other;
            }
        }
        // Ends after at most four looks, because each look sets the field that was asked for. A
        // new Look value that left its field absent would loop for ever.
        for (;;) {
            const moveRecovery::JournalStep step = moveRecovery::decideJournal(seen);
            if (const auto* action = std::get_if<moveRecovery::JournalAction>(&step)) return carryOut(*action, turn);
            look(std::get<moveRecovery::Look>(step), turn, seen);
        }
    }

    // The journal's entry, once it is a small regular file naming valid places.
    FolderMove::Entry readJournal(const std::string& name, int record) {
        // The size limit bounds what is read into memory before any of it is parsed.
        const auto bytes = readRecordBytes(fs_, record, FolderMove::maximumRecordBytes);
        if (!bytes) refuse("移动记录无效");
        FolderMove::Entry entry = FolderMove::Entry::fromJson(nlohmann::json::parse(*bytes));
        // The file name must repeat the id inside, so a record copied under another name is
        // refused. Names and parents are checked here because later steps build from them the
        // paths they rename and delete.
        if (name != entry.id.text() + ".json" || !validName(entry.sourceName) || !validName(entry.targetName) ||
            !validParent(entry.sourceParent) || !validParent(entry.targetParent))
            refuse("移动恢复路径无效");
        return entry;
    }

    // A path that cannot be read counts as no match, so a missing item leads to a decision and not
    // to an exception.
    bool matches(const std::string& path, const FileEntryIdentity& recorded,
                 const std::optional<std::string>& recordedVolume, const std::optional<std::string>& volume) {
        try {
            return sameEntry(recorded, FileEntryIdentity::read(path, fs_), recordedVolume, volume);
        } catch (const std::exception&) {
            return false;
        }
    }

    void look(moveRecovery::Look what, Turn& turn, moveRecovery::JournalObservation& seen) {
        const FolderMove::Entry& entry = turn.entry;
        switch (what) {
            case moveRecovery::Look::itemAtSource:
                seen.itemAtSource =
                    matches(entry.source(), entry.sourceIdentity, entry.sourceVolumeID, turn.sourceVolume);
                return;
            case moveRecovery::Look::itemAtTarget:
                // A rename keeps an item's identity, so the source identity is what is looked for
                // at the target. If the target folder was not recognised, the path is not even
                // read.
                seen.itemAtTarget = turn.targetFolder && matches(entry.target(), entry.sourceIdentity,
                                                                 entry.targetVolumeID, turn.targetVolume);
                return;
            case moveRecovery::Look::receipt:
                turn.receipt = FolderMove::copyReceipt(turn.ticket, context_);
                seen.hasReceipt = turn.receipt.has_value();
                return;
            case moveRecovery::Look::copyAtTarget:
                seen.copyAtTarget = turn.receipt && copyAtTarget(turn, *turn.receipt);
                return;
        }
    }

    // Whether the copy that the receipt proves is still at the target.
    bool copyAtTarget(const Turn& turn, const FolderMove::CopyReceipt& receipt) {
        const FolderMove::Entry& entry = turn.entry;
        // The identity is compared first, as the digest has to read the whole copy.
        if (!turn.targetFolder ||
            !matches(entry.target(), receipt.destination, receipt.destinationVolumeID, turn.targetVolume))
            return false;
        try {
            // The same entry may have been edited since, which its identity does not show; only
            // equal content proves the copy.
            return FileContentDigest::read(entry.target(), nullptr, false, fs_).content == receipt.content;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The keep actions throw, and settle turns that into a pending line with the journal left in
    // place. The others finish the ticket, unless a copy kept at the target could not be recorded.
    void carryOut(moveRecovery::JournalAction action, Turn& turn) {
        const FolderMove::Entry& entry = turn.entry;
        FolderMove::Ticket& ticket = turn.ticket;
        switch (action) {
            case moveRecovery::JournalAction::keepStagedChanged: refuse("暂存文件身份已改变，恢复记录保留");
            case moveRecovery::JournalAction::keepStagedUnproven:
                refuse("源暂存内容已变化或部分清理，两处文件和恢复记录均保留，请检查");
            case moveRecovery::JournalAction::keepUnproven: refuse("无法确认移动结果，请检查源和目标，恢复记录保留");
            case moveRecovery::JournalAction::finishStageRemoval: {
                // The deletion began after the copy was proven; what is left of the item
                // goes now that the copy is still found as its receipt says.
                FileDescriptor sourceFolder = moves::openCheckedDirectory(
                    fs_, entry.sourceParent, ticket.entry.sourceDirectory, "源目录已改变，恢复记录保留");
                context_.reach(faults::moveRecovery::beforeStageRemoved);
                removeTree(fs_, sourceFolder.get(), entry.stageName(), ticket.entry.sourceIdentity);
                // The deletion must be durable before the journal goes; otherwise a crash could
                // bring back staged files that no record covers.
                fs_.fsync(sourceFolder.get());
                context_.reach(faults::moveRecovery::stageRemoved);
                FolderMove::finish(ticket, context_);
                ++recovery_.finished;
                return;
            }
            case moveRecovery::JournalAction::rollBack: {
                context_.reach(faults::moveRecovery::beforeRestore);
                const auto unrecorded = FolderMove::restore(ticket, context_);
                ++recovery_.restored;
                // A value means that the item is back but a copy at the target has no notice. The
                // journal stays, so the next start can find item and copy and try
                // recordCopyAndConfirm.
                if (unrecorded) {
                    keep(turn.name, entry, unrecordedCopyText(entry, *unrecorded));
                    return;
                }
                context_.reach(faults::moveRecovery::restored);
                FolderMove::finish(ticket, context_);
                return;
            }
            case moveRecovery::JournalAction::recordCopyAndConfirm:
                // The item was put back but its kept copy may not be recorded yet.
                try {
                    // The receipt is present, since this action is chosen only after hasReceipt
                    // was true. The notice comes before finish, because once the journal is gone
                    // nothing would lead back to the copy.
                    MoveRecoveryNotices::prepare(entry, *turn.receipt, directory_, context_);
                } catch (const std::exception& error) {
                    keep(turn.name, entry, unrecordedCopyText(entry, failureText(error)));
                    return;
                }
                [[fallthrough]];
            case moveRecovery::JournalAction::confirm:
                context_.reach(faults::moveRecovery::beforeFinish);
                FolderMove::finish(ticket, context_);
                ++recovery_.finished;
                return;
        }
    }

    const std::string& directory_;
    int folder_;
    const MoveContext& context_;
    FileSystem& fs_;
    FolderMove::Recovery& recovery_;
};

// Receipts and notices whose writer stopped before publishing them, and receipts whose
// journal is gone (a finish that could not remove them): nothing refers to them any
// more. Only swept while no move runs, since a running one may be writing one now.
void sweepUnreferenced(FileSystem& fs, const std::string& path, const std::string& journals) {
    try {
        if (!exists(path, fs)) return;
        FileDescriptor folder = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        bool removed = false;
        for (const auto& name : fs.listDirectory(folder.get())) {
            const bool unpublished = name.starts_with(".write-") && recordId(name.substr(7), "");
            // A receipt shares its journal's file name, so it is orphaned when the journal folder
            // has no file of that name. Without a journal folder this rule is off and only
            // unpublished files go.
            const bool orphan =
                !journals.empty() && recordId(name, ".json") && !exists(paths::join(journals, name), fs);
            if (!unpublished && !orphan) continue;
            fs.unlink(folder.get(), name, 0);
            removed = true;
        }
        if (removed) fs.fsync(folder.get());
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

}  // namespace

// A missing folder gives an empty result, and one that cannot be opened or listed gives a single
// pending line instead of an exception.
FolderMove::Recovery FolderMove::recoverPendingMoves(const std::string& directory, const MoveContext& context) {
    Recovery recovery;
    FileSystem& fs = context.fs();
    const std::string folderPath = folder(directory);
    FileDescriptor journals;
    std::vector<std::string> names;
    try {
        if (!exists(folderPath, fs)) return recovery;
        // The identity is read and then checked against the opened descriptor, so a folder swapped
        // in between is refused.
        const FileEntryIdentity identity = moves::directoryIdentity(fs, folderPath);
        journals = moves::openCheckedDirectory(fs, folderPath, identity, "恢复目录不是普通文件夹");
        names = fs.listDirectory(journals.get());
    } catch (const std::exception& error) {
        recovery.pending.push_back(failureText(error));
        return recovery;
    }
    // A fixed order, so that the same records are settled first on every start.
    std::sort(names.begin(), names.end());
    JournalPass pass(directory, journals.get(), context, recovery);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names past the limit are reported but not opened. Unpublished .write- names count too,
        // and they sort ahead of the UUID names because a dot comes before digits and letters.
        if (i < maximumRecords)
            pass.settle(names[i]);
        else
            recovery.pending.push_back(problemLine(names[i], L("移动恢复记录超过 128 条，请在支持页面检查")));
    }
    return recovery;
}

FolderMove::Recovery FolderMove::recover(const std::string& directory, Date now, MoveNoticeExaminer* examiner,
                                         const MoveContext& context) {
    Recovery recovery = recoverPendingMoves(directory, context);
    if (recovery.active == 0) {
        sweepUnreferenced(context.fs(), copies(directory), folder(directory));
        sweepUnreferenced(context.fs(), MoveRecoveryNotices::folder(directory), "");
    }
    // Read after the journal pass, so that notices prepared by it are included.
    MoveRecoveryNotices::Snapshot notices = MoveRecoveryNotices::read(directory, now, examiner, context);
    for (auto& move : notices.pendingMoves) {
        // A move known from both its journal and a notice is listed once, with the journal's
        // wording.
        const bool listed = std::any_of(recovery.pendingMoves.begin(), recovery.pendingMoves.end(),
                                        [&](const PendingMove& other) { return other.id == move.id; });
        if (listed) continue;
        recovery.pending.push_back(move.problem);
        recovery.pendingMoves.push_back(std::move(move));
    }
    for (auto& problem : notices.problems) recovery.pending.push_back(std::move(problem));
    // The larger count and not the sum: 1 and 1 give 1, so a move seen by both readers is not
    // counted twice.
    recovery.active = std::max(recovery.active, notices.active);
    recovery.retainedCopies = std::move(notices.copies);
    return recovery;
}

}  // namespace zavorovu
