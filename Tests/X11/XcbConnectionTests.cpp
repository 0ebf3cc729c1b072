/*
 * Runs XcbConnection against a live X server with a window manager, checking property reads, error
 * replies and event delivery. Each test makes its own connection and, where it listens, selects
 * events on a window before it subscribes a handler that counts matching ones. The expectations
 * then poll with waitUntil, since the server and the other client act in their own time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Platform/linux/XcbConnection.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;

std::vector<std::uint32_t> clientList(XcbConnection& connection) {
    return XcbConnection::values32(connection.property(connection.root(), connection.ewmh()->_NET_CLIENT_LIST).get());
}

TEST(XcbConnection, ReadsTheWindowManagersPropertiesAndHearsTheirChanges) {
    XcbConnection connection;
    ASSERT_TRUE(connection.isConnected());
    EXPECT_EQ(connection.atom("_NET_CLIENT_LIST"), connection.ewmh()->_NET_CLIENT_LIST);
    EXPECT_EQ(connection.atomName(connection.ewmh()->_NET_ACTIVE_WINDOW), "_NET_ACTIVE_WINDOW");
    EXPECT_FALSE(XcbConnection::values32(
                     connection.property(connection.root(), connection.ewmh()->_NET_SUPPORTING_WM_CHECK).get())
                     .empty());

    // Selected and subscribed before the client opens its window, so the change that the opening
    // causes cannot slip by uncounted. The subscription is declared after the counter and the
    // connection, so it is destroyed before both.
    int clientListChanges = 0;
    connection.selectEvents(connection.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    ScopedCancellable subscription = connection.onEvent(XCB_PROPERTY_NOTIFY, [&](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.atom == connection.ewmh()->_NET_CLIENT_LIST) ++clientListChanges;
    });

    X11TestClient client;
    const std::uint32_t window = client.open("main", 300, 200, "Main");
    EXPECT_TRUE(waitUntil([&] {
        const auto list = clientList(connection);
        // The list alone would also match if no event had ever arrived, so the count must have
        // moved too.
        return clientListChanges > 0 && std::find(list.begin(), list.end(), window) != list.end();
    }));

    subscription.cancel();
    // Taken after the cancel: closing the window changes the list again, which would raise the
    // count if the handler were still live. The wait below makes sure that change has happened
    // before the counts are compared.
    const int heard = clientListChanges;
    client.command("close main");
    EXPECT_TRUE(waitUntil([&] {
        const auto list = clientList(connection);
        return std::find(list.begin(), list.end(), window) == list.end();
    }));
    EXPECT_EQ(clientListChanges, heard) << "a cancelled subscription still heard events";
}

TEST(XcbConnection, AnswersForAWindowThatIsGoneWithoutBlocking) {
    XcbConnection connection;
    std::uint8_t error = 0;
    // The test relies on no drawable having this id.
    const xcb_window_t missing = connection.root() + 0x7fffff;
    const auto cookie = xcb_get_geometry(connection.raw(), missing);
    EXPECT_EQ(connection.reply<xcb_get_geometry_reply_t>(cookie.sequence, 2.0, &error), nullptr);
    EXPECT_EQ(error, XCB_DRAWABLE);
    EXPECT_EQ(connection.property(missing, connection.ewmh()->_NET_WM_NAME), nullptr);
    // The two failed requests must leave the connection usable.
    EXPECT_TRUE(connection.sync());
}

TEST(XcbConnection, DeliversAnEventThatAReplyBroughtAlongOnAnyThread) {
    XcbConnection connection;
    const xcb_window_t window = xcb_generate_id(connection.raw());
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, window, connection.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    connection.selectEvents(window, XCB_EVENT_MASK_PROPERTY_CHANGE);
    int heard = 0;
    ScopedCancellable subscription = connection.onEvent(XCB_PROPERTY_NOTIFY, [&](const xcb_generic_event_t& event) {
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).window == window) ++heard;
    });

    for (const bool elsewhere : {false, true}) {
        // The round trip reads the event off the socket together with its reply, so the
        // socket has nothing more to announce.
        const int before = heard;
        const std::uint32_t value = 1;
        // Replacing a property with the same value still sends a PropertyNotify, so the second
        // pass gets its event too.
        xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1,
                            &value);
        bool synced = false;
        if (elsewhere) {
            std::thread reader([&] { synced = connection.sync(); });
            // The join keeps this thread from handling events during the round trip, and makes
            // synced readable here.
            reader.join();
        } else {
            synced = connection.sync();
        }
        ASSERT_TRUE(synced);
        EXPECT_TRUE(waitUntil([&] { return heard > before; }, 1.0))
            << (elsewhere ? "read on another thread" : "read on the main thread");
    }
    xcb_destroy_window(connection.raw(), window);
    // xcb only buffers the destroy request; the round trip carries it to the server before the
    // connection goes.
    connection.sync();
}

}  // namespace
}  // namespace platform::test
