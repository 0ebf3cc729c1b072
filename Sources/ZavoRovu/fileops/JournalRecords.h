#pragma once

// The record layer shared by the engine's journals (copies, moves, receipts, notices,
// aliases, replacements); not part of the engine's API.

#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <optional>
#include <string>
#include <string_view>

namespace zavorovu {

bool endsWith(std::string_view text, std::string_view suffix);
// The UUID of a record name "<ID><suffix>", in canonical upper-case form only.
std::optional<Uuid> recordId(const std::string& name, std::string_view suffix);

// Takes the exclusive lock of an open record without waiting; false when a running
// operation holds it. Other failures throw.
bool tryLockRecord(FileSystem& fs, int fd);

// How a record that is written whole under its temporary name takes its own.
enum class RecordPublication {
    // renameat2(RENAME_NOREPLACE): a new record. On any failure, also once it has its
    // name, the file is removed again under whichever name it has.
    noReplace,
    // rename(2) over the record it supersedes. Once renamed it stays, since the record
    // it replaced is gone; only the temporary file is removed on an earlier failure.
    replacing,
};

struct RecordWrite {
    std::string temporary = {};  // created in the folder exclusively, mode 0600, never through a link
    std::string name = {};
    RecordPublication publication = RecordPublication::noReplace;
    // Fault points: the empty temporary file is locked (locked records only), its
    // bytes are synced, it has its name.
    std::string_view lockedPoint = {};
    std::string_view writtenPoint = {};
    std::string_view publishedPoint = {};
};

// Writes `bytes` aside under the temporary name, syncs and closes the file, publishes
// it and syncs the folder, so that a reader never meets a torn record.
void writeRecord(const FileEngineContext& context, int folder, const RecordWrite& write, std::string_view bytes);
// The same for a record that covers a running operation: the file is locked
// (exclusively, without waiting) while still empty and stays open, and `holder`
// receives the locked descriptor the moment the record has its name, so that the lock
// travels with it even when syncing the folder fails afterwards.
//
// A recovery may remove the temporary file before it is locked; the rename then fails
// with ENOENT, so nothing goes on under a record that is gone.
void writeLockedRecord(const FileEngineContext& context, int folder, const RecordWrite& write, std::string_view bytes,
                       FileDescriptor& holder);

// The bytes of an open record when it is a regular file of at most `limit` bytes, as
// examined and as read; nothing otherwise, or when it cannot be examined. `examined`
// (when given) receives what the examination found.
std::optional<std::string> readRecordBytes(FileSystem& fs, int fd, std::size_t limit, FileStatus* examined = nullptr);

}  // namespace zavorovu
