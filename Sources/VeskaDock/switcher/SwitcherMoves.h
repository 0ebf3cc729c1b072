#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Accessibility.h"
#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActions.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// Moving one window from the switcher to another display: where it lands, the move with
// restore and unhide through the placement driver, and focusing the window it moved
// last. Its commands on a window go through the process's window actions, so that they and
// the Docks' clicks on one application supersede each other. Main thread.
class SwitcherMoves final {
public:
    static constexpr double restoreTimeout = 1.2;
    static constexpr double focusRepeatDelay = 0.18;
    static constexpr double windowTimeout = 0.04;

    SwitcherMoves(WindowActions& actions, platform::Workspace& workspace, platform::Accessibility& accessibility,
                  const platform::PointerInput& pointer, const platform::Displays& displays);

    // Where a window of `window` in the area `from` lands in the area `to`: at its own size
    // unless larger than the area, as far into the free space on each axis as it sat in
    // the old one, on whole points (halves away from zero). Window-server space.
    static zavorovu::Rect destination(const zavorovu::Rect& window, const zavorovu::Rect& from,
                                      const zavorovu::Rect& to);

    // Places the window at `target` (window-server space), restoring a minimized window
    // and unhiding a hidden application first.
    platform::Task<WindowActionResult> move(SwitcherWindow window, zavorovu::Rect target);
    // Activates and raises the window, twice, when it is the one moved last; else nothing.
    platform::Task<void> focus(SwitcherWindow window);
    // Minimizes the window again (the undo of a bring); the outcome is not told.
    platform::Task<void> minimize(SwitcherWindow window);
    // Presses the window's close button; performed once the press went through.
    platform::Task<WindowActionResult> close(SwitcherWindow window);

    std::optional<std::uint32_t> lastMoved() const {
        return lastMoved_ ? std::optional<std::uint32_t>(lastMoved_->id) : std::nullopt;
    }

private:
    struct Moved {
        std::uint32_t id = 0;
        platform::ax::Element element{};
    };

    std::optional<platform::ax::Element> element(std::int32_t pid, std::uint32_t number) const;
    // The window as the window actions name it.
    static WindowInfo info(const SwitcherWindow& window);

    WindowActions& actions_;
    WindowActionsContext& context_;
    platform::Workspace& workspace_;
    platform::Accessibility& accessibility_;
    const platform::PointerInput& pointer_;
    const platform::Displays& displays_;
    std::optional<Moved> lastMoved_;
};

}  // namespace veskadock
