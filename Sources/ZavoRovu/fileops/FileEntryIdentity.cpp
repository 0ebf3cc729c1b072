/*
 * Identifies a file system entry by device, inode, birth time and type, and holds the path checks
 * and probes that go with it. An identity comes from a status that does not follow a final link,
 * and it can be written to JSON and read back for comparison later. The ancestor test climbs from
 * an open folder through ".." and compares device and inode, so it does not depend on how a path
 * is spelled.
 */
#include "ZavoRovu/fileops/FileEntryIdentity.h"

#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zavorovu {

void requireLocalPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        throw ConfigError::invalid(L("一次最多处理 128 个本机文件"));
}

// An inode number can be reused after a deletion; the birth time helps to tell the new entry from
// the old. Where the file system reports none, the birth fields keep their defaults.
FileEntryIdentity FileEntryIdentity::of(const FileStatus& status) {
    FileEntryIdentity identity;
    identity.device = status.device;
    identity.inode = status.inode;
    if (status.birth) {
        identity.birthSeconds = status.birth->seconds;
        identity.birthNanoseconds = status.birth->nanoseconds;
    }
    identity.type = static_cast<std::uint16_t>(status.type());
    return identity;
}

FileEntryIdentity FileEntryIdentity::read(const std::string& path, FileSystem& fileSystem) {
    requireLocalPath(path);
    return of(fileSystem.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW));
}

bool FileEntryIdentity::isDirectory() const { return type == S_IFDIR; }
bool FileEntryIdentity::isRegularFile() const { return type == S_IFREG; }
bool FileEntryIdentity::isSymbolicLink() const { return type == S_IFLNK; }

nlohmann::json FileEntryIdentity::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["device"] = device;
    json["inode"] = inode;
    json["birthSeconds"] = birthSeconds;
    json["birthNanoseconds"] = birthNanoseconds;
    json["type"] = type;
    return json;
}

// The keys and integer widths must match those toJson writes.
FileEntryIdentity FileEntryIdentity::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json, "identity");
    FileEntryIdentity identity;
    identity.device = fields.integer<std::uint64_t>("device");
    identity.inode = fields.integer<std::uint64_t>("inode");
    identity.birthSeconds = fields.integer<std::int64_t>("birthSeconds");
    identity.birthNanoseconds = fields.integer<std::int64_t>("birthNanoseconds");
    identity.type = fields.integer<std::uint16_t>("type");
    return identity;
}

// Accepts exactly one path component, so that joining it to a folder cannot lead out of that
// folder or deeper into it.
bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Accepts only absolute paths in plain form, without a trailing slash, empty parts or dot parts.
// In "/a//b" the second part starts at 3 and ends at 3, is empty, and the path is rejected.
bool validParent(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    if (path == "/") return true;
    if (path.back() == '/') return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return false;
        // After the last part, end is the path's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return true;
}

bool existsAt(int directory, const std::string& name, FileSystem& fileSystem) {
    try {
        fileSystem.status(directory, name, AT_SYMLINK_NOFOLLOW);
        return true;
    } catch (const std::system_error& error) {
        // Only a missing entry means false. Other failures, such as a denied search, say nothing
        // about existence and go to the caller.
        if (error.code().value() == ENOENT) return false;
        throw;
    }
}

bool exists(const std::string& path, FileSystem& fileSystem) { return existsAt(AT_FDCWD, path, fileSystem); }

// Syncs the folder itself, which makes names created, renamed or removed in it lasting; the files'
// contents need their own fsync.
void synchronizeDirectory(const std::string& path, FileSystem& fileSystem) {
    FileDescriptor folder = openFile(fileSystem, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    fileSystem.fsync(folder.get());
    folder.close();
}

// O_PATH: a parent that may be entered but not listed is still on the chain.
bool folderLiesWithin(int folder, const FileEntryIdentity& directory, FileSystem& fileSystem) {
    // A descriptor of its own, so the climb can replace it while the caller's stays open.
    FileDescriptor current = openFile(fileSystem, folder, ".", O_PATH | O_DIRECTORY);
    FileStatus status = fileSystem.status(current.get(), "", AT_EMPTY_PATH);
    for (int level = 0; level < 4096; ++level) {
        // Tested before the first step up, so a folder lies within itself. For /a/b and the
        // identity of /a, level 0 compares b and level 1 finds a.
        if (status.device == directory.device && status.inode == directory.inode) return true;
        FileDescriptor parent = openFile(fileSystem, current.get(), "..", O_PATH | O_DIRECTORY);
        const FileStatus parentStatus = fileSystem.status(parent.get(), "", AT_EMPTY_PATH);
        // At the root, ".." leads back to the same folder.
        if (parentStatus.device == status.device && parentStatus.inode == status.inode) return false;  // the root
        current = std::move(parent);
        status = parentStatus;
    }
    return true;  // deeper than any real tree: refuse rather than guess
}

bool folderLiesWithin(const std::string& folder, const FileEntryIdentity& directory, FileSystem& fileSystem) {
    requireLocalPath(folder);
    // Links are followed here, so the climb starts from the folder the path really leads to.
    FileDescriptor opened = openFile(fileSystem, AT_FDCWD, folder, O_PATH | O_DIRECTORY);
    return folderLiesWithin(opened.get(), directory, fileSystem);
}

}  // namespace zavorovu
