/*
 * Pins down how the Dock's background is chosen and shaped, through functions whose every input is
 * an argument, so neither a window nor a compositor is needed. Most tests walk a table of cases
 * and compare each result with a value worked out by hand. The choice of composition comes first,
 * then the plate's rectangle, its corner radius and its inset outline, and last the material that
 * a composition becomes on a desktop with or without compositing and blur.
 */
#include "VeskaDock/bar/DockGlass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veskadock {
namespace {

using zavorovu::DockGlassEffect;

TEST(DockGlassTest, CompositionPolicy) {
    using C = DockGlassComposition;
    struct Case {
        std::optional<DockGlassEffect> effect;
        bool reduce, liquid;
        C expected;
    };
    // The rows fix the precedence: `reduce` gives opaque whatever else is set, then frosted gives
    // behindWindow even with `liquid`, and for the remaining effects, or none, `liquid` alone
    // decides between foregroundGlass and behindWindow.
    const std::vector<Case> cases{
        {std::nullopt, true, true, C::opaque},
        {DockGlassEffect::clear, true, false, C::opaque},
        {DockGlassEffect::frosted, false, true, C::behindWindow},
        {DockGlassEffect::clear, false, true, C::foregroundGlass},
        {DockGlassEffect::system, false, true, C::foregroundGlass},
        {std::nullopt, false, true, C::foregroundGlass},
        {DockGlassEffect::clear, false, false, C::behindWindow},
        {std::nullopt, false, false, C::behindWindow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockGlassPolicy::composition(c.effect, c.reduce, c.liquid), c.expected)
            << (c.effect ? zavorovu::rawValue(*c.effect) : "none") << c.reduce << c.liquid;
    }
    EXPECT_EQ(zavorovu::fromRawValue<C>("behindWindow"), C::behindWindow);
    // An unknown name gives no value rather than some default composition.
    EXPECT_EQ(zavorovu::fromRawValue<C>("glass"), std::nullopt);
}

TEST(DockGlassTest, PlateHugsItsEdge) {
    const ViewRect rect{10, 20, 300, 100};
    struct Case {
        const char* name;
        std::optional<double> cross;
        bool vertical;
        ViewEdge edge;
        ViewRect expected;
    };
    // View coordinates grow downward here, so a 40 pt plate at the bottom starts at 20 + 100 - 40
    // = 80. The cross size is held between zero and the rectangle's own extent: -5 leaves a plate
    // of no height at y = 120, and 400 becomes 100. An edge that doesn't fit the orientation falls
    // back to the bottom for a row and to the left for a column.
    const std::vector<Case> cases{
        {"no cross size: the rectangle", std::nullopt, false, ViewEdge::bottom, rect},
        {"bottom", 40, false, ViewEdge::bottom, {10, 80, 300, 40}},
        {"top", 40, false, ViewEdge::top, {10, 20, 300, 40}},
        {"leading edge of a row sits at the bottom", 40, false, ViewEdge::leading, {10, 80, 300, 40}},
        {"capped at the height", 400, false, ViewEdge::top, {10, 20, 300, 100}},
        {"negative: zero thickness", -5, false, ViewEdge::bottom, {10, 120, 300, 0}},
        {"vertical trailing: right", 40, true, ViewEdge::trailing, {270, 20, 40, 100}},
        {"vertical leading: left", 40, true, ViewEdge::leading, {10, 20, 40, 100}},
        {"vertical top edge: left", 40, true, ViewEdge::top, {10, 20, 40, 100}},
        {"vertical capped at the width", 500, true, ViewEdge::trailing, {10, 20, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses are needed: the macro would otherwise split its arguments at the
        // commas inside the braces.
        EXPECT_EQ((DockGlassShape{std::nullopt, c.cross, c.vertical, c.edge, 0}.plate(rect)), c.expected);
    }
}

TEST(DockGlassTest, RadiusIsThirtyPercentOrTheOverrideCappedAtHalf) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<double> radius;
        ViewRect rect;
        double expected;
    };
    // The cap is half the shorter side, 40 / 2 = 20, so an override of 30 gives 20. An infinite
    // override gives 0, not the cap, so finiteness has to be tested before clamping. With a width
    // of 0 the cap itself is 0.
    const std::vector<Case> cases{
        {"automatic: 30 % of a 40 pt plate", std::nullopt, {0, 0, 500, 40}, 12},
        {"override", 8, {0, 0, 500, 40}, 8},
        {"capped at half", 30, {0, 0, 500, 40}, 20},
        {"negative: square", -3, {0, 0, 500, 40}, 0},
        {"not finite: square", inf, {0, 0, 500, 40}, 0},
        {"not a number: square", std::nan(""), {0, 0, 500, 40}, 0},
        {"empty rectangle", 10, {0, 0, 0, 40}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ((DockGlassShape{c.radius, std::nullopt, false, ViewEdge::bottom, 0}.resolvedRadius(c.rect)),
                         c.expected);
    }

    // Without an override only a notch style supplies a radius, 6; an override wins with or
    // without the notch.
    zavorovu::DockStyle style;
    EXPECT_EQ(DockSurface::cornerRadius(style, std::nullopt), std::nullopt);
    EXPECT_EQ(DockSurface::cornerRadius(style, 9.0), 9.0);
    style.notch = true;
    EXPECT_EQ(DockSurface::cornerRadius(style, std::nullopt), 6.0);
    EXPECT_EQ(DockSurface::cornerRadius(style, 9.0), 9.0);
}

TEST(DockGlassTest, InsetAccumulates) {
    const DockGlassShape shape{std::nullopt, 40, false, ViewEdge::bottom, 0};
    const DockGlassShape inset = shape.inset(1).inset(0.5);
    EXPECT_EQ(inset.insetAmount, 1.5);
    // The plate is cut first, {0, 60, 100, 40}, and then moved in by 1.5 on each side. Insetting
    // the rectangle before cutting would leave the plate 40 high instead of 37.
    EXPECT_EQ(inset.outline({0, 0, 100, 100}), (ViewRect{1.5, 61.5, 97, 37}));
}

TEST(DockGlassTest, RimAndMaterialOnThisDesktop) {
    EXPECT_EQ(DockSurface::rimOpacity(false), 0.5);
    EXPECT_EQ(DockSurface::rimOpacity(true), 0.18);

    using C = DockGlassComposition;
    using F = DockSurface::Fill;
    struct Case {
        const char* name;
        C composition;
        bool compositing, blur;
        DockSurface::Material expected;
    };
    // The composition passes through unchanged while fill and blur adapt. Blur support counts for
    // nothing without a compositor, and an opaque composition ignores both flags.
    const std::vector<Case> cases{
        {"reduce transparency: opaque everywhere", C::opaque, true, true, {C::opaque, F::opaque, false}},
        {"no compositor: the opaque palette colour", C::behindWindow, false, true, {C::behindWindow, F::opaque, false}},
        {"compositor without blur (openbox)", C::behindWindow, true, false, {C::behindWindow, F::translucent, false}},
        {"compositor with blur", C::behindWindow, true, true, {C::behindWindow, F::translucent, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockSurface::material(c.composition, c.compositing, c.blur), c.expected);
    }
}

}  // namespace
}  // namespace veskadock
