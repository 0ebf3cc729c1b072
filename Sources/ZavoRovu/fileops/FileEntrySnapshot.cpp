#include "ZavoRovu/fileops/FileEntrySnapshot.h"

#include "ZavoRovu/fileops/JsonIntegers.h"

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
    if (!json.is_object()) throw std::invalid_argument("snapshot is not an object");
    const auto identity = json.find("identity");
    if (identity == json.end()) throw std::invalid_argument("missing key identity");
    FileEntrySnapshot snapshot;
    snapshot.identity = FileEntryIdentity::fromJson(*identity);
    snapshot.size = integerField<std::int64_t>(json, "size");
    snapshot.modifiedSeconds = integerField<std::int64_t>(json, "modifiedSeconds");
    snapshot.modifiedNanoseconds = integerField<std::int64_t>(json, "modifiedNanoseconds");
    snapshot.changedSeconds = integerField<std::int64_t>(json, "changedSeconds");
    snapshot.changedNanoseconds = integerField<std::int64_t>(json, "changedNanoseconds");
    return snapshot;
}

}  // namespace zavorovu
