/*
 * Journals staging folders so that an interrupted drop can be cleaned up later. The record is
 * written before its staging folder is made, and teardown runs the other way, folder first and
 * record last, because the record is what tells a later run which parent to look in. sweepStaging
 * carries out that teardown for each record it can open, turning a failure into a problem line and
 * moving on. StagingKind supplies the names, limits and texts, so the same steps serve different
 * kinds of staging.
 */
#include "ZavoRovu/fileops/FolderDropStaging.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace zavorovu::folderdrop {

namespace {

nlohmann::json toJson(const StagingRecord& record) {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = record.id.text();
    json["parent"] = record.parent;
    json["parentIdentity"] = record.parentIdentity.toJson();
    return json;
}

// The keys must stay those of toJson, since a later run reads back what an interrupted one wrote.
StagingRecord fromJson(const nlohmann::json& json, std::string_view label) {
    const RecordFields fields(json, label);
    const Uuid id = fields.uuid("id");
    const nlohmann::json& identity = fields.value("parentIdentity");
    return StagingRecord{id, fields.text("parent"), FileEntryIdentity::fromJson(identity)};
}

}  // namespace

std::string journalFolder(const StagingKind& kind, const std::string& directory) {
    return paths::join(directory, std::string(kind.journal));
}

std::string stagingName(const StagingKind& kind, const Uuid& id) { return std::string(kind.prefix) + id.text(); }

FileDescriptor writeStagingRecord(const StagingKind& kind, const StagingRecord& record, const std::string& directory,
                                  const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string journal = journalFolder(kind, directory);
    makeDurableDirectories(fs, journal, privateFolderMode);
    moves::directoryIdentity(fs, journal);
    return createLockedRecord(context, journal, record.id, recordText(toJson(record)), kind.createdPoint,
                              kind.writtenPoint, kind.publishedPoint);
}

// An absent folder counts as success, so the call can be repeated after a partial cleanup. False
// means something that is not ours was left in place; other errors are thrown.
bool removeStaging(const StagingKind& kind, FileSystem& fs, int parent, const Uuid& id) {
    const std::string name = stagingName(kind, id);
    if (!existsAt(parent, name, fs)) return true;
    // The link itself is examined, so a symlink under the staging name is not a directory and is
    // left alone.
    if (!fs.status(parent, name, AT_SYMLINK_NOFOLLOW).isDirectory()) return false;
    {
        const std::string inner(kind.inner);
        FileDescriptor staging = openFile(fs, parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        // The inner name alone is not enough: the kind's own test of the entry's status must also
        // accept it before it is deleted.
        if (existsAt(staging.get(), inner, fs) &&
            kind.innerIsOurs(fs.status(staging.get(), inner, AT_SYMLINK_NOFOLLOW)))
            fs.unlink(staging.get(), inner, 0);
    }
    try {
        // AT_REMOVEDIR removes only an empty directory, so this call is also the test for foreign
        // items. POSIX allows either ENOTEMPTY or EEXIST for a directory that still has entries.
        fs.unlink(parent, name, AT_REMOVEDIR);
    } catch (const std::system_error& error) {
        if (errorCodeOf(error) == ENOTEMPTY || errorCodeOf(error) == EEXIST) return false;
        throw;
    }
    // Makes the removal durable before the caller deletes the record that names this folder.
    fs.fsync(parent);
    return true;
}

// Call this only once the staging folder is gone; without its record, sweepStaging no longer finds
// it.
void removeStagingRecord(const StagingKind& kind, FileSystem& fs, const std::string& directory, const Uuid& id) {
    const std::string journal = journalFolder(kind, directory);
    fs.unlink(AT_FDCWD, paths::join(journal, id.text() + ".json"), 0);
    synchronizeDirectory(journal, fs);
}

StagingSweep sweepStaging(const StagingKind& kind, const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    StagingSweep result;
    const std::string journal = journalFolder(kind, directory);
    std::vector<std::string> names;
    FileDescriptor journalFd;
    try {
        if (!exists(journal, fs)) return result;
        journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        names = fs.listDirectory(journalFd.get());
    } catch (const std::exception& error) {
        result.problems.push_back(moves::problemLine(std::string(kind.journal), failureText(error)));
        return result;
    }
    for (const auto& name : names) {
        try {
            // A record a crash left under its temporary name: no staging folder was made
            // for it. One still locked is being written and is left alone.
            if (isTemporaryRecord(name)) {
                if (removeUnpublishedRecord(fs, journalFd.get(), name)) ++result.removed;
                continue;
            }
            const auto id = recordId(name, ".json");
            if (!id) continue;  // not one of ours; left alone
            const auto handle = openUnlessBusy(fs, journalFd.get(), name);
            if (!handle) {
                ++result.active;
                continue;
            }
            const auto bytes = readRecordBytes(fs, handle->get(), kind.maximumRecordBytes);
            if (!bytes) throw ConfigError::invalid(L(kind.invalidRecord));
            // Created but never written: its staging folder was never made.
            if (bytes->empty()) {
                fs.unlink(journalFd.get(), name, 0);
                fs.fsync(journalFd.get());
                ++result.removed;
                continue;
            }
            const StagingRecord record = fromJson(nlohmann::json::parse(*bytes), kind.recordLabel);
            // The id must match the file name, as the staging folder's name is built from it. A
            // record copied under another UUID is reported and kept.
            if (record.id != *id || !validParent(record.parent)) throw ConfigError::invalid(L(kind.invalidRecord));

            FileDescriptor parent;
            try {
                parent = openFile(fs, AT_FDCWD, record.parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error& error) {
                // A parent that no longer exists leaves nothing to clean, so `parent` stays empty
                // and the record is dropped below. Other errors, such as EACCES, keep the record
                // for a later sweep.
                if (errorCodeOf(error) != ENOENT) throw;
            }
            // The staging name carries this record's UUID, so whatever folder now has the
            // recorded path, an entry under that name is the one this engine made.
            if (parent && !removeStaging(kind, fs, parent.get(), record.id))
                throw ConfigError::invalid(L(kind.otherItemsKept));
            // Reached only when the staging folder is gone or its parent is missing. The throws
            // above skip it, so the next sweep can try again.
            fs.unlink(journalFd.get(), name, 0);
            fs.fsync(journalFd.get());
            ++result.removed;
        } catch (const std::exception& error) {
            result.problems.push_back(moves::problemLine(name, failureText(error)));
        }
    }
    return result;
}

}  // namespace zavorovu::folderdrop
