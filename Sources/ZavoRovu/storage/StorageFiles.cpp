/*
 * Reads, writes, lists and removes files through a file system object held by the class. An atomic
 * write fills and syncs a hidden temporary beside its target, renames it into place and then syncs
 * the folder, so a reader finds the old content or the complete new one. Path-based reads and
 * listings open a descriptor and pass it to an overload that finishes the work and closes it. The
 * noexcept functions swallow errors; the others let exceptions through.
 */
#include "ZavoRovu/storage/StorageFiles.h"
#include "ZavoRovu/storage/StorageFilesFaults.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace zavorovu {

// Describes a link itself rather than what it points to, so callers can tell links from regular
// files.
std::optional<FileStatus> StorageFiles::status(const std::string& path) const {
    return fileSystem_->statusIfPresent(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
}

// Absence and failure give the same empty result, so this suits only callers that may treat an
// unknown entry as missing.
std::optional<FileStatus> StorageFiles::statusIfAny(const std::string& path) const noexcept {
    try {
        return status(path);
    } catch (...) {
        return std::nullopt;
    }
}

// Follows links, unlike status. A missing file gives 0666, which as a mask takes away no read or
// write permission.
mode_t StorageFiles::permissions(const std::string& path) const {
    const auto status = fileSystem_->statusIfPresent(AT_FDCWD, path, 0);
    return status ? status->mode & 0777 : 0666;
}

std::string StorageFiles::read(const std::string& path) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_RDONLY);
    return read(fd);
}

std::optional<std::string> StorageFiles::readIfPresent(const std::string& path) const {
    FileDescriptor fd(*fileSystem_, fileSystem_->openIfPresent(AT_FDCWD, path, O_RDONLY));
    if (!fd) return std::nullopt;
    return read(fd);
}

std::string StorageFiles::read(FileDescriptor& fd) const {
    // The largest size_t stands for no limit.
    std::string bytes = readUpTo(*fileSystem_, fd.get(), static_cast<std::size_t>(-1));
    fd.close();
    return bytes;
}

std::optional<std::string> StorageFiles::readAtMost(const std::string& path, std::size_t limit) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_RDONLY);
    return readAtMost(fd, limit);
}

std::optional<std::string> StorageFiles::readAtMostIfPresent(const std::string& path, std::size_t limit) const {
    FileDescriptor fd(*fileSystem_, fileSystem_->openIfPresent(AT_FDCWD, path, O_RDONLY));
    if (!fd) return std::nullopt;
    return readAtMost(fd, limit);
}

std::optional<std::string> StorageFiles::readAtMost(FileDescriptor& fd, std::size_t limit) const {
    // One byte beyond the limit is enough to detect excess: with a limit of 100, a 100-byte file
    // is returned and a longer one gives nothing after 101 bytes. The limit must be below the
    // largest size_t, or the sum wraps to 0.
    std::string bytes = readUpTo(*fileSystem_, fd.get(), limit + 1);
    fd.close();
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

void StorageFiles::makeDirectories(const std::string& path) const {
    // A link to a folder does not pass this shortcut, since statusIfAny does not follow it; the
    // check at the end accepts it.
    if (const auto existing = statusIfAny(path); existing && existing->isDirectory()) return;
    makeDurableDirectories(*fileSystem_, path, 0777);
    // A link to a folder serves as the folder, as mkdir -p has it; anything else there
    // is no folder to write into.
    if (!fileSystem_->status(AT_FDCWD, path, 0).isDirectory()) throw posixError(ENOTDIR, "mkdir");
}

void StorageFiles::writeExclusive(const std::string& path, std::string_view bytes, mode_t mode) const {
    // The open stays outside the try: if it fails because the name exists, the cleanup must not
    // delete a file this call did not create.
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777);
    try {
        // O_EXCL makes this a new file, so its mode is at most `mode` (less the umask).
        writeAll(*fileSystem_, fd.get(), bytes);
        reach(faults::storageFiles::temporaryWritten);
        // The content must reach the disk before a caller renames the file, or a crash could leave
        // the final name on incomplete data.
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
    syncFolder(paths::parent(to));
}

void StorageFiles::writeAtomically(const std::string& path, std::string_view bytes, mode_t mode, bool replace) const {
    if (replace) {
        if (const auto replaced = status(path); replaced && replaced->isRegular()) {
            // The mask can only narrow: 0666 requested over a 0600 file gives 0600, and 0600 over
            // a 0644 file stays 0600.
            mode &= replaced->mode & 0777;
        } else if (replaced && replaced->isSymbolicLink()) {
            // The rename replaces the link, but readers saw the file behind it.
            try {
                mode &= permissions(path);
            } catch (const std::system_error&) {}
        }
    }
    // The temporary lies in the target's folder so that the rename stays within one file system.
    // ConfigFile::removeStaleTemporaries recognises leftovers by this pattern, so the two must
    // change together.
    const std::string temporary =
        paths::join(paths::parent(path), "." + paths::lastComponent(path) + "." + newUuidText() + ".tmp");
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
    // The new content already has its name here, so a failed sync throws although the path holds
    // the new bytes.
    syncFolder(paths::parent(path));
}

void StorageFiles::writeReplacing(const std::string& path, std::string_view bytes, mode_t mode) const {
    writeAtomically(path, bytes, mode, true);
}

// An entry already at the path makes the rename fail; it stays untouched and the temporary is
// removed.
void StorageFiles::writeNew(const std::string& path, std::string_view bytes, mode_t mode) const {
    writeAtomically(path, bytes, mode, false);
}

void StorageFiles::remove(const std::string& path) const { fileSystem_->unlink(AT_FDCWD, path, 0); }

void StorageFiles::removeIgnoringErrors(const std::string& path) const noexcept {
    try {
        remove(path);
    } catch (...) {}
}

void StorageFiles::removeTreeIgnoringErrors(const std::string& path) const noexcept {
    try {
        const auto status = statusIfAny(path);
        if (!status) return;
        // A link to a folder is not a directory to statusIfAny, so the link is removed and the
        // folder behind it is left alone.
        if (!status->isDirectory()) return removeIgnoringErrors(path);
        // The listing is complete and its descriptor closed before the loop starts, so deep trees
        // do not pile up open descriptors. If an entry cannot be removed, its folder stays too.
        for (const std::string& name : names(path)) removeTreeIgnoringErrors(path + "/" + name);
        fileSystem_->unlink(AT_FDCWD, path, AT_REMOVEDIR);
    } catch (const std::exception&) {}
}

std::vector<std::string> StorageFiles::names(const std::string& folder) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    return names(fd);
}

std::optional<std::vector<std::string>> StorageFiles::namesIfPresent(const std::string& folder) const {
    FileDescriptor fd(*fileSystem_, fileSystem_->openIfPresent(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY));
    if (!fd) return std::nullopt;
    return names(fd);
}

std::vector<std::string> StorageFiles::names(FileDescriptor& folder) const {
    std::vector<std::string> result = fileSystem_->listDirectory(folder.get());
    folder.close();
    return result;
}

// Syncing a file does not cover its directory entry; the folder needs its own fsync for a rename
// to survive a crash.
void StorageFiles::syncFolder(const std::string& folder) const {
    FileDescriptor fd = openFile(*fileSystem_, AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    fileSystem_->fsync(fd.get());
    fd.close();
}

}  // namespace zavorovu
