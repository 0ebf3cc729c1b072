#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "VeskaDock/browser/QtPasteboard.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Another program on the desktop asks for the clipboard as a URL list, as a file
// manager pastes; none when the owner never answers.
std::optional<std::string> pastedElsewhere(const char* target) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = atom(other, "CLIPBOARD"), type = atom(other, target),
                     property = atom(other, "WHARFLINE_PASTED");
    xcb_convert_selection(other, window, clipboard, type, property, XCB_CURRENT_TIME);
    xcb_flush(other);
    std::optional<std::string> pasted;
    bool answered = false;
    // The owner answers from its event loop, which the wait keeps turning.
    waitUntil([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = true;
                if (reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE) {
                    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                        xcb_get_property_reply(
                            other, xcb_get_property(other, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                            nullptr),
                        &std::free);
                    if (reply)
                        pasted = std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
                }
            }
            std::free(event);
        }
        return answered;
    });
    xcb_disconnect(other);
    return pasted;
}

// Files the browser copies are what another program pastes: a URL list, the paths as
// text beside it, and our cut marker only where we put it.
TEST(X11Clipboard, FilesWeCopyPasteInAnotherProgram) {
    veskadock::QtPasteboard board(*QGuiApplication::clipboard());
    const std::int64_t before = board.changeCount();
    veskadock::BrowserClipboard::copy({"/tmp/a b.txt", "/tmp/c.txt"}, board);
    EXPECT_EQ(board.changeCount(), before + 1);
    EXPECT_EQ(pastedElsewhere("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n");
    EXPECT_EQ(pastedElsewhere("UTF8_STRING"), "/tmp/a b.txt\n/tmp/c.txt");
    // A file manager that asks for its own list alone.
    EXPECT_EQ(pastedElsewhere("x-special/gnome-copied-files"), "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt");
    EXPECT_EQ(veskadock::BrowserClipboard::fileURLs(board), (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.txt"}));

    const std::string marker = veskadock::BrowserCutSession::markerType(std::nullopt);
    ASSERT_TRUE(board.addString(marker, "NONCE"));
    EXPECT_EQ(pastedElsewhere(marker.c_str()), "NONCE");
    EXPECT_EQ(pastedElsewhere("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n") << "kept beside it";
    // The desktop's news of our own writes is no change by anybody.
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(board.changeCount(), before + 2);
}

// A path is copied as its bytes, also where they are no text: what is pasted is that path.
TEST(X11Clipboard, APathIsCopiedAsItsBytes) {
    veskadock::QtPasteboard board(*QGuiApplication::clipboard());
    const struct {
        std::string path;
        bool text;
    } cases[] = {{"/tmp/深 b.txt", true}, {"/tmp/\xe9.txt", false}, {"/tmp/a\xff\xfe/b", false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.path);
        ASSERT_TRUE(board.writeText(entry.path));
        EXPECT_EQ(pastedElsewhere("text/plain"), entry.path);
        if (entry.text) {
            EXPECT_EQ(pastedElsewhere("UTF8_STRING"), entry.path);
        }
    }
}

}  // namespace
}  // namespace platform::test
