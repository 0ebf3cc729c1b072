#pragma once

#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/operations/DesktopPresentation.h"
#include "ZavoRovu/rules/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether a Dock may be on screen on one display.
namespace zavorovu::DockVisibility {

// How the full-screen rule treats a Dock on one display.
enum class FullscreenBehavior {
    normal,      // the rule does not apply
    edgeReveal,  // away until revealed at the edge
    hidden,      // not shown at all
};

FullscreenBehavior fullscreenBehavior(const DockConfig& dock, const std::string& display,
                                      const DesktopPresentation& presentation);

// `globallyHidden`: every Dock is hidden by a request; `individuallyHidden`: this one
// is; `fullscreenRevealed`: the pointer revealed it on this full-screen display.
bool shouldShow(const DockConfig& dock, const std::string& display, bool globallyHidden, bool individuallyHidden,
                const DesktopPresentation& presentation, bool fullscreenRevealed);

// The system's Space type of a full-screen Space.
inline constexpr std::int64_t fullscreenSpaceType = 4;

// Whether a display shows a full-screen Space: by its Space type when known, else by a
// window covering the display to within less than 4 points on every measure.
bool isFullscreen(const std::optional<std::int64_t>& spaceType, const Rect& display, const std::vector<Rect>& windows);

}  // namespace zavorovu::DockVisibility
