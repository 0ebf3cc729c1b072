#pragma once

// Helpers shared by the copy and move journals; not part of the engine's API.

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

// Creates `temporary` in the open `folder` (exclusively, mode 0600, never through a
// link), takes its exclusive lock, writes `bytes`, syncs it, publishes it as
// `finalName` without replacing anything and syncs the folder, so that recovery never
// meets a half-written record. On failure the file is removed under whichever name it
// has. The returned descriptor holds the lock. `lockedPoint` (when given) is reached
// once the empty temporary file is locked, `writtenPoint` once the bytes are synced,
// `publishedPoint` after the rename.
//
// A recovery may remove the temporary file before it is locked; the rename then fails
// with ENOENT, so nothing goes on under a record that is gone.
FileDescriptor publishLockedRecord(const FileEngineContext& context, int folder, const std::string& temporary,
                                   const std::string& finalName, std::string_view bytes,
                                   std::string_view writtenPoint, std::string_view publishedPoint,
                                   std::string_view lockedPoint = {});

}  // namespace zavorovu
