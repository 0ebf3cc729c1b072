#include "VeskaDock/diagnostics/ProcessPerformanceRecorder.h"

#include <sys/resource.h>

#include <memory>

#include <QDBusConnection>

#include "Platform/Scheduler.h"
#include "Platform/linux/PowerProfileWatch.h"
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
    if (used >= restingCpu) history_.sample();
    // From after the sample, so its own cost does not count as use next time.
    lastCpu_ = cpuSeconds_();
}

void ProcessPerformanceRecorder::stop() {
    timer_.cancel();
    sampling_ = false;
}

double nativeProcessCpuSeconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
           static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

std::function<std::optional<zavorovu::ProcessPerformanceSample>()> nativeProcessPerformance(
    std::function<double()> date) {
    // The profile is followed from the first sample on, so no sample waits on the bus.
    return [date = std::move(date), profile = std::shared_ptr<platform::x11::PowerProfileWatch>()]() mutable
           -> std::optional<zavorovu::ProcessPerformanceSample> {
        if (!profile) profile = std::make_shared<platform::x11::PowerProfileWatch>(QDBusConnection::systemBus());
        auto sample = platform::x11::readOwnProcessUsage(date());
        if (sample) sample->lowPowerMode = profile->powerSaver();
        return sample;
    };
}

}  // namespace veskadock
