/*
 * Starts the X11 platform on the test desktop and checks its services against a single client
 * process opened for the test. The client's pid and window number link the answers: the workspace
 * has to know the pid first, and then the window list and the accessibility tree are searched for
 * the same application. Displays, spaces, permissions and appearance are checked last and do not
 * depend on the client.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Accessibility.h"
#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/Permissions.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/Spaces.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "Platform/linux/X11Desktop.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

// The whole platform on the test desktop, as the application gets it: every service
// answers about the same client.
TEST(X11Desktop, BuildsEveryServiceOnOneConnection) {
    QtScheduler scheduler(failTestOnReport());
    x11::X11Desktop desktop(scheduler);
    Platform& platform = desktop.platform();

    X11TestClient client("whole-desktop-client");
    const std::uint32_t window = client.open("main", 320, 200, "Whole desktop");
    // The client becomes known some time after it opens its window, so the test waits. The
    // assertion also keeps the next line from dereferencing a null application.
    ASSERT_TRUE(waitUntil([&] { return platform.workspace().runningApplication(client.pid()) != nullptr; }));
    EXPECT_EQ(platform.workspace().runningApplication(client.pid())->localizedName(), "whole-desktop-client");
    EXPECT_EQ(platform.workspace().runningApplication(platform.workspace().ownProcessIdentifier()), nullptr);

    const auto list = platform.windowServer().windowList({.onScreenOnly = true});
    ASSERT_TRUE(list);
    EXPECT_TRUE(std::any_of(list->begin(), list->end(), [&](const WindowListEntry& entry) {
        return entry.number == window && entry.ownerPid == client.pid();
    }));

    const auto element = platform.accessibility().applicationElement(client.pid());
    const auto windows = platform.accessibility().attribute(element, ax::attribute::windows, 1.0);
    ASSERT_TRUE(windows.ok()) << name(windows.error());
    // The attribute's value can hold several types, and a null pointer here means it is not a list
    // of elements. The size is read only after that is ruled out.
    ASSERT_NE(ax::as<std::vector<ax::Element>>(windows.value()), nullptr);
    EXPECT_EQ(ax::as<std::vector<ax::Element>>(windows.value())->size(), 1u);

    ASSERT_FALSE(platform.displays().screens().empty());
    const auto spaces = platform.spaces().managedDisplaySpaces();
    ASSERT_TRUE(spaces);
    // One entry per display is expected, even where the displays show the same desktops.
    EXPECT_EQ(spaces->size(), platform.displays().screens().size());
    EXPECT_TRUE(platform.permissions().isGranted(Permission::accessibility));
    // The fixture runs xcompmgr.
    EXPECT_TRUE(platform.appearance().current().compositing);
}

}  // namespace
}  // namespace platform::test
