#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/diagnostics/ProcessPerformance.h"

namespace platform::x11 {

// What this process costs now, read from the kernel: CPU time from getrusage, resident
// memory from /proc/self/statm, the footprint (private dirty and swapped memory) from
// /proc/self/smaps_rollup, context switches as the wakeups, disk traffic from
// /proc/self/io and the power source from /sys/class/power_supply. None when getrusage
// or statm cannot be read. `at` is the caller's wall clock; thermal state is "unknown"
// and low power the caller's to fill in.
std::optional<zavorovu::ProcessPerformanceSample> readOwnProcessUsage(double at, const std::string& procRoot = "/proc",
                                                                      const std::string& sysRoot = "/sys");

}  // namespace platform::x11
