/*
 * Reads the launch flags once, at construction; the three review flags are computed from
 * backgroundTest_, so that member must stay declared ahead of them.
 */
#include "VeskaDock/shell/ExecutionMode.h"

namespace veskadock {

ExecutionMode::ExecutionMode(const LaunchEnvironment& launch)
    : backgroundTest_(launch.hasArgument("--background-test")),
      backgroundLaunch_(launch.hasArgument("--background-launch")),
      uiReview_(backgroundTest_ && launch.hasArgument("--ui-review")),
      displayReview_(backgroundTest_ && launch.hasArgument("--display-review")),
      displayLifecycleReview_(backgroundTest_ && launch.hasArgument("--display-lifecycle-review")) {}

}  // namespace veskadock
