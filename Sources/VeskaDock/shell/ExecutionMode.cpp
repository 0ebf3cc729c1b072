#include "VeskaDock/shell/ExecutionMode.h"

namespace veskadock {

ExecutionMode::ExecutionMode(const LaunchEnvironment& launch)
    : backgroundTest_(launch.hasArgument("--background-test")) {}

}  // namespace veskadock
