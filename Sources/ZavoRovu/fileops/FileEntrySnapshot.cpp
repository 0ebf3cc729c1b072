#include "ZavoRovu/fileops/FileEntrySnapshot.h"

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
    const auto integer = [&](const char* key) {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_number_integer())
            throw std::invalid_argument(std::string("missing or not an integer: ") + key);
        if (found->is_number_unsigned() &&
            found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw std::invalid_argument(std::string("out of range: ") + key);
        return found->get<std::int64_t>();
    };
    const auto identity = json.find("identity");
    if (identity == json.end()) throw std::invalid_argument("missing key identity");
    FileEntrySnapshot snapshot;
    snapshot.identity = FileEntryIdentity::fromJson(*identity);
    snapshot.size = integer("size");
    snapshot.modifiedSeconds = integer("modifiedSeconds");
    snapshot.modifiedNanoseconds = integer("modifiedNanoseconds");
    snapshot.changedSeconds = integer("changedSeconds");
    snapshot.changedNanoseconds = integer("changedNanoseconds");
    return snapshot;
}

}  // namespace zavorovu
