#include "ZavoRovu/fileops/JournalRecords.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace zavorovu {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<Uuid> recordId(const std::string& name, std::string_view suffix) {
    if (!endsWith(name, suffix)) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const auto id = Uuid::parse(stem);
    if (!id || id->text() != stem) return std::nullopt;
    return id;
}

bool tryLockRecord(FileSystem& fs, int fd) {
    try {
        fs.lock(fd, LOCK_EX | LOCK_NB);
        return true;
    } catch (const std::system_error& error) {
        if (error.code().value() != EWOULDBLOCK) throw;
        return false;
    }
}

FileDescriptor publishLockedRecord(const FileEngineContext& context, int folder, const std::string& temporary,
                                   const std::string& finalName, std::string_view bytes,
                                   std::string_view writtenPoint, std::string_view publishedPoint,
                                   std::string_view lockedPoint) {
    FileSystem& fs = context.fs();
    FileDescriptor handle = openFile(fs, folder, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    bool published = false;
    try {
        fs.lock(handle.get(), LOCK_EX | LOCK_NB);
        if (!lockedPoint.empty()) context.reach(lockedPoint);
        writeAll(fs, handle.get(), bytes);
        fs.fsync(handle.get());
        context.reach(writtenPoint);
        fs.renameNoReplace(folder, temporary, folder, finalName);
        published = true;
        context.reach(publishedPoint);
        fs.fsync(folder);
    } catch (...) {
        handle.reset();
        try {
            fs.unlink(folder, published ? finalName : temporary, 0);
        } catch (...) {
        }
        throw;
    }
    return handle;
}

}  // namespace zavorovu
