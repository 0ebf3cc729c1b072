#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace platform {

// One other application's window that the reservation may move or shrink.
struct ReservableWindow {
    // Stable for as long as the window lives.
    std::string id;
    // Window-server space, with the window's decoration.
    zavorovu::Rect frame{};
    // Neither in full screen, minimized nor hidden: the reservation may write it.
    bool eligible = true;
    // Its process has a menu open.
    bool suspended = false;
    // The window manager holds it maximized (not while a write lets it out).
    bool maximized = false;

    friend bool operator==(const ReservableWindow&, const ReservableWindow&) = default;
};

// The process a window belongs to, told from a later one given the same pid.
struct WindowOwner {
    std::int32_t pid = 0;
    // When the process started, in the system's own count.
    std::uint64_t started = 0;

    friend bool operator==(const WindowOwner&, const WindowOwner&) = default;
};

// The windows of other applications as the reservation reaches them: snapshots read off
// the main thread, frames written one attribute at a time, and announcements of what
// changed. Main thread only, but for the snapshot's own reading.
class ReservableWindows {
public:
    enum class Attribute { size, position };
    using Ids = std::optional<std::set<std::string>>;
    // Which ways the window manager holds a window maximized.
    struct Maximized {
        bool vertically = false;
        bool horizontally = false;
        friend bool operator==(const Maximized&, const Maximized&) = default;
    };

    struct Observer {
        // These windows changed (none: look at every window again).
        std::function<void(const Ids& ids)> changed;
        // The current desktop changed: every write in flight is moot.
        std::function<void()> desktopSwitched;
        // The user holds a button and a window moves: a drag of theirs, not our write.
        std::function<void()> dragged;
        // A process opened its first menu or closed its last one; its windows.
        std::function<void(const std::set<std::string>& ids, bool open)> menus;
    };

    virtual ~ReservableWindows() = default;

    // The reservable windows (all, or only those of `ids`), read off the main thread;
    // `completion` runs once on the main thread.
    virtual void snapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) = 0;
    // The window is still known.
    virtual bool contains(const std::string& id) const = 0;
    // The window's frame now; nothing when it is gone or no longer reservable.
    virtual std::optional<zavorovu::Rect> frame(const std::string& id) = 0;
    // Asks for the size or the top-left corner of `frame`; false when refused.
    virtual bool apply(const std::string& id, Attribute attribute, const zavorovu::Rect& frame) = 0;
    // The window's process has a menu open.
    virtual bool menuOpen(const std::string& id) const = 0;
    // The process of a window still known.
    virtual std::optional<WindowOwner> owner(const std::string& id) const = 0;
    // How the window stands maximized, or stood before a write let it out of that state;
    // nothing when neither.
    virtual std::optional<Maximized> maximized(const std::string& id) const = 0;
    // Has the window manager maximize the window that way again; false when it is gone.
    virtual bool maximize(const std::string& id, const Maximized& how) = 0;

    // Announcements from now on, until `stopObserving`.
    virtual void observe(Observer observer) = 0;
    virtual void stopObserving() = 0;
    // While on, a drag of the user's is told.
    virtual void setPointerTracking(bool enabled) = 0;
};

}  // namespace platform
