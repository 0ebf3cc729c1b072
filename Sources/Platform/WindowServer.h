#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Flags.h"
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
    // The window says it fills its display (a full-screen state of the window manager),
    // whatever its frame says.
    std::optional<bool> fullScreen{};

    friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

// What changed of one window.
enum class WindowChange : std::uint32_t {
    appeared = 1u << 0,
    went = 1u << 1,
    name = 1u << 2,
    // Its position or size.
    frame = 1u << 3,
    // Whether it is shown: mapped, minimized, hidden, full screen.
    state = 1u << 4,
    level = 1u << 5,
    opacity = 1u << 6,
    // The desktop (Space) it is on.
    desktop = 1u << 7,
    // Its owner or kind: its process, class or window type.
    owner = 1u << 8,
};
using WindowChangeKinds = Flags<WindowChange>;
constexpr WindowChangeKinds operator|(WindowChange a, WindowChange b) { return WindowChangeKinds(a) | b; }

// What one announcement of the window server tells.
struct WindowChanges {
    struct Window {
        std::uint32_t number = 0;
        // Its owner as last known; 0 when unknown.
        std::int32_t ownerPid = 0;
        WindowChangeKinds kinds{};

        friend bool operator==(const Window&, const Window&) = default;
    };

    // Each window once, in the order its first change was heard.
    std::vector<Window> windows{};
    // The order of the windows changed.
    bool stacking = false;
    // Which windows are on screen may have changed for many at once: the current desktop
    // (Space) or the number of desktops changed.
    bool desktops = false;

    bool isEmpty() const { return windows.empty() && !stacking && !desktops; }
    // Whether some window changed in one of these ways.
    bool any(WindowChangeKinds kinds) const;
    // Adds what another announcement told, a window's kinds to those it had.
    void merge(const WindowChanges& other);
    void add(std::uint32_t number, std::int32_t ownerPid, WindowChangeKinds kinds);

    friend bool operator==(const WindowChanges&, const WindowChanges&) = default;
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

    // The entries of these windows as the whole list gives them, front to back; a window
    // the list does not hold (it went) is left out. Nothing when the list cannot be read.
    // Where the server announces its changes this waits for nothing.
    virtual std::optional<std::vector<WindowListEntry>> windowEntries(const std::vector<std::uint32_t>& numbers) = 0;
    // The numbers of every window of the list, front to back.
    virtual std::optional<std::vector<std::uint32_t>> windowOrder() = 0;

    // Whether `observeChanges` tells of every change of the window list. Where it does
    // not, only reading the list again shows what changed. Any thread.
    virtual bool announcesChanges() const = 0;
    // Calls `changed` on the main thread soon after the window list changed, with what
    // changed: a window appeared or went, moved, was resized, restacked, minimized or
    // restored, changed its title, state, level, opacity or desktop, or the current
    // desktop changed. The changes of one pass of the event loop come as one call. The
    // changes of this process's own windows are left out but for the stacking order.
    // Until the handle is cancelled; never where `announcesChanges()` is false. Main thread.
    virtual Cancellable observeChanges(std::function<void(const WindowChanges&)> changed) = 0;
};

}  // namespace platform
