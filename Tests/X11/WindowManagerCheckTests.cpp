/*
 * Checks what windowManagerCheck() reads from window properties, first from the openbox running on
 * the fixture's display, then from windows made by the test. The second test changes the same few
 * windows step by step, so each expectation depends on the properties set before it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/WindowManagerCheck.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

namespace platform::test {
namespace {

using x11::XcbConnection;

// The fixture's openbox names its pid on the root window, and its settings come from that
// process's environment, which the tests' own does not share.
TEST(WindowManagerCheck, TheRunningOpenboxNamesItselfAndItsSettingsComeFromItsProcess) {
    XcbConnection connection;
    const auto manager = x11::windowManagerCheck(connection, connection.root());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->name, "Openbox");
    EXPECT_FALSE(manager->openboxConfigFile) << "the fixture starts openbox without a settings file";
    long started = 0;
    // `started` stays 0 if the file cannot be read, and the comparison then fails against a real
    // pid.
    std::ifstream(std::string(WHARFLINE_X11_STATE) + "/openbox.pid") >> started;
    EXPECT_EQ(manager->openboxPid, started);
    // This lookup finds no variable at all, so the expected path cannot come from the tests' own
    // environment.
    const auto unknown = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(veskadock::OpenboxSwitcherTakeover::configFile(manager->name, manager->openboxConfigFile,
                                                             manager->openboxPid, std::getenv("DISPLAY"), unknown),
              std::string(WHARFLINE_X11_STATE) + "/config/openbox/rc.xml");
}

// What a root window says, on windows of the test's own in place of the real root: a check
// window that does not name itself, or is gone, is what a window manager that ended left.
TEST(WindowManagerCheck, OnlyACheckWindowThatNamesItselfCounts) {
    XcbConnection connection;
    // The windows are never mapped; they exist to carry properties. An input-only window must have
    // depth and border width 0.
    const auto window = [&] {
        const xcb_window_t id = xcb_generate_id(connection.raw());
        xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, id, connection.root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return id;
    };
    // `length` counts elements of `format` bits, not bytes: a window id is format 32 and length 1,
    // "Openbox" is format 8 and length 7.
    const auto set = [&](xcb_window_t on, const char* name, xcb_atom_t type, std::uint8_t format, std::uint32_t length,
                         const void* data) {
        xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, on, connection.atom(name), type, format, length,
                            data);
    };
    const auto names = [&](xcb_window_t on, xcb_window_t check) {
        set(on, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, 1, &check);
    };
    const xcb_window_t root = window();
    const xcb_window_t check = window();
    const xcb_window_t gone = window();
    const std::string name = "Openbox";
    // The byte FF never occurs in valid UTF-8, so this path shows that the bytes come back
    // unchanged.
    const std::string file = "/home/someone/rc \xFF.xml";
    set(check, "_NET_WM_NAME", connection.atom("UTF8_STRING"), 8, std::uint32_t(name.size()), name.data());
    set(root, "_OB_CONFIG_FILE", connection.atom("UTF8_STRING"), 8, std::uint32_t(file.size()), file.data());
    // The server handles one connection's requests in order, so the window is gone before any
    // check below, while its id stays at hand.
    xcb_destroy_window(connection.raw(), gone);

    EXPECT_FALSE(x11::windowManagerCheck(connection, root)) << "the root names no check window";
    names(root, check);
    // The name is already set; what is missing is the check window's property pointing to itself.
    EXPECT_FALSE(x11::windowManagerCheck(connection, root)) << "the check window does not name itself";
    names(check, check);
    const auto found = x11::windowManagerCheck(connection, root);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Openbox");
    EXPECT_EQ(found->openboxConfigFile, file);
    // A missing pid leaves just that field empty and does not void the result.
    EXPECT_FALSE(found->openboxPid) << "no pid named";
    // Replaces the earlier value, so the root now names the destroyed window alone.
    names(root, gone);
    EXPECT_FALSE(x11::windowManagerCheck(connection, root)) << "the check window is gone";

    // `gone` is left out because destroying it twice would be a BadWindow error.
    for (const xcb_window_t made : {root, check}) xcb_destroy_window(connection.raw(), made);
    EXPECT_TRUE(connection.sync());
}

}  // namespace
}  // namespace platform::test
