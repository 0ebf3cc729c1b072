/*
 * Runs the display service against the real X displays while xrandr turns a second output on and
 * off. The fixture supplies real displays and spaces plus a simulated desktop for the other
 * notices, and hands them over through environment(). The test then follows a change from xrandr
 * through the service's hook and its displaysChanged signal to the published list, and expects one
 * publication for each change.
 */
#include "VeskaDock/docks/DisplayService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>

#include "Platform/ManualScheduler.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Displays.h"
#include "Platform/linux/X11Spaces.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "X11/X11Layout.h"
#include "X11/X11TestClient.h"

namespace veskadock {
namespace {

using platform::test::restoreLayout;
using platform::test::waitUntil;
using platform::test::xrandr;

// The display service on the real X desktop. Workspace and sleep notices come from a
// simulated desktop that announces none: only the displays are under test here.
class X11DisplayServiceTest : public ::testing::Test {
protected:
    // This body runs after the members below are built, so the displays may still have to catch up
    // with the restored layout. That is why the test first waits for a single screen.
    X11DisplayServiceTest() { EXPECT_TRUE(restoreLayout()); }
    ~X11DisplayServiceTest() override { EXPECT_TRUE(restoreLayout()) << "the fixture's layout was not restored"; }

    // The service gets the Qt scheduler, so its delays run in real time. The clock text and the
    // system Dock's state are fixed values, which keeps them out of the result.
    DisplayServiceEnvironment environment() {
        return DisplayServiceEnvironment{scheduler,
                                         displays,
                                         quiet.workspace(),
                                         quiet.sleepWake(),
                                         bridge,
                                         identities,
                                         [] { return SystemDockReservation::State::unknown; },
                                         [] { return std::string("12:00:00"); },
                                         false};
    }

    // The list holds `count` displays and nothing about them is still on its way.
    static bool settled(const DisplayService& service, std::size_t count) {
        // The count alone is not enough: the list can already have the right size while a
        // reconfiguration or a refresh is pending, and a second publication could still follow.
        return service.displays().size() == count && !service.isReconfiguring() && !service.hasPendingRefresh();
    }

    // The order of these members matters: displays need the connection, spaces need both, and the
    // bridge needs the spaces. Destruction runs the other way round.
    platform::QtScheduler scheduler{platform::failTestOnReport()};
    platform::ManualScheduler simulatedTime{platform::failTestOnReport()};
    platform::sim::Desktop quiet{simulatedTime};
    platform::x11::XcbConnection connection;
    platform::x11::X11Displays displays{connection};
    platform::x11::X11Spaces spaces{connection, displays};
    SpaceBridge bridge{spaces, false};
    zavorovu::SequentialUuidGenerator uuids;
    // A line reported by the identities fails the test, so trouble in their storage does not pass
    // unnoticed.
    NativeWindowScreens identities{zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                   [](const std::string& line) { ADD_FAILURE() << line; }};
};

TEST_F(X11DisplayServiceTest, ListsTheDesktopsDisplaysAndRepublishesOnceAtEachPlug) {
    ASSERT_TRUE(waitUntil([&] { return displays.screens().size() == 1; }));
    DisplayService service(environment());
    std::vector<std::vector<DisplayInfo>> published;
    int hooks = 0;
    service.setOnDisplaysChanging([&](const std::vector<DisplayInfo>&) { ++hooks; });
    QObject::connect(&service, &DisplayService::displaysChanged,
                     [&](const std::vector<DisplayInfo>& value) { published.push_back(value); });

    ASSERT_EQ(service.displays().size(), 1u);
    const DisplayInfo primary = service.displays().front();
    const platform::Screen screen = displays.screens().front();
    EXPECT_EQ(primary.name, "DUMMY0");
    EXPECT_EQ(primary.frame, (zavorovu::Rect{0, 0, 1920, 1080}));
    EXPECT_TRUE(primary.primary);
    EXPECT_EQ(primary.number, screen.number);
    ASSERT_TRUE(screen.uuid.has_value());
    EXPECT_EQ(primary.id, screen.uuid->text());
    EXPECT_TRUE(service.reconfigurationCallbackRegistered());
    EXPECT_TRUE(service.canPresent(primary.number, true));
    EXPECT_FALSE(service.spaces().empty()) << "the window manager's desktops";

    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
    ASSERT_TRUE(waitUntil([&] { return settled(service, 2); }, 10)) << service.displays().size();
    // The service has settled by now, so a single entry shows that the events of one plug were
    // gathered into one publication.
    ASSERT_EQ(published.size(), 1u);
    const DisplayInfo added = service.displays()[1];
    EXPECT_EQ(added.name, "DUMMY1");
    // Frames count y upwards from the primary display's bottom edge. With the tops aligned, the
    // smaller display's bottom lies at 1080 - 800 = 280.
    EXPECT_EQ(added.frame, (zavorovu::Rect{1920, 280, 1280, 800}));
    EXPECT_FALSE(added.primary);
    EXPECT_NE(added.id, primary.id);
    EXPECT_EQ(service.displays()[0], primary);
    EXPECT_TRUE(service.canPresent(added.number, true));

    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(waitUntil([&] { return settled(service, 1); }, 10)) << service.displays().size();
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(service.displays(), std::vector<DisplayInfo>{primary});
    // The number was copied before the unplug, so it can still be asked about; a display that is
    // gone cannot be presented on.
    EXPECT_FALSE(service.canPresent(added.number, true));
}

}  // namespace
}  // namespace veskadock
