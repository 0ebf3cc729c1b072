#include "ZavoRovu/fileops/FolderDropRecords.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/JournalRecords.h"

#include <fcntl.h>
#include <sys/file.h>

namespace zavorovu::folderdrop {

FileDescriptor createLockedRecord(const FileEngineContext& context, const std::string& journal,
                                  const std::string& path, std::string_view bytes, std::string_view writingPoint) {
    FileSystem& fs = context.fs();
    FileDescriptor handle = openFile(fs, AT_FDCWD, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    try {
        fs.lock(handle.get(), LOCK_EX | LOCK_NB);
        // Until the lock is held, a recovery may take the new, empty record for one that
        // was never written and remove it; nothing may go on under a record that is gone.
        const FileStatus locked = fs.status(handle.get(), "", AT_EMPTY_PATH);
        const FileStatus named = fs.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
        if (locked.device != named.device || locked.inode != named.inode) throw posixError(ENOENT, "record");
        context.reach(writingPoint);
        writeAll(fs, handle.get(), bytes);
        fs.fsync(handle.get());
        synchronizeDirectory(journal, fs);
    } catch (...) {
        handle.reset();
        try {
            fs.unlink(AT_FDCWD, path, 0);
        } catch (...) {
        }
        throw;
    }
    return handle;
}

std::optional<FileDescriptor> openUnlessBusy(FileSystem& fs, int folder, const std::string& name) {
    FileDescriptor handle = openFile(fs, folder, name, O_RDWR | O_NOFOLLOW);
    if (!tryLockRecord(fs, handle.get())) return std::nullopt;
    return handle;
}

std::optional<std::string> readRecord(FileSystem& fs, int fd, std::size_t limit) {
    FileStatus status;
    try {
        status = fs.status(fd, "", AT_EMPTY_PATH);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (!status.isRegular() || status.size > static_cast<std::int64_t>(limit)) return std::nullopt;
    return readUpTo(fs, fd, limit + 1);
}

}  // namespace zavorovu::folderdrop
