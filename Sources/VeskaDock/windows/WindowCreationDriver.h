#pragma once

#include <optional>

#include "Platform/Scheduler.h"
#include "Platform/Task.h"
#include "VeskaDock/windows/WindowCreation.h"

namespace veskadock {

// The platform side of opening one new window. Main thread.
class WindowCreationBackend {
public:
    virtual ~WindowCreationBackend() = default;
    // A fresh look at the application's windows; none when they cannot be read.
    virtual std::optional<WindowCreationScene> scene() = 0;
    // Asks the application for one new window; its errors end the run as they are.
    virtual platform::Task<void> create() = 0;
    // Asks that the window be shown on the context's Space; false when it cannot be.
    virtual bool requestMove(const WindowCreationCandidate& window, const WindowCreationContext& context) = 0;
    // Moves the window into the screen's work area.
    virtual platform::Task<void> placeOnScreen(const WindowCreationCandidate& window,
                                               const WindowCreationScreen& target) = 0;
};

// Opens one new window and watches until it is the only new window three polls in a
// row, on the requested Space and, when asked, steady inside the target's work area for
// three polls. Every other end is a `WindowCreationError`; the window, once made, is
// never closed. Time and pauses through the scheduler.
namespace windowCreationDriver {

inline constexpr double pollInterval = 0.1;
inline constexpr double watchBudget = 5;
inline constexpr int sightingsNeeded = 3;
inline constexpr int steadyFramesNeeded = 3;

platform::Task<WindowCreationCandidate> run(platform::Scheduler& scheduler, WindowCreationBackend& backend,
                                            std::optional<WindowCreationContext> expectedContext);

}  // namespace windowCreationDriver

}  // namespace veskadock
