#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Workspace.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// One run of a process across process-id reuse: a relaunch under the same pid is
// another identity.
struct ReservationProcessIdentity {
    using Date = platform::RunningApplication::Date;

    std::int32_t pid = 0;
    std::optional<Date> launched{};
    // The bundle's path (on Linux the desktop entry's); empty without one.
    std::string path{};

    ReservationProcessIdentity() = default;
    ReservationProcessIdentity(std::int32_t pid, std::optional<Date> launched, std::string path)
        : pid(pid), launched(launched), path(std::move(path)) {}
    // Reads the application's pid, launch date and path now.
    explicit ReservationProcessIdentity(const platform::RunningApplication& application)
        : pid(application.pid()),
          launched(application.launchDate()),
          path(application.bundlePath().value_or(std::string())) {}

    friend bool operator==(const ReservationProcessIdentity&, const ReservationProcessIdentity&) = default;
    friend auto operator<=>(const ReservationProcessIdentity&, const ReservationProcessIdentity&) = default;
};

// The identity the minimized-application sampler keys its applications by.
using MinimizedApplicationIdentity = ReservationProcessIdentity;

// One window as the whole application passes it around. Frames are in window-server
// space (origin at the top-left corner of the primary display, y downward).
struct WindowInfo {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    // What to show: the window's name, else its application's, else "Window".
    std::string title{};
    zavorovu::Rect bounds{};
    // Always false for a minimized window.
    bool onScreen = false;
    // Whether the owning application was hidden when the record was made.
    bool hidden = false;
    // The name the window list or Accessibility reported, if any.
    std::optional<std::string> nativeTitle{};
    // On a minimized window whose number Accessibility reported: the run it was read from.
    std::optional<ReservationProcessIdentity> minimizedOwner{};

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// What one catalog pass is asked to read.
struct WindowCatalogContext {
    struct Owner {
        ReservationProcessIdentity identity{};
        bool hidden = false;

        friend bool operator==(const Owner&, const Owner&) = default;
    };

    // The running applications whose windows are tracked.
    std::map<std::int32_t, Owner> owners{};
    // A change makes every owner due for a fresh minimized read.
    std::int64_t observationGeneration = 0;
    // Per owner, raised after Accessibility events that may concern minimization.
    std::map<std::int32_t, std::int64_t> minimizationRevisions{};

    friend bool operator==(const WindowCatalogContext&, const WindowCatalogContext&) = default;
};

// The result of one pass.
struct WindowCatalogSnapshot {
    // The members of `all` on screen, in the same order.
    std::vector<WindowInfo> onScreen{};
    // Every catalog window, front to back.
    std::vector<WindowInfo> all{};
    // The known minimized windows by ascending owner pid, then ascending id.
    std::vector<WindowInfo> minimized{};
    // The earliest uptime at which another minimized read is due.
    std::optional<double> nextMinimizationRead{};

    friend bool operator==(const WindowCatalogSnapshot&, const WindowCatalogSnapshot&) = default;
};

// One application window as Accessibility reads it.
struct NativeWindow {
    // Window-server space, from the window's position and size.
    zavorovu::Rect frame{};
    std::optional<std::string> title{};
    bool main = false;
    bool minimized = false;
    std::optional<std::uint32_t> number{};

    friend bool operator==(const NativeWindow&, const NativeWindow&) = default;
};

}  // namespace veskadock

// Equal identities hash alike: the pid, whether a launch date is known and which, and the path.
template <>
struct std::hash<veskadock::ReservationProcessIdentity> {
    std::size_t operator()(const veskadock::ReservationProcessIdentity& identity) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(identity.pid);
        const auto mix = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(identity.launched.has_value());
        if (identity.launched) mix(std::hash<std::int64_t>{}(identity.launched->time_since_epoch().count()));
        mix(std::hash<std::string>{}(identity.path));
        return seed;
    }
};
