/*
 * Publishes journal records under a lock and uses that same lock to tell an abandoned temporary
 * file from one still being written. createLockedRecord hands back the locked descriptor; while
 * its caller keeps it, openUnlessBusy yields nothing, and removeUnpublishedRecord, which probes
 * through openUnlessBusy, leaves the file alone.
 */
#include "ZavoRovu/fileops/FolderDropRecords.h"

#include "ZavoRovu/fileops/JournalRecords.h"

#include <fcntl.h>

#include <cerrno>

namespace zavorovu::folderdrop {

namespace {

constexpr std::string_view temporarySuffix = ".tmp";

}  // namespace

std::string temporaryRecordName(const Uuid& id) { return id.text() + std::string(temporarySuffix); }

bool isTemporaryRecord(const std::string& name) { return recordId(name, temporarySuffix).has_value(); }

FileDescriptor createLockedRecord(const FileEngineContext& context, const std::string& journal, const Uuid& id,
                                  std::string_view bytes, std::string_view createdPoint, std::string_view writtenPoint,
                                  std::string_view publishedPoint) {
    FileDescriptor folder = openFile(context.fs(), AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // Must outlive this call: the lock goes with the descriptor, so closing it here would let a
    // recovery take the record while its operation still runs.
    FileDescriptor handle;
    writeLockedRecord(context, folder.get(),
                      {.temporary = temporaryRecordName(id),
                       .name = id.text() + ".json",
                       .lockedPoint = createdPoint,
                       .writtenPoint = writtenPoint,
                       .publishedPoint = publishedPoint},
                      bytes, handle);
    return handle;
}

bool removeUnpublishedRecord(FileSystem& fs, int folder, const std::string& name) {
    // Declared outside the try so that the lock is still held during the unlink and the fsync
    // below.
    std::optional<FileDescriptor> handle;
    try {
        handle = openUnlessBusy(fs, folder, name);
    } catch (const std::system_error& error) {
        // Published (or removed by another recovery) since the folder was listed.
        if (errorCodeOf(error) == ENOENT) return false;
        throw;
    }
    if (!handle) return false;
    // Nothing is done under a record before it is published.
    fs.unlink(folder, name, 0);
    // Makes the removal durable; without it a crash could bring the temporary name back.
    fs.fsync(folder);
    return true;
}

std::optional<FileDescriptor> openUnlessBusy(FileSystem& fs, int folder, const std::string& name) {
    FileDescriptor handle = openFile(fs, folder, name, O_RDWR | O_NOFOLLOW);
    if (!tryLockRecord(fs, handle.get())) return std::nullopt;
    return handle;
}

}  // namespace zavorovu::folderdrop
