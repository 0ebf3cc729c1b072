#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/diagnostics/ProcessPerformance.h"

namespace platform::x11 {

// What this process costs now, read from the kernel: CPU time from getrusage, resident
// memory from /proc/self/statm, the footprint (private dirty and swapped memory) from
// /proc/self/smaps_rollup, context switches as the wakeups, disk traffic from
// /proc/self/io, the power source from /sys/class/power_supply and the thermal state from
// the trip points of /sys/class/thermal. None when getrusage or statm cannot be read.
// `at` is the caller's wall clock; low power is the caller's to fill in.
std::optional<zavorovu::ProcessPerformanceSample> readOwnProcessUsage(double at, const std::string& procRoot = "/proc",
                                                                      const std::string& sysRoot = "/sys");

// "nominal", "fair", "serious" or "critical" by the trip points the thermal zones have
// reached; "unknown" where no zone names any.
std::string thermalState(const std::string& sysRoot = "/sys");

}  // namespace platform::x11
