#pragma once

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// How the process was started, decided from its command line.
class ExecutionMode {
public:
    explicit ExecutionMode(const LaunchEnvironment& launch);

    // "--background-test": the logic runs headless against an isolated data directory
    // and nothing touches the system.
    bool backgroundTest() const { return backgroundTest_; }

private:
    bool backgroundTest_ = false;
};

}  // namespace veskadock
