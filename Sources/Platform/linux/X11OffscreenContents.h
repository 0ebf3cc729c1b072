#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "Platform/OffscreenWindowContents.h"
#include "Platform/linux/ClientWindows.h"

namespace platform::x11 {

// An iconified window is unmapped and has no pixels. Under a compositor (xcompmgr
// redirects every top-level window) each frame's contents live in a pixmap of their own,
// and a pixmap named through the Composite extension stays allocated, with what the frame
// last showed, after the frame is unmapped. So every managed window's frame has its
// pixmap named whenever the frame is mapped or resized, and the client's part of it is
// read once the window is off screen. Without a compositor nothing can be named and no
// window has kept contents. The Composite requests go out raw: its development headers
// are not part of this build. X11 asks no permission.
class X11OffscreenContents final : public QObject, public OffscreenWindowContents {
    Q_OBJECT

public:
    static constexpr double roundTripTimeout = 2.0;

    // Main thread.
    explicit X11OffscreenContents(ClientWindows& windows);
    ~X11OffscreenContents() override;

    bool accessAllowed() override { return true; }
    QImage lastContents(std::uint32_t window) override;

private:
    struct Kept {
        xcb_window_t frame = 0;
        xcb_pixmap_t pixmap = 0;
        // The client's place inside the frame's pixmap.
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };

    bool compositeReady();
    void follow(xcb_window_t client);
    void name(xcb_window_t client);
    void release(xcb_window_t client);
    void onFrameEvent(xcb_window_t frame);
    bool keptAtSize(const ClientWindow& window) const;
    std::optional<xcb_window_t> frameOf(xcb_window_t client);

    ClientWindows& windows_;
    XcbConnection& connection_;
    std::optional<bool> composite_;
    // Main thread: each followed client's frame, and the frames back to their clients.
    std::unordered_map<xcb_window_t, xcb_window_t> frames_;
    std::unordered_map<xcb_window_t, xcb_window_t> clientsOfFrames_;
    std::unordered_map<xcb_window_t, std::uint16_t> frameWidths_;
    std::unordered_map<xcb_window_t, std::uint16_t> frameHeights_;
    mutable std::mutex mutex_;
    std::unordered_map<xcb_window_t, Kept> kept_;
    std::vector<ScopedCancellable> subscriptions_;
};

}  // namespace platform::x11
