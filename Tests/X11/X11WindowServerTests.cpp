/*
 * Checks what the X11 window server reports of client windows against what the clients were told
 * to do and against the X server's own tree. Test clients open windows and take text commands; the
 * window manager acts on them in its own time, so nearly every expectation first polls with
 * waitUntil. The fixture tests use a server that has only a connection, while the later tests also
 * give it a ClientWindows tracker, which lets it announce changes and answer from events. entryOf
 * and orderOf pick single windows out of a list that also holds whatever else is on the desktop,
 * and frameOf supplies independently read bounds.
 */
#include "Platform/linux/X11WindowServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/WindowLevels.h"
#include "Platform/linux/ClientWindows.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::ReplyPtr;
using x11::X11WindowServer;
using x11::XcbConnection;

// Returns a copy, so the result outlives a temporary list such as all(). An empty result means
// either that there was no list or that the window is not in it; an entry without a number matches
// no window.
std::optional<WindowListEntry> entryOf(const std::optional<std::vector<WindowListEntry>>& list, std::uint32_t window) {
    if (!list) return std::nullopt;
    for (const auto& entry : *list)
        if (entry.number == window) return entry;
    return std::nullopt;
}

// The window numbers of the list that are among `windows`, in the list's order.
std::vector<std::uint32_t> orderOf(const std::optional<std::vector<WindowListEntry>>& list,
                                   const std::vector<std::uint32_t>& windows) {
    // Without a list the order stays empty, so a comparison with the expected windows fails and a
    // surrounding waitUntil polls again.
    std::vector<std::uint32_t> order;
    if (list)
        for (const auto& entry : *list)
            if (entry.number && std::find(windows.begin(), windows.end(), *entry.number) != windows.end())
                order.push_back(*entry.number);
    return order;
}

// The window manager's frame around a client: its ancestor just below the root, with
// its border, in root coordinates.
std::optional<zavorovu::Rect> frameOf(XcbConnection& connection, xcb_window_t window) {
    // Starts at the client itself: a window the manager did not reparent already has the root as
    // its parent and is its own frame.
    xcb_window_t frame = window;
    for (;;) {
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), frame).sequence);
        // The window can go away between two steps up the tree; then there is no frame to report.
        if (!tree) return std::nullopt;
        if (tree->parent == connection.root()) break;
        frame = tree->parent;
    }
    // X gives the position relative to the parent, here the root, so it needs no translation. It
    // is the outer corner of the border, while width and height leave the border out: 304 wide
    // with a border of 2 makes 308.
    auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), frame).sequence);
    if (!geometry) return std::nullopt;
    const double border = geometry->border_width;
    return zavorovu::Rect{double(geometry->x), double(geometry->y), geometry->width + 2 * border,
                          geometry->height + 2 * border};
}

// A window of our own connection with an EWMH window type, mapped until destroyed.
class TypedWindow {
public:
    // The type is set before the window is mapped, so the window manager finds it when it starts
    // to manage the window. Position and size are cut to the 16 bits the protocol carries, which
    // values like 1920 x 1080 fit. The flush sends the requests out; without it they could sit in
    // the buffer while the test waits for the window.
    TypedWindow(XcbConnection& connection, xcb_atom_t type, zavorovu::Rect frame) : connection_(connection) {
        id_ = xcb_generate_id(connection.raw());
        xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, id_, connection.root(), std::int16_t(frame.x),
                          std::int16_t(frame.y), std::uint16_t(frame.w), std::uint16_t(frame.h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, id_, connection.ewmh()->_NET_WM_WINDOW_TYPE,
                            XCB_ATOM_ATOM, 32, 1, &type);
        xcb_map_window(connection.raw(), id_);
        connection.flush();
    }
    // Uses the connection by reference, so the connection must outlive the window; in the tests it
    // belongs to the fixture, which goes after the test's locals.
    ~TypedWindow() {
        xcb_destroy_window(connection_.raw(), id_);
        connection_.sync();
    }
    // A copy would destroy the same window id a second time.
    TypedWindow(const TypedWindow&) = delete;
    TypedWindow& operator=(const TypedWindow&) = delete;

    xcb_window_t id() const { return id_; }

private:
    XcbConnection& connection_;
    xcb_window_t id_ = 0;
};

// Each test gets a fresh connection and server. The server is built from the connection, so the
// connection has to stay declared first: members are constructed in that order and destroyed in
// reverse. No tracker is passed, so the lists here are read from the desktop.
class X11WindowServerTest : public ::testing::Test {
protected:
    // With default options minimized windows are listed too, with onScreen false; onScreen()
    // leaves them out. Tests compare the two to tell minimized from closed.
    std::optional<std::vector<WindowListEntry>> all() { return server.windowList({}); }
    std::optional<std::vector<WindowListEntry>> onScreen() { return server.windowList({.onScreenOnly = true}); }

    XcbConnection connection;
    X11WindowServer server{connection};
};

// Two clients with different classes, so pid and owner name can be checked per process and not
// just per window.
TEST_F(X11WindowServerTest, ListsTheClientsWindowsFrontToBackWithWhatTheySay) {
    X11TestClient alpha("wharfline-alpha");
    X11TestClient beta("wharfline-beta");
    const std::uint32_t first = alpha.open("main", 300, 200, "Alpha window");
    const std::uint32_t second = beta.open("main", 320, 240, "Beta window");
    ASSERT_EQ(alpha.command("move main 100 150"), "ok");
    ASSERT_EQ(beta.command("move main 700 400"), "ok");
    ASSERT_EQ(alpha.command("opacity main 0.5"), "ok");

    // An "ok" says the client took the command, not that the window manager has carried it out.
    // The moves and the opacity must have arrived before the list is read for the exact checks
    // below.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = all();
        const auto a = entryOf(list, first);
        const auto b = entryOf(list, second);
        return a && b && a->bounds && b->bounds && a->bounds->x == 100 && b->bounds->x == 700 && a->alpha != 1.0;
    }));
    // Activated in turn, each window must come to the front once. One order alone could also be
    // the order in which they were opened.
    ASSERT_EQ(alpha.command("activate main"), "ok");
    EXPECT_TRUE(waitUntil([&] { return orderOf(all(), {first, second}) == std::vector{first, second}; }));
    ASSERT_EQ(beta.command("activate main"), "ok");
    EXPECT_TRUE(waitUntil([&] { return orderOf(all(), {first, second}) == std::vector{second, first}; }));

    const auto list = onScreen();
    std::optional<std::vector<WindowListEntry>> readElsewhere;
    // Joined at once, so the other thread's result is complete before it is compared and the two
    // reads do not overlap. The whole lists must be equal, which also needs a desktop that stays
    // still between them.
    std::thread([&] { readElsewhere = server.windowList({.onScreenOnly = true}); }).join();
    EXPECT_EQ(readElsewhere, list) << "read on another thread";
    const auto a = entryOf(list, first);
    const auto b = entryOf(list, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ownerPid, alpha.pid());
    EXPECT_EQ(b->ownerPid, beta.pid());
    EXPECT_EQ(a->name, "Alpha window");
    EXPECT_EQ(b->name, "Beta window");
    EXPECT_EQ(a->ownerName, "wharfline-alpha");
    EXPECT_EQ(b->ownerName, "wharfline-beta");
    EXPECT_EQ(a->layer, windowLevels::normal);
    EXPECT_EQ(a->onScreen, true);
    // A missing alpha counts as 0 and fails here instead of being dereferenced; the tolerance
    // allows for rounding on the way through the window manager.
    EXPECT_NEAR(a->alpha.value_or(0), 0.5, 1e-6);
    EXPECT_EQ(b->alpha, 1.0);
    // The frame with the window manager's decoration, where the client asked for it.
    ASSERT_TRUE(a->bounds && b->bounds);
    // frameOf walks the window tree itself, so the bounds are checked against a second reading and
    // not only against the numbers the client asked for.
    EXPECT_EQ(a->bounds, frameOf(connection, first));
    EXPECT_EQ(b->bounds, frameOf(connection, second));
    EXPECT_EQ(a->bounds->x, 100);
    EXPECT_EQ(a->bounds->y, 150);
    // The client asked for 300 x 200. A title bar must add height, while a frame without side
    // borders may keep the width at exactly 300.
    EXPECT_GT(a->bounds->h, 200) << "no title bar";
    EXPECT_GE(a->bounds->w, 300);
}

// Follows one window through its changes while a second window of the same process stays put, so a
// change wrongly applied to the whole process would show.
TEST_F(X11WindowServerTest, MinimizingMovingAndClosingAreReadBack) {
    X11TestClient client;
    const std::uint32_t window = client.open("main", 300, 200, "Moving");
    const std::uint32_t other = client.open("other", 200, 100, "Staying");
    ASSERT_TRUE(waitUntil([&] { return entryOf(onScreen(), window) && entryOf(onScreen(), other); }));

    ASSERT_EQ(client.command("minimize main"), "ok");
    // A minimized window keeps its entry, marked as not on screen; only the on-screen list drops
    // it.
    EXPECT_TRUE(waitUntil([&] { return entryOf(all(), window) && entryOf(all(), window)->onScreen == false; }));
    EXPECT_EQ(entryOf(onScreen(), window), std::nullopt);
    EXPECT_TRUE(entryOf(onScreen(), other)) << "the other window of the process is still shown";

    ASSERT_EQ(client.command("restore main"), "ok");
    EXPECT_TRUE(waitUntil([&] { return entryOf(onScreen(), window).has_value(); }));

    ASSERT_EQ(client.command("move main 640 360"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto entry = entryOf(all(), window);
        return entry && entry->bounds && entry->bounds->x == 640 && entry->bounds->y == 360;
    }));
    EXPECT_EQ(entryOf(all(), window)->bounds, frameOf(connection, window));
    ASSERT_EQ(client.command("resize main 500 260"), "ok");
    // Bounds and frame are read one after the other, so they are compared inside the wait, where a
    // resize caught halfway is simply polled again. The frame may be up to 19 pixels wider than
    // the 500 asked for, and x must still be 640: resizing does not move the window.
    EXPECT_TRUE(waitUntil([&] {
        const auto entry = entryOf(all(), window);
        return entry && entry->bounds && entry->bounds->x == 640 && entry->bounds == frameOf(connection, window) &&
               entry->bounds->w >= 500 && entry->bounds->w < 520;
    }));

    ASSERT_EQ(client.command("close main"), "ok");
    // Absent from the full list, not just from the one on screen: closed is told apart from
    // minimized.
    EXPECT_TRUE(waitUntil([&] { return !entryOf(all(), window); }));
    EXPECT_TRUE(entryOf(all(), other));
}

TEST_F(X11WindowServerTest, AWindowKeptAboveFloatsAndTheFrontmostIsFoundAtAPoint) {
    X11TestClient client;
    const std::uint32_t back = client.open("back", 300, 200, "Back");
    const std::uint32_t front = client.open("front", 320, 240, "Front");
    ASSERT_EQ(client.command("move back 100 100"), "ok");
    ASSERT_EQ(client.command("move front 250 200"), "ok");
    ASSERT_TRUE(waitUntil([&] {
        const auto b = entryOf(onScreen(), back);
        const auto f = entryOf(onScreen(), front);
        return b && f && b->bounds && b->bounds->x == 100 && f->bounds && f->bounds->x == 250;
    }));

    // In both windows: back reaches from 100,100 to at least 400,300, and front from 250,200 to at
    // least 570,440. Which one is found therefore depends on the stacking alone.
    const zavorovu::Point shared{300, 250};
    ASSERT_EQ(client.command("activate front"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto found = server.windowAt(shared);
        return found && found->number == front;
    }));
    ASSERT_EQ(client.command("activate back"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto found = server.windowAt(shared);
        return found && found->number == back;
    }));
    // Beyond back's 400,300 but within front's 570,440, so front is found although back was
    // activated last.
    const auto onlyFront = server.windowAt({500, 400});
    ASSERT_TRUE(onlyFront);
    EXPECT_EQ(onlyFront->number, front);
    EXPECT_EQ(onlyFront->name, "Front");
    EXPECT_EQ(onlyFront->ownerPid, client.pid());

    ASSERT_EQ(client.command("minimize back"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto found = server.windowAt(shared);
        return found && found->number == front;
    })) << "a minimized window is not at any point";

    // The last argument asks for a window kept above. At 280,230 with 200 x 100 it covers the
    // shared point, so it competes with front there.
    const std::uint32_t above = client.open("above", 200, 100, "Above", "above");
    ASSERT_EQ(client.command("move above 280 230"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto entry = entryOf(onScreen(), above);
        return entry && entry->layer == windowLevels::floating;
    }));
    ASSERT_EQ(client.command("activate front"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto found = server.windowAt(shared);
        return found && found->number == above;
    })) << "a window kept above stays in front of an active one";
    // The list must agree with windowAt, and keeping one window above must not change the level of
    // the other.
    EXPECT_EQ(orderOf(onScreen(), {above, front}), (std::vector{above, front}));
    EXPECT_EQ(entryOf(onScreen(), front)->layer, windowLevels::normal);
}

TEST_F(X11WindowServerTest, DocksAndTheDesktopHaveTheirLevelsAndTheDesktopCanBeLeftOut) {
    // The dock is a strip along the bottom of a 1920 x 1080 display: 1040 + 40 = 1080. Both
    // windows belong to our own connection and set neither pid nor name, which the checks below
    // rely on.
    TypedWindow dock(connection, connection.ewmh()->_NET_WM_WINDOW_TYPE_DOCK, {0, 1040, 1920, 40});
    TypedWindow desktop(connection, connection.ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP, {0, 0, 1920, 1080});
    ASSERT_TRUE(waitUntil([&] {
        const auto list = onScreen();
        return entryOf(list, dock.id()) && entryOf(list, desktop.id());
    }));
    const auto list = all();
    EXPECT_EQ(entryOf(list, dock.id())->layer, windowLevels::dock);
    EXPECT_EQ(entryOf(list, desktop.id())->layer, windowLevels::desktopIcon);
    EXPECT_EQ(entryOf(list, dock.id())->ownerPid, std::nullopt) << "the window sets no pid";
    EXPECT_EQ(entryOf(list, dock.id())->name, std::nullopt) << "nor a name";
    // The desktop window was created after the dock and still has to be listed behind it: the
    // order follows the stacking, not the creation.
    EXPECT_EQ(orderOf(list, {dock.id(), desktop.id()}), (std::vector{dock.id(), desktop.id()}));

    // Only the desktop window counts as a desktop element here; the dock stays in the list.
    const auto withoutDesktop = server.windowList({.excludeDesktopElements = true});
    EXPECT_TRUE(entryOf(withoutDesktop, dock.id()));
    EXPECT_FALSE(entryOf(withoutDesktop, desktop.id()));
    EXPECT_EQ(server.windowLevel(WindowLevelKey::dock), windowLevels::dock);
    EXPECT_EQ(server.windowLevel(WindowLevelKey::desktopIcon), windowLevels::desktopIcon);
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

// What our connection hears of the clients reaches the window server's change notices,
// window by window, so readers learn what changed without reading the list again.
TEST(X11WindowServerChanges, AnnouncesEveryChangeTheClientWindowsHearWithWhatChanged) {
    x11::XcbConnection connection;
    x11::ClientWindows clients(connection);
    x11::X11WindowServer server(connection, clients);
    EXPECT_TRUE(server.announcesChanges());
    EXPECT_FALSE(x11::X11WindowServer(connection).announcesChanges()) << "without the client windows it cannot tell";

    // Declared before the handle, so the vector the callback writes to is still there when the
    // handle is destroyed.
    std::vector<WindowChanges> notices;
    ScopedCancellable observing = server.observeChanges([&](const WindowChanges& changes) {
        EXPECT_FALSE(changes.isEmpty()) << "a notice tells of something";
        notices.push_back(changes);
    });
    X11TestClient client;
    // The kinds heard of the window since the notices were last cleared.
    std::uint32_t window = 0;
    // Joins the kinds of all notices kept so far, since one command may be told in several.
    // Notices about other windows on the desktop are passed over.
    const auto heard = [&] {
        WindowChangeKinds kinds;
        for (const WindowChanges& notice : notices)
            for (const auto& each : notice.windows)
                if (each.number == window) {
                    kinds |= each.kinds;
                    EXPECT_EQ(each.ownerPid, client.pid()) << "named with its owner";
                }
        return kinds;
    };
    // The number is known only once open returns, but notices that came earlier are kept and
    // heard() goes through them again, so the appearance is not missed.
    window = client.open("main", 300, 200, "Told");
    EXPECT_TRUE(waitUntil([&] { return heard().contains(WindowChange::appeared); })) << "opened";

    struct Step {
        std::string command;
        WindowChangeKinds expected;
        std::string what;
    };
    // The order matters: each restore undoes the step before it, and close comes last because it
    // removes the window. Only the expected kind has to be among those heard; others may come with
    // it.
    const Step steps[] = {{"move main 300 250", WindowChange::frame, "moved"},
                          {"resize main 420 260", WindowChange::frame, "resized"},
                          {"title main Renamed", WindowChange::name, "renamed"},
                          {"minimize main", WindowChange::state, "minimized"},
                          {"restore main", WindowChange::state, "restored"},
                          {"fullscreen main", WindowChange::state, "full screen"},
                          {"restore main", WindowChange::state, "out of full screen"},
                          {"close main", WindowChange::went, "closed"}};
    for (const Step& step : steps) {
        // Four steps in a row expect the same kind, state. Without clearing, what was heard for
        // one would satisfy the next.
        notices.clear();
        ASSERT_EQ(client.command(step.command), "ok") << step.what;
        EXPECT_TRUE(waitUntil([&] { return heard().contains(step.expected); })) << step.what;
    }
    EXPECT_TRUE(waitUntil([&] {
        const auto list = server.windowList({});
        return list && std::none_of(list->begin(), list->end(),
                                    [&](const WindowListEntry& entry) { return entry.number == window; });
    }));

    observing.cancel();
    notices.clear();
    const std::uint32_t later = client.open("later", 200, 100, "Unheard");
    // Waiting until the tracker knows the new window shows that its events were handled; only then
    // does an empty list of notices mean anything.
    EXPECT_TRUE(waitUntil([&] { return clients.window(later).has_value(); }));
    EXPECT_TRUE(notices.empty()) << "nothing after the handle was cancelled";
}

// Answered from what the events kept current, the list is what reading the desktop
// finds, window for window, also for a window in full screen, which carries no frame
// of the window manager's and says it is full screen.
TEST(X11WindowServerChanges, TheListKeptFromTheEventsIsTheListReadFromTheDesktop) {
    // One connection, two servers: kept answers from the tracker, read goes to the desktop each
    // time.
    x11::XcbConnection connection;
    x11::ClientWindows clients(connection);
    x11::X11WindowServer kept(connection, clients);
    x11::X11WindowServer read(connection);
    X11TestClient client;
    const std::uint32_t window = client.open("main", 320, 200, "Kept");
    const std::uint32_t other = client.open("other", 200, 150, "Other", "above");
    // Compares with default options and with the narrowest ones. A list that could not be had
    // counts as different. The two reads can fall on either side of a change, so callers poll this
    // instead of asking once.
    const auto same = [&] {
        for (const WindowListOptions options :
             {WindowListOptions{}, WindowListOptions{.onScreenOnly = true, .excludeDesktopElements = true}}) {
            const auto fromEvents = kept.windowList(options);
            const auto fromDesktop = read.windowList(options);
            if (!fromEvents || !fromDesktop || *fromEvents != *fromDesktop) return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(same)) << "opened";
    // The steps build on each other and are not undone: main is still in full screen and other
    // still minimized for the checks that follow.
    const std::vector<std::string> steps = {"move main 240 180", "title main Retitled", "opacity other 0.5",
                                            "raise main",        "minimize other",      "fullscreen main"};
    for (const std::string& step : steps) {
        ASSERT_EQ(client.command(step), "ok") << step;
        EXPECT_TRUE(waitUntil(same)) << step;
    }
    // The fixture's primary display, where the window is, is 1920 x 1080.
    EXPECT_TRUE(waitUntil([&] {
        const auto entry = entryOf(kept.windowList({}), window);
        return entry && entry->fullScreen == true && entry->bounds && entry->bounds->w == 1920 &&
               entry->bounds->h == 1080;
    })) << "in full screen, the display's size with no frame around it";
    const auto list = kept.windowList({});
    ASSERT_TRUE(list);
    // Built by filtering the full list, so it has the list's order whatever order the numbers are
    // asked in. The size check makes sure both windows, also the minimized one, are really being
    // compared.
    std::vector<WindowListEntry> asked;
    for (const auto& each : *list)
        if (each.number == window || each.number == other) asked.push_back(each);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(kept.windowEntries({other, window, 424242}), asked)
        << "the entries asked for, in the list's order, less a window there is not";
    // The order alone must name the same windows as the full list, those not on screen included.
    const auto order = kept.windowOrder();
    ASSERT_TRUE(order);
    std::vector<std::uint32_t> listed;
    for (const auto& each : *list) listed.push_back(*each.number);
    EXPECT_EQ(*order, listed);
    ASSERT_EQ(client.command("restore main"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto back = entryOf(kept.windowList({}), window);
        return same() && back && back->fullScreen == false;
    })) << "out of full screen";
    ASSERT_EQ(client.command("maximize main"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const auto entry = entryOf(kept.windowList({}), window);
        return entry && entry->fullScreen == false && entry->bounds && entry->bounds->w >= 1900;
    })) << "maximized, as wide as the display and still not in full screen";
}

// The panels of this process change as they animate; only where they are in the stack
// is told, since other windows cover them or not.
TEST(X11WindowServerChanges, OurOwnWindowsChangesAreLeftOutButForTheStackingOrder) {
    x11::XcbConnection connection;
    x11::ClientWindows clients(connection);
    x11::X11WindowServer server(connection, clients);
    // A plain window made by hand; carrying this process's pid is what makes it one of our own.
    // The pid is set before mapping, so it is there when the window is first shown.
    const xcb_window_t own = xcb_generate_id(connection.raw());
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, own, connection.root(), 10, 10, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, own, connection.ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    xcb_map_window(connection.raw(), own);
    connection.flush();
    // Removes the window also when an ASSERT leaves the test early. It is declared after the
    // connection it uses, so it runs while that still exists.
    struct Destroy {
        x11::XcbConnection& connection;
        xcb_window_t window;
        ~Destroy() {
            xcb_destroy_window(connection.raw(), window);
            connection.sync();
        }
    } destroy{connection, own};
    ASSERT_TRUE(waitUntil([&] { return clients.window(own) && clients.window(own)->mapped; }));
    ASSERT_TRUE(waitUntil([&] { return entryOf(server.windowList({}), own).has_value(); })) << "listed all the same";

    // Another client's window in front of ours.
    X11TestClient client;
    const std::uint32_t other = client.open("other", 300, 200, "Other");
    // Ours has to start out behind another window; otherwise raising it later would change nothing
    // in the stack and no notice would be due.
    ASSERT_TRUE(waitUntil([&] {
        const auto order = server.windowOrder();
        return order && std::find(order->begin(), order->end(), other) < std::find(order->begin(), order->end(), own);
    }));

    // Observing starts only now, so the appearance of the windows is not among the notices.
    std::vector<WindowChanges> notices;
    ScopedCancellable observing =
        server.observeChanges([&](const WindowChanges& changes) { notices.push_back(changes); });
    // The values follow the order of the mask bits, x before y.
    const std::uint32_t moved[] = {60, 70};
    xcb_configure_window(connection.raw(), own, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    const std::string title = "Panel";
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, own, connection.ewmh()->_NET_WM_NAME,
                        connection.ewmh()->UTF8_STRING, 8, std::uint32_t(title.size()), title.data());
    connection.flush();
    // Once the tracker knows the new title, the rename has been heard on our side, so its absence
    // from the notices below is not just a matter of timing.
    ASSERT_TRUE(waitUntil([&] { return clients.window(own) && clients.window(own)->name == title; }));
    // Raised as a pager asks the window manager to (source 2, no sibling, above).
    connection.sendRootMessage(own, connection.ewmh()->_NET_RESTACK_WINDOW, 2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    connection.flush();
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(notices.begin(), notices.end(), [](const WindowChanges& each) { return each.stacking; });
    })) << "its place in the stack is told";
    // Windows of other clients may be named in the notices; only ours must not be.
    for (const WindowChanges& notice : notices)
        for (const auto& each : notice.windows) EXPECT_NE(each.number, own) << "its own changes are not";
}

}  // namespace
}  // namespace platform::test
