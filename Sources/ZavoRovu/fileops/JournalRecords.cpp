/*
 * Writes journal records so that they take their own name only when complete, and reads them back
 * within a size limit. writeRecord and writeLockedRecord both go through publish; the holder
 * passed to it decides whether the file is locked and kept open. The other helpers recognise
 * record names and test whether an operation holds a record.
 */
#include "ZavoRovu/fileops/JournalRecords.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace zavorovu {

namespace {

void publish(const FileEngineContext& context, int folder, const RecordWrite& write, std::string_view bytes,
             FileDescriptor* holder) {
    FileSystem& fs = context.fs();
    const int access = holder != nullptr ? O_RDWR : O_WRONLY;
    // Opened before the try: when O_EXCL finds the temporary name taken, the throw leaves that
    // file in place, as this call did not create it.
    FileDescriptor handle = openFile(fs, folder, write.temporary, access | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    bool published = false;
    try {
        if (holder != nullptr) {
            fs.lock(handle.get(), LOCK_EX | LOCK_NB);
            if (!write.lockedPoint.empty()) context.reach(write.lockedPoint);
        }
        writeAll(fs, handle.get(), bytes);
        fs.fsync(handle.get());
        // A close can report what the sync did not, so an unlocked record is closed
        // before it is published.
        if (holder == nullptr) handle.close();
        if (!write.writtenPoint.empty()) context.reach(write.writtenPoint);
        if (write.publication == RecordPublication::replacing)
            fs.renameReplacing(folder, write.temporary, folder, write.name);
        else
            fs.renameNoReplace(folder, write.temporary, folder, write.name);
        published = true;
        if (holder != nullptr) *holder = std::move(handle);
        if (!write.publishedPoint.empty()) context.reach(write.publishedPoint);
        fs.fsync(folder);
    } catch (...) {
        // A replacing record that has its name stays, and a locked one leaves its descriptor with
        // the holder. Otherwise the descriptor is closed and the file removed under its current
        // name; an unlink failure is swallowed so that the caller gets the first error.
        if (published && write.publication == RecordPublication::replacing) throw;
        handle.reset();
        if (published && holder != nullptr) holder->reset();
        try {
            fs.unlink(folder, published ? write.name : write.temporary, 0);
        } catch (...) {}
        throw;
    }
}

}  // namespace

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<Uuid> recordId(const std::string& name, std::string_view suffix) {
    if (!endsWith(name, suffix)) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const auto id = Uuid::parse(stem);
    // The text is compared back so that ID text plus suffix rebuilds exactly this file name.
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

void writeRecord(const FileEngineContext& context, int folder, const RecordWrite& record, std::string_view bytes) {
    publish(context, folder, record, bytes, nullptr);
}

void writeLockedRecord(const FileEngineContext& context, int folder, const RecordWrite& record, std::string_view bytes,
                       FileDescriptor& holder) {
    publish(context, folder, record, bytes, &holder);
}

std::optional<std::string> readRecordBytes(FileSystem& fs, int fd, std::size_t limit, FileStatus* examined) {
    FileStatus status;
    try {
        status = fs.status(fd, "", AT_EMPTY_PATH);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (examined != nullptr) *examined = status;
    if (!status.isRegular() || status.size < 0 || static_cast<std::uint64_t>(status.size) > limit) return std::nullopt;
    // Asks for one byte beyond the limit, so a file that grew after its status was taken is
    // noticed: with a limit of 32768, a result of 32769 bytes is refused. A failing read throws,
    // unlike a failing status.
    std::string bytes = readUpTo(fs, fd, limit + 1);
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

}  // namespace zavorovu
