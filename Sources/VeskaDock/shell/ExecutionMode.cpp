#include "VeskaDock/shell/ExecutionMode.h"

namespace veskadock {

ExecutionMode::ExecutionMode(const LaunchEnvironment& launch) : backgroundTest_(launch.hasArgument("--background-test")) {}

const ExecutionMode& ExecutionMode::current() {
    static const ExecutionMode mode(LaunchEnvironment::process());
    return mode;
}

}  // namespace veskadock
