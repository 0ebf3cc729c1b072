#pragma once

// Helpers shared by the move's implementation files; not part of the engine's API.

#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/JournalRecords.h"

#include <string>
#include <string_view>

namespace zavorovu::moves {

// Identity of a folder the engine relies on; "恢复目录不是普通文件夹" unless a directory.
FileEntryIdentity directoryIdentity(FileSystem& fs, const std::string& path);

// Opens a folder whose identity was just read (O_DIRECTORY | O_NOFOLLOW) and checks
// that the descriptor is that folder; otherwise throws `replacedText`.
FileDescriptor openCheckedDirectory(FileSystem& fs, const std::string& path, const FileEntryIdentity& identity,
                                    const char* replacedText);

// Opens `name` in `folder` without following links and reads it whole when it is a
// regular file of at most `limit` bytes; otherwise throws `invalidText`.
std::string readSmallFile(FileSystem& fs, int folder, const std::string& name, std::size_t limit,
                          const char* invalidText);

// Writes the record `finalName` in the open folder through writeRecord, aside under
// ".write-<fresh UUID>". `writtenPoint` is reached once the bytes are synced,
// `publishedPoint` after the rename.
void publishFile(const MoveContext& context, int folder, const std::string& finalName, std::string_view bytes,
                 std::string_view writtenPoint, std::string_view publishedPoint);

// Whether `current` is the entry recorded as `recorded`: where the volume recorded is
// the one the entry is on now, device numbers (which change when a disk is plugged in
// again) are not compared.
bool sameEntry(const FileEntryIdentity& recorded, const FileEntryIdentity& current,
               const std::optional<std::string>& recordedVolume, const std::optional<std::string>& currentVolume);

bool isDigestText(const std::string& text);

// "<name>：<message>"
std::string problemLine(const std::string& name, const std::string& message);

}  // namespace zavorovu::moves
