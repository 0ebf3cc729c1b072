#pragma once

#include <optional>

#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockStyle.h"

// The frame a Dock cell draws an item's icon in, with the running dot against the side
// that faces the screen edge, pushed outward by a distance that follows the padding and
// the icon size (the strip's own dots sit at the same distance). Pure; view coordinates,
// y growing downward.
namespace veskadock::DockIconSurface {

inline constexpr double dotSide = 4;

// The dot's displacement from its side of the frame, towards the screen edge.
StripPoint offset(const zavorovu::DockStyle& style, ViewEdge edge);

// The icon frame: `width` × (`height`, else the style's icon size).
ViewSize frame(const zavorovu::DockStyle& style, double width, std::optional<double> height);

// The running dot in the frame; none without an indicator.
std::optional<ViewRect> dot(const zavorovu::DockStyle& style, double width, std::optional<double> height, ViewEdge edge,
                            bool indicator);

}  // namespace veskadock::DockIconSurface
