#pragma once

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// How the process was started, decided from its command line by exact comparison of
// every argument (the program name included). The review flags count only in a
// background test.
class ExecutionMode {
public:
    explicit ExecutionMode(const LaunchEnvironment& launch);

    // "--background-test": the logic runs headless against an isolated data directory
    // and nothing touches the system.
    bool backgroundTest() const { return backgroundTest_; }
    // "--background-launch": no welcome window at launch, even while setup is pending.
    bool backgroundLaunch() const { return backgroundLaunch_; }
    // "--ui-review": the user interface is visible during a test run.
    bool uiReview() const { return uiReview_; }
    // "--display-review": the Dock windows' presentation logic runs during a test run.
    bool displayReview() const { return displayReview_; }
    // "--display-lifecycle-review": displays coming and going are observed in a test run.
    bool displayLifecycleReview() const { return displayLifecycleReview_; }

private:
    bool backgroundTest_ = false;
    bool backgroundLaunch_ = false;
    bool uiReview_ = false;
    bool displayReview_ = false;
    bool displayLifecycleReview_ = false;
};

}  // namespace veskadock
