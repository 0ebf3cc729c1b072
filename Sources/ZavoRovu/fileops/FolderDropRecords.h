#pragma once

// Helpers shared by the folder-drop journals (replacements, alias staging); not part
// of the engine's API.

#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/JournalRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace zavorovu::folderdrop {

// Symbolic links resolved and the path made standard; the POSIX error otherwise.
using zavorovu::resolvedPath;

// Creates the record `path` exclusively (mode 0600, never through a link), locks it,
// writes `bytes`, syncs it and the folder `journal`. On failure the file is removed
// again. The returned descriptor holds the lock. `writingPoint` is reached once the
// file exists and is locked.
FileDescriptor createLockedRecord(const FileEngineContext& context, const std::string& journal,
                                  const std::string& path, std::string_view bytes, std::string_view writingPoint);

// Opens a record in `folder` without following links and takes its lock without
// waiting; nothing when another holder has it. Other failures throw.
std::optional<FileDescriptor> openUnlessBusy(FileSystem& fs, int folder, const std::string& name);

// The bytes of an open record when it is a regular file of at most `limit` bytes;
// otherwise (or when it cannot be examined) nothing.
std::optional<std::string> readRecord(FileSystem& fs, int fd, std::size_t limit);

}  // namespace zavorovu::folderdrop
