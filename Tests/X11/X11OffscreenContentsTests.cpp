/*
 * Walks one window of a separate test client through opening, resizing, minimizing, restoring and
 * closing, and checks the image that X11OffscreenContents gives for it along the way. The stages
 * build on each other, so a wait that later steps rely on is an ASSERT and ends the test. The
 * images are judged by size and by a few sampled pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11OffscreenContents.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::ClientWindows;
using x11::X11OffscreenContents;
using x11::XcbConnection;

// What the test client paints its windows with.
bool painted(const QImage& image, QSize size) {
    // A null image has size 0×0, so it fails here before any pixel is read.
    if (image.size() != size) return false;
    // For 320×200 these are (160, 100), (2, 2) and (317, 197): the two near the corners catch a
    // shifted picture or an unpainted edge.
    for (const QPoint at :
         {QPoint(size.width() / 2, size.height() / 2), QPoint(2, 2), QPoint(size.width() - 3, size.height() - 3)}) {
        const QColor seen = image.pixelColor(at);
        if (std::abs(seen.red() - 70) > 4 || std::abs(seen.green() - 110) > 4 || std::abs(seen.blue() - 160) > 4)
            return false;
    }
    return true;
}

// Under the fixture's compositor a window's contents outlive its being minimized: they
// are read at the client's size, without the decoration, also after a resize.
TEST(X11OffscreenContents, AMinimizedWindowKeepsWhatItLastShowed) {
    XcbConnection connection;
    ClientWindows clients(connection);
    X11OffscreenContents contents(clients);
    X11TestClient client("kept-client");
    const xcb_window_t window = client.open("main", 320, 200, "Kept window");
    ASSERT_TRUE(waitUntil(
        [&] {
            return painted(contents.lastContents(window), {320, 200});
        },
        10))
        << "the window's own picture while it is on screen";

    client.command("resize main 400 300");
    ASSERT_TRUE(waitUntil(
        [&] {
            return painted(contents.lastContents(window), {400, 300});
        },
        10))
        << "the picture of the new size";

    client.command("minimize main");
    const xcb_atom_t hidden = connection.ewmh()->_NET_WM_STATE_HIDDEN;
    ASSERT_TRUE(waitUntil([&] { return clients.window(window) && clients.window(window)->hasState(hidden); }, 10));
    // The hidden state alone does not prove the window is unmapped, so both are awaited before the
    // read below.
    ASSERT_TRUE(waitUntil([&] { return clients.window(window) && !clients.window(window)->mapped; }, 10));
    // Read once, without polling: the picture must already be there.
    EXPECT_TRUE(painted(contents.lastContents(window), {400, 300})) << "kept after the window went off screen";

    client.command("restore main");
    ASSERT_TRUE(waitUntil([&] { return clients.window(window) && clients.window(window)->mapped; }, 10));
    EXPECT_TRUE(waitUntil([&] { return painted(contents.lastContents(window), {400, 300}); }, 10));

    client.command("close main");
    ASSERT_TRUE(waitUntil([&] { return !clients.window(window); }, 10));
    EXPECT_TRUE(contents.lastContents(window).isNull()) << "nothing is kept of a window that is gone";
    EXPECT_TRUE(contents.lastContents(0x7fffff).isNull());
}

}  // namespace
}  // namespace platform::test
