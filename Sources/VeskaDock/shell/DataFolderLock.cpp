/*
 * Opens or creates the lock file in a data folder and tries to lock it at once, reporting held,
 * busy or failed. The descriptor moves into the returned holder, and closing it gives the folder
 * up.
 */
#include "VeskaDock/shell/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace veskadock {

DataFolderLock::Attempt DataFolderLock::take(const zavorovu::StorageFiles& files, const std::string& folder) {
    zavorovu::FileSystem& fileSystem = files.fileSystem();
    try {
        files.makeDirectories(folder);
        // Close-on-exec: an application launched from a Dock must not keep the folder.
        zavorovu::FileDescriptor descriptor =
            zavorovu::openFile(fileSystem, AT_FDCWD, folder + "/" + fileName,
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (!fileSystem.status(descriptor.get(), "", AT_EMPTY_PATH).isRegular())
            return Attempt{Outcome::failed, nullptr, std::string(fileName) + " is not a regular file"};
        try {
            fileSystem.lock(descriptor.get(), LOCK_EX | LOCK_NB);
        } catch (const std::system_error& error) {
            // Only this code means that another holder has the lock. Other errors go on to the
            // outer handler and are reported as failed, so a broken folder is not mistaken for a
            // running instance.
            if (zavorovu::errorCodeOf(error) == EWOULDBLOCK) return Attempt{Outcome::busy, nullptr, {}};
            throw;
        }
        return Attempt{Outcome::held, std::unique_ptr<DataFolderLock>(new DataFolderLock(std::move(descriptor))), {}};
    } catch (const std::system_error& error) {
        return Attempt{Outcome::failed, nullptr, error.what()};
    }
}

}  // namespace veskadock
