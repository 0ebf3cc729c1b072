#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/X11DragSources.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;

// Who a drag's source window belongs to, as the server tells it: the process the window
// names when it names one, else the process of the client that made it.
class X11DragSourcesTest : public ::testing::Test {
protected:
    // An unmapped window of a connection of this test's own, naming `pid` as its process
    // when one is given.
    xcb_window_t window(std::optional<std::uint32_t> pid) {
        const xcb_window_t id = xcb_generate_id(other.raw());
        xcb_create_window(other.raw(), XCB_COPY_FROM_PARENT, id, other.root(), 0, 0, 3, 3, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(other.raw(), XCB_PROP_MODE_REPLACE, id, other.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                                32, 1, &*pid);
        sync();
        return id;
    }
    void sync() { free(xcb_get_input_focus_reply(other.raw(), xcb_get_input_focus(other.raw()), nullptr)); }

    // The top-level windows whose name is `name`.
    std::vector<xcb_window_t> named(const std::string& name) {
        XcbConnection& connection = desktop.connection();
        std::vector<xcb_window_t> found;
        const auto tree =
            connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), connection.root()).sequence);
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto title = connection.property(children[i], XCB_ATOM_WM_NAME);
            if (title && XcbConnection::text(title.get()) == name) found.push_back(children[i]);
        }
        return found;
    }

    QtScheduler scheduler{failTestOnReport()};
    x11::X11Desktop desktop{scheduler};
    XcbConnection other;
};

TEST_F(X11DragSourcesTest, TheWindowsPidElseTheServersRecordOfItsClientNamesTheProcess) {
    X11TestClient client("wharfline-drag-source");
    ASSERT_GT(client.open("main", 120, 80, "Source"), 0u);
    x11::X11DragSources& sources = desktop.dragSources();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    // Named by its property: that process, not the client that made the window.
    const auto claimed = sources.read(window(static_cast<std::uint32_t>(client.pid())));
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->pid, client.pid());
    EXPECT_EQ(claimed->executable, std::filesystem::canonical(WHARFLINE_X11_CLIENT).string());

    // Named by nothing: the client that made it, this test.
    const auto unnamed = sources.read(window(std::nullopt));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->pid, ::getpid());
    EXPECT_EQ(unnamed->executable, self);
    EXPECT_TRUE(unnamed->className.empty());

    // A Qt application drags from its selection owner, which names no process and no
    // class: only the server's record tells whose it is.
    const auto owners = named("Qt Selection Owner for X11TestClient");
    ASSERT_FALSE(owners.empty());
    bool clients = false;
    for (const xcb_window_t owner : owners) {
        const auto pid = desktop.connection().property(owner, desktop.connection().atom("_NET_WM_PID"));
        EXPECT_TRUE(!pid || XcbConnection::values32(pid.get()).empty()) << "Qt set _NET_WM_PID on its owner";
        const auto read = sources.read(owner);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->className.empty());
        if (read->pid == client.pid()) clients = true;
    }
    EXPECT_TRUE(clients) << "no selection owner was read as the client's";
}

}  // namespace
}  // namespace platform::test
