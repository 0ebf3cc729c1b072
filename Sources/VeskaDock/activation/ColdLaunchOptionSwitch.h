#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Task.h"
#include "Platform/Workspace.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The follow-ups of an Option-click: once the clicked application has come to the front,
// hide the one that was in front before (Option), or every other one (Command-Option).
// Each checks at once and then every 50 ms, 40 checks in all, and gives up silently when
// the user moved on, an application quit or the wait ran out. Main thread.
namespace ColdLaunchOptionSwitch {

inline constexpr int checks = 40;
inline constexpr double checkInterval = 0.05;

struct Services {
    platform::Scheduler& scheduler;
    platform::Workspace& workspace;
    bool backgroundTest = false;
};

platform::Task<void> hidePrevious(Services services, platform::RunningApplicationPtr previous,
                                  platform::RunningApplicationPtr activated);
platform::Task<void> hideOthers(Services services, std::optional<std::int32_t> previous,
                                platform::RunningApplicationPtr activated);

}  // namespace ColdLaunchOptionSwitch

}  // namespace veskadock
