#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Cancellable.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// One entry of the window server's window list. Every field may be missing, as it may
// on the platform; readers skip the entries that lack what they need.
struct WindowListEntry {
    std::optional<std::uint32_t> number{};
    std::optional<std::int32_t> ownerPid{};
    std::optional<std::string> ownerName{};
    // The window's own name (its title); an empty name is a name.
    std::optional<std::string> name{};
    // The window level.
    std::optional<std::int32_t> layer{};
    // The frame in window-server space (origin at the top-left corner of the primary
    // display, y growing downward).
    std::optional<zavorovu::Rect> bounds{};
    std::optional<double> alpha{};
    std::optional<bool> onScreen{};

    friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

struct WindowListOptions {
    // Only the windows on screen now; else every window, also minimized, hidden and
    // those on other Spaces.
    bool onScreenOnly = false;
    // Leave out the desktop picture and the desktop icons.
    bool excludeDesktopElements = false;
};

// The keys of the window levels this application asks for, with the platform's numbers.
enum class WindowLevelKey : std::int32_t {
    dock = 7,
    popUpMenu = 11,
    screenSaver = 13,
    desktopIcon = 18,
};

// "dock", for logs.
std::string_view name(WindowLevelKey key);

// The window server's view of every window. Any thread.
class WindowServer {
public:
    WindowServer() = default;
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;
    virtual ~WindowServer() = default;

    // The windows front to back; nothing when the list cannot be read.
    virtual std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) = 0;

    // The level the platform gives windows of that kind.
    virtual std::int32_t windowLevel(WindowLevelKey key) = 0;

    // The frontmost window on screen whose frame holds the point (window-server space).
    virtual std::optional<WindowListEntry> windowAt(zavorovu::Point point) = 0;

    // Whether `observeChanges` tells of every change of the window list. Where it does
    // not, only reading the list again shows what changed. Any thread.
    virtual bool announcesChanges() const = 0;
    // Calls `changed` on the main thread soon after the window list may have changed: a
    // window appeared or went, moved, was resized, restacked, minimized or restored,
    // changed its title, state, level, opacity or desktop, or the current desktop
    // changed. Several changes may come as one call; a call may come when nothing did.
    // Until the handle is cancelled; never where `announcesChanges()` is false. Main thread.
    virtual Cancellable observeChanges(std::function<void()> changed) = 0;
};

}  // namespace platform
