#include "Platform/linux/X11DesktopOverview.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/linux/XcbConnection.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::X11DesktopOverview;
using x11::XcbConnection;

// The window manager's show-desktop mode is the overview: entering it opens it, leaving
// it closes it, and observers hear both.
TEST(X11DesktopOverviewTest, ShowDesktopEntersTheOverviewAndLeavingItExits) {
    XcbConnection connection;
    X11DesktopOverview overview(connection);
    ASSERT_EQ(overview.isShowing(), std::optional<bool>(false));
    std::vector<bool> heard;
    const Cancellable observing = overview.observe([&](bool showing) { heard.push_back(showing); });
    const auto showDesktop = [&](bool on) {
        connection.sendRootMessage(connection.root(), connection.ewmh()->_NET_SHOWING_DESKTOP, on ? 1 : 0);
    };

    showDesktop(true);
    EXPECT_TRUE(waitUntil([&] { return heard == std::vector<bool>{true}; }));
    EXPECT_EQ(overview.isShowing(), std::optional<bool>(true));

    showDesktop(false);
    EXPECT_TRUE(waitUntil([&] { return heard == std::vector<bool>{true, false}; }));
    EXPECT_EQ(overview.isShowing(), std::optional<bool>(false));
}

}  // namespace
}  // namespace platform::test
