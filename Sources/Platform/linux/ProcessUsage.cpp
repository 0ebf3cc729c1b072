#include "Platform/linux/ProcessUsage.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <concepts>
#include <filesystem>
#include <limits>

#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

namespace {

// The decimal number at the start of `text` after blanks, as `>>` reads one: a sign of
// either kind (an unsigned one wraps a minus round), digits up to the first other
// character; none without digits or beyond the type's range. `text` is moved past it.
template <std::integral Number>
std::optional<Number> leadingNumber(std::string_view& text) {
    const auto start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if constexpr (std::is_unsigned_v<Number>) {
        if (magnitude > std::numeric_limits<Number>::max()) return std::nullopt;
        return static_cast<Number>(negative ? -magnitude : magnitude);
    } else {
        const auto largest = static_cast<std::uint64_t>(std::numeric_limits<Number>::max());
        if (magnitude > largest + (negative ? 1 : 0)) return std::nullopt;
        if (!negative) return static_cast<Number>(magnitude);
        return magnitude == largest + 1 ? std::numeric_limits<Number>::min() : -static_cast<Number>(magnitude);
    }
}

// The number after "key" in a "key value" listing, times `unit`; 0 when absent.
std::uint64_t field(const std::string& text, const std::string& key, std::uint64_t unit = 1) {
    for (std::string_view line : lines(text)) {
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        if (const auto value = leadingNumber<std::uint64_t>(line)) return *value * unit;
    }
    return 0;
}

std::string trimmed(std::optional<std::string> text) {
    if (!text) return {};
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    return *text;
}

// As the power-source reading of the target design spells it.
std::string powerSource(const std::string& sysRoot) {
    std::error_code error;
    bool mains = false, discharging = false, any = false;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot + "/class/power_supply", error)) {
        const std::string base = entry.path().string();
        const std::string type = trimmed(readTextFile(base + "/type"));
        if (type == "Mains") {
            any = true;
            mains = mains || trimmed(readTextFile(base + "/online")) == "1";
        } else if (type == "Battery") {
            any = true;
            discharging = discharging || trimmed(readTextFile(base + "/status")) == "Discharging";
        }
    }
    if (discharging) return "Battery Power";
    if (mains) return "AC Power";
    // A battery that is charging or full, with no mains reading: on mains all the same.
    return any ? "AC Power" : "unknown";
}

std::optional<long long> number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    return leadingNumber<long long>(rest);
}

}  // namespace

std::string thermalState(const std::string& sysRoot) {
    // The worst zone counts: at its critical trip point "critical", at its hot one
    // "serious", at a passive (cooling) one "fair", below them all "nominal". Without
    // zones that name trip points the state is not known.
    static constexpr const char* names[] = {"unknown", "nominal", "fair", "serious", "critical"};
    int worst = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot + "/class/thermal", error)) {
        if (!entry.path().filename().string().starts_with("thermal_zone")) continue;
        const std::string base = entry.path().string();
        const auto temperature = number(readTextFile(base + "/temp"));
        if (!temperature) continue;
        int state = 0;
        for (int trip = 0;; ++trip) {
            const std::string point = base + "/trip_point_" + std::to_string(trip);
            const std::string type = trimmed(readTextFile(point + "_type"));
            const auto limit = number(readTextFile(point + "_temp"));
            if (type.empty() || !limit) break;
            // Trip points of 0 or below are not set.
            if (*limit <= 0) continue;
            int reached = 0;
            if (type == "critical")
                reached = 4;
            else if (type == "hot")
                reached = 3;
            else if (type == "passive")
                reached = 2;
            else
                continue;
            state = std::max(state, *temperature >= *limit ? reached : 1);
        }
        worst = std::max(worst, state);
    }
    return names[worst];
}

std::optional<zavorovu::ProcessPerformanceSample> readOwnProcessUsage(double at, const std::string& procRoot,
                                                                      const std::string& sysRoot) {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    const auto statm = readTextFile(procRoot + "/self/statm");
    if (!statm) return std::nullopt;
    std::string_view rest = *statm;
    const auto size = leadingNumber<std::uint64_t>(rest);
    const auto resident = size ? leadingNumber<std::uint64_t>(rest) : std::nullopt;
    if (!resident) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);

    zavorovu::ProcessPerformanceSample sample;
    sample.at = at;
    sample.uptime = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    sample.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
                        static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    sample.residentBytes = *resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::string rollup = readTextFile(procRoot + "/self/smaps_rollup").value_or("");
    sample.footprintBytes = field(rollup, "Private_Dirty:", 1024) + field(rollup, "Swap:", 1024);
    sample.packageIdleWakeups = static_cast<std::uint64_t>(usage.ru_nvcsw);
    sample.interruptWakeups = static_cast<std::uint64_t>(usage.ru_nivcsw);
    const std::string io = readTextFile(procRoot + "/self/io").value_or("");
    sample.diskReadBytes = field(io, "read_bytes:");
    sample.diskWrittenBytes = field(io, "write_bytes:");
    sample.powerSource = powerSource(sysRoot);
    sample.thermalState = thermalState(sysRoot);
    return sample;
}

}  // namespace platform::x11
