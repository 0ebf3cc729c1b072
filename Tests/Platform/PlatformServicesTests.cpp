#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace platform {
namespace {

TEST(PlatformServices, EveryServiceIsRequiredAndTheSimulatedDesktopGivesThemAll) {
    ManualScheduler scheduler{failTestOnReport()};
    sim::Desktop desktop{scheduler};
    const Platform platform(desktop.platformServices());
    EXPECT_EQ(&platform.workspace(), &desktop.workspace());
    EXPECT_EQ(&platform.windowServer(), &desktop.windowServer());
    EXPECT_EQ(&platform.spaces(), &desktop.spaces());
    EXPECT_EQ(&platform.accessibility(), &desktop.accessibility());

    auto missing = desktop.platformServices();
    missing.spaces = nullptr;
    EXPECT_THROW(Platform{missing}, std::invalid_argument);
}

}  // namespace
}  // namespace platform
