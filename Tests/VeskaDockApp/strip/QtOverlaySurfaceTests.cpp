/*
 * Checks that an overlay frame measured upward from the bottom of the primary display lands at the
 * matching place in Qt's coordinates, which run downward.
 */
#include "VeskaDock/strip/QtOverlaySurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"

namespace veskadock {
namespace {

// A launch-bounce overlay stands over its Dock's icon, wherever the primary display is
// in Qt's coordinates.
TEST(QtOverlaySurface, StandsOverItsFrameWhereverThePrimaryDisplayIsInQtsCoordinates) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimDisplays displays{scheduler, log};
    displays.addDisplay({.name = "Main", .frame = {0, 0, 1920, 1080}});
    struct Case {
        std::string layout;
        zavorovu::Point rootOrigin;
        QRect placed;
    };
    const std::vector<Case> cases{
        {"the primary display at the origin", {0, 0}, {900, 940, 64, 80}},
        {"the primary display right of a 1280-point one", {1280, 0}, {2180, 940, 64, 80}},
        {"the primary display below a 1024-point one", {0, 1024}, {900, 1964, 64, 80}},
    };
    for (const auto& c : cases) {
        displays.setRootOrigin(c.rootOrigin);
        // The distance from the display's top is 1080 - 60 - 80 = 940. The root origin is then
        // added: 900 + 1280 = 2180 across in the second case, 940 + 1024 = 1964 down in the third.
        QtOverlaySurface overlay(displays, {900, 60, 64, 80});
        EXPECT_EQ(overlay.widget()->geometry(), c.placed) << c.layout;
        // Only y changes, and its sign turns over: 10 points up is -10 in Qt.
        overlay.setFrame({900, 70, 64, 80});
        EXPECT_EQ(overlay.widget()->geometry(), c.placed.translated(0, -10)) << c.layout << ", risen 10 points";
    }
}

}  // namespace
}  // namespace veskadock
