#include "VeskaDock/shell/LaunchEnvironment.h"

#include <algorithm>
#include <fstream>
#include <iterator>

extern char** environ;

namespace veskadock {

std::optional<std::string> LaunchEnvironment::variable(std::string_view name) const {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

bool LaunchEnvironment::hasArgument(std::string_view argument) const {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

std::optional<std::string> LaunchEnvironment::optionValue(std::string_view option) const {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

namespace {

LaunchEnvironment readProcess() {
    LaunchEnvironment launch;
    // Binary read: argv is a run of NUL-terminated byte strings.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        launch.arguments.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        launch.variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return launch;
}

}  // namespace

const LaunchEnvironment& LaunchEnvironment::process() {
    static const LaunchEnvironment launch = readProcess();
    return launch;
}

}  // namespace veskadock
