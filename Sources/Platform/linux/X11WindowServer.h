#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "Platform/Subscribers.h"
#include "Platform/WindowServer.h"
#include "Platform/linux/WindowReading.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

class ClientWindows;

// The window list of the X desktop, read from the window manager's EWMH properties on
// every call: the managed client windows front to back, numbered by their X window ids,
// with frames in root coordinates grown by the window manager's frame. Each call costs
// two bounded waits however many windows there are: one for the stacking order, one for
// what every window says of itself. Any thread. Given the client windows, it announces
// the changes they hear of, one notice for the events of one pass of the event loop;
// without them it announces nothing.
class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(XcbConnection& connection);
    // Main thread.
    X11WindowServer(XcbConnection& connection, ClientWindows& clients);
    ~X11WindowServer() override;

    std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) override;
    std::int32_t windowLevel(WindowLevelKey key) override;
    std::optional<WindowListEntry> windowAt(zavorovu::Point point) override;
    bool announcesChanges() const override { return announces_; }
    Cancellable observeChanges(std::function<void()> changed) override;

private:
    struct Desktop {
        std::vector<WindowReading> bottomToTop;
        std::optional<std::uint32_t> currentDesktop;
    };
    std::optional<Desktop> read();
    WindowLevelAtoms levelAtoms() const;

    void changed();

    XcbConnection& connection_;
    const bool announces_ = false;
    QObject context_;
    bool noticePending_ = false;
    Subscribers<std::function<void()>> observers_;
};

}  // namespace platform::x11
