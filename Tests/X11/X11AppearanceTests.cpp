/*
 * Runs X11Appearance against a live X server, with a disconnected bus in place of the portal. One
 * test reads the state as it stands right after construction. The other plants a property on the
 * root window, calls refresh() to have it noticed, then reads back what setBlurBehind() writes on
 * a window. The root window is shared by both, so the planted property has to be removed again.
 */
#include "Platform/linux/X11Appearance.h"

#include <gtest/gtest.h>

#include "Platform/linux/XcbConnection.h"

namespace platform::test {
namespace {

using x11::X11Appearance;
using x11::XcbConnection;

constexpr char kBlur[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";

// No portal on this desktop: a bus that is not connected.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("wharfline-no-bus")); }

TEST(X11AppearanceTest, TheFixturesCompositorBlendsButOpenboxOffersNoBlur) {
    XcbConnection connection;
    X11Appearance appearance(connection, noBus());
    const AppearanceState state = appearance.current();
    EXPECT_TRUE(state.compositing) << "xcompmgr owns the compositing selection";
    EXPECT_FALSE(state.blurBehind);
    EXPECT_FALSE(state.dark) << "no portal: light";
    EXPECT_FALSE(state.reduceTransparency);
}

TEST(X11AppearanceTest, BlurIsAskedForWhereTheWindowManagerAnnouncesIt) {
    XcbConnection connection;
    X11Appearance appearance(connection, noBus());
    // Set below with zero elements: its presence on the root must be enough, whatever its value.
    const xcb_atom_t blur = connection.atom(kBlur);
    // A window manager that blurs announces the property on the root window.
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, connection.root(), blur, XCB_ATOM_CARDINAL, 32, 0,
                        nullptr);
    connection.sync();
    // Declared before the observer, whose callback holds a reference to it, so it is destroyed
    // after it.
    std::vector<AppearanceState> seen;
    Cancellable observer = appearance.observe([&](const AppearanceState& s) { seen.push_back(s); });
    appearance.refresh();
    EXPECT_TRUE(appearance.current().blurBehind);
    ASSERT_EQ(seen.size(), 1u);

    const xcb_window_t window = xcb_generate_id(connection.raw());
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, window, connection.root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // One rectangle becomes four consecutive 32-bit values, 0, 4, 300, 60, not clipped to the 10
    // by 10 window.
    appearance.setBlurBehind(window, {{0, 4, 300, 60}});
    connection.sync();
    EXPECT_EQ(XcbConnection::values32(connection.property(window, blur).get()),
              (std::vector<std::uint32_t>{0, 4, 300, 60}));
    appearance.setBlurBehind(window, {});
    connection.sync();
    EXPECT_TRUE(XcbConnection::values32(connection.property(window, blur).get()).empty());

    // Root properties outlive the client that set them, and the test above expects no blur.
    xcb_delete_property(connection.raw(), connection.root(), blur);
    xcb_destroy_window(connection.raw(), window);
    connection.sync();
    appearance.refresh();
    EXPECT_FALSE(appearance.current().blurBehind);
}

}  // namespace
}  // namespace platform::test
