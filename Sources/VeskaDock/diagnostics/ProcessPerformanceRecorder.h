#pragma once

#include <functional>
#include <optional>

#include "Platform/Cancellable.h"
#include "ZavoRovu/diagnostics/ProcessPerformance.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// Samples the application's own process every 5 s into the last 15 minutes of history,
// in memory only; nothing reads it yet but whoever debugs a slow session. A tick finds
// first whether the process used CPU since the last one (besides the tick itself), and
// a process at rest is not sampled, so idle stays idle. Disabled in a background test.
// Main thread only.
class ProcessPerformanceRecorder {
public:
    static constexpr double interval = 5;
    // CPU seconds between ticks below which the process counts as at rest.
    static constexpr double restingCpu = 0.005;

    // `cpuSeconds`: the process's CPU time so far, a cheap read.
    ProcessPerformanceRecorder(platform::Scheduler& scheduler, bool allowed,
                               std::function<std::optional<zavorovu::ProcessPerformanceSample>()> read,
                               std::function<double()> date, std::function<double()> cpuSeconds);

    // One sample at once, then one every interval; a second start does nothing.
    void start();
    void stop();
    std::optional<zavorovu::ProcessPerformanceSample> sample() { return history_.sample(); }
    bool sampling() const { return sampling_; }

    const zavorovu::ProcessPerformanceHistory& history() const { return history_; }

private:
    void tick();

    platform::Scheduler& scheduler_;
    std::function<double()> cpuSeconds_;
    double lastCpu_ = 0;
    bool allowed_;
    bool sampling_ = false;
    zavorovu::ProcessPerformanceHistory history_;
    platform::ScopedCancellable timer_;
};

// This machine's reading of its own process at `date`, in the low-power state given.
std::optional<zavorovu::ProcessPerformanceSample> nativeProcessSample(double date, bool lowPowerMode);
// This process's CPU seconds so far, user and system.
double nativeProcessCpuSeconds();

}  // namespace veskadock
