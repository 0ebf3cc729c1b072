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
// in memory only; nothing reads it yet but whoever debugs a slow session. Disabled in a
// background test. Main thread only.
class ProcessPerformanceRecorder {
public:
    static constexpr double interval = 5;

    ProcessPerformanceRecorder(platform::Scheduler& scheduler, bool allowed,
                               std::function<std::optional<zavorovu::ProcessPerformanceSample>()> read,
                               std::function<double()> date);

    // One sample at once, then one every interval; a second start does nothing.
    void start();
    void stop();
    std::optional<zavorovu::ProcessPerformanceSample> sample() { return history_.sample(); }
    bool sampling() const { return sampling_; }

    const zavorovu::ProcessPerformanceHistory& history() const { return history_; }

private:
    platform::Scheduler& scheduler_;
    bool allowed_;
    bool sampling_ = false;
    zavorovu::ProcessPerformanceHistory history_;
    platform::ScopedCancellable timer_;
};

// This machine's reading of its own process, with the power profile's low-power state.
std::function<std::optional<zavorovu::ProcessPerformanceSample>()> nativeProcessPerformance(
    std::function<double()> date);

}  // namespace veskadock
