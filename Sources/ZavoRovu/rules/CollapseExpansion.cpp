/*
 * Decides from a Dock's behavior settings whether hovering or dropping may expand it and whether
 * it collapses by itself, and tests whether a point counts as over it. The three yes-or-no rules
 * look at ExpandUsing first: click refuses them all, handle and dock grant them all, and just the
 * remaining values go on to hoverToExpand, the notch flag and ExpandTrigger. No state is kept
 * between calls.
 */
#include "ZavoRovu/rules/CollapseExpansion.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::CollapseExpansion {

namespace {

bool expandsByClick(const DockBehavior& behavior) { return behavior.setting<ExpandUsing>() == ExpandUsing::click; }

bool expandsByPart(const DockBehavior& behavior) {
    const auto part = behavior.setting<ExpandUsing>();
    return part == ExpandUsing::handle || part == ExpandUsing::dock;
}

double margin(double extraHoverArea) {
    // An infinite value gives no margin rather than the maximum, and NaN must not reach
    // std::clamp, which cannot limit it.
    if (!std::isfinite(extraHoverArea)) return 0;
    return std::clamp(extraHoverArea, 0.0, maximumExtraHoverArea);
}

}  // namespace

bool hasCollapseControl(const DockConfig& dock) {
    if (dock.behavior.collapse) return true;
    return dock.style.notch && dock.behavior.setting<NotchIdle>() != NotchIdle::show && expandsByClick(dock.behavior);
}

bool allowsHover(const DockBehavior& behavior, bool notch) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    if (!behavior.hoverToExpand && !notch) return false;
    return behavior.setting<ExpandTrigger>() != ExpandTrigger::drag;
}

bool allowsDrop(const DockBehavior& behavior) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    return behavior.setting<ExpandTrigger>() != ExpandTrigger::hover;
}

bool autoCollapses(const DockBehavior& behavior, bool notch) {
    if (expandsByClick(behavior)) return false;
    if (expandsByPart(behavior)) return true;
    // A notch counts like hoverToExpand here, whatever the trigger is.
    if (behavior.hoverToExpand || notch) return true;
    return behavior.setting<ExpandTrigger>() != ExpandTrigger::hover;
}

bool contains(const Point& point, const Rect& surface, const std::optional<Rect>& control, const DockBehavior& behavior,
              bool expanded, const std::optional<Rect>& expandedSurface) {
    Rect area = surface;
    if (!expanded) {
        // A missing rectangle leaves the surface as the area, so the test still has something to
        // work on.
        const auto part = behavior.setting<ExpandUsing>();
        if (part == ExpandUsing::handle && control) area = *control;
        if (part == ExpandUsing::dock && expandedSurface) area = *expandedSurface;
    }
    const double m = margin(behavior.extraHoverArea);
    // The borders count as inside: an area from x 100 to 300 with a margin of 10 accepts 90 and
    // 310.
    return area.minX() - m <= point.x && point.x <= area.maxX() + m && area.minY() - m <= point.y &&
           point.y <= area.maxY() + m;
}

}  // namespace zavorovu::CollapseExpansion
