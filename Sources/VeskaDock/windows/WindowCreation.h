#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Task.h"
#include "VeskaDock/store/WindowOpeningFeedback.h"
#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/Rect.h"

// The values of opening a new window of another application: where it must land, what
// the watch sees, and how it fails. Plain values and pure rules; no clock, no desktop.
namespace veskadock {

// The display a new window must end on, with its usable area in window-server space.
struct WindowCreationScreen {
    std::string display;
    zavorovu::Rect workArea;

    friend bool operator==(const WindowCreationScreen&, const WindowCreationScreen&) = default;
};

// The screen target of a request.
struct WindowCreationPlacement {
    enum class Kind { screen, notRequested, unavailable };
    Kind kind = Kind::notRequested;
    WindowCreationScreen screen{};  // for `screen` only

    static WindowCreationPlacement on(WindowCreationScreen screen) { return {Kind::screen, std::move(screen)}; }
    static WindowCreationPlacement notRequested() { return {}; }
    static WindowCreationPlacement unavailable() { return {Kind::unavailable, {}}; }

    friend bool operator==(const WindowCreationPlacement& a, const WindowCreationPlacement& b) {
        return a.kind == b.kind && (a.kind != Kind::screen || a.screen == b.screen);
    }
};

// A window told apart from every other: its window-server number and the run of the
// application that owns it.
struct WindowCreationIdentity {
    std::uint32_t number = 0;
    zavorovu::Uuid owner;

    friend auto operator<=>(const WindowCreationIdentity&, const WindowCreationIdentity&) = default;
};

// One window of the application that could be the new one.
struct WindowCreationCandidate {
    WindowCreationIdentity identity;
    std::int32_t pid = 0;
    std::set<std::uint64_t> spaces;
    bool onScreen = false;
    // Window-server space.
    std::optional<zavorovu::Rect> frame;

    friend bool operator==(const WindowCreationCandidate&, const WindowCreationCandidate&) = default;
};

// One look at the application's windows.
struct WindowCreationScene {
    std::optional<WindowCreationContext> context;
    std::vector<WindowCreationCandidate> windows;
    WindowCreationPlacement placement;
};

enum class WindowCreationFailure {
    unavailable,
    notObserved,
    multipleWindows,
    desktopChanged,
    desktopUnverified,
    placementFailed,
    targetGone,
    queueFull,
    originUnavailable,
    displayChanged,
    displayUnverified,
    displayPlacementFailed,
    placementPermission,
};

// The user's text of a failure, localized.
std::string text(WindowCreationFailure failure);

// A failure thrown through the tasks of a request.
class WindowCreationError final : public std::exception {
public:
    explicit WindowCreationError(WindowCreationFailure failure) : failure_(failure) {}
    WindowCreationFailure failure() const { return failure_; }
    const char* what() const noexcept override { return "window creation failed"; }

private:
    WindowCreationFailure failure_;
};

namespace windowCreationDisplayPolicy {
// Finite, wider and taller than 0.
bool valid(const zavorovu::Rect& rect);
// Each of x, y, width and height within 1 point; nothing that is not a number is the same.
bool same(const zavorovu::Rect& a, const zavorovu::Rect& b);
// `inner` lies wholly inside `outer` grown by `slack` on each side.
bool containsWithin(const zavorovu::Rect& outer, const zavorovu::Rect& inner, double slack);
}  // namespace windowCreationDisplayPolicy

// One display's current Space as the window manager reports it.
struct WindowOpeningSpace {
    std::string display;
    std::uint64_t space = 0;
    std::optional<std::int32_t> type;
};

// The context of a display: its own entry of the list (a desktop-type Space only), else
// the one shared "Main" entry when it is the list's only entry.
std::optional<WindowCreationContext> resolveContext(const std::optional<std::string>& display,
                                                    const std::set<std::string>& connected,
                                                    const std::vector<WindowOpeningSpace>& spaces);

// One visible Dock panel that can carry a message; `frame` in screen space.
struct WindowOpeningTarget {
    std::string key;
    zavorovu::Uuid dock;
    std::string display;
    zavorovu::Rect frame;
};

// The panel for a message: of its Dock and its origin's display when it names them, the
// one under the pointer, else the first by key.
std::optional<std::string> chooseTarget(std::vector<WindowOpeningTarget> targets, const WindowOpeningFeedback& feedback,
                                        zavorovu::Point pointer);

}  // namespace veskadock
