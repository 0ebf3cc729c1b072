#pragma once

#include <string>
#include <vector>

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// Which role the process plays, decided from its command line and environment before
// any application object exists.
struct LaunchRole {
    enum class Kind {
        // Only the window switcher's watchdog runs, on `watchdogArguments`.
        watchdog,
        // Only the relaunch helper runs, on `watchdogArguments` (what follows its flag).
        relaunch,
        // The process stops before the event loop: `refusal` and a line feed go to
        // standard error, and it exits with `status`.
        refused,
        // --help or --version: the text goes to standard output and the process exits 0,
        // with or without a display.
        help,
        version,
        application,
    };

    // EX_USAGE: a run that was started wrongly fails, so a CI job that forgot its
    // isolation does not pass with nothing checked.
    static constexpr int refusedStatus = 64;

    Kind kind = Kind::application;
    std::vector<std::string> watchdogArguments;
    std::string refusal;
    int status = refusedStatus;

    static LaunchRole decide(const LaunchEnvironment& launch);
};

}  // namespace veskadock
