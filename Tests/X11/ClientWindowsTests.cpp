#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/linux/ClientWindows.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::ClientChange;
using x11::ClientWindow;
using x11::ClientWindows;
using x11::XcbConnection;

struct Heard {
    std::vector<xcb_window_t> added;
    std::vector<xcb_window_t> removed;
    std::vector<std::pair<xcb_window_t, x11::ClientChanges>> changed;

    bool changedWith(xcb_window_t window, ClientChange change) const {
        return std::any_of(changed.begin(), changed.end(),
                           [&](const auto& entry) { return entry.first == window && entry.second.contains(change); });
    }
};

TEST(ClientWindows, FollowsTheWindowsOfAnotherProcess) {
    XcbConnection connection;
    ClientWindows clients(connection);
    Heard heard;
    QObject::connect(&clients, &ClientWindows::windowAdded,
                     [&](const ClientWindow& window) { heard.added.push_back(window.id); });
    QObject::connect(&clients, &ClientWindows::windowRemoved,
                     [&](const ClientWindow& window) { heard.removed.push_back(window.id); });
    QObject::connect(&clients, &ClientWindows::windowChanged,
                     [&](const ClientWindow& window, x11::ClientChanges changes) {
                         heard.changed.emplace_back(window.id, changes);
                     });

    X11TestClient client("tracked-client");
    const xcb_window_t first = client.open("first", 320, 240, "First window");
    const xcb_window_t second = client.open("second", 200, 150, "Second window");
    ASSERT_TRUE(
        waitUntil([&] { return clients.window(first) && clients.window(second) && clients.window(second)->mapped; }));
    EXPECT_TRUE(std::count(heard.added.begin(), heard.added.end(), first) == 1);

    const ClientWindow window = *clients.window(first);
    EXPECT_EQ(window.pid, client.pid());
    EXPECT_EQ(window.name, "First window");
    EXPECT_EQ(window.className, "tracked-client");
    EXPECT_EQ(window.contentFrame.w, 320);
    EXPECT_EQ(window.contentFrame.h, 240);
    // openbox decorates its clients: the frame holds the content.
    EXPECT_LE(window.frame.x, window.contentFrame.x);
    EXPECT_LT(window.frame.y, window.contentFrame.y);
    EXPECT_GT(window.frame.h, window.contentFrame.h);
    EXPECT_TRUE(window.isOnDesktop(clients.currentDesktop()));
    EXPECT_EQ(clients.windowsOf(client.pid()).size(), 2u);
    // The window opened last is in front.
    ASSERT_TRUE(waitUntil([&] {
        const auto all = clients.windowsOf(client.pid());
        return all.size() == 2 && all.front().id == second;
    }));

    client.command("title first Renamed");
    EXPECT_TRUE(waitUntil([&] { return clients.window(first)->name == "Renamed"; }));
    EXPECT_TRUE(heard.changedWith(first, ClientChange::name));

    client.command("move first 400 300");
    EXPECT_TRUE(waitUntil([&] {
        return clients.window(first)->frame.x == 400 && clients.window(first)->frame.y == 300;
    })) << clients.window(first)->frame.x
        << "," << clients.window(first)->frame.y;
    EXPECT_TRUE(heard.changedWith(first, ClientChange::geometry));

    client.command("minimize first");
    const xcb_atom_t hidden = connection.ewmh()->_NET_WM_STATE_HIDDEN;
    EXPECT_TRUE(waitUntil([&] { return clients.window(first)->hasState(hidden); }));
    EXPECT_TRUE(heard.changedWith(first, ClientChange::state));

    client.command("activate second");
    EXPECT_TRUE(waitUntil([&] { return clients.activeWindow() == second; }));

    client.command("close second");
    EXPECT_TRUE(waitUntil([&] { return !clients.window(second); }));
    EXPECT_EQ(std::count(heard.removed.begin(), heard.removed.end(), second), 1);

    client.kill();
    EXPECT_TRUE(waitUntil([&] { return clients.windowsOf(window.pid).empty(); }));
}

// The server hands out the id of a destroyed window again (to a new window of the same
// client, or to a client that took over a departed one's ids): the tracker must not take
// the new window for the old one.
TEST(ClientWindows, TellsANewWindowFromAGoneOneUnderTheSameId) {
    XcbConnection connection;
    ClientWindows clients(connection);
    std::vector<std::string> removed;
    QObject::connect(&clients, &ClientWindows::windowRemoved,
                     [&](const ClientWindow& window) { removed.push_back(window.name); });

    // A client of our own, so that it may reuse the id.
    XcbConnection other;
    const xcb_window_t id = xcb_generate_id(other.raw());
    auto openWindow = [&](const std::string& title) {
        xcb_create_window(other.raw(), XCB_COPY_FROM_PARENT, id, other.root(), 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(other.raw(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(other.raw(), id);
        other.flush();
    };
    openWindow("Old");
    ASSERT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->name == "Old"; }));

    // Gone and back under the same id before the tracker looks again.
    xcb_destroy_window(other.raw(), id);
    openWindow("New");
    EXPECT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->name == "New"; }))
        << (clients.window(id) ? clients.window(id)->name : "not listed");
    EXPECT_EQ(removed, std::vector<std::string>{"Old"});

    // The new one is followed like any other.
    const std::string renamed = "Renamed";
    xcb_change_property(other.raw(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(renamed.size()), renamed.data());
    other.flush();
    EXPECT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->name == renamed; }));
    xcb_destroy_window(other.raw(), id);
    other.flush();
    EXPECT_TRUE(waitUntil([&] { return !clients.window(id); }));
}

// The server hands the ids of a client that went to the next one. A window that was gone
// when it was first read must be heard once its id names a new window.
TEST(ClientWindows, HearsANewWindowWhoseIdWasListedWhileNothingHadIt) {
    XcbConnection connection;
    ClientWindows clients(connection);
    XcbConnection creator;
    const xcb_window_t id = xcb_generate_id(creator.raw());

    // Listed before it exists, as a stale entry of the window manager's list is.
    xcb_change_property(connection.raw(), XCB_PROP_MODE_APPEND, connection.root(), connection.ewmh()->_NET_CLIENT_LIST,
                        XCB_ATOM_WINDOW, 32, 1, &id);
    ASSERT_TRUE(connection.sync());
    // A second change, heard after the first.
    const xcb_atom_t mark = connection.atom("_WHARFLINE_TEST_MARK");
    const std::uint32_t one = 1;
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, connection.root(), mark, XCB_ATOM_CARDINAL, 32, 1,
                        &one);
    bool heardMarker = false;
    ScopedCancellable subscription = connection.onEvent(XCB_PROPERTY_NOTIFY, [&](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == connection.root() && notify.atom == mark) heardMarker = true;
    });
    ASSERT_TRUE(waitUntil([&] { return heardMarker; }));
    ASSERT_FALSE(clients.window(id));

    const auto& screen = creator.screen();
    xcb_create_window(creator.raw(), XCB_COPY_FROM_PARENT, id, screen.root, 0, 0, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, 0, nullptr);
    const std::string first = "Created";
    xcb_change_property(creator.raw(), XCB_PROP_MODE_REPLACE, id, connection.ewmh()->_NET_WM_NAME,
                        connection.ewmh()->UTF8_STRING, 8, static_cast<std::uint32_t>(first.size()), first.data());
    xcb_map_window(creator.raw(), id);
    creator.flush();
    ASSERT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->mapped; }));

    const std::string renamed = "Renamed";
    xcb_change_property(creator.raw(), XCB_PROP_MODE_REPLACE, id, connection.ewmh()->_NET_WM_NAME,
                        connection.ewmh()->UTF8_STRING, 8, static_cast<std::uint32_t>(renamed.size()), renamed.data());
    creator.flush();
    EXPECT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->name == renamed; }))
        << "the window's changes went unheard";
    xcb_destroy_window(creator.raw(), id);
    creator.flush();
    EXPECT_TRUE(waitUntil([&] { return !clients.window(id); }));
}

// A window that changes and goes at once: its changes are read after it went, and the
// reads find nothing. What they did not find is never taken for the window's state, and
// nothing is told of it after its removal.
TEST(ClientWindows, AChangeOfAWindowThatWentIsDroppedQuietly) {
    XcbConnection connection;
    ClientWindows clients(connection);
    std::vector<std::string> heard;
    QObject::connect(&clients, &ClientWindows::windowRemoved, [&](const ClientWindow&) { heard.push_back("removed"); });
    QObject::connect(&clients, &ClientWindows::windowChanged, [&](const ClientWindow& window, x11::ClientChanges) {
        heard.push_back("changed " + window.name);
    });

    XcbConnection other;
    const xcb_window_t id = xcb_generate_id(other.raw());
    xcb_create_window(other.raw(), XCB_COPY_FROM_PARENT, id, other.root(), 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string title = "Before";
    xcb_change_property(other.raw(), XCB_PROP_MODE_REPLACE, id, other.ewmh()->_NET_WM_NAME, other.ewmh()->UTF8_STRING,
                        8, static_cast<std::uint32_t>(title.size()), title.data());
    xcb_map_window(other.raw(), id);
    other.flush();
    ASSERT_TRUE(waitUntil([&] { return clients.window(id) && clients.window(id)->mapped; }));
    heard.clear();

    // Many changes, then gone, all before the tracker reads any of them back.
    for (int step = 0; step < 50; ++step) {
        const std::string renamed = "Step " + std::to_string(step);
        xcb_change_property(other.raw(), XCB_PROP_MODE_REPLACE, id, other.ewmh()->_NET_WM_NAME,
                            other.ewmh()->UTF8_STRING, 8, static_cast<std::uint32_t>(renamed.size()), renamed.data());
        const std::uint32_t place[] = {std::uint32_t(10 + step), 20};
        xcb_configure_window(other.raw(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    }
    xcb_destroy_window(other.raw(), id);
    other.flush();
    EXPECT_TRUE(waitUntil([&] { return !clients.window(id); }));
    // Every event heard and every read they asked for made.
    ASSERT_TRUE(connection.sync());
    connection.dispatchPending();
    clients.readPending();
    EXPECT_FALSE(clients.window(id).has_value());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "removed") << "nothing told of it once it went";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "removed"), 1);
}

}  // namespace
}  // namespace platform::test
