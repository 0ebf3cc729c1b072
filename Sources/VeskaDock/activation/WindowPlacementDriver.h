#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"
#include "VeskaDock/activation/WindowScreenTopology.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// What the move made for an activation did: the move's result, or nothing because the
// window is in full screen and stays where it is.
struct ApplicationWindowMove {
    enum class Kind { result, fullScreen };
    Kind kind = Kind::result;
    WindowActionResult result;

    static ApplicationWindowMove of(WindowActionResult result) { return {Kind::result, result}; }
    static ApplicationWindowMove fullScreen() { return {Kind::fullScreen, WindowActionResult::suppressed()}; }

    friend bool operator==(const ApplicationWindowMove&, const ApplicationWindowMove&) = default;
};

// Moves one window of another application onto a display and tells whether it got there:
// it sizes the window for the target (no larger than it was before a chain of moves, the
// full area when it filled its display), centres it, writes through frame transactions,
// retries the position at the current size when the size is refused, and judges the
// final frame. Only the newest request per window lives: an older one ends `suppressed`
// at its next check and hands its original geometry on. Main thread; time through the
// context's scheduler.
class WindowPlacementDriver {
public:
    using Backend = std::shared_ptr<WindowPlacementBackend>;
    using ReadTopology = ScreenValidatedPlacement::ReadTopology;
    using ReadFullscreen = std::function<WindowFullscreenRead()>;
    using Condition = std::function<bool()>;

    static constexpr double frameReadInterval = 0.03;
    static constexpr int frameReadAttempts = 6;
    static constexpr double settlePollInterval = 0.02;

    explicit WindowPlacementDriver(WindowActionsContext& context) : context_(context) {}

    // Into `target` (a usable area, screen space) with the given top of the primary display.
    platform::Task<WindowActionResult> move(Backend backend, zavorovu::Rect target, double desktopTop);
    // Onto the display of that identity, re-validating the display at every step.
    platform::Task<WindowActionResult> move(Backend backend, std::optional<std::string> displayID,
                                            ReadTopology readTopology);
    // A full-screen check (a full-screen window stays), then the display move judged by the
    // share of the window on the target. `spaceNotifications`, when given, has every Space
    // change noted while the move runs.
    platform::Task<ApplicationWindowMove> moveForActivation(Backend backend, std::optional<std::string> displayID,
                                                            ReadTopology readTopology, ReadFullscreen readFullscreen,
                                                            Condition condition,
                                                            platform::Workspace* spaceNotifications);

private:
    platform::Task<WindowActionResult> displayMove(Backend backend, std::optional<std::string> displayID,
                                                   ReadTopology readTopology, bool verifyDisplay, Condition condition);
    platform::Task<WindowActionResult> place(Backend backend, zavorovu::Rect target, double desktopTop,
                                             std::optional<WindowScreenTopology> clickedTopology, Condition condition);
    platform::Task<std::optional<zavorovu::Rect>> readWithRetries(Backend backend, std::function<bool()> current);

    WindowActionsContext& context_;
};

}  // namespace veskadock
