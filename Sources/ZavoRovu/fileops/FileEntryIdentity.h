#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace zavorovu {

// Which entry a path names, independent of its name: device, inode, birth time and
// file type, read without following a final symbolic link.
//
// Birth time is missing on some Linux file systems. Such an identity keeps 0 seconds
// and -1 nanoseconds (no real time has them) and is weaker: callers that are about to
// delete something on its strength verify the entry itself as well.
struct FileEntryIdentity {
    static constexpr std::int64_t noBirthNanoseconds = -1;

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthSeconds = 0;
    std::int64_t birthNanoseconds = noBirthNanoseconds;
    std::uint16_t type = 0;  // mode & S_IFMT

    // lstat of the path. Refuses a relative path or one with a NUL character.
    static FileEntryIdentity read(const std::string& path, FileSystem& fileSystem);
    static FileEntryIdentity of(const FileStatus& status);

    bool hasBirthTime() const { return birthNanoseconds != noBirthNanoseconds; }
    bool isDirectory() const;
    bool isRegularFile() const;
    bool isSymbolicLink() const;

    nlohmann::json toJson() const;
    // Strict: all five keys, each an integer in range; otherwise std::invalid_argument.
    static FileEntryIdentity fromJson(const nlohmann::json& json);

    friend bool operator==(const FileEntryIdentity&, const FileEntryIdentity&) = default;
};

// A name the engine may create or rename, or read back from a journal: not empty,
// not "." or "..", no "/" and no NUL.
bool validName(std::string_view name);
// A folder path read back from a journal: absolute, no NUL, and already standard (no
// empty, "." or ".." component, no trailing slash other than "/" itself).
bool validParent(std::string_view path);
// lstat: true when anything is there (a dangling link too), false only for ENOENT.
bool exists(const std::string& path, FileSystem& fileSystem);
bool existsAt(int directory, const std::string& name, FileSystem& fileSystem);
// Opens the folder (O_DIRECTORY | O_NOFOLLOW), fsyncs it and closes it.
void synchronizeDirectory(const std::string& path, FileSystem& fileSystem);

// Whether the open folder is the directory `directory` (by device and inode) or lies
// below it, decided along the folder's chain of parents, so that no other path to the
// same folder (a bind mount, a linked parent) gets past it.
bool folderLiesWithin(int folder, const FileEntryIdentity& directory, FileSystem& fileSystem);
bool folderLiesWithin(const std::string& folder, const FileEntryIdentity& directory, FileSystem& fileSystem);

// Throws the "local files only" failure for a relative path or one with a NUL.
void requireLocalPath(std::string_view path);

}  // namespace zavorovu
