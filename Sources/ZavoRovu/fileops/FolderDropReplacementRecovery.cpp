/*
 * Settles the journal records that folder replacements leave behind, by comparing what each record
 * says with what is on disk. recover lists the journal through one descriptor, clears temporary
 * records, then gives each remaining record one turn in RecordPass. A turn opens and checks the
 * record, has observeRecord collect the facts, and lets decideRecord, which touches nothing,
 * choose the action. Two of the actions change the disk, removing the record or putting the old
 * entry back; the others keep it and report why. acknowledge is the separate path that deletes
 * records whose ids the caller passes in.
 */
#include "ZavoRovu/fileops/FolderDropReplacementRecovery.h"

#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderDropReplacementRecords.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <variant>

namespace zavorovu {

using namespace replacements;

namespace replacementRecovery {

// The order of the tests matters. The folder comes first because the other fields are not filled
// in when it has changed, and a completion comes next because it rules out both repairs below.
RecordAction decideRecord(const RecordObservation& seen) {
    if (!seen.folderIsRecorded) return RecordAction::folderChanged;
    // An empty optional never equals an identity, so this is also false when nothing holds the
    // backup name.
    const bool oldAtBackup = seen.backup == seen.old;
    if (seen.completion) {
        if (seen.completion->id != seen.id) return RecordAction::retainForeignCompletion;
        // Both names must still match: the old entry at the backup and the item named by the
        // completion at the target. If either differs, the record is kept as changed.
        if (oldAtBackup && seen.target == seen.completion->identity) return RecordAction::retainCompleted;
        return RecordAction::retainChanged;
    }
    // With no backup and the old entry at its target name, there is nothing to undo, so the record
    // alone can go.
    if (!seen.backup && seen.target == seen.old) return RecordAction::removeRecord;
    // The target name must be free. If the old entry is at the backup but something else holds the
    // target, the result is retainUnsettled and both items stay where they are.
    if (oldAtBackup && !seen.target) return RecordAction::putOldBack;
    return RecordAction::retainUnsettled;
}

}  // namespace replacementRecovery

namespace {

using replacementRecovery::RecordAction;
using replacementRecovery::RecordObservation;

// What one accepted record is decided by, read without changing anything.
RecordObservation observeRecord(const FolderDropReplacement::Entry& entry, const std::string& completionPath,
                                FileSystem& fs) {
    RecordObservation seen;
    seen.id = entry.id;
    seen.old = entry.old.identity;
    seen.folderIsRecorded = FileEntryIdentity::read(entry.parent, fs) == entry.parentIdentity;
    // Backup, target and completion stay empty here, which must not be read as "nothing there";
    // decideRecord tests the flag before it looks at them.
    if (!seen.folderIsRecorded) return seen;
    const auto identityAt = [&](const std::string& path) -> std::optional<FileEntryIdentity> {
        if (const auto snapshot = FileEntrySnapshot::optional(path, fs)) return snapshot->identity;
        return std::nullopt;
    };
    seen.backup = identityAt(entry.backup());
    seen.target = identityAt(entry.target());
    if (const auto state = FileEntrySnapshot::optional(completionPath, fs)) {
        // Type and size are checked before the open, since opening a FIFO for reading would wait
        // for a writer. The read below applies the same size limit again, to the file actually
        // opened.
        if (!state->identity.isRegularFile() ||
            state->size > static_cast<std::int64_t>(FolderDropReplacement::maximumCompletionBytes))
            refuse("替换完成记录无效");
        FileDescriptor file = openFile(fs, AT_FDCWD, completionPath, O_RDONLY | O_NOFOLLOW);
        const auto bytes = readRecordBytes(fs, file.get(), FolderDropReplacement::maximumCompletionBytes);
        if (!bytes) refuse("替换完成记录无效");
        // Malformed JSON throws here. The record has been accepted by then, so it is kept with
        // that failure as its problem.
        seen.completion = FolderDropReplacement::Completion::fromJson(nlohmann::json::parse(*bytes));
    }
    return seen;
}

// The records of one recovery run, one turn each.
class RecordPass {
public:
    // What a turn leaves for the report: nothing (settled, or busy), a kept
    // replacement, or a problem line.
    using Report = std::variant<std::monostate, FolderDropReplacement::Retained, std::string>;

    RecordPass(const std::string& directory, int journal, const MoveContext& context,
               FolderDropReplacement::Recovery& recovery)
        : directory_(directory),
          journalPath_(FolderDropReplacement::folder(directory)),
          journal_(journal),
          context_(context),
          fs_(context.fs()),
          recovery_(recovery) {}

    // A failure before the record is accepted is a problem line; after, the record is
    // kept with the failure as its problem.
    Report settle(const std::string& name) {
        // Declared outside the try so that the handler can tell how far the turn got.
        std::optional<FolderDropReplacement::Entry> accepted;
        try {
            return settle(name, accepted);
        } catch (const std::exception& error) {
            if (accepted) return FolderDropReplacement::Retained{*accepted, false, failureText(error)};
            return moves::problemLine(name, failureText(error));
        }
    }

private:
    // Leaves `accepted` empty until the record has been decoded and checked, then fills it before
    // looking at the folder. That moment decides which kind of report a later exception becomes.
    Report settle(const std::string& name, std::optional<FolderDropReplacement::Entry>& accepted) {
        auto opened = folderdrop::openUnlessBusy(fs_, journal_, name);
        if (!opened) {
            ++recovery_.active;
            return {};
        }
        FileDescriptor handle = std::move(*opened);
        const auto bytes = readRecordBytes(fs_, handle.get(), FolderDropReplacement::maximumRecordBytes);
        if (!bytes) refuse("替换恢复记录无效");
        const std::string path = paths::join(journalPath_, name);
        // An empty file counts as never written only under a well-formed record name; under
        // another name it goes on to decodeEntry.
        if (bytes->empty() && recordId(name, recordSuffix)) {
            // Created but never written: the old entry cannot have left its name,
            // since nothing is moved before the record is on disk.
            FolderDropReplacement::removeRecord(path, context_);
            ++recovery_.restored;
            return {};
        }
        const FolderDropReplacement::Entry entry = decodeEntry(*bytes);
        // The file name has to be the entry's own id plus the suffix, because the completion path
        // and the removal below are both derived from the file name. A record copied to another
        // name is refused here.
        if (!validName(entry.name) || !validParent(entry.parent) || name != entry.id.text() + std::string(recordSuffix))
            throw FolderDropFailure::destinationChanged();
        accepted = entry;

        const auto kept = [&](const char* text) { return FolderDropReplacement::Retained{entry, false, L(text)}; };
        switch (replacementRecovery::decideRecord(observeRecord(entry, completionPathOf(path), fs_))) {
            // Thrown rather than returned: `accepted` is set, so the outer settle turns it into a
            // kept record carrying this failure's text.
            case RecordAction::folderChanged: throw FolderDropFailure::destinationChanged();
            case RecordAction::removeRecord:
                FolderDropReplacement::removeRecord(path, context_);
                ++recovery_.restored;
                return {};
            case RecordAction::putOldBack: {
                // The ticket takes over the open descriptor, so `handle` must not be used after
                // this line.
                FolderDropReplacement::Ticket ticket(entry, std::move(handle), path, directory_);
                FolderDropReplacement::restoreIncomplete(ticket, context_);
                // Counted only after the restore returned. If it throws, the record is reported as
                // kept instead.
                ++recovery_.restored;
                return {};
            }
            case RecordAction::retainUnsettled: return kept("替换结果待核对；没有删除或覆盖任何保留文件");
            case RecordAction::retainCompleted: return FolderDropReplacement::Retained{entry, true, std::string()};
            case RecordAction::retainForeignCompletion: return kept("替换完成记录不匹配");
            case RecordAction::retainChanged: return kept("旧版本或目标已改变，请核对两处位置");
        }
        return {};
    }

    // This and the other reference members belong to the caller, so a pass must not outlive the
    // recover call that made it.
    const std::string& directory_;
    const std::string journalPath_;
    // Borrowed from the FileDescriptor that recover keeps open; the pass does not close it.
    int journal_;
    const MoveContext& context_;
    FileSystem& fs_;
    FolderDropReplacement::Recovery& recovery_;
};

// Unfinished records first: settling one may put an item back that a completed record
// is judged by. Indices into `records`.
std::vector<std::size_t> settlingOrder(const std::vector<std::string>& records,
                                       const std::vector<std::string>& unfinished) {
    // For records {a, b, c} with only b unfinished, the result is {1, 0, 2}. Each group keeps its
    // listing order.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::find(unfinished.begin(), unfinished.end(), records[i]) != unfinished.end()) order.push_back(i);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::find(unfinished.begin(), unfinished.end(), records[i]) == unfinished.end()) order.push_back(i);
    return order;
}

}  // namespace

// A failure before the names are listed ends the run with one problem. After that, failures are
// caught per record, so one bad record does not stop the others.
FolderDropReplacement::Recovery FolderDropReplacement::recover(const std::string& directory,
                                                               const MoveContext& context) {
    FileSystem& fs = context.fs();
    Recovery recovery;
    const std::string journal = folder(directory);
    FileDescriptor journalFd;
    std::vector<std::string> names;
    try {
        // No journal folder means nothing to recover, so the report comes back empty.
        if (!FileEntrySnapshot::optional(journal, fs)) return recovery;
        if (!FileEntryIdentity::read(journal, fs).isDirectory()) {
            recovery.problems.push_back(L("恢复目录不可用"));
            return recovery;
        }
        journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        names = fs.listDirectory(journalFd.get());
    } catch (const std::exception& error) {
        recovery.problems.push_back(failureText(error));
        return recovery;
    }
    const std::vector<std::string> unfinished = unfinishedRecords(names);
    // Only unfinished records count towards the limit, and exactly the maximum still passes. The
    // check comes before the first removal, so a refused run leaves the journal as it was.
    if (unfinished.size() > maximumPendingRecords) {
        recovery.problems.push_back(L("替换记录过多，请查看保留的文件位置"));
        return recovery;
    }
    const std::vector<std::string> records = allRecords(names);
    const std::vector<std::size_t> order = settlingOrder(records, unfinished);

    // Records a crash left under their temporary name: the old entry never left its
    // name for them. One still locked is being written and is left alone.
    for (const auto& name : names) {
        if (!folderdrop::isTemporaryRecord(name)) continue;
        try {
            if (folderdrop::removeUnpublishedRecord(fs, journalFd.get(), name)) ++recovery.restored;
        } catch (const std::exception& error) {
            recovery.problems.push_back(moves::problemLine(name, failureText(error)));
        }
    }

    // The report keeps the order in which records were listed.
    RecordPass pass(directory, journalFd.get(), context, recovery);
    std::vector<std::pair<std::size_t, Retained>> retained;
    std::vector<std::pair<std::size_t, std::string>> problems;
    for (const std::size_t index : order) {
        auto report = pass.settle(records[index]);
        // A settled or busy record yields the empty alternative and matches neither line; its
        // count was already raised inside the pass.
        if (auto* kept = std::get_if<Retained>(&report)) retained.emplace_back(index, std::move(*kept));
        if (auto* line = std::get_if<std::string>(&report)) problems.emplace_back(index, std::move(*line));
    }
    const auto byIndex = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Records settled in the order 1, 0, 2 are reported as 0, 1, 2. Problems from temporary
    // records are already in the report and so stay ahead of these.
    std::stable_sort(retained.begin(), retained.end(), byIndex);
    std::stable_sort(problems.begin(), problems.end(), byIndex);
    for (auto& [index, value] : retained) recovery.retained.push_back(std::move(value));
    for (auto& [index, value] : problems) recovery.problems.push_back(std::move(value));
    return recovery;
}

// Works through the ids in set order and stops at the first refusal, so records handled before it
// are already gone while the rest remain.
void FolderDropReplacement::acknowledge(const std::set<Uuid>& ids, const std::string& directory,
                                        const MoveContext& context) {
    if (ids.empty()) return;
    FileSystem& fs = context.fs();
    const std::string journal = folder(directory);
    journalIdentity(fs, journal);
    FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    for (const auto& id : ids) {
        const std::string path = paths::join(journal, id.text() + std::string(recordSuffix));
        auto handle = folderdrop::openUnlessBusy(fs, journalFd.get(), paths::lastComponent(path));
        if (!handle) refuse("替换仍在进行，请完成后再核对");
        const auto bytes = readRecordBytes(fs, handle->get(), maximumRecordBytes);
        if (!bytes) refuse("替换记录无效，已保留");
        // The id inside the file is compared too, so a record is not deleted on the strength of
        // its file name alone.
        if (decodeEntry(*bytes).id != id) refuse("替换记录不匹配，已保留");
        removeRecord(path, context);
        // The descriptor is released only after the record has been removed, not before.
        handle->reset();
    }
}

}  // namespace zavorovu
