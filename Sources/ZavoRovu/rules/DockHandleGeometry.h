#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/Placement.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// Where the 32-point hover handle that moves a whole Dock sits.
struct HoverHandlePlacement {
    Rect frame;                  // always 32 × 32
    bool atEnd = false;          // belongs to the end of the bar: right of a row, bottom of a column
    bool crossFallback = false;  // beside the occupied area rather than before or after the bar

    friend bool operator==(const HoverHandlePlacement&, const HoverHandlePlacement&) = default;
};

namespace DockHandleGeometry {

// The handle-side modes, in the order the settings list them.
inline constexpr std::array<std::string_view, 5> modes = rawValueTexts<FloatingHandleSide>();

// Whether the handle goes to the end of the bar (right of a row, below a column).
bool preferredEnd(std::string_view mode, const Rect& bar, const Rect& screen, bool vertical);

// The hover handle beside the bar, keeping 4 points from it; none when it fits nowhere.
// An absent occupied area counts as the bar itself.
std::optional<HoverHandlePlacement> hover(std::string_view mode, const Rect& bar, const Rect& screen, bool vertical,
                                          const std::optional<Rect>& occupied);

// Whether the Dock is floating on some display; never for a notch Dock.
bool hasFloatingPlacement(const DockConfig& dock);
// Whether the Dock sits on an edge on some display; always for a notch Dock.
bool hasPinnedPlacement(const DockConfig& dock);
// Whether the bar at this placement carries its permanent handle.
bool showsPermanentHandle(const DockConfig& dock, const Placement& placement);

}  // namespace DockHandleGeometry

}  // namespace zavorovu
