#include "VeskaDock/shell/LaunchRole.h"

#include <algorithm>

#include "VeskaDock/shell/CommandLineOptions.h"
#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/shell/Relaunch.h"

namespace veskadock {

LaunchRole LaunchRole::decide(const LaunchEnvironment& launch) {
    const auto& arguments = launch.arguments;
    if (const auto watchdog = std::find(arguments.begin(), arguments.end(), "--switcher-watchdog");
        watchdog != arguments.end())
        return LaunchRole{Kind::watchdog, std::vector<std::string>(std::next(watchdog), arguments.end()), {}};
    // Only as the first argument: a URL or a data folder named like it is no helper.
    if (arguments.size() > 1 && arguments[1] == Relaunch::role)
        return LaunchRole{Kind::relaunch, std::vector<std::string>(arguments.begin() + 2, arguments.end()), {}};

    const CommandLineOptions::Reading options = CommandLineOptions::read(arguments);
    switch (options.request) {
        case CommandLineOptions::Request::help: return LaunchRole{Kind::help, {}, {}};
        case CommandLineOptions::Request::version: return LaunchRole{Kind::version, {}, {}};
        case CommandLineOptions::Request::wrong:
            return LaunchRole{Kind::refused, {}, options.problem, CommandLineOptions::usageStatus};
        case CommandLineOptions::Request::run: break;
    }

    const ExecutionMode mode(launch);
    auto refused = [](std::string message) { return LaunchRole{Kind::refused, {}, std::move(message)}; };
    if (mode.backgroundTest() && !launch.variable(ProductIdentity::dataDirectoryVariable))
        return refused("Background tests require isolated VESKADOCK_DATA_DIR");
    // An empty or relative folder would be taken from wherever the process was started,
    // and a check run would create and remove its files there.
    if (!ProductIdentity::hasUsableDataDirectoryVariable(launch))
        return refused("VESKADOCK_DATA_DIR must be an absolute path");
    if (mode.uiReview() && launch.variable("VESKADOCK_ALLOW_VISIBLE_REVIEW") != "1")
        return refused("UI review requires explicit VESKADOCK_ALLOW_VISIBLE_REVIEW=1");
    return LaunchRole{};
}

}  // namespace veskadock
