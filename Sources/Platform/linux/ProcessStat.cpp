#include "Platform/linux/ProcessStat.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

std::optional<ProcessStat> parseProcessStat(std::string_view text) {
    // The name ends at the last parenthesis; the fields after it are plain numbers and
    // letters, the state (field 3) first and the start time field 22.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    constexpr int stateField = 3;
    constexpr int startTimeField = 22;
    ProcessStat stat;
    for (int field = stateField; field <= startTimeField; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        const std::string_view value = rest.substr(0, end);
        if (field == stateField) {
            if (value.size() != 1) return std::nullopt;
            stat.state = value.front();
        } else if (field == startTimeField) {
            const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), stat.startTime);
            if (error != std::errc() || last != value.data() + value.size()) return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return stat;
}

std::optional<std::string> readProcFile(const std::string& path) { return readTextFile(path); }

std::optional<ProcessStat> readProcessStat(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto text = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!text) return std::nullopt;
    return parseProcessStat(*text);
}

bool mayComeFrom(const std::optional<ProcessStat>& current, std::optional<std::uint64_t> startTime) {
    if (!startTime) return false;
    return !current || current->startTime == *startTime;
}

}  // namespace platform::x11
