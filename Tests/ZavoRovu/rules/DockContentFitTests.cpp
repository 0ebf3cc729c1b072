/*
 * Tests how a dock's items are fitted into a length limit. The layout first scales icons and gaps
 * down; if the bar is still too long at scale 0.5, it shows fewer items and adds an overflow
 * control. Padding and controls keep their size, so only the items and gaps give way. The last
 * test covers measures derived from the style alone, such as the cross size.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockStyleMeasures.h"

#include <limits>
#include <numeric>

using namespace zavorovu;

namespace {

std::vector<DockItem> apps(int count) {
    std::vector<DockItem> items(count);
    for (DockItem& item : items) item.kind = ItemKind::app;
    return items;
}

DockStyle styleWithIcons(double iconSize) {
    DockStyle style;
    style.iconSize = iconSize;
    return style;
}

double sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

}  // namespace

TEST(DockContentFitTest, ShrinksIconsUntilTheBarFits) {
    const DockContentFit fit = DockContentFit::layout(apps(10), DockStyle{}, false, false, false, 300, "");
    // Ten icons and nine gaps take 480 + 18 = 498 at full size beside the fixed padding of 7, so
    // the scale is (300 - 7) / 498 = 0.58835.
    EXPECT_NEAR(fit.scale, 0.5883534, 1e-6);
    EXPECT_FALSE(fit.hasOverflow);
    EXPECT_EQ(fit.visibleCount, 10);
    EXPECT_LE(fit.barLength, 300);
    EXPECT_NEAR(fit.barLength, 300, 1e-3);
    EXPECT_NEAR(fit.style.iconSize, 48 * fit.scale, 1e-12);
    EXPECT_NEAR(fit.style.spacing, 2 * fit.scale, 1e-12);
    EXPECT_EQ(fit.style.padding, 7);
    ASSERT_EQ(fit.lengths.size(), 10u);
    EXPECT_NEAR(fit.lengths[0], 48 * fit.scale, 1e-12);
}

TEST(DockContentFitTest, NaturalLengthWithinTheLimitKeepsFullSize) {
    const DockContentFit fit = DockContentFit::layout(apps(3), DockStyle{}, false, true, false, 1000, "");
    EXPECT_EQ(fit.scale, 1);
    EXPECT_FALSE(fit.hasOverflow);
    // 7 + 28 + 144 + 2 × 3 gaps (two between items, one before the handle).
    EXPECT_DOUBLE_EQ(fit.barLength, 185);
    // The room the item strip could take: the limit minus the bar, plus the strip's own 148, which
    // is three icons and two gaps.
    EXPECT_DOUBLE_EQ(fit.stripLimit, 1000 - 185 + 148);
    EXPECT_EQ(fit.style, DockStyle{});
}

TEST(DockContentFitTest, OverflowAtTheSmallestIcons) {
    struct Case {
        const char* name;
        bool handle;
        bool collapse;
        const char* text;
        int visible;
        double barLength;
        double strip;
        double stripLimit;
    };
    // At scale 0.5 an icon takes 24 and a gap 1. The first row gives 7 + 28 + 6 × 24 + 6 = 185,
    // and a seventh item would need 210. In the second, the handle takes 28 and the four-letter
    // control 60, which leaves room for three items: 7 + 28 + 28 + 60 + 72 + 5 = 200.
    const Case cases[] = {
        {"items only", false, false, "", 6, 185, 149, 164},
        {"handle and collapse control", true, true, "Mehr", 3, 200, 74, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DockContentFit fit =
            DockContentFit::layout(apps(10), DockStyle{}, false, c.handle, c.collapse, 200, c.text);
        EXPECT_EQ(fit.scale, 0.5);
        EXPECT_TRUE(fit.hasOverflow);
        EXPECT_EQ(fit.visibleCount, c.visible);
        EXPECT_EQ(fit.lengths.size(), static_cast<std::size_t>(c.visible));
        EXPECT_NEAR(fit.barLength, c.barLength, 1e-9);
        EXPECT_NEAR(sum(fit.lengths) + 0.5 * 2 * (c.visible - 1), c.strip, 1e-9);
        EXPECT_NEAR(fit.stripLimit, c.stripLimit, 1e-9);
        EXPECT_NEAR(fit.crossSize(), 24 + 14 + 1, 1e-9);
    }
}

TEST(DockContentFitTest, NoItemFitsBesideTheControls) {
    // The controls are not dropped to meet the limit, so the bar comes to 138 although only 80 is
    // allowed.
    const DockContentFit fit = DockContentFit::layout(apps(4), DockStyle{}, false, true, true, 80, "abcde");
    EXPECT_TRUE(fit.hasOverflow);
    EXPECT_EQ(fit.visibleCount, 0);
    EXPECT_TRUE(fit.lengths.empty());
    // padding + overflow + handle + collapse (72) + two control gaps at scale 0.5.
    EXPECT_NEAR(fit.barLength, 7 + 28 + 28 + 72 + 0.5 * 2 * 3, 1e-9);
}

TEST(DockContentFitTest, SmallIconsNeverShrink) {
    const DockContentFit fit = DockContentFit::layout(apps(10), styleWithIcons(20), false, false, false, 150, "");
    // Ten icons of 20 need 7 + 200 + 18 = 225, more than 150, yet the bar overflows at full size
    // without shrinking first.
    EXPECT_EQ(fit.scale, 1);
    EXPECT_TRUE(fit.hasOverflow);
    // 7 + 28 + 2 + 20 = 57 for the first item, 22 for each further one.
    EXPECT_EQ(fit.visibleCount, 5);
}

TEST(DockContentFitTest, UnusableLimitsCountAsSixty) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const DockContentFit atSixty = DockContentFit::layout(apps(10), DockStyle{}, false, false, false, 60, "");
    // Positive infinity is in this list: it falls back to 60 and does not mean an unlimited bar.
    for (double limit : {10.0, nan, inf, -inf}) {
        EXPECT_EQ(DockContentFit::layout(apps(10), DockStyle{}, false, false, false, limit, ""), atSixty) << limit;
    }
    // One item just fits at scale 0.5: 7 + 28 + 24 + 1 = 60.
    EXPECT_EQ(atSixty.visibleCount, 1);
}

TEST(DockContentFitTest, OvershootWithinATolerance) {
    // Three spacers of 20 at icon size 16, which never shrinks.
    std::vector<DockItem> items(3);
    for (DockItem& item : items) {
        item.kind = ItemKind::spacer;
        item.options["length"] = "20";
    }
    const DockStyle style = styleWithIcons(16);
    // Natural length 7 + 60 + 2 × 2 = 71.
    EXPECT_FALSE(DockContentFit::layout(items, style, false, false, false, 70.9995, "").hasOverflow);
    // The excess here is 0.002, past the tolerance, while the 0.0005 above is still accepted.
    EXPECT_TRUE(DockContentFit::layout(items, style, false, false, false, 70.998, "").hasOverflow);
}

TEST(DockContentFitTest, CollapseControlLength) {
    struct Case {
        double iconSize;
        const char* text;
        double expected;
    };
    // The cases fit 12 per visible character plus 12, capped at 72, with 32 and the icon size as
    // lower bounds. A thumb with its skin tone is two code points but counts once, so two of them
    // give 24 + 12 = 36 and not 60.
    const Case cases[] = {
        {40, "abcdefghij", 72}, {20, "", 32},         {64, "ab", 64},
        {32, "ab", 36},         {48, "日常工作", 60}, {24, "👍🏽👍🏽", 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockContentFit::collapseControlLength(styleWithIcons(c.iconSize), c.text), c.expected) << c.text;
    }
}

TEST(DockStyleMeasuresTest, DerivedMeasures) {
    DockStyle style;  // icon 48, padding 7, thickness 0
    EXPECT_DOUBLE_EQ(DockStyleMeasures::automaticCrossSize(style), 63);
    // A thickness of 0 selects the automatic size, 48 + 2 × 7 + 1 = 63.
    EXPECT_DOUBLE_EQ(DockStyleMeasures::crossSize(style), 63);
    EXPECT_DOUBLE_EQ(DockStyleMeasures::endPadding(style), 3.5);
    EXPECT_DOUBLE_EQ(DockStyleMeasures::runningIndicatorEdgeInset(style), (7 + 0.5 + 4.8) / 2);
    EXPECT_DOUBLE_EQ(DockStyleMeasures::indicatorLength(style), 7.5 + 2 - 6.15);
    EXPECT_DOUBLE_EQ(DockStyleMeasures::iconStripCrossInset(style, true), 0.5);
    EXPECT_DOUBLE_EQ(DockStyleMeasures::iconStripCrossInset(style, false), 0);
    style.thickness = 83;
    EXPECT_DOUBLE_EQ(DockStyleMeasures::crossSize(style), 83);
    // The thickness beyond the automatic size is split between both sides: (83 - 63) / 2 = 10.
    EXPECT_DOUBLE_EQ(DockStyleMeasures::iconStripCrossInset(style, false), 10);
    style.padding = 2;
    style.iconSize = 16;
    EXPECT_DOUBLE_EQ(DockStyleMeasures::runningIndicatorEdgeInset(style), 3);
}
