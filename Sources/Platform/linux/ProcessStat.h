#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// What /proc/<pid>/stat tells of a process: enough to tell it from a later process that
// is given the same pid.
struct ProcessStat {
    // R, S, D, Z (a zombie: it has quit), ...
    char state = 0;
    // Clock ticks after boot at which it started.
    std::uint64_t startTime = 0;

    bool isRunning() const { return state != 0 && state != 'Z' && state != 'X' && state != 'x'; }
};

// The whole of a small file of /proc; nothing when it cannot be opened or read. A process
// that ends between the open and the read fails the read (ESRCH): a stream would throw
// that out of its iterator.
std::optional<std::string> readProcFile(const std::string& path);

// Parses the one line of /proc/<pid>/stat; the command name in parentheses may hold any
// character, parentheses and spaces too. Nothing when the text is malformed.
std::optional<ProcessStat> parseProcessStat(std::string_view text);
// Reads it; nothing when there is no such process.
std::optional<ProcessStat> readProcessStat(std::int32_t pid);

// Whether what happens under a pid now (`current`: nothing once the process is gone) may
// come from the process that had it at `startTime` (nothing: it was gone already then).
// Its windows outlive it by a moment; a later process given the same pid is another one.
bool mayComeFrom(const std::optional<ProcessStat>& current, std::optional<std::uint64_t> startTime);

}  // namespace platform::x11
