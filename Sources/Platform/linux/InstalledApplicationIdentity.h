#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// The identifier of the application a desktop entry on disk stands for: its desktop-file
// id (below one of `applicationDirectories`, else its file name), read from the file
// itself and nothing else. Only a regular ".desktop" file of at most 1 MiB that is not a
// link and that parses as an application entry has one; every other problem gives none.
// The file is opened once, without following a link and without blocking on a FIFO,
// and checked on what was opened. Any thread.
std::optional<std::string> installedApplicationIdentity(const std::string& path,
                                                        const std::vector<std::string>& applicationDirectories);

inline constexpr long long installedEntryLimit = 1024 * 1024;

}  // namespace platform::x11
