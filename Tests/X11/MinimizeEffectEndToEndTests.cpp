// The separator menu's "Minimize using": the window manager's own minimize animation.

#include <poll.h>

#include "X11/EndToEndFixture.h"
#include "X11/EndToEndMenuFixture.h"
#include "X11/EndToEndSwitcherFixture.h"

namespace platform::test {
namespace {

class MinimizeEffectEndToEndTest : public EndToEndMenuTest {
protected:
    MinimizeEffectEndToEndTest() : rc(openboxSettingsFile(desktop.connection())), original(fileText(rc)) {}
    ~MinimizeEffectEndToEndTest() override {
        if (!rc.empty() && fileText(rc) != original) {
            std::ofstream(rc) << original;
            QProcess::execute("openbox", {"--reconfigure"});
        }
    }

    // Chooses the nth effect of a side Dock's background menu's "Minimize using" by the keys: down
    // to its fourth row, into the submenu, down to the effect.
    void chooseEffect(const Resting& dock, int effect) {
        const std::vector<Rect> before = newWindows();
        clickWith(besideIcons(dock, true), 3);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually("menu-shown", [&] { return !newWindows().empty(); }));
        for (int row = 0; row < 4; ++row) key(0xff54);
        key(0xff53);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually("submenu-shown", [&] { return newWindows().size() == 2; }));
        screenshot(effect == 0 ? "genie-chosen" : "scale-chosen");
        for (int row = 0; row < effect; ++row) key(0xff54);
        key(0xff0d);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually("menu-closed", [&] { return newWindows().empty(); }));
    }

    // The window's frame (openbox's window below the root that holds it).
    xcb_window_t frameOf(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        for (xcb_window_t at = window;;) {
            auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), at).sequence);
            if (!tree) return XCB_WINDOW_NONE;
            if (tree->parent == connection.root()) return at;
            at = tree->parent;
        }
    }

    // The sizes openbox gives the window's frame from the window's minimize until the frame
    // goes: a frame that shrinks on its way is the animation. None when it never went.
    std::optional<std::vector<std::pair<int, int>>> framesWhileMinimizing(X11TestClient& client,
                                                                          xcb_window_t window) {
        const xcb_window_t frame = frameOf(window);
        if (frame == XCB_WINDOW_NONE) return std::nullopt;
        // A connection of its own, so that the frame's events queue for this test alone.
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> watch(xcb_connect(nullptr, nullptr),
                                                                           xcb_disconnect);
        if (xcb_connection_has_error(watch.get())) return std::nullopt;
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(watch.get(), frame, XCB_CW_EVENT_MASK, &mask);
        free(xcb_get_input_focus_reply(watch.get(), xcb_get_input_focus(watch.get()), nullptr));
        if (client.command("minimize main").rfind("ok", 0) != 0) return std::nullopt;
        std::vector<std::pair<int, int>> sizes;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(watch.get())) {
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CONFIGURE_NOTIFY) {
                    const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    if (configure->window == frame) sizes.emplace_back(configure->width, configure->height);
                }
                const bool gone = (type == XCB_UNMAP_NOTIFY &&
                                   reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == frame) ||
                                  (type == XCB_DESTROY_NOTIFY &&
                                   reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == frame);
                free(event);
                if (gone) return sizes;
            }
            pollfd descriptor{xcb_get_file_descriptor(watch.get()), POLLIN, 0};
            ::poll(&descriptor, 1, 100);
        }
        return std::nullopt;
    }

    // The window shown again and its frame at rest, at its full size.
    bool shownAgain(X11TestClient& client, xcb_window_t window, std::pair<int, int> size) {
        if (client.command("restore main").rfind("ok", 0) != 0) return false;
        return waitUntil(
            [&] {
                const xcb_window_t frame = frameOf(window);
                auto geometry = desktop.connection().reply<xcb_get_geometry_reply_t>(
                    xcb_get_geometry(desktop.connection().raw(), frame).sequence);
                const auto shown = viewableWindowsOf(desktop.connection(), client.pid());
                return geometry && !shown.empty() && std::pair<int, int>(geometry->width, geometry->height) == size;
            },
            10);
    }

    static bool shrank(const std::vector<std::pair<int, int>>& sizes, std::pair<int, int> rest) {
        return std::any_of(sizes.begin(), sizes.end(), [&](const auto& size) {
            return size.first < rest.first || size.second < rest.second;
        });
    }

    std::string rc;
    std::string original;
};

INSTANTIATE_TEST_SUITE_P(Layouts, MinimizeEffectEndToEndTest, ::testing::Values(DisplayLayout::secondRight),
                         [](const auto& info) { return describe(info.param); });

// "Scale Effect" turns openbox's iconify animation off in its settings and openbox takes it
// at once: a minimized window's frame goes without shrinking; "Genie Effect" turns the
// animation on again, and the rest of the file stays as it was.
TEST_P(MinimizeEffectEndToEndTest, MinimizeUsingSetsOpenboxsIconifyAnimation) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_NE(original.find("<animateIconify>yes</animateIconify>"), std::string::npos) << "the fixture animates";
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            const QImage shot = grabScreen();
            return iconsDrawn(shot, side, zavorovu::Edge::left) && iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));

    X11TestClient client;
    const std::uint32_t window = client.open("main", 400, 300, "Minimized");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return !viewableWindowsOf(desktop.connection(), client.pid()).empty(); }, 10));
    const xcb_window_t frame = frameOf(window);
    auto geometry = desktop.connection().reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry(desktop.connection().raw(), frame).sequence);
    ASSERT_TRUE(geometry);
    const std::pair<int, int> rest{geometry->width, geometry->height};

    // As openbox comes: the frame shrinks away.
    auto sizes = framesWhileMinimizing(client, window);
    ASSERT_TRUE(sizes) << "the window was minimized";
    EXPECT_TRUE(shrank(*sizes, rest)) << "openbox animates as it starts";
    ASSERT_TRUE(shownAgain(client, window, rest));

    chooseEffect(side, 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("animation-off", [&] {
        return fileText(rc).find("<animateIconify>no</animateIconify>") != std::string::npos;
    }));
    std::string off = original;
    off.replace(off.find("<animateIconify>yes"), 19, "<animateIconify>no");
    EXPECT_EQ(fileText(rc), off) << "only the animation changed";
    // openbox reads its settings again on its own time: the next minimize after it did.
    ASSERT_TRUE(eventually("minimized-without-animation", [&] {
        sizes = framesWhileMinimizing(client, window);
        const bool still = sizes && !shrank(*sizes, rest);
        return shownAgain(client, window, rest) && still;
    }));

    chooseEffect(side, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("animation-on", [&] { return fileText(rc) == original; }));
    ASSERT_TRUE(eventually("minimized-with-animation", [&] {
        sizes = framesWhileMinimizing(client, window);
        const bool animated = sizes && shrank(*sizes, rest);
        return shownAgain(client, window, rest) && animated;
    }));
    terminate();
}

}  // namespace
}  // namespace platform::test
