#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

// What the application's own process costs at one moment.
struct ProcessPerformanceSample {
    double at = 0;          // seconds since the reference date, wall clock
    double uptime = 0;      // seconds of system uptime
    double cpuSeconds = 0;  // user plus system CPU time so far
    std::uint64_t residentBytes = 0;
    std::uint64_t footprintBytes = 0;
    // Linux has no package idle or interrupt wakeups of a process: its voluntary and
    // involuntary context switches stand for them.
    std::uint64_t packageIdleWakeups = 0;
    std::uint64_t interruptWakeups = 0;
    std::uint64_t diskReadBytes = 0;
    std::uint64_t diskWrittenBytes = 0;
    std::string powerSource = "unknown";
    bool lowPowerMode = false;
    std::string thermalState = "unknown";
    friend bool operator==(const ProcessPerformanceSample&, const ProcessPerformanceSample&) = default;
};

struct PerformanceLogEvent {
    double at = 0;
    std::string kind;
    friend bool operator==(const PerformanceLogEvent&, const PerformanceLogEvent&) = default;
};

namespace PerformanceEventKinds {
inline constexpr const char* processSampleUnavailable = "processSampleUnavailable";
inline constexpr const char* cpuAtLeastOneCore = "cpuAtLeastOneCore";
}  // namespace PerformanceEventKinds

// Two consecutive samples compared.
struct ProcessPerformanceInterval {
    double seconds = 0;
    double cpuPercent = 0;  // 100: one full core
    double packageIdleWakeupsPerSecond = 0;
    double interruptWakeupsPerSecond = 0;
    std::uint64_t diskReadBytes = 0;
    std::uint64_t diskWrittenBytes = 0;

    // None when uptime did not advance, or CPU time or a counter went backwards, or a
    // value is not finite.
    static std::optional<ProcessPerformanceInterval> between(const ProcessPerformanceSample& previous,
                                                             const ProcessPerformanceSample& current);
};

// The rolling record of the last 15 minutes, in memory only: samples, failed reads and
// intervals that used a full core. Main thread only.
class ProcessPerformanceHistory {
public:
    static constexpr double window = 900;
    static constexpr double ahead = 1;
    static constexpr std::size_t capacity = 2000;

    ProcessPerformanceHistory(std::function<std::optional<ProcessPerformanceSample>()> read,
                              std::function<double()> date);

    // Reads one sample now and records it; gives what the read gave.
    std::optional<ProcessPerformanceSample> sample();

    const std::vector<ProcessPerformanceSample>& history() const { return history_; }
    const std::vector<PerformanceLogEvent>& events() const { return events_; }

private:
    void trim();

    std::function<std::optional<ProcessPerformanceSample>()> read_;
    std::function<double()> date_;
    std::vector<ProcessPerformanceSample> history_;
    std::vector<PerformanceLogEvent> events_;
};

}  // namespace zavorovu
