#pragma once

#include "Platform/DesktopOverview.h"
#include "Platform/Subscribers.h"

namespace platform::x11 {

class XcbConnection;

// The window manager's show-desktop mode (_NET_SHOWING_DESKTOP on the root window) as the
// desktop's overview: entering it opens the overview, leaving it closes it.
class X11DesktopOverview final : public DesktopOverview {
public:
    explicit X11DesktopOverview(XcbConnection& connection);
    ~X11DesktopOverview() override;

    std::optional<bool> isShowing() override;
    Cancellable observe(std::function<void(bool)> changed) override;

private:
    XcbConnection& connection_;
    std::optional<bool> last_;
    Subscribers<std::function<void(bool)>> observers_;
    Cancellable events_;
};

}  // namespace platform::x11
