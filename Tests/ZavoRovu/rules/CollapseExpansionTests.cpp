/*
 * Tests the rules that decide how a collapsed dock opens and closes: which triggers apply, which
 * area the pointer must be in, and whether there is a collapse control. The settings are plain
 * texts and flags in a DockBehavior, and the area rule combines them with up to three rectangles.
 * Table rows are independent, because a new behavior or dock is built for each.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ZavoRovu/rules/CollapseExpansion.h"

using zavorovu::DockBehavior;
using zavorovu::Point;
using zavorovu::Rect;
namespace CollapseExpansion = zavorovu::CollapseExpansion;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Fields not set here keep their DockBehavior defaults. With extra left at 0, the area tests see
// the bare rectangles without a margin.
DockBehavior behavior(const char* expandUsing, const char* trigger, bool hoverToExpand, double extra = 0) {
    DockBehavior b;
    b.expandUsing = expandUsing;
    b.expandTrigger = trigger;
    b.hoverToExpand = hoverToExpand;
    b.extraHoverArea = extra;
    return b;
}

TEST(CollapseExpansion, ExpansionTable) {
    struct Case {
        const char* expandUsing;
        const char* trigger;
        bool hoverToExpand;
        bool notch;
        bool hover;
        bool drop;
        bool autoCollapse;
    };
    // Under "click" neither hover nor drop expands, and under "handle" and "dock" both do, even
    // where the trigger names only one. "automatic" follows the trigger, and there hover also
    // needs hoverToExpand or a notch: "both" with neither of them still allows a drop but no
    // hover. In each row autoCollapse is true exactly when hover or drop is.
    const Case cases[] = {
        {"click", "both", true, true, false, false, false},
        {"handle", "hover", false, false, true, true, true},
        {"dock", "hover", false, false, true, true, true},
        {"dock", "drag", true, true, true, true, true},
        {"automatic", "hover", true, false, true, false, true},
        {"automatic", "drag", true, false, false, true, true},
        {"automatic", "both", true, false, true, true, true},
        {"automatic", "hover", false, false, false, false, false},
        {"automatic", "both", false, false, false, true, true},
        {"automatic", "hover", false, true, true, false, true},
        {"automatic", "drag", false, true, false, true, true},
        {"sideways", "hover", true, false, true, false, true},  // unknown texts act as "automatic"
        {"Click", "hover", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const DockBehavior b = behavior(c.expandUsing, c.trigger, c.hoverToExpand);
        const std::string label = std::string(c.expandUsing) + "/" + c.trigger + "/" +
                                  (c.hoverToExpand ? "hoverToExpand" : "-") + "/" + (c.notch ? "notch" : "-");
        EXPECT_EQ(CollapseExpansion::allowsHover(b, c.notch), c.hover) << label;
        EXPECT_EQ(CollapseExpansion::allowsDrop(b), c.drop) << label;
        EXPECT_EQ(CollapseExpansion::autoCollapses(b, c.notch), c.autoCollapse) << label;
    }
}

TEST(CollapseExpansion, ContainsGrowsTheAreaByTheBoundedMargin) {
    const Rect surface{100, 0, 400, 60};
    struct Case {
        double extra;
        Point point;
        bool inside;
    };
    // The margin is held between 0 and 100: an extra of 150 reaches x = 100 - 100 = 0 but not
    // -0.1, and -5 acts as 0. NaN and infinity give no margin, so infinity is not taken as the
    // largest one. Borders belong to the area, as (500, 60) shows, and a point with a NaN
    // coordinate is outside.
    const Case cases[] = {
        {0, {100, 0}, true},      {0, {500, 60}, true},    {0, {99.9, 30}, false},     {150, {0, 30}, true},
        {150, {-0.1, 30}, false}, {150, {300, 160}, true}, {150, {300, 160.1}, false}, {20, {80, -20}, true},
        {20, {79, 30}, false},    {-5, {99.9, 30}, false}, {nan, {99.9, 30}, false},   {inf, {99, 30}, false},
        {nan, {100, 60}, true},   {0, {nan, 30}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollapseExpansion::contains(c.point, surface, std::nullopt,
                                              behavior("automatic", "hover", true, c.extra), true, std::nullopt),
                  c.inside)
            << "extra " << c.extra << " at " << c.point.x << "," << c.point.y;
    }
}

TEST(CollapseExpansion, CollapsedDockUsesItsHandleOrExpandedSurface) {
    const Rect surface{100, 0, 80, 60};
    const Rect control{100, 0, 20, 60};
    const Rect expandedSurface{100, 0, 400, 60};
    // Lies on the short bar (100 to 180) but past the handle, which ends at 120, so it tells these
    // two areas apart.
    const Point onBar{150, 30};
    // Of the three rectangles only the expanded surface, 100 to 500, reaches this point.
    const Point beyondBar{300, 30};
    struct Case {
        const char* expandUsing;
        bool expanded;
        bool controlGiven;
        bool expandedGiven;
        bool onBarInside;
        bool beyondBarInside;
    };
    const Case cases[] = {
        {"handle", false, true, true, false, false},  // only the handle counts
        {"handle", false, false, true, true, false},  // no handle given: the surface
        {"handle", true, true, true, true, false},    // expanded: the surface
        {"dock", false, true, true, true, true},      // the whole expanded surface
        {"dock", false, true, false, true, false},   {"automatic", false, true, true, true, false},
        {"click", false, true, true, true, false},
    };
    for (const Case& c : cases) {
        const DockBehavior b = behavior(c.expandUsing, "hover", true);
        const std::optional<Rect> ctl = c.controlGiven ? std::optional(control) : std::nullopt;
        const std::optional<Rect> exp = c.expandedGiven ? std::optional(expandedSurface) : std::nullopt;
        EXPECT_EQ(CollapseExpansion::contains(onBar, surface, ctl, b, c.expanded, exp), c.onBarInside)
            << c.expandUsing << " expanded " << c.expanded;
        EXPECT_EQ(CollapseExpansion::contains(beyondBar, surface, ctl, b, c.expanded, exp), c.beyondBarInside)
            << c.expandUsing << " expanded " << c.expanded;
    }
}

}  // namespace

namespace {

TEST(CollapseExpansion, CollapseControlForCollapsingOrClickExpandedNotchDocks) {
    struct Case {
        bool collapse;
        bool notch;
        const char* notchIdle;
        const char* expandUsing;
        bool control;
    };
    // Both rows with collapse on have the control, with or without a notch. With collapse off, a
    // notch, "click" and an idle text other than "show" are all needed; each false row breaks one
    // of these three.
    const Case cases[] = {
        {true, false, "show", "automatic", true}, {false, false, "pill", "click", false},
        {false, true, "pill", "click", true},     {false, true, "hidden", "click", true},
        {false, true, "show", "click", false},    {false, true, "pill", "automatic", false},
        {false, true, "pill", "handle", false},   {true, true, "show", "dock", true},
    };
    for (const Case& c : cases) {
        zavorovu::DockConfig dock;
        dock.behavior.collapse = c.collapse;
        dock.style.notch = c.notch;
        dock.behavior.notchIdle = c.notchIdle;
        dock.behavior.expandUsing = c.expandUsing;
        EXPECT_EQ(CollapseExpansion::hasCollapseControl(dock), c.control)
            << c.collapse << c.notch << c.notchIdle << c.expandUsing;
    }
}

}  // namespace
