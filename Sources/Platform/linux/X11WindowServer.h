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
struct ClientWindow;

// The window list of the X desktop from the window manager's EWMH properties: the
// managed client windows front to back, numbered by their X window ids, with frames in
// window-server space grown by the window manager's frame. Given the client windows, it
// answers from what they keep current from the X events, with no round trip, and
// announces the changes they hear of, one notice for the events of one pass of the event
// loop; the changes of this process's own windows are left out but for the stacking
// order. Without them it reads the desktop on every call, two bounded waits however many
// windows there are (one for the stacking order, one for what every window says of
// itself), and announces nothing. Any thread.
class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(XcbConnection& connection);
    // Main thread.
    X11WindowServer(XcbConnection& connection, ClientWindows& clients);
    ~X11WindowServer() override;

    std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) override;
    std::int32_t windowLevel(WindowLevelKey key) override;
    std::optional<WindowListEntry> windowAt(zavorovu::Point point) override;
    std::optional<std::vector<WindowListEntry>> windowEntries(const std::vector<std::uint32_t>& numbers) override;
    std::optional<std::vector<std::uint32_t>> windowOrder() override;
    bool announcesChanges() const override { return clients_ != nullptr; }
    Cancellable observeChanges(std::function<void(const WindowChanges&)> changed) override;

private:
    struct Desktop {
        std::vector<WindowReading> bottomToTop;
        std::optional<std::uint32_t> currentDesktop;
    };
    std::optional<Desktop> read();
    // What the client windows hold now, as the reads would find it.
    Desktop kept(const std::vector<ClientWindow>& frontToBack) const;
    WindowLevelAtoms levelAtoms() const;

    // Notes a change for the next notice.
    void changed(const ClientWindow& window, WindowChangeKinds kinds);
    void scheduleNotice();

    XcbConnection& connection_;
    ClientWindows* const clients_ = nullptr;
    const std::int32_t ownPid_ = 0;
    QObject context_;
    // Main thread: what the next notice tells, and whether it is on its way.
    WindowChanges unannounced_;
    bool noticePending_ = false;
    Subscribers<std::function<void(const WindowChanges&)>> observers_;
};

}  // namespace platform::x11
