/*
 * Feeds the performance history from a repeating timer. start() takes the first sample and a CPU
 * baseline, and tick() measures against that baseline to decide on another sample. The two free
 * functions read this process's own CPU time and usage.
 */
#include "VeskaDock/diagnostics/ProcessPerformanceRecorder.h"

#include <sys/resource.h>

#include "Platform/Scheduler.h"
#include "Platform/linux/ProcessUsage.h"

namespace veskadock {

ProcessPerformanceRecorder::ProcessPerformanceRecorder(
    platform::Scheduler& scheduler, bool allowed,
    std::function<std::optional<zavorovu::ProcessPerformanceSample>()> read, std::function<double()> date,
    std::function<double()> cpuSeconds)
    : scheduler_(scheduler),
      cpuSeconds_(std::move(cpuSeconds)),
      allowed_(allowed),
      history_(std::move(read), std::move(date)) {}

void ProcessPerformanceRecorder::start() {
    if (!allowed_ || sampling_) return;
    sampling_ = true;
    history_.sample();
    lastCpu_ = cpuSeconds_();
    // The timer is this object's own member: it never fires after the recorder is gone.
    timer_ = scheduler_.every(interval, "diagnostics.performance", [this] { tick(); });
}

void ProcessPerformanceRecorder::tick() {
    const double used = cpuSeconds_() - lastCpu_;
    // With 0.004 s used nothing is sampled; 0.005 s is enough. The baseline moves on either way,
    // so small amounts do not add up over several ticks.
    if (used >= restingCpu) history_.sample();
    // From after the sample, so its own cost does not count as use next time.
    lastCpu_ = cpuSeconds_();
}

void ProcessPerformanceRecorder::stop() {
    // The history stays; a later start() samples at once and takes a new baseline.
    timer_.cancel();
    sampling_ = false;
}

double nativeProcessCpuSeconds() {
    rusage usage{};
    // A failed read gives 0, which a caller cannot tell from no CPU time.
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
           static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

std::optional<zavorovu::ProcessPerformanceSample> nativeProcessSample(double date, bool lowPowerMode) {
    auto sample = platform::x11::readOwnProcessUsage(date);
    if (sample) sample->lowPowerMode = lowPowerMode;
    return sample;
}

}  // namespace veskadock
