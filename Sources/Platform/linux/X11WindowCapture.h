#pragma once

#include "Platform/WindowCapture.h"
#include "Platform/linux/ClientWindows.h"

namespace platform::x11 {

// Window contents read from the X server with GetImage on the client window. Under a
// compositor (xcompmgr redirects every top-level window) the server keeps each window's
// whole contents off screen, so an overlapped window is captured whole; without one only
// what is viewable can be read. The development headers of XComposite are not part of
// this build, so a window's contents are not named as a pixmap of their own: minimized
// windows, which the switcher never captures, stay out of reach. X11 asks no permission.
class X11WindowCapture final : public WindowCapture {
public:
    // Bounds each round trip; a 4096 x 4096 picture is 64 MiB on a local socket.
    static constexpr double roundTripTimeout = 2.0;

    explicit X11WindowCapture(const ClientWindows& windows);

    bool accessAllowed() override { return true; }
    std::optional<std::vector<CapturableWindow>> capturableWindows() override;
    QImage capture(std::uint32_t window, int width, int height) override;

private:
    const ClientWindows& windows_;
    XcbConnection& connection_;
};

}  // namespace platform::x11
