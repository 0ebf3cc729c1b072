#pragma once

// Helpers shared by the folder-drop journals (replacements, alias staging); not part
// of the engine's API.

#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <optional>
#include <string>
#include <string_view>

namespace zavorovu::folderdrop {

// The name a record "<UUID>.json" is written under before it is published whole.
std::string temporaryRecordName(const Uuid& id);  // "<UUID>.tmp"
// Whether `name` is such a temporary name (the UUID in canonical upper case).
bool isTemporaryRecord(const std::string& name);

// Writes `bytes` as the record "<id>.json" of the journal folder `journal` through
// writeLockedRecord, aside under "<id>.tmp", so that a crash leaves no record or a whole
// one, never a torn one. The returned descriptor holds the lock. Fault points: `createdPoint` (the
// temporary file is locked, still empty), `writtenPoint` (its bytes are synced),
// `publishedPoint` (it has its final name).
FileDescriptor createLockedRecord(const FileEngineContext& context, const std::string& journal, const Uuid& id,
                                  std::string_view bytes, std::string_view createdPoint, std::string_view writtenPoint,
                                  std::string_view publishedPoint);

// Removes the temporary file `name` of a record that was never published, unless the
// operation writing it holds its lock or it is gone already; whether it was removed.
// Other failures throw.
bool removeUnpublishedRecord(FileSystem& fs, int folder, const std::string& name);

// Opens a record in `folder` without following links and takes its lock without
// waiting; nothing when another holder has it. Other failures throw.
std::optional<FileDescriptor> openUnlessBusy(FileSystem& fs, int folder, const std::string& name);

}  // namespace zavorovu::folderdrop
