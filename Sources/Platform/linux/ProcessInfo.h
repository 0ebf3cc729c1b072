#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// What the kernel tells of a process through /proc.
namespace process {

using Date = std::chrono::system_clock::time_point;

// The boot time of /proc/stat (its "btime" line, in seconds since the epoch).
std::optional<std::int64_t> bootTimeFromStat(std::string_view stat);
// The date a process started, from its start ticks and the boot time.
Date launchDateFrom(std::uint64_t startTicks, std::int64_t bootTime, long ticksPerSecond);

// The start time of a running process (/proc/<pid>/stat, clock ticks after boot); nothing
// when it is gone or has quit and waits to be reaped. Two processes under one id differ
// in it, so it tells a reused id from the process seen before.
std::optional<std::uint64_t> startTicks(std::int32_t pid);
std::optional<Date> launchDate(std::int32_t pid);
// The executable (the link /proc/<pid>/exe), also when the file was removed or replaced
// since; nothing when it cannot be read (the process is gone or belongs to another user).
std::optional<std::string> executablePath(std::int32_t pid);
// The arguments a process was started with (/proc/<pid>/cmdline), as bytes; nothing when
// it is gone, or empty for a kernel thread or one that waits to be reaped.
std::optional<std::vector<std::string>> commandLine(std::int32_t pid);
// The processes of this user, by their ids, in the order /proc lists them.
std::vector<std::int32_t> ownProcesses();
// A signal-0 probe: true also for a process of another user.
bool exists(std::int32_t pid);

// A descriptor of the process now under that id (pidfd_open), or -1. It goes on naming
// that process after it ended, never one that takes the id over.
int openHandle(std::int32_t pid);
// Sends a signal to the process a descriptor of `openHandle` names; false when that
// process has ended (nothing is sent then), the descriptor is none, or the kernel refused.
bool signalThrough(int handle, int signal);

}  // namespace process

}  // namespace platform::x11
