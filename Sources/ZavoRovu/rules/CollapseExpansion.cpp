#include "ZavoRovu/rules/CollapseExpansion.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::CollapseExpansion {

namespace {

bool expandsByClick(const DockBehavior& behavior) { return behavior.expandUsing == "click"; }

bool expandsByPart(const DockBehavior& behavior) {
    return behavior.expandUsing == "handle" || behavior.expandUsing == "dock";
}

double margin(double extraHoverArea) {
    if (!std::isfinite(extraHoverArea)) return 0;
    return std::clamp(extraHoverArea, 0.0, maximumExtraHoverArea);
}

}  // namespace

bool hasCollapseControl(const DockConfig& dock) {
    if (dock.behavior.collapse) return true;
    return dock.style.notch && dock.behavior.notchIdle != "show" && expandsByClick(dock.behavior);
}

bool allowsHover(const DockBehavior& behavior, bool notch) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    if (!behavior.hoverToExpand && !notch) return false;
    return behavior.expandTrigger != "drag";
}

bool allowsDrop(const DockBehavior& behavior) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    return behavior.expandTrigger != "hover";
}

bool autoCollapses(const DockBehavior& behavior, bool notch) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    if (behavior.hoverToExpand || notch) return true;
    return behavior.expandTrigger != "hover";
}

bool contains(const Point& point, const Rect& surface, const std::optional<Rect>& control,
              const DockBehavior& behavior, bool expanded, const std::optional<Rect>& expandedSurface) {
    Rect area = surface;
    if (!expanded) {
        if (behavior.expandUsing == "handle" && control) area = *control;
        if (behavior.expandUsing == "dock" && expandedSurface) area = *expandedSurface;
    }
    const double m = margin(behavior.extraHoverArea);
    return area.minX() - m <= point.x && point.x <= area.maxX() + m && area.minY() - m <= point.y &&
           point.y <= area.maxY() + m;
}

}  // namespace zavorovu::CollapseExpansion
