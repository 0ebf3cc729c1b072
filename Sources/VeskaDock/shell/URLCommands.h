#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskaDock/shell/URLCommand.h"

namespace veskadock {

class AutomationBridge;
class DockStore;

// Carries out URL commands on the running application: show, hide or toggle all Docks
// or one, and open the settings window. A URL names no program and carries no command
// line: nothing of its text is ever run. Nothing is reported to the sender; refusals
// go to the log. Main thread only.
class URLCommands {
public:
    struct Targets {
        DockStore& store;
        AutomationBridge& automation;
        std::function<void()> visibilityPass;
        std::function<void()> showManager;
        std::function<void(const std::string&)> log;
    };

    // The command lines that a launch hands over as URLs: arguments of `scheme` after the
    // program name, never an option.
    static std::vector<std::string> arguments(const std::vector<std::string>& launchArguments, std::string_view scheme);

    // Each URL in order; those of another scheme are skipped.
    static void open(const std::vector<std::string>& urls, std::string_view scheme, const Targets& targets);
    static void run(const URLCommand& command, const Targets& targets);
};

}  // namespace veskadock
