/*
 * Turns one file status into a fingerprint that can be compared and kept as JSON. A snapshot taken
 * from disk passes through `read`, which checks the path before touching the file system, and then
 * `of`, so its fields belong to one moment. `toJson` and `fromJson` use the same six keys and must
 * be changed together.
 */
#include "ZavoRovu/fileops/FileEntrySnapshot.h"

#include "ZavoRovu/fileops/RecordFields.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zavorovu {

FileEntrySnapshot FileEntrySnapshot::of(const FileStatus& status) {
    FileEntrySnapshot snapshot;
    snapshot.identity = FileEntryIdentity::of(status);
    snapshot.size = status.size;
    snapshot.modifiedSeconds = status.modified.seconds;
    snapshot.modifiedNanoseconds = status.modified.nanoseconds;
    // The status-change time also moves on a chmod or a rename, and programs cannot set it as they
    // can the modification time, so comparing it catches edits that keep size and modification
    // time.
    snapshot.changedSeconds = status.changed.seconds;
    snapshot.changedNanoseconds = status.changed.nanoseconds;
    return snapshot;
}

FileEntrySnapshot FileEntrySnapshot::read(const std::string& path, FileSystem& fileSystem) {
    requireLocalPath(path);
    return of(fileSystem.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW));
}

std::optional<FileEntrySnapshot> FileEntrySnapshot::optional(const std::string& path, FileSystem& fileSystem) {
    try {
        return read(path, fileSystem);
    } catch (const std::system_error& error) {
        // ENOTDIR is rethrown here, so a path that runs through a regular file is a failure and
        // not an absence.
        if (error.code().value() == ENOENT) return std::nullopt;
        throw;
    }
}

nlohmann::json FileEntrySnapshot::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["identity"] = identity.toJson();
    json["size"] = size;
    json["modifiedSeconds"] = modifiedSeconds;
    json["modifiedNanoseconds"] = modifiedNanoseconds;
    json["changedSeconds"] = changedSeconds;
    json["changedNanoseconds"] = changedNanoseconds;
    return json;
}

FileEntrySnapshot FileEntrySnapshot::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json, "snapshot");
    FileEntrySnapshot snapshot;
    snapshot.identity = FileEntryIdentity::fromJson(fields.value("identity"));
    snapshot.size = fields.integer<std::int64_t>("size");
    snapshot.modifiedSeconds = fields.integer<std::int64_t>("modifiedSeconds");
    snapshot.modifiedNanoseconds = fields.integer<std::int64_t>("modifiedNanoseconds");
    snapshot.changedSeconds = fields.integer<std::int64_t>("changedSeconds");
    snapshot.changedNanoseconds = fields.integer<std::int64_t>("changedNanoseconds");
    return snapshot;
}

}  // namespace zavorovu
