/*
 * Turns cumulative process counters into rates and keeps a rolling history of samples and notable
 * events. Each call to sample reads once, compares the result with the newest kept sample, logs a
 * failed read or heavy CPU use, and then trims both lists by age and count. The interval
 * calculation is stateless and gives no result when the two samples cannot be compared.
 */
#include "ZavoRovu/diagnostics/ProcessPerformance.h"

#include <algorithm>
#include <cmath>

namespace zavorovu {

std::optional<ProcessPerformanceInterval> ProcessPerformanceInterval::between(const ProcessPerformanceSample& previous,
                                                                              const ProcessPerformanceSample& current) {
    const double seconds = current.uptime - previous.uptime;
    // Zero or negative time is refused here, so the divisions below have a positive divisor.
    if (!std::isfinite(seconds) || !(seconds > 0)) return std::nullopt;
    const double cpu = current.cpuSeconds - previous.cpuSeconds;
    if (!std::isfinite(cpu) || cpu < 0) return std::nullopt;
    // These counters should only grow. One that went down means the samples do not form a
    // sequence, and refusing it keeps the differences below from going negative.
    if (current.packageIdleWakeups < previous.packageIdleWakeups ||
        current.interruptWakeups < previous.interruptWakeups || current.diskReadBytes < previous.diskReadBytes ||
        current.diskWrittenBytes < previous.diskWrittenBytes)
        return std::nullopt;
    ProcessPerformanceInterval interval;
    interval.seconds = seconds;
    // 100 stands for one fully used core, so 3 CPU seconds in 2 seconds give 150.
    interval.cpuPercent = cpu * 100 / seconds;
    interval.packageIdleWakeupsPerSecond =
        static_cast<double>(current.packageIdleWakeups - previous.packageIdleWakeups) / seconds;
    interval.interruptWakeupsPerSecond =
        static_cast<double>(current.interruptWakeups - previous.interruptWakeups) / seconds;
    interval.diskReadBytes = current.diskReadBytes - previous.diskReadBytes;
    interval.diskWrittenBytes = current.diskWrittenBytes - previous.diskWrittenBytes;
    return interval;
}

ProcessPerformanceHistory::ProcessPerformanceHistory(std::function<std::optional<ProcessPerformanceSample>()> read,
                                                     std::function<double()> date)
    : read_(std::move(read)), date_(std::move(date)) {}

std::optional<ProcessPerformanceSample> ProcessPerformanceHistory::sample() {
    std::optional<ProcessPerformanceSample> read = read_();
    if (!read) {
        // A failed read adds no sample, so the next successful one is compared with the last good
        // sample and its interval spans the gap.
        events_.push_back({date_(), PerformanceEventKinds::processSampleUnavailable});
        trim();
    } else {
        if (!history_.empty()) {
            // This must come before the new sample is stored; otherwise back() would be that
            // sample itself and the elapsed time zero.
            const auto interval = ProcessPerformanceInterval::between(history_.back(), *read);
            if (interval && interval->cpuPercent >= 100) {
                events_.push_back({date_(), PerformanceEventKinds::cpuAtLeastOneCore});
                trim();
            }
        }
        history_.push_back(*read);
    }
    trim();
    // The caller gets the reading even if trimming has just removed it from the history.
    return read;
}

void ProcessPerformanceHistory::trim() {
    const double now = date_();
    // Both limits are inclusive. Samples are judged by their own time and events by the date they
    // were logged with.
    const auto outside = [&](double at) { return at < now - window || at > now + ahead; };
    std::erase_if(history_, [&](const ProcessPerformanceSample& s) { return outside(s.at); });
    std::erase_if(events_, [&](const PerformanceLogEvent& e) { return outside(e.at); });
    // The newest entries are at the back, so the excess is cut from the front. The size test also
    // keeps end() - capacity from reaching before the beginning.
    if (history_.size() > capacity) history_.erase(history_.begin(), history_.end() - capacity);
    if (events_.size() > capacity) events_.erase(events_.begin(), events_.end() - capacity);
}

}  // namespace zavorovu
