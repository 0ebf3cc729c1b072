#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// The identifier of the application a desktop entry on disk stands for: its desktop-file
// id (of the path given, else of the entry a link leads to, below one of
// `applicationDirectories`; else the entry's file name), read from the file itself and
// nothing else. A link is resolved first; only a regular ".desktop" file of at most 1 MiB
// that parses as an application entry has one; every other problem gives none. The
// resolved file is opened once, without following a link and without blocking on a FIFO,
// and checked on what was opened. Any thread.
std::optional<std::string> installedApplicationIdentity(const std::string& path,
                                                        const std::vector<std::string>& applicationDirectories);

inline constexpr long long installedEntryLimit = 1024 * 1024;

}  // namespace platform::x11
