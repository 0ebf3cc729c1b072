#include "ZavoRovu/storage/StorageFiles.h"
#include "ZavoRovu/storage/StorageFilesFaults.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace zavorovu {
namespace {

bool isMissing(int code) { return code == ENOENT || code == ENOTDIR; }

}  // namespace

std::optional<FileStatus> StorageFiles::status(const std::string& path) const {
    try {
        return fileSystem_->status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    } catch (const std::system_error& error) {
        if (isMissing(errorCodeOf(error))) return std::nullopt;
        throw;
    }
}

std::optional<FileStatus> StorageFiles::statusIfAny(const std::string& path) const noexcept {
    try {
        return fileSystem_->status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    } catch (...) {
        return std::nullopt;
    }
}

mode_t StorageFiles::permissions(const std::string& path) const {
    try {
        return fileSystem_->status(AT_FDCWD, path, 0).mode & 0777;
    } catch (const std::system_error& error) {
        if (isMissing(errorCodeOf(error))) return 0666;
        throw;
    }
}

std::string StorageFiles::read(const std::string& path) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_RDONLY);
    std::string bytes = readUpTo(*fileSystem_, fd.get(), static_cast<std::size_t>(-1));
    fd.close();
    return bytes;
}

std::optional<std::string> StorageFiles::readAtMost(const std::string& path, std::size_t limit) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_RDONLY);
    std::string bytes = readUpTo(*fileSystem_, fd.get(), limit + 1);
    fd.close();
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

void StorageFiles::makeDirectories(const std::string& path) const {
    if (const auto existing = statusIfAny(path); existing && existing->isDirectory()) return;
    std::size_t position = 0;
    while (position < path.size()) {
        std::size_t next = path.find('/', position + 1);
        if (next == std::string::npos) next = path.size();
        const std::string prefix = path.substr(0, next);
        position = next;
        if (prefix.empty() || prefix == "/") continue;
        try {
            fileSystem_->makeDirectory(AT_FDCWD, prefix, 0777);
            syncFolder(storagepath::folder(prefix));
        } catch (const std::system_error& error) {
            if (errorCodeOf(error) != EEXIST) throw;
            // A link to a folder serves as the folder, as mkdir -p has it.
            const FileStatus existing = fileSystem_->status(AT_FDCWD, prefix, 0);
            if (!existing.isDirectory()) throw posixError(ENOTDIR, "mkdir");
        }
    }
}

void StorageFiles::writeExclusive(const std::string& path, std::string_view bytes, mode_t mode) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777);
    try {
        // O_EXCL makes this a new file, so its mode is at most `mode` (less the umask).
        writeAll(*fileSystem_, fd.get(), bytes);
        reach(faults::storageFiles::temporaryWritten);
        fileSystem_->fsync(fd.get());
        fd.close();
    } catch (...) {
        fd.reset();
        removeIgnoringErrors(path);
        throw;
    }
}

void StorageFiles::moveNoReplace(const std::string& from, const std::string& to) const {
    fileSystem_->renameNoReplace(AT_FDCWD, from, AT_FDCWD, to);
    reach(faults::storageFiles::renamed);
    syncFolder(storagepath::folder(to));
}

void StorageFiles::writeAtomically(const std::string& path, std::string_view bytes, mode_t mode, bool replace) const {
    if (replace) {
        if (const auto replaced = status(path); replaced && replaced->isRegular()) {
            mode &= replaced->mode & 0777;
        } else if (replaced && replaced->isSymbolicLink()) {
            // The rename replaces the link, but readers saw the file behind it.
            try {
                mode &= permissions(path);
            } catch (const std::system_error&) {
            }
        }
    }
    const std::string temporary = storagepath::joined(storagepath::folder(path),
                                                      "." + storagepath::fileName(path) + "." + newUuidText() + ".tmp");
    writeExclusive(temporary, bytes, mode);
    try {
        if (replace) {
            fileSystem_->renameReplacing(AT_FDCWD, temporary, AT_FDCWD, path);
        } else {
            fileSystem_->renameNoReplace(AT_FDCWD, temporary, AT_FDCWD, path);
        }
    } catch (...) {
        removeIgnoringErrors(temporary);
        throw;
    }
    reach(faults::storageFiles::renamed);
    syncFolder(storagepath::folder(path));
}

void StorageFiles::writeReplacing(const std::string& path, std::string_view bytes, mode_t mode) const {
    writeAtomically(path, bytes, mode, true);
}

void StorageFiles::writeNew(const std::string& path, std::string_view bytes, mode_t mode) const {
    writeAtomically(path, bytes, mode, false);
}

void StorageFiles::remove(const std::string& path) const { fileSystem_->unlink(AT_FDCWD, path, 0); }

void StorageFiles::removeIgnoringErrors(const std::string& path) const noexcept {
    try {
        remove(path);
    } catch (...) {
    }
}

std::vector<std::string> StorageFiles::names(const std::string& folder) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    std::vector<std::string> result = fileSystem_->listDirectory(fd.get());
    fd.close();
    return result;
}

void StorageFiles::syncFolder(const std::string& folder) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    fileSystem_->fsync(fd.get());
    fd.close();
}

namespace storagepath {

std::string folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string result(folder);
    if (result.empty() || result.back() != '/') result += '/';
    result += name;
    return result;
}

std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view name) {
    const std::string_view ext = extension(name);
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

}  // namespace storagepath
}  // namespace zavorovu
