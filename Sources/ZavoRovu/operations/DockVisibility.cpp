/*
 * Decides from a Dock's settings and the state of the desktop whether the Dock may appear on one
 * display. The decision first rules out disabled and hidden Docks, then applies the full-screen
 * rule, and last compares Spaces. The full-screen test on windows stands apart and takes plain
 * measurements.
 */
#include "ZavoRovu/operations/DockVisibility.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::DockVisibility {

FullscreenBehavior fullscreenBehavior(const DockConfig& dock, const std::string& display,
                                      const DesktopPresentation& presentation) {
    if (presentation.missionControl || !presentation.fullscreenDisplays.contains(display)) {
        return FullscreenBehavior::normal;
    }
    if (dock.behavior.hideFullscreen) return FullscreenBehavior::hidden;
    // A placement stored for this display wins over the Dock's general one. The edge is then read
    // from what presentedPlacement returns, not from the stored value.
    auto own = dock.screenPlacements.find(display);
    const Placement& stored = own != dock.screenPlacements.end() ? own->second : dock.placement;
    return dock.presentedPlacement(stored).edge == Edge::floating ? FullscreenBehavior::normal
                                                                  : FullscreenBehavior::edgeReveal;
}

bool shouldShow(const DockConfig& dock, const std::string& display, bool globallyHidden, bool individuallyHidden,
                const DesktopPresentation& presentation, bool fullscreenRevealed) {
    if (!dock.enabled || globallyHidden || individuallyHidden) return false;
    switch (fullscreenBehavior(dock, display, presentation)) {
        case FullscreenBehavior::hidden: return false;
        case FullscreenBehavior::edgeReveal:
            if (!fullscreenRevealed) return false;
            break;
        case FullscreenBehavior::normal: break;
    }
    // A Space binding restricts only when the current Spaces are known. A display without an entry
    // counts as a match, so missing information shows the Dock rather than hiding it.
    if (dock.behavior.allSpaces || !dock.behavior.spaceID || presentation.currentSpaces.empty()) return true;
    auto current = presentation.currentSpaces.find(display);
    return current == presentation.currentSpaces.end() || current->second == *dock.behavior.spaceID;
}

bool isFullscreen(const std::optional<std::int64_t>& spaceType, const Rect& display, const std::vector<Rect>& windows) {
    // Another known type does not settle the answer; the windows are still compared.
    if (spaceType && *spaceType == fullscreenSpaceType) return true;
    // For a display at y 0, a window at y 3 still matches and one at y 4 does not.
    auto close = [](double a, double b) { return std::fabs(a - b) < 4; };
    return std::any_of(windows.begin(), windows.end(), [&](const Rect& window) {
        return close(window.x, display.x) && close(window.y, display.y) && close(window.w, display.w) &&
               close(window.h, display.h);
    });
}

}  // namespace zavorovu::DockVisibility
