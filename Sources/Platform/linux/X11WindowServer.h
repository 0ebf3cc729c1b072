#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/WindowServer.h"
#include "Platform/linux/WindowReading.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// The window list of the X desktop, read from the window manager's EWMH properties on
// every call: the managed client windows front to back, numbered by their X window ids,
// with frames in root coordinates grown by the window manager's frame. Each call costs
// two bounded waits however many windows there are: one for the stacking order, one for
// what every window says of itself. Any thread.
class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(XcbConnection& connection);

    std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) override;
    std::int32_t windowLevel(WindowLevelKey key) override;
    std::optional<WindowListEntry> windowAt(zavorovu::Point point) override;

private:
    struct Desktop {
        std::vector<WindowReading> bottomToTop;
        std::optional<std::uint32_t> currentDesktop;
    };
    std::optional<Desktop> read();
    WindowLevelAtoms levelAtoms() const;

    XcbConnection& connection_;
};

}  // namespace platform::x11
