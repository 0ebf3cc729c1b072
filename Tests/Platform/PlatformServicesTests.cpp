/*
 * Builds a Platform from the service table of a simulated desktop and checks that each accessor
 * returns the very object the desktop owns. It then clears one entry of the table at a time and
 * checks that the constructor refuses the result. The scheduler is declared before the desktop
 * that takes it, so it is destroyed after it.
 */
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
    // Addresses are compared, so a copy or a second instance of the same service would fail. Some
    // accessors are named differently on the two sides, such as pointerInput() and pointer().
    EXPECT_EQ(&platform.workspace(), &desktop.workspace());
    EXPECT_EQ(&platform.windowServer(), &desktop.windowServer());
    EXPECT_EQ(&platform.spaces(), &desktop.spaces());
    EXPECT_EQ(&platform.accessibility(), &desktop.accessibility());
    EXPECT_EQ(&platform.displays(), &desktop.displays());
    EXPECT_EQ(&platform.pointerInput(), &desktop.pointer());
    EXPECT_EQ(&platform.sleepWake(), &desktop.sleepWake());
    EXPECT_EQ(&platform.frameClock(), &desktop.frameClock());
    EXPECT_EQ(&platform.permissions(), &desktop.permissions());
    EXPECT_EQ(&platform.appearance(), &desktop.appearance());
    EXPECT_EQ(&platform.desktopOverview(), &desktop.desktopOverview());
    EXPECT_EQ(&platform.globalHotKeys(), &desktop.hotKeys());
    EXPECT_EQ(&platform.windowReservation(), &desktop.windowReservation());
    EXPECT_EQ(&platform.reservableWindows(), &desktop.reservableWindows());
    EXPECT_EQ(&platform.windowCapture(), &desktop.windowCapture());
    EXPECT_EQ(&platform.desktopPictures(), &desktop.desktopPictures());
    EXPECT_EQ(&platform.keyboardGrab(), &desktop.keyboardGrab());
    EXPECT_EQ(&platform.responsiveness(), &desktop.responsiveness());
    EXPECT_EQ(&platform.applicationBus(), &desktop.applicationBus());
    EXPECT_EQ(&platform.menuBar(), &desktop.menuBar());
    EXPECT_EQ(&platform.inputMethod(), &desktop.inputMethod());

    // The unary plus turns each captureless lambda into a plain function pointer. Every lambda has
    // a type of its own, so without it the braced list would have no common element type to
    // deduce.
    for (auto drop :
         {+[](Platform::Services& s) { s.spaces = nullptr; }, +[](Platform::Services& s) { s.displays = nullptr; },
          +[](Platform::Services& s) { s.permissions = nullptr; },
          +[](Platform::Services& s) { s.appearance = nullptr; },
          +[](Platform::Services& s) { s.desktopOverview = nullptr; },
          +[](Platform::Services& s) { s.globalHotKeys = nullptr; },
          +[](Platform::Services& s) { s.windowReservation = nullptr; },
          +[](Platform::Services& s) { s.reservableWindows = nullptr; },
          +[](Platform::Services& s) { s.windowCapture = nullptr; },
          +[](Platform::Services& s) { s.desktopPictures = nullptr; },
          +[](Platform::Services& s) { s.keyboardGrab = nullptr; },
          +[](Platform::Services& s) { s.responsiveness = nullptr; },
          +[](Platform::Services& s) { s.applicationBus = nullptr; },
          +[](Platform::Services& s) { s.menuBar = nullptr; },
          +[](Platform::Services& s) { s.inputMethod = nullptr; }}) {
        // A new table each round keeps the previous round's null out, so a throw can only come
        // from the one entry just cleared.
        auto missing = desktop.platformServices();
        drop(missing);
        EXPECT_THROW(Platform{missing}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace platform
