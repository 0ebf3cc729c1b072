/*
 * Finds file copies, moves, folder replacements and archives that were cut short, has them
 * recovered, and keeps the outcome in the file transfer state as a report of tallies and a set of
 * item lists. Disk work goes to a serial queue in two closures: the first works on captured copies
 * of the directory, context and date and returns a plain result, and the second applies that
 * result to the store. A task is counted before queueing and uncounted first thing in the second
 * closure. Report and items are published together through one method, which derives the report's
 * list sizes from the items, so callers edit copies and publish both.
 */
#include "VeskaDock/store/DockStore.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/store/FileOperationRecovery.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/FolderArchive.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/storage/BackupCalendar.h"

#include <algorithm>
#include <chrono>

namespace veskadock {

using zavorovu::FolderDropReplacement;
using zavorovu::FolderMove;
using zavorovu::L;
using zavorovu::LF;

namespace {

// What the three recoveries of a launch return, in the order they ran.
struct StartupRecovery {
    zavorovu::FolderCopyJournal::Recovery copies;
    FolderMove::Recovery moves;
    FolderDropReplacement::Recovery replacements;
    zavorovu::FolderArchive::Sweep archives;
};

// The four list sizes are overwritten from the items, whatever the caller's report held, while the
// restored, confirmed and cleaned tallies pass through. A replacement that is not completed counts
// twice, as retained and as pending: two pending texts and three replacements, one of them
// completed, give pendingItems 2 + 2 = 4 and retainedReplacements 3.
FileRecoveryReport counted(FileRecoveryReport report, const FileRecoveryItems& items) {
    const auto unfinished = std::count_if(items.replacements.begin(), items.replacements.end(),
                                          [](const auto& replacement) { return !replacement.completed; });
    report.pendingItems = static_cast<std::int64_t>(items.pending.size()) + unfinished;
    report.retainedCopies = static_cast<std::int64_t>(items.retainedCopies.size());
    report.pendingMoves = static_cast<std::int64_t>(items.pendingMoves.size());
    report.retainedReplacements = static_cast<std::int64_t>(items.replacements.size());
    return report;
}

// Every folder a file operation leaves behind when it is cut short; any one of them,
// even alone, calls for the recovery pass.
bool anyJournal(const zavorovu::StorageFiles& files, const std::string& directory) {
    for (const std::string& folder :
         {zavorovu::FolderCopyJournal::folder(directory), FolderMove::folder(directory), FolderMove::copies(directory),
          zavorovu::MoveRecoveryNotices::folder(directory), FolderDropReplacement::folder(directory),
          zavorovu::FolderDropAlias::folder(directory), zavorovu::FolderArchive::folder(directory)}) {
        if (files.statusIfAny(folder)) return true;
    }
    return false;
}

// Shifts the clock's reference-date seconds to Unix seconds before building the date. The cast
// cuts off any fraction finer than the date's own tick.
FolderMove::Date systemDate(double referenceSeconds) {
    const double unix = referenceSeconds + zavorovu::referenceDateUnixSeconds;
    return FolderMove::Date(
        std::chrono::duration_cast<FolderMove::Date::duration>(std::chrono::duration<double>(unix)));
}

}  // namespace

// Each part is a full sentence with its own closing mark, so they are joined without separators.
// Work already done is read from the report, and what still needs attention from the item lists.
// When there is nothing to tell the text is empty.
std::string fileRecoverySummary(const FileRecoveryReport& report, const FileRecoveryItems& items) {
    const auto number = [](std::int64_t value) { return zavorovu::decimal::formatInteger(value); };
    std::string text;
    if (report.restoredMoves > 0) text += LF("已将 %@ 个中断的移动恢复到原处。", number(report.restoredMoves));
    if (report.confirmedMoves > 0) text += LF("已确认 %@ 项移动结果。", number(report.confirmedMoves));
    if (report.cleanedCopies > 0) text += LF("已清理 %@ 个未完成副本，原文件保留。", number(report.cleanedCopies));
    if (report.restoredReplacements > 0) text += LF("已还原 %@ 个中断的替换。", number(report.restoredReplacements));
    if (!items.replacements.empty())
        text += LF("保留了 %@ 个替换旧版本。", number(static_cast<std::int64_t>(items.replacements.size())));
    if (!items.retainedCopies.empty()) text += L("移动曾生成目标副本，请核对原文件和目标副本。");
    if (!items.pending.empty())
        text +=
            LF("还有 %@ 项需要检查；文件和恢复记录已保留。", number(static_cast<std::int64_t>(items.pending.size())));
    return text;
}

void DockStore::countFileTask(int delta) { fileTransferState_->countFileTask(delta); }

// The counts must be taken before the items are moved into the state; in the other order they
// would be read from emptied lists.
void DockStore::publishFileRecovery(FileRecoveryReport report, FileRecoveryItems items) {
    fileTransferState_->setFileRecoveryReport(counted(std::move(report), items));
    fileTransferState_->setFileRecoveryItems(std::move(items));
}

// The completion runs once on every path through here: at once on an early return, otherwise at
// the end of the result closure. The helper below holds it by reference, so it must not be called
// after the completion has been moved into that closure.
void DockStore::recoverInterruptedFileOperations(platform::SerialQueue& queue, std::function<void()> completion) {
    const auto complete = [&completion] {
        if (completion) completion();
    };
    // A second call during a running pass starts nothing, and its completion runs immediately
    // rather than when that pass ends.
    if (fileTransferState_->fileOperationsClosing() || fileTransferState_->copyRecoveryInProgress()) return complete();
    if (!fileTransferState_->transfers().empty()) {
        setMessage(L("请等待正在进行的文件任务结束，再重新检查。"));
        return complete();
    }
    // With no journal folder left, pending entries, moves and replacements have nothing behind
    // them and are cleared. Retained copies stay listed, and so do the tallies of an earlier pass.
    // If no report was published yet, none is made here.
    if (!anyJournal(file_.backups().files(), directory_)) {
        fileTransferState_->setCopyRecoveryPending(0);
        if (fileTransferState_->fileRecoveryReport()) {
            FileRecoveryItems items = fileTransferState_->fileRecoveryItems();
            items.pending.clear();
            items.pendingMoves.clear();
            items.replacements.clear();
            publishFileRecovery(*fileTransferState_->fileRecoveryReport(), std::move(items));
        }
        return complete();
    }

    // Set before queueing, so that a repeated call is turned away while the work still waits its
    // turn. The result closure undoes both this and the task count.
    fileTransferState_->setCopyRecoveryInProgress(true);
    countFileTask(1);
    // The work closure does not touch the store: it takes copies of the members it needs, and the
    // date is read now rather than when the queue gets to it.
    queue.async(
        this,
        [directory = directory_, context = fileContext_, now = systemDate(clock_.now()),
         examiner = moveNoticeExaminer_] {
            StartupRecovery recovery;
            recovery.copies = zavorovu::FolderCopyJournal::recover(directory, context);
            recovery.moves = FolderMove::recover(directory, now, examiner.get(), context);
            recovery.replacements = FileOperationRecovery::recoverFolderDrops(directory, context);
            // A staging folder of an archive holds nothing of the user's: it goes quietly.
            recovery.archives = zavorovu::FolderArchive::sweep(directory, context);
            return recovery;
        },
        [this, completion = std::move(completion)](StartupRecovery recovery) {
            countFileTask(-1);
            fileTransferState_->setCopyRecoveryInProgress(false);

            FileRecoveryReport report;
            report.restoredMoves = recovery.moves.restored;
            report.confirmedMoves = recovery.moves.finished;
            report.cleanedCopies = recovery.copies.cleaned;
            FileRecoveryItems items;
            // The prefix tells the reader which recovery a problem came from. It is also part of
            // the text that a later merge of notices compares when it looks for duplicates.
            for (const auto& text : recovery.copies.pending) items.pending.push_back(LF("副本：%@", text));
            for (const auto& text : recovery.moves.pending) items.pending.push_back(LF("移动：%@", text));
            for (const auto& text : recovery.archives.problems) items.pending.push_back(LF("压缩：%@", text));
            items.retainedCopies = std::move(recovery.moves.retainedCopies);
            items.pendingMoves = std::move(recovery.moves.pendingMoves);
            // This starts from a fresh report and fresh lists, so it must come before the
            // replacements are applied. They add to the pending entries published here; publishing
            // afterwards would wipe their list and their restored tally.
            publishFileRecovery(report, std::move(items));
            applyFolderReplacementRecovery(recovery.replacements);

            // Read back from the state, because the local report lacks the restored replacements
            // and the local items have been moved away.
            const FileRecoveryReport& merged = *fileTransferState_->fileRecoveryReport();
            const FileRecoveryItems& found = fileTransferState_->fileRecoveryItems();
            // One cleaned copy is enough for a message even when the lists are empty, since the
            // sum is then 1. With nothing found, the message already showing is left alone.
            const bool nothingToTell =
                found.pending.empty() && found.retainedCopies.empty() && found.replacements.empty() &&
                merged.restoredMoves + merged.confirmedMoves + merged.cleanedCopies + merged.restoredReplacements < 1;
            if (!nothingToTell) setMessage(fileRecoverySummary(merged, found));
            if (completion) completion();
        });
}

// The returned function carries copies instead of the store, so it can run away from it. Its date
// is fixed when the reader is made, not when it is called. The snapshot it returns is the kind
// applyRecoveryNotices merges.
std::function<zavorovu::MoveRecoveryNotices::Snapshot()> DockStore::moveNoticeReader() const {
    return [directory = directory_, context = fileContext_, now = systemDate(clock_.now()),
            examiner = moveNoticeExaminer_] {
        return zavorovu::MoveRecoveryNotices::read(directory, now, examiner.get(), context);
    };
}

// Merges a snapshot into the published items. A missing or wholly empty snapshot changes nothing,
// so it cannot be used to clear copies that are already listed.
void DockStore::applyRecoveryNotices(const std::optional<zavorovu::MoveRecoveryNotices::Snapshot>& snapshot) {
    if (!snapshot || (snapshot->copies.empty() && snapshot->pendingMoves.empty() && snapshot->problems.empty())) return;
    FileRecoveryItems items = fileTransferState_->fileRecoveryItems();
    for (const auto& move : snapshot->pendingMoves) {
        // Moves are matched by id, so reading the same notices again adds neither the move nor its
        // pending text a second time.
        const bool listed = std::any_of(items.pendingMoves.begin(), items.pendingMoves.end(),
                                        [&](const auto& known) { return known.id == move.id; });
        if (listed) continue;
        items.pendingMoves.push_back(move);
        items.pending.push_back(LF("移动：%@", move.problem));
    }
    // Problems have no id and are compared as whole texts: with "A" already pending, a snapshot
    // holding "A" and "B" adds only "B".
    for (const auto& problem : snapshot->problems)
        if (std::find(items.pending.begin(), items.pending.end(), problem) == items.pending.end())
            items.pending.push_back(problem);
    // Retained copies are replaced rather than merged, so a copy the snapshot no longer holds
    // leaves the list.
    items.retainedCopies = snapshot->copies;

    // Counted now because the next statement moves the items away.
    const auto pendingTexts = static_cast<std::int64_t>(items.pending.size());
    publishFileRecovery(fileTransferState_->fileRecoveryReport().value_or(FileRecoveryReport{}), std::move(items));
    // This merge may raise the pending count but not lower it: a count of 5 stays 5 when there are
    // 3 texts.
    fileTransferState_->setCopyRecoveryPending(std::max(fileTransferState_->copyRecoveryPending(), pendingTexts));
}

// The pending texts already published are handed in along with the recovery, and the combined list
// replaces them. Retained replacements and the restored tally are taken from this recovery alone,
// not added to earlier ones. The pending count is set outright, so it can go down here.
void DockStore::applyFolderReplacementRecovery(const std::optional<FolderDropReplacement::Recovery>& recovery) {
    if (!recovery) return;
    FileOperationRecovery::Replacements previous;
    previous.pending = fileTransferState_->fileRecoveryItems().pending;
    const auto replacements = FileOperationRecovery::applying(previous, *recovery);

    FileRecoveryItems items = fileTransferState_->fileRecoveryItems();
    items.pending = replacements.pending;
    items.replacements = replacements.retained;
    FileRecoveryReport report = fileTransferState_->fileRecoveryReport().value_or(FileRecoveryReport{});
    report.restoredReplacements = replacements.restored;
    publishFileRecovery(report, std::move(items));
    fileTransferState_->setCopyRecoveryPending(replacements.pendingItems());
}

// Common path for acknowledging and restoring replacements. The work must return an Outcome, whose
// recovery is applied even when it also carries a failure, so the lists follow what was found.
// While file operations are closing, the request is dropped without a message.
template <typename Work>
void DockStore::settleReplacements(platform::SerialQueue& queue, Work work) {
    if (fileTransferState_->fileOperationsClosing()) return;
    countFileTask(1);
    queue.async(this, std::move(work), [this](FileOperationRecovery::Outcome outcome) {
        countFileTask(-1);
        applyFolderReplacementRecovery(outcome.recovery);
        // A failure takes precedence over a warning; with neither, the current message stays.
        if (const auto& text = outcome.failure ? outcome.failure : outcome.warning) setMessage(*text);
    });
}

void DockStore::acknowledgeReplacements(platform::SerialQueue& queue, std::set<zavorovu::Uuid> ids) {
    if (ids.empty()) return;
    settleReplacements(queue, [ids = std::move(ids), directory = directory_, context = fileContext_] {
        return FileOperationRecovery::acknowledge(ids, directory, context);
    });
}

// The closure owns its copy of the replacement, so the list it came from may change before the
// queue runs it.
void DockStore::restoreReplacement(platform::SerialQueue& queue, FolderDropReplacement::Retained replacement) {
    settleReplacements(queue, [replacement = std::move(replacement), directory = directory_, context = fileContext_] {
        return FileOperationRecovery::restore(replacement, directory, nullptr, context);
    });
}

// Acknowledges the notices and reads them again in the same queued task, so the lists shown
// afterwards come from what is on disk, not from an assumption that the ids are gone.
void DockStore::acknowledgeMoveNotices(platform::SerialQueue& queue, std::set<zavorovu::Uuid> ids) {
    if (fileTransferState_->fileOperationsClosing() || ids.empty()) return;
    struct Acknowledged {
        std::optional<std::string> failure;
        zavorovu::MoveRecoveryNotices::Snapshot notices;
    };
    countFileTask(1);
    queue.async(
        this,
        [ids = std::move(ids), directory = directory_, context = fileContext_, now = systemDate(clock_.now()),
         examiner = moveNoticeExaminer_] {
            Acknowledged outcome;
            // The failure is kept as text instead of ending the task, so the read below still runs
            // and the lists are refreshed even when acknowledging failed.
            try {
                zavorovu::MoveRecoveryNotices::acknowledge(ids, directory, context);
            } catch (const std::exception& error) {
                outcome.failure = zavorovu::failureText(error);
            }
            outcome.notices = zavorovu::MoveRecoveryNotices::read(directory, now, examiner.get(), context);
            return outcome;
        },
        [this](Acknowledged outcome) {
            countFileTask(-1);
            FileRecoveryItems items = fileTransferState_->fileRecoveryItems();
            // Must be done before applyRecoveryNotices, which returns early on an empty snapshot.
            // After the last notice is acknowledged, that early return would leave the old copies
            // listed.
            items.retainedCopies = outcome.notices.copies;
            publishFileRecovery(fileTransferState_->fileRecoveryReport().value_or(FileRecoveryReport{}),
                                std::move(items));
            applyRecoveryNotices(outcome.notices);
            if (outcome.failure) setMessage(*outcome.failure);
        });
}

}  // namespace veskadock
