/*
 * Keeps a small record on disk for each copy in progress, so that a staging item left by an
 * interrupted copy can be found and removed later. begin writes the locked record and returns a
 * Ticket that holds its handle; finish drops the record once the staging item is gone. recover
 * goes through the journal folder and gives each name to Recoverer, which takes the lock, compares
 * the recorded parent folder with the one now at that path and acts on the answer of decideRecord.
 * A record that cannot be settled is reported in pending and does not stop the ones after it.
 */
#include "ZavoRovu/fileops/FolderCopyJournal.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderCopyJournalFaults.h"
#include "ZavoRovu/fileops/FolderCopyJournalRecovery.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace zavorovu {

namespace copyRecovery {

// Decides from the observation alone and touches no disk; Recoverer::settle carries the answer
// out.
RecordAction decideRecord(const RecordObservation& seen) {
    // Comes first because in another folder an item with the staging name says nothing about this
    // copy.
    if (!seen.folderIsRecorded) return RecordAction::keepChangedFolder;
    switch (seen.staging) {
        case Staging::absent: return RecordAction::removeRecord;
        case Staging::present: return RecordAction::removeStaging;
        // Ends in the same answer as a changed folder: the item was there before the record, so
        // both it and the record are kept.
        case Staging::olderThanRecord: break;
    }
    return RecordAction::keepChangedFolder;
}

}  // namespace copyRecovery

namespace {

// The suffix tells settle how far a record got: a temporary one was not yet published, a published
// one may have a staging item.
constexpr const char* recordSuffix = ".json";
constexpr const char* temporarySuffix = ".tmp";

// lstat of a folder the journal relies on; a link or anything else is refused.
FileStatus directoryStatus(FileSystem& fs, const std::string& path) {
    const FileStatus status = fs.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    if (!status.isDirectory()) refuse("恢复目录不可用或已被替换成符号链接");
    return status;
}

// Opens a folder and checks that the descriptor is the entry that lstat saw.
FileDescriptor openDirectory(FileSystem& fs, const std::string& path, const FileStatus& expected) {
    FileDescriptor folder = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    const FileStatus opened = fs.status(folder.get(), "", AT_EMPTY_PATH);
    // O_NOFOLLOW stops only a link in the last component. This comparison also catches another
    // real folder put in place between the lstat and the open.
    if (opened.device != expected.device || opened.inode != expected.inode)
        refuse("恢复目录不可用或已被替换成符号链接");
    return folder;
}

std::string pendingText(const std::string& name, const std::string& problem) { return name + "：" + problem; }

// Whether the folder is the one the record names. Where the record's volume is the
// folder's volume now, the device number (new after a disk is plugged in again) is not
// compared.
bool sameFolder(const FolderCopyJournal::Entry& entry, const FileStatus& folder,
                const std::optional<std::string>& volume) {
    // Both identifiers must be known and equal. If either is missing, the device number has to
    // match instead.
    const bool sameVolume = entry.volumeID && volume && *entry.volumeID == *volume;
    // The inode must match in either case. Recorded as device 5, inode 77 and seen now as device
    // 9, inode 77, the folder is the same only if the volume identifiers agree. Birth times count
    // only when both sides have one.
    return (sameVolume || folder.device == entry.device) && folder.inode == entry.inode &&
           (!entry.parentBirth || !folder.birth || *entry.parentBirth == *folder.birth);
}

// Settles records for one run of recover. It borrows the context, the result and the folder
// descriptor, so all three must outlive it.
class Recoverer {
public:
    Recoverer(const MoveContext& context, FolderCopyJournal::Recovery& recovery, int folder)
        : context_(context), fs_(context.fs()), recovery_(recovery), folder_(folder) {}

    // Either removes the record, counts it as active and leaves it, or throws. The caller turns a
    // throw into a pending entry, so every check that can refuse stands before the first removal.
    void settle(const std::string& name) {
        if (recordId(name, temporarySuffix)) {
            settleTemporary(name);
            return;
        }
        const auto id = recordId(name, recordSuffix);
        if (!id) refuse("无法识别的恢复记录");
        FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
        // Taken before the record is read, and the descriptor stays open until settle returns, so
        // a copy still running is not judged or cleaned up.
        if (!lock(record.get())) return;
        FileStatus status;
        const auto bytes = readRecordBytes(fs_, record.get(), FolderCopyJournal::maximumRecordBytes, &status);
        if (!bytes) refuse("恢复记录不是安全的普通文件");
        const auto entry = FolderCopyJournal::Entry::fromJson(nlohmann::json::parse(*bytes));
        // The staging name is built from the id in the text, while the record is unlinked by its
        // file name. If the two could differ, a renamed record would remove one copy's item and
        // drop another's record.
        if (entry.id != *id || !validParent(entry.parent)) refuse("文件恢复路径无效");

        const auto volume = context_.volumes->volumeID(entry.parent);
        // A parent that cannot be looked up, as when its disk is not mounted, throws here at the
        // latest, and the record waits for a later run.
        const FileStatus parentStatus = directoryStatus(fs_, entry.parent);
        FileDescriptor parent = openDirectory(fs_, entry.parent, parentStatus);
        const std::string staging = entry.stagingName();
        std::optional<FileStatus> item;
        copyRecovery::RecordObservation seen;
        seen.folderIsRecorded = sameFolder(entry, parentStatus, volume);
        // The staging item is looked for only in the recorded folder. Otherwise seen.staging keeps
        // its initial value, which decideRecord does not consult.
        if (seen.folderIsRecorded && existsAt(parent.get(), staging, fs_)) {
            item = fs_.status(parent.get(), staging, AT_SYMLINK_NOFOLLOW);
            const auto older = [](const FileTime& a, const FileTime& b) {
                // Nanoseconds decide only within the same second: 10 s 900 ns is older than 11 s 5
                // ns.
                return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
            };
            // An item changed before the record was written is not the copy's; that
            // matters most where birth times are missing and the folder's identity is
            // weaker.
            seen.staging = older(item->changed, status.modified) ? copyRecovery::Staging::olderThanRecord
                                                                 : copyRecovery::Staging::present;
        }
        switch (copyRecovery::decideRecord(seen)) {
            // refuse throws, so the code after the switch is not reached and the record stays.
            case copyRecovery::RecordAction::keepChangedFolder: refuse(texts::targetFolderChanged);
            case copyRecovery::RecordAction::removeStaging:
                context_.reach(faults::copyJournal::beforeStagingRemoved);
                // item is set whenever the answer is removeStaging. Passing its identity limits
                // the removal to the entry that was just judged, not one that has since taken its
                // name.
                removeTree(fs_, parent.get(), staging, FileEntryIdentity::of(*item));
                // The item's removal must reach the disk before the record goes, or a crash could
                // leave an item that no record names. A crash between the two steps leaves a
                // record without an item, which the next run counts as already finished.
                fs_.fsync(parent.get());
                ++recovery_.cleaned;
                break;
            case copyRecovery::RecordAction::removeRecord: ++recovery_.alreadyFinished; break;
        }
        context_.reach(faults::copyJournal::beforeRecordRemoved);
        fs_.unlink(folder_, name, 0);
        fs_.fsync(folder_);
    }

private:
    // A record that was never published: no staging item was made for it.
    void settleTemporary(const std::string& name) {
        FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
        if (!lock(record.get())) return;
        // Called for its checks only. The contents are not read, since an interrupted write may
        // have left them incomplete.
        recordStatus(record.get());
        fs_.unlink(folder_, name, 0);
        fs_.fsync(folder_);
        ++recovery_.alreadyFinished;
    }

    // False when a running copy holds the record.
    bool lock(int fd) {
        if (tryLockRecord(fs_, fd)) return true;
        // Counted here, so that both callers can simply return when the record is in use.
        ++recovery_.active;
        return false;
    }

    FileStatus recordStatus(int fd) {
        FileStatus status;
        try {
            status = fs_.status(fd, "", AT_EMPTY_PATH);
        } catch (const std::system_error&) {
            refuse("恢复记录不是安全的普通文件");
        }
        // A record of exactly maximumRecordBytes still passes.
        if (!status.isRegular() || status.size > static_cast<std::int64_t>(FolderCopyJournal::maximumRecordBytes))
            refuse("恢复记录不是安全的普通文件");
        return status;
    }

    const MoveContext& context_;
    FileSystem& fs_;
    FolderCopyJournal::Recovery& recovery_;
    int folder_;
};

}  // namespace

// Derived from the id and not stored, so the copy, finish and recovery all arrive at the same
// name.
std::string FolderCopyJournal::Entry::stagingName() const { return stagingPrefix() + id.text(); }

std::string FolderCopyJournal::Entry::stagingPath() const { return paths::join(parent, stagingName()); }

// The keys are a format on disk: fromJson must go on reading records left by an earlier run.
// Values that are not known are left out, and sameFolder then compares without them.
nlohmann::json FolderCopyJournal::Entry::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["parent"] = parent;
    json["device"] = device;
    json["inode"] = inode;
    if (volumeID) json["volumeID"] = *volumeID;
    if (parentBirth) {
        json["parentBirthSeconds"] = parentBirth->seconds;
        json["parentBirthNanoseconds"] = parentBirth->nanoseconds;
    }
    return json;
}

FolderCopyJournal::Entry FolderCopyJournal::Entry::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json);
    Entry entry;
    entry.id = fields.uuid("id");
    entry.parent = fields.text("parent");
    entry.device = fields.integer<std::uint64_t>("device");
    entry.inode = fields.integer<std::uint64_t>("inode");
    entry.volumeID = fields.optionalText("volumeID");
    // The birth time is written whole or not at all.
    if (fields.has("parentBirthSeconds") || fields.has("parentBirthNanoseconds")) {
        // Either key alone leads here and both are read, so half a birth time is not taken for a
        // record without one.
        entry.parentBirth = FileTime{fields.integer<std::int64_t>("parentBirthSeconds"),
                                     fields.integer<std::int64_t>("parentBirthNanoseconds")};
    }
    return entry;
}

std::string FolderCopyJournal::folder(const std::string& directory) { return paths::join(directory, "PendingCopies"); }

// Call it before the staging item is made: recovery takes an item older than its record for
// somebody else's and keeps it.
std::unique_ptr<FolderCopyJournal::Ticket> FolderCopyJournal::begin(const std::string& parent,
                                                                    const std::string& directory,
                                                                    const MoveContext& context) {
    // Recovery may run in a process with another working directory, where a relative path would
    // name a different folder. A NUL would cut the path short in a system call.
    if (parent.empty() || parent.front() != '/' || directory.empty() || directory.front() != '/' ||
        parent.find('\0') != std::string::npos || directory.find('\0') != std::string::npos)
        refuse("文件恢复记录必须位于本机");
    FileSystem& fs = context.fs();
    // The resolved path is the one checked and recorded, since directoryStatus refuses a path that
    // is itself a link.
    const std::string resolvedParent = paths::resolve(fs, parent);
    const FileStatus parentStatus = directoryStatus(fs, resolvedParent);

    Entry entry;
    entry.id = context.uuids->next();
    entry.parent = resolvedParent;
    entry.device = parentStatus.device;
    entry.inode = parentStatus.inode;
    entry.volumeID = context.volumes->volumeID(resolvedParent);
    entry.parentBirth = parentStatus.birth;

    const std::string folderPath = FolderCopyJournal::folder(directory);
    makeDurableDirectories(fs, folderPath, privateFolderMode);
    FileDescriptor folder = openDirectory(fs, folderPath, directoryStatus(fs, folderPath));

    FileDescriptor handle;
    writeLockedRecord(context, folder.get(),
                      {.temporary = entry.id.text() + temporarySuffix,
                       .name = entry.id.text() + recordSuffix,
                       .writtenPoint = faults::copyJournal::temporaryWritten,
                       .publishedPoint = faults::copyJournal::published},
                      recordText(entry.toJson()), handle);
    // The Ticket takes over the handle and with it the lock, by which recover sees that this copy
    // is still running.
    return std::make_unique<Ticket>(std::move(entry), std::move(handle));
}

// Removes the record only. The staging item must already have been renamed or removed by the
// caller.
void FolderCopyJournal::finish(Ticket& ticket, const std::string& directory, const FileEngineContext& context) {
    FileSystem& fs = context.fs();
    // Without its record a staging item left here would not be found by recover, so the record is
    // kept.
    if (exists(ticket.stagingPath(), fs)) refuse("未完成副本尚未清理；恢复记录已保留");
    const std::string folderPath = FolderCopyJournal::folder(directory);
    const std::string record = paths::join(folderPath, ticket.entry().id.text() + recordSuffix);
    // A record that is already gone is accepted, so a repeated call does nothing.
    if (exists(record, fs)) {
        fs.unlink(AT_FDCWD, record, 0);
        synchronizeDirectory(folderPath, fs);
    }
}

FolderCopyJournal::Recovery FolderCopyJournal::recover(const std::string& directory, const MoveContext& context) {
    Recovery recovery;
    FileSystem& fs = context.fs();
    FileDescriptor folder;
    std::vector<std::string> names;
    try {
        const std::string folderPath = FolderCopyJournal::folder(directory);
        // Without a journal folder there is nothing to settle, and the result is empty, not a
        // problem.
        if (!exists(folderPath, fs)) return recovery;
        folder = openDirectory(fs, folderPath, directoryStatus(fs, folderPath));
        names = fs.listDirectory(folder.get());
    } catch (const std::exception& error) {
        // The folder itself could not be read, so this entry has no record name in front.
        recovery.pending.push_back(failureText(error));
        return recovery;
    }
    // A fixed order, so that the same records are settled first on every start.
    std::sort(names.begin(), names.end());
    Recoverer recoverer(context, recovery, folder.get());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The limit counts names of every kind, temporary and unrecognised ones too. Were it 3,
        // five names would have the first three settled and the last two reported untouched.
        if (i >= maximumRecords) {
            recovery.pending.push_back(pendingText(names[i], L("文件恢复记录过多，请在支持页面检查")));
            continue;
        }
        try {
            recoverer.settle(names[i]);
        } catch (const std::exception& error) {
            recovery.pending.push_back(pendingText(names[i], failureText(error)));
        }
    }
    return recovery;
}

}  // namespace zavorovu
