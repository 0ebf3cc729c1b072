#pragma once

#include <optional>

#include "ZavoRovu/model/DockBehavior.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// When a collapsible Dock may expand or collapse, and which area counts as over it.
namespace CollapseExpansion {

inline constexpr double maximumExtraHoverArea = 100;

// The Dock shows a collapse control: it collapses, or it is a notch Dock that is
// expanded only by a click and does not show its content while idle.
bool hasCollapseControl(const DockConfig& dock);

bool allowsHover(const DockBehavior& behavior, bool notch);
bool allowsDrop(const DockBehavior& behavior);
bool autoCollapses(const DockBehavior& behavior, bool notch);

// Whether the pointer is over the Dock: its surface, or while collapsed the handle
// ("handle") or the expanded surface ("dock") when given, grown by extraHoverArea.
bool contains(const Point& point, const Rect& surface, const std::optional<Rect>& control, const DockBehavior& behavior,
              bool expanded, const std::optional<Rect>& expandedSurface);

}  // namespace CollapseExpansion

}  // namespace zavorovu
