/*
 * Keeps one JSON notice per rolled-back move whose copy stayed at the target, and reports what has
 * become of both places. prepare writes a notice or confirms an equal one. read takes the notices
 * in name order, looks at the move's journal and, if needed, the staging name, and lets
 * decideNotice choose between counting, reporting and examining. Examining compares identities and
 * a content digest, reusing verdicts from the caller's examiner while the stamps of a place are
 * unchanged. acknowledge removes notices whose staging name is free.
 */
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/MoveNoticeReading.h"
#include "ZavoRovu/fileops/MoveRecoveryNoticesFaults.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/fileops/Sha256.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <variant>

namespace zavorovu {

namespace {

// A notice as read back and checked. A volume ID is empty when none was recorded; examine then
// compares identities directly.
struct Record {
    FolderMove::Entry entry;
    FolderMove::CopyReceipt copy;
    std::optional<std::string> sourceVolumeID;
    std::optional<std::string> destinationVolumeID;
    // Leads the cache stamp of both sides, so a notice file that was replaced or changed does not
    // reuse verdicts reached for the earlier one.
    std::string fileStamp;  // of the notice file itself
};

// The colon ends the number, so neighbours cannot run together: 1 and 23 give "1:23:", while 12
// and 3 give "12:3:". A 64-bit value needs at most 20 characters, which the buffer holds.
template <typename Integer>
void appendNumber(std::string& text, Integer value) {
    char buffer[24];
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    text += ':';
}

// The access time is left out: examining a place reads its files, and that alone must not make the
// stamp differ next time.
void appendStamp(std::string& text, const FileStatus& status) {
    const FileEntrySnapshot snapshot = FileEntrySnapshot::of(status);
    appendNumber(text, snapshot.identity.device);
    appendNumber(text, snapshot.identity.inode);
    appendNumber(text, snapshot.identity.birthSeconds);
    appendNumber(text, snapshot.identity.birthNanoseconds);
    appendNumber(text, status.mode);
    appendNumber(text, snapshot.size);
    appendNumber(text, snapshot.modifiedSeconds);
    appendNumber(text, snapshot.modifiedNanoseconds);
    appendNumber(text, snapshot.changedSeconds);
    appendNumber(text, snapshot.changedNanoseconds);
}

// The notice's own fields; what its entry and copy fail with is their own.
[[noreturn]] void refuseNotice(const std::string&) { refuse("恢复提示内容或路径无效"); }

// Returns nothing only when the notice is gone; a bad name, an unsuitable file, malformed JSON or
// a field that fails its check throws. Callers can therefore skip a vanished notice but never
// mistake a damaged one for a missing one.
std::optional<Record> readRecord(FileSystem& fs, const std::string& name, int directory) {
    const auto id = recordId(name, ".json");
    if (!id) refuse("恢复提示名称无效");
    FileDescriptor file;
    try {
        file = openFile(fs, directory, name, O_RDONLY | O_NOFOLLOW);
    } catch (const std::system_error& error) {
        if (error.code().value() == ENOENT) return std::nullopt;
        throw;
    }
    FileStatus status;
    const auto bytes = readRecordBytes(fs, file.get(), MoveRecoveryNotices::maximumNoticeBytes, &status);
    if (!bytes) refuse("恢复提示不是有效的普通文件");
    const nlohmann::json json = nlohmann::json::parse(*bytes);
    const RecordFields fields(json, "notice", refuseNotice);
    if (fields.integer<std::int64_t>("schema") != 1) refuseNotice("schema");
    const nlohmann::json& entryJson = fields.value("entry");
    const nlohmann::json& copyJson = fields.value("copy");
    Record record;
    record.entry = FolderMove::Entry::fromJson(entryJson);
    record.copy = FolderMove::CopyReceipt::fromJson(copyJson);
    record.sourceVolumeID = fields.optionalText("sourceVolumeID");
    record.destinationVolumeID = fields.optionalText("destinationVolumeID");
    const auto& entry = record.entry;
    // The entry and the copy must both carry the ID of the file name, so a notice stored under
    // another move's name is refused. Parents and names are checked here, before a caller looks at
    // the paths built from them.
    if (entry.id != *id || record.copy.id != *id || !validParent(entry.sourceParent) ||
        !validParent(entry.targetParent) || !validName(entry.sourceName) || !validName(entry.targetName) ||
        !moves::isDigestText(record.copy.content) || !moves::isDigestText(record.copy.sourceState))
        refuse("恢复提示内容或路径无效");
    // Uses the status of the descriptor the bytes were read from, so the stamp belongs to this
    // file even if the name is given to another one meanwhile.
    appendStamp(record.fileStamp, status);
    return record;
}

FolderMove::PendingMove pending(const Record& record, const std::string& text) {
    return FolderMove::PendingMove{record.entry.id, record.entry.source(), record.entry.target(), record.entry.stage(),
                                   moves::problemLine(record.entry.id.text() + ".json", text)};
}

// Notices are then listed, read and removed relative to this descriptor, so the work stays in one
// folder even if its path is renamed on the way. A link in place of the folder itself is refused.
FileDescriptor openNoticeFolder(FileSystem& fs, const std::string& path) {
    return openFile(fs, AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_DIRECTORY);
}

// The stamps of every entry of a tree, hashed: what examining it would read changes
// them all (a file's bytes its times, an attribute its change time).
class TreeStamp {
public:
    explicit TreeStamp(FileSystem& fs) : fs_(fs) {}

    // Builds one text from the volume, the path, the parent's stamp and the tree, and returns its
    // digest. The text starts afresh on a call but the entry count does not, so one object serves
    // one tree.
    std::string of(const std::string& path, const std::optional<std::string>& volume) {
        text_ = volume.value_or("-");
        text_ += '\n';
        text_ += path;
        text_ += '\0';
        // The parent is stamped because examine checks its identity too. Adding or removing a
        // neighbour changes the parent's times, and so also leads to a new examination.
        appendStamp(text_, fs_.status(AT_FDCWD, paths::parent(path), AT_SYMLINK_NOFOLLOW));
        visit(AT_FDCWD, path, 0);
        try {
            Sha256 digest;
            digest.add(text_);
            return digest.bytes();
        } catch (const std::runtime_error&) {
            throw posixError(EIO, "sha256");
        }
    }

private:
    void visit(int directory, const std::string& name, std::size_t depth) {
        // The root counts as the first entry, at depth 0. A tree beyond the bounds throws, which
        // leaves the caller without a stamp and therefore without caching. The depth bound also
        // limits open descriptors, since a folder stays open while its children are visited.
        if (++entries_ > FileContentDigest::maximumEntries || depth > FileContentDigest::maximumDepth)
            throw posixError(E2BIG, "tree");
        const FileStatus status = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        text_ += name;
        // A file name cannot contain a zero byte, so this ends it unambiguously before the numbers
        // follow.
        text_ += '\0';
        appendStamp(text_, status);
        // A symbolic link ends here as well: its own status is stamped and its target is not
        // visited.
        if (!status.isDirectory()) return;
        FileDescriptor folder = openFile(fs_, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        std::vector<std::string> children = fs_.listDirectory(folder.get());
        // Directory order is not defined; unsorted, an unchanged tree could hash differently from
        // one read to the next.
        std::sort(children.begin(), children.end());
        // The braces record nesting: a folder a holding b gives a{b}, while an empty a followed by
        // its sibling b gives a{}b.
        text_ += '{';
        for (const auto& child : children) visit(folder.get(), child, depth + 1);
        text_ += '}';
    }

    FileSystem& fs_;
    std::string text_;
    std::size_t entries_ = 0;
};

// Whether one place still holds exactly what was verified.
bool examine(const std::string& path, const FileEntryIdentity& folder, const FileEntryIdentity& item,
             const std::optional<std::string>& recordedVolume, const std::string& content, const MoveContext& context) {
    FileSystem& fs = context.fs();
    try {
        const FileEntryIdentity currentFolder = FileEntryIdentity::read(paths::parent(path), fs);
        const FileEntryIdentity currentItem = FileEntryIdentity::read(path, fs);
        // With a recorded volume, the place must be on that volume now, and an unknown current
        // volume counts as a mismatch. Without one, both identities must be equal as they stand.
        if (recordedVolume) {
            const auto volume = context.volumes->volumeID(paths::parent(path));
            if (!volume || *volume != *recordedVolume) return false;
            if (!moves::sameEntry(folder, currentFolder, recordedVolume, volume) ||
                !moves::sameEntry(item, currentItem, recordedVolume, volume))
                return false;
        } else if (currentFolder != folder || currentItem != item) {
            return false;
        }
        // The digest comes last because it reads the whole content; the cheaper checks have
        // already ruled out a replaced item or folder.
        return FileContentDigest::read(path, nullptr, false, fs).content == content;
    } catch (const std::exception&) {
        // A missing or unreadable place counts as not verified, so one bad place does not stop the
        // report on the other.
        return false;
    }
}

// A shared lock tells a running move (exclusive lock held) from a finished one; it is
// kept in `journal`. On failure, `reason` says why.
noticeReading::Journal lookAtJournal(FileSystem& fs, const std::string& path, FileDescriptor& journal,
                                     std::string& reason) {
    // The inner handlers pick out one expected error each: ENOENT means no journal, EWOULDBLOCK a
    // running move. What they rethrow lands in the outer handler and becomes unreadable, so a
    // permission error is not taken for a finished move.
    try {
        try {
            journal = openFile(fs, AT_FDCWD, path, O_RDONLY | O_NOFOLLOW);
        } catch (const std::system_error& error) {
            if (error.code().value() != ENOENT) throw;
            return noticeReading::Journal::absent;
        }
        try {
            fs.lock(journal.get(), LOCK_SH | LOCK_NB);
        } catch (const std::system_error& error) {
            if (error.code().value() != EWOULDBLOCK) throw;
            return noticeReading::Journal::busy;
        }
        return noticeReading::Journal::idle;
    } catch (const std::exception& error) {
        reason = failureText(error);
        return noticeReading::Journal::unreadable;
    }
}

noticeReading::Staging lookAtStaging(FileSystem& fs, const std::string& stage, std::string& reason) {
    try {
        return exists(stage, fs) ? noticeReading::Staging::present : noticeReading::Staging::absent;
    } catch (const std::exception& error) {
        reason = failureText(error);
        return noticeReading::Staging::unreadable;
    }
}

}  // namespace

namespace noticeReading {

// An absent and an idle journal are treated alike, as neither shows a running move. The staging
// name is asked for only then: idle without a staging result asks for the look, and idle with
// staging absent leads to examine. A busy or unreadable journal decides at once.
NoticeStep decideNotice(const NoticeObservation& seen) {
    switch (seen.journal) {
        case Journal::busy: return NoticeAction::countActive;
        case Journal::unreadable: return NoticeAction::reportUncheckable;
        case Journal::absent:
        case Journal::idle: break;
    }
    if (!seen.staging) return NoticeLook::staging;
    switch (*seen.staging) {
        case Staging::unreadable: return NoticeAction::reportUncheckable;
        case Staging::present: return NoticeAction::reportStaged;
        case Staging::absent: break;
    }
    return NoticeAction::examine;
}

}  // namespace noticeReading

// Examines both places of each kept copy that a read reaches: through the examiner's
// cache and within its budget when there is one, otherwise each time.
class MoveRecoveryNotices::Examination {
public:
    // The clock starts here, once per read, so the budget is shared by all notices of that read
    // rather than granted to each.
    Examination(MoveNoticeExaminer* examiner, FolderMove::Date now, const MoveContext& context)
        : examiner_(examiner),
          now_(now),
          context_(context),
          budgeted_(examiner != nullptr && examiner->uptime_),
          started_(budgeted_ ? examiner->uptime_() : 0) {}

    FolderMove::RecoveredCopy of(const Record& record) {
        const auto& entry = record.entry;
        FolderMove::RecoveredCopy copy{entry.id, entry.source(), entry.target(), std::nullopt, false, false};
        // The copy is a different entry from the original, so the identity expected at the target
        // comes from the receipt and not from the move's entry.
        const Side sides[2] = {
            {entry.source(), entry.sourceDirectory, entry.sourceIdentity, record.sourceVolumeID},
            {entry.target(), entry.targetDirectory, record.copy.destination, record.destinationVolumeID}};
        bool verified[2] = {false, false};
        // Holds the age of the oldest verdict used: with now at 300, a source cached at 100 and a
        // target cached at 250, the copy is reported as checked at 100. It is emptied when the
        // budget runs out, which ends the loop.
        std::optional<FolderMove::Date> checkedAt = now_;
        for (int side = 0; side < 2 && checkedAt; ++side) {
            const Side& place = sides[side];
            if (examiner_ == nullptr) {
                verified[side] = examined(place, record);
                continue;
            }
            // The stamp is taken before the examination. If the place changes while it is being
            // digested, the verdict is stored under the older stamp and the next read examines
            // again; a stamp taken afterwards would tie an outdated verdict to the new state.
            std::optional<std::string> stamp;
            try {
                stamp = record.fileStamp +
                        TreeStamp(context_.fs()).of(place.path, context_.volumes->volumeID(paths::parent(place.path)));
            } catch (const std::exception&) {
                // Nothing to cache by: examined each time.
            }
            const auto key = std::pair{entry.id, side};
            const auto cached = examiner_->cache_.find(key);
            if (stamp && cached != examiner_->cache_.end() && cached->second.stamp == *stamp) {
                verified[side] = cached->second.verified;
                checkedAt = std::min(*checkedAt, cached->second.checkedAt);
                continue;
            }
            // Reached only when the cache has no answer, so unchanged places are still reported
            // after the budget is spent. A source verdict reached before the target ran out of
            // budget is already cached, and a later read can go on from there.
            if (!budgetLeft()) {
                checkedAt.reset();
                break;
            }
            verified[side] = examined(place, record);
            // Without a stamp the new verdict could not be matched later, and the stored one may
            // no longer describe the place, so it is dropped.
            if (stamp)
                examiner_->cache_[key] = MoveNoticeExaminer::Cached{*stamp, verified[side], now_};
            else
                examiner_->cache_.erase(key);
        }
        // The two verdicts are handed out together or not at all: without a check time, both flags
        // stay false and mean not examined.
        if (checkedAt) {
            copy.checkedAt = checkedAt;
            copy.sourceVerified = verified[0];
            copy.destinationVerified = verified[1];
        }
        return copy;
    }

private:
    struct Side {
        std::string path;
        FileEntryIdentity folder;
        FileEntryIdentity item;
        std::optional<std::string> volume;
    };

    // Both sides are held to the one digest in the receipt, since original and copy should have
    // the same content.
    bool examined(const Side& place, const Record& record) const {
        return examine(place.path, place.folder, place.item, place.volume, record.copy.content, context_);
    }

    // Tested before an examination begins, not during it: with a start of 10 and a budget of 2
    // seconds, one may begin at 11.5 and run past 12, but none begins at 12.
    bool budgetLeft() const { return !budgeted_ || examiner_->uptime_() - started_ < examiner_->budgetSeconds_; }

    MoveNoticeExaminer* examiner_;
    FolderMove::Date now_;
    const MoveContext& context_;
    bool budgeted_;
    double started_;
};

std::string MoveRecoveryNotices::folder(const std::string& directory) {
    return paths::join(directory, "RecoveredMoveNotices");
}

void MoveRecoveryNotices::prepare(const FolderMove::Entry& entry, const FolderMove::CopyReceipt& copy,
                                  const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string folderPath = folder(directory);
    makeDurableDirectories(fs, folderPath, privateFolderMode);
    FileDescriptor notices = openNoticeFolder(fs, folderPath);
    const std::string name = entry.id.text() + ".json";
    // A repeated call for the same move ends here, before the limit on notices is applied. A
    // damaged notice under this name makes readRecord throw, so it is not overwritten.
    if (const auto existing = readRecord(fs, name, notices.get())) {
        if (existing->entry != entry || existing->copy != copy) refuse("恢复提示与移动记录不一致，文件和记录已保留");
        // An earlier call may have been interrupted between giving the notice its name and syncing
        // the folder; syncing again makes the existing name durable before success is reported.
        fs.fsync(notices.get());
        return;
    }
    const auto names = fs.listDirectory(notices.get());
    const auto count =
        std::count_if(names.begin(), names.end(), [](const std::string& item) { return endsWith(item, ".json"); });
    // read refuses the whole folder above the same limit, so the 257th notice is turned away here
    // instead of making the other 256 unreadable.
    if (static_cast<std::size_t>(count) >= maximumNotices)
        refuse("请先在文件恢复详情中核对较早的文件，再重新检查本次移动");

    nlohmann::json json = nlohmann::json::object();
    json["schema"] = 1;
    json["entry"] = entry.toJson();
    json["copy"] = copy.toJson();
    // A volume without an ID leaves its key out. For the destination, the ID noted in the receipt
    // goes before one looked up now.
    if (const auto volume = context.volumes->volumeID(entry.sourceParent)) json["sourceVolumeID"] = *volume;
    if (const auto volume =
            copy.destinationVolumeID ? copy.destinationVolumeID : context.volumes->volumeID(entry.targetParent))
        json["destinationVolumeID"] = *volume;
    moves::publishFile(context, notices.get(), name, recordText(json), faults::moveNotices::temporary,
                       faults::moveNotices::published);
}

MoveRecoveryNotices::Snapshot MoveRecoveryNotices::read(const std::string& directory, FolderMove::Date now,
                                                        MoveNoticeExaminer* examiner, const MoveContext& context) {
    Snapshot snapshot;
    FileSystem& fs = context.fs();
    const std::string folderPath = folder(directory);
    FileDescriptor notices;
    std::vector<std::string> names;
    // A failure with the folder itself ends the read with one problem line; in the loop below, a
    // bad notice costs only its own result.
    try {
        if (!exists(folderPath, fs)) return snapshot;
        notices = openNoticeFolder(fs, folderPath);
        for (auto& name : fs.listDirectory(notices.get()))
            if (endsWith(name, ".json")) names.push_back(std::move(name));
        // A fixed order keeps the result stable between reads and decides which notices use the
        // budget first.
        std::sort(names.begin(), names.end());
        if (names.size() > maximumNotices) refuse("恢复提示过多，请保留记录并检查应用数据文件夹");
    } catch (const std::exception& error) {
        snapshot.problems.push_back(LF("文件恢复提示尚未载入：%@", failureText(error)));
        return snapshot;
    }

    Examination examination(examiner, now, context);
    for (const auto& name : names) {
        std::optional<Record> record;
        try {
            record = readRecord(fs, name, notices.get());
        } catch (const std::exception& error) {
            snapshot.problems.push_back(LF("文件恢复提示无法读取；原记录已保留：%@", failureText(error)));
            continue;
        }
        // The notice was removed after the folder was listed, which is no problem to report.
        if (!record) continue;

        // Held, with its shared lock, while the notice is examined.
        FileDescriptor journal;
        std::string reason;  // why the places cannot be checked
        noticeReading::NoticeObservation seen;
        // The journal has the same file name as the notice, in the folder of the moves, so the
        // name just read leads to it.
        seen.journal = lookAtJournal(fs, paths::join(FolderMove::folder(directory), name), journal, reason);
        noticeReading::NoticeStep step = noticeReading::decideNotice(seen);
        // Runs at most once: the look sets a staging result, even for a failure, and decideNotice
        // then returns an action.
        while (std::holds_alternative<noticeReading::NoticeLook>(step)) {
            seen.staging = lookAtStaging(fs, record->entry.stage(), reason);
            step = noticeReading::decideNotice(seen);
        }
        switch (std::get<noticeReading::NoticeAction>(step)) {
            case noticeReading::NoticeAction::countActive: ++snapshot.active; break;
            case noticeReading::NoticeAction::reportUncheckable:
                snapshot.pendingMoves.push_back(pending(*record, LF("恢复位置尚无法核对：%@", reason)));
                break;
            case noticeReading::NoticeAction::reportStaged:
                snapshot.pendingMoves.push_back(
                    pending(*record, L("原件仍在暂存位置，尚未恢复；请重新检查或先核对位置冲突")));
                break;
            case noticeReading::NoticeAction::examine: snapshot.copies.push_back(examination.of(*record)); break;
        }
    }
    return snapshot;
}

// Works through the notices one by one: if one is refused or fails, the call throws instead of
// returning a count, and those before it are already removed.
int MoveRecoveryNotices::acknowledge(const std::set<Uuid>& ids, const std::string& directory,
                                     const MoveContext& context) {
    if (ids.empty()) return 0;
    FileSystem& fs = context.fs();
    const std::string folderPath = folder(directory);
    if (!exists(folderPath, fs)) return 0;
    FileDescriptor notices = openNoticeFolder(fs, folderPath);
    std::vector<std::string> names;
    for (const auto& id : ids) names.push_back(id.text() + ".json");
    std::sort(names.begin(), names.end());
    int removed = 0;
    for (const auto& name : names) {
        const auto record = readRecord(fs, name, notices.get());
        // A notice that is already gone is skipped and not counted, so acknowledging the same move
        // again returns 0.
        if (!record) continue;
        // While the original is still under its staging name, the notice is the record that leads
        // the user to it, so it must stay.
        if (exists(record->entry.stage(), fs)) refuse("原件尚在暂存位置，恢复提示已保留");
        fs.unlink(notices.get(), name, 0);
        ++removed;
        context.reach(faults::moveNotices::acknowledged);
    }
    // One sync covers all the removals; before it, a crash could bring removed notices back.
    fs.fsync(notices.get());
    return removed;
}

}  // namespace zavorovu
