/*
 * Checks how placements, styles, behaviours and whole docks are clamped, refused, converted and
 * presented. Normalising returns a corrected copy or throws ConfigError for numbers that are not
 * finite, while attaching to an edge and changing the display mode edit the object in place.
 * Floating positions are fractions from 0 to 1, with x growing to the right and y growing towards
 * the top. Dock-level calls build on the placement rules: a persistent mode attaches floating
 * placements, and presentedPlacement derives the placement to show from a stored one.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

using namespace zavorovu;

namespace {

// Works for any record with normalized(). The result is discarded because only the error text
// matters, and a record that passes yields "<accepted>".
std::string refusal(const auto& record) {
    return modeltest::refusalMessage([&] { (void)record.normalized(); });
}

// The remaining fields keep their defaults, so two results can be compared as whole records.
Placement floatingAt(double x, double y) {
    Placement placement;
    placement.edge = Edge::floating;
    placement.x = x;
    placement.y = y;
    return placement;
}

}  // namespace

TEST(Placement, NormalisationClampsAndRefusesNonFiniteNumbers) {
    // Out-of-range values move to the nearest bound: x from -0.2 to 0, y from 3 to 1. The offset
    // may be negative, so -6000 stops at -5000, while the gap and paddings run from 0 to 500.
    Placement placement = floatingAt(-0.2, 3);
    placement.alignment = 1.5;
    placement.offset = -6000;
    placement.gap = 600;
    placement.topPadding = -1;
    placement.leftPadding = 501;
    const Placement normalized = placement.normalized();
    EXPECT_EQ(normalized.edge, Edge::floating);
    EXPECT_EQ(normalized.alignment, 1);
    EXPECT_EQ(normalized.x, 0);
    EXPECT_EQ(normalized.y, 1);
    EXPECT_EQ(normalized.offset, -5000);
    EXPECT_EQ(normalized.gap, 500);
    EXPECT_EQ(normalized.topPadding, 0);
    EXPECT_EQ(normalized.leftPadding, 500);

    // Each pass breaks one field of a new placement, so a field left out of the check is caught by
    // itself. Infinity could be clamped to a bound, which is why the check has to come before the
    // clamping.
    for (double Placement::*field :
         {&Placement::alignment, &Placement::gap, &Placement::x, &Placement::y, &Placement::offset,
          &Placement::topPadding, &Placement::rightPadding, &Placement::bottomPadding, &Placement::leftPadding}) {
        Placement broken;
        broken.*field = std::numeric_limits<double>::infinity();
        EXPECT_EQ(refusal(broken), "位置含非有限数字");
        broken.*field = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(refusal(broken), "位置含非有限数字");
    }
}

TEST(Placement, AttachesToTheNearestEdgeWithTiesInEdgeOrder) {
    struct Case {
        double x, y;
        Edge edge;
        double alignment;
    };
    // The distances are x to the left, 1 - x to the right, y to the bottom and 1 - y to the top.
    // At (0.9, 0.3) the right edge is nearest with 0.1, and the alignment takes the other
    // coordinate, 0.3. At (0.1, 0.1) bottom and left tie and bottom wins.
    const Case cases[] = {
        {0.5, 0.5, Edge::bottom, 0.5},                                                               // all four tie
        {0.9, 0.3, Edge::right, 0.3},  {0.9, 0.5, Edge::right, 0.5}, {0.1, 0.1, Edge::bottom, 0.1},  // tie with left
        {0.5, 0.95, Edge::top, 0.5},   {0.05, 0.6, Edge::left, 0.6},
    };
    for (const Case& c : cases) {
        Placement placement = floatingAt(c.x, c.y);
        placement.gap = 9;
        placement.offset = 4;
        placement.attachToNearestEdge();
        EXPECT_EQ(placement.edge, c.edge) << c.x << "," << c.y;
        EXPECT_EQ(placement.alignment, c.alignment);
        // Attaching sets the edge and alignment; gap, offset and the floating coordinates stay as
        // they were.
        EXPECT_EQ(placement.gap, 9);
        EXPECT_EQ(placement.offset, 4);
        EXPECT_EQ(placement.x, c.x);
    }
    // A placement already on an edge is left alone, even though its x of 0.9 lies nearer the
    // right.
    Placement edge;
    edge.edge = Edge::left;
    edge.x = 0.9;
    const Placement before = edge;
    edge.attachToNearestEdge();
    EXPECT_EQ(edge, before);
}

TEST(Placement, PinnedAdjustmentsAndEquality) {
    Placement placement = floatingAt(0.3, 0.6);
    placement.alignment = 0.7;
    placement.gap = 11;
    placement.offset = 30;
    placement.topPadding = 10;
    placement.rightPadding = 20;
    placement.bottomPadding = 30;
    placement.leftPadding = 40;
    // The offset and the four paddings return to their defaults, while position, alignment and gap
    // are kept.
    Placement expected = floatingAt(0.3, 0.6);
    expected.alignment = 0.7;
    expected.gap = 11;
    EXPECT_EQ(placement.withoutPinnedAdjustments(), expected);

    Placement negativeZero;
    // Negative zero equals zero as a number but differs in its bits, so equality must compare
    // values, not memory.
    negativeZero.offset = -0.0;
    EXPECT_EQ(negativeZero, Placement());
}

TEST(DockStyle, NormalisationClampsAndKeepsTexts) {
    DockStyle style;
    style.iconSize = 8;
    style.padding = 0;
    // Opacity and material are reset to fixed values rather than clamped: 0.4 becomes 1 and
    // "glass" becomes "native".
    style.opacity = 0.4;
    style.material = "glass";
    style.theme = "Mine";
    // Texts pass through unchecked, so code that reads the tint must cope with one that is not a
    // colour.
    style.tint = "not a colour";
    style.effect = "fireworks";
    style.magnificationScale = 9;
    style.thickness = 900;
    style.spacing = -2;
    style.radius = 99;
    style.borderWidth = 10;
    style.glassEffect = DockGlassEffect::frosted;
    const DockStyle normalized = style.normalized();
    EXPECT_EQ(normalized.iconSize, 16);
    EXPECT_EQ(normalized.padding, 2);
    EXPECT_EQ(normalized.opacity, 1);
    EXPECT_EQ(normalized.material, "native");
    EXPECT_EQ(normalized.theme, "Mine");
    EXPECT_EQ(normalized.tint, "not a colour");
    EXPECT_EQ(normalized.effect, "fireworks");
    EXPECT_EQ(normalized.magnificationScale, 4);
    EXPECT_EQ(normalized.thickness, 200);
    EXPECT_EQ(normalized.spacing, 0);
    EXPECT_EQ(normalized.radius, 64);
    EXPECT_EQ(normalized.borderWidth, 8);
    EXPECT_EQ(normalized.glassEffect, DockGlassEffect::frosted);
    style.iconSize = 200;
    EXPECT_EQ(style.normalized().iconSize, DockStyle::iconSizeMaximum);

    style.thickness = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(refusal(style), "外观含非有限数字");
    // Restoring a finite thickness leaves the opacity as the sole cause of the next refusal.
    style.thickness = 0;
    style.opacity = std::numeric_limits<double>::infinity();  // reset anyway, but refused first
    EXPECT_EQ(refusal(style), "外观含非有限数字");
}

TEST(DockStyle, NativeLookKeepsOnlyTheColumnChoice) {
    DockStyle style;
    style.vertical = true;
    style.notch = true;
    style.fullWidth = true;
    style.spacing = 6;
    style.glassEffect = DockGlassEffect::clear;
    style.tint = "#000000";
    // Everything but vertical must fall back to its default, so the expected style starts from a
    // new one.
    DockStyle expected;
    expected.vertical = true;
    EXPECT_EQ(DockStyle::native(style), expected);
    EXPECT_EQ(DockStyle::native(DockStyle()), DockStyle());
}

TEST(DockDisplayMode, ReadsAndWritesTheBehaviourFields) {
    DockBehavior behavior;
    // autoHide takes precedence when the mode is read, even with reserveSpace set.
    behavior.autoHide = true;
    behavior.reserveSpace = true;
    EXPECT_EQ(behavior.displayMode(), DockDisplayMode::automatic);
    // The mode already reads as automatic, yet setting it again must still tidy reserveSpace and
    // level, so the setter may not return early.
    behavior.setDisplayMode(DockDisplayMode::automatic);
    EXPECT_FALSE(behavior.reserveSpace);
    EXPECT_EQ(behavior.level, "floating");

    behavior.setDisplayMode(DockDisplayMode::floating);
    EXPECT_FALSE(behavior.autoHide);
    EXPECT_FALSE(behavior.reserveSpace);
    EXPECT_EQ(behavior.level, "floating");
    EXPECT_EQ(behavior.displayMode(), DockDisplayMode::floating);

    behavior.setDisplayMode(DockDisplayMode::persistent);
    EXPECT_EQ(behavior.level, "dock");
    EXPECT_EQ(behavior.displayMode(), DockDisplayMode::persistent);

    EXPECT_EQ(fromRawValue<DockDisplayMode>("automatic"), DockDisplayMode::automatic);
    EXPECT_EQ(fromRawValue<DockDisplayMode>("Automatic"), std::nullopt);
}

namespace {

// Every case of the setting is written to and read from `field`, and only there;
// other texts, other letter cases too, read as none.
template <typename Setting>
void expectSettingField(std::string DockBehavior::*field, std::initializer_list<std::string_view> texts) {
    const auto& cases = RawValues<Setting>::cases;
    // The assertion leaves this helper on a mismatch, which keeps the text iterator below from
    // running past the end of the list.
    ASSERT_EQ(cases.size(), texts.size());
    auto text = texts.begin();
    for (const auto& [value, raw] : cases) {
        EXPECT_EQ(raw, *text) << *text;
        DockBehavior written;
        written.set(value);
        // Comparing whole records shows that the setter touched no other field, since the expected
        // one differs from the default only in this field.
        DockBehavior expected;
        expected.*field = std::string(*text);
        EXPECT_EQ(written, expected) << *text;
        EXPECT_EQ(expected.setting<Setting>(), value) << *text;

        std::string capitalised(*text);
        // The shift turns "start" into "Start". It works for ASCII lower-case letters only, so a
        // text passed in must begin with one.
        capitalised.front() = static_cast<char>(capitalised.front() - 'a' + 'A');
        DockBehavior other;
        other.*field = capitalised;
        EXPECT_EQ(other.setting<Setting>(), std::nullopt) << capitalised;
        ++text;
    }
    // Empty text must read as no setting rather than as the first case.
    DockBehavior empty;
    empty.*field = "";
    EXPECT_EQ(empty.setting<Setting>(), std::nullopt);
}

}  // namespace

TEST(DockBehavior, SettingsReadAndWriteTheirOwnTexts) {
    // The texts must be given in the order of the RawValues table, because the helper walks both
    // side by side.
    expectSettingField<CollapseAnchor>(&DockBehavior::collapseAnchor, {"start", "center", "end"});
    expectSettingField<HandlePosition>(&DockBehavior::handlePosition, {"start", "end", "hidden"});
    expectSettingField<FloatingHandleSide>(&DockBehavior::floatingHandleSide,
                                           {"automatic", "edge", "inward", "start", "end"});
    expectSettingField<ExpandTrigger>(&DockBehavior::expandTrigger, {"hover", "drag", "both"});
    expectSettingField<ExpandUsing>(&DockBehavior::expandUsing, {"automatic", "handle", "dock", "click"});
    expectSettingField<RevealMode>(&DockBehavior::revealMode, {"edge", "near"});
    expectSettingField<RevealArea>(&DockBehavior::revealArea, {"narrow", "standard", "wide"});
    expectSettingField<NotchIdle>(&DockBehavior::notchIdle, {"show", "pill", "hidden"});
    expectSettingField<DockLevel>(&DockBehavior::level, {"dock", "floating", "desktop"});
}

TEST(DockDisplayMode, PersistentDocksAttachEveryFloatingPlacement) {
    SequentialUuidGenerator uuids;
    DockConfig dock("D", uuids);
    dock.placement = floatingAt(0.9, 0.5);
    dock.screenPlacements["a"] = floatingAt(0.5, 0.9);
    // Floating mode leaves floating placements where they are, so there is still something to
    // attach in the next step.
    dock.setDisplayMode(DockDisplayMode::floating);
    EXPECT_EQ(dock.placement.edge, Edge::floating);

    // The main placement at (0.9, 0.5) is 0.1 from the right edge and takes alignment 0.5; the one
    // for screen "a" at (0.5, 0.9) goes to the top.
    dock.setDisplayMode(DockDisplayMode::persistent);
    EXPECT_EQ(dock.placement.edge, Edge::right);
    EXPECT_EQ(dock.placement.alignment, 0.5);
    EXPECT_EQ(dock.screenPlacements.at("a").edge, Edge::top);

    // A per-screen placement is attached even when the main one is on an edge.
    dock.screenPlacements["b"] = floatingAt(0.02, 0.5);
    // The main placement is already on the right edge from the earlier call, so an early exit on
    // that basis would miss screen "b", which is 0.02 from the left.
    dock.setDisplayMode(DockDisplayMode::persistent);
    EXPECT_EQ(dock.screenPlacements.at("b").edge, Edge::left);
}

TEST(DockConfig, PresentedPlacement) {
    SequentialUuidGenerator uuids;
    DockConfig dock("D", uuids);
    Placement stored;
    // On an edge, a gap below 6 is shown as 6, and NaN also gives 6. A floating placement is
    // exempt and keeps a gap of 0.
    stored.gap = 2;
    EXPECT_EQ(dock.presentedPlacement(stored).gap, 6);
    stored.gap = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(dock.presentedPlacement(stored).gap, 6);
    stored.gap = 20;
    EXPECT_EQ(dock.presentedPlacement(stored).gap, 20);
    Placement floating = floatingAt(0.2, 0.2);
    floating.gap = 0;
    EXPECT_EQ(dock.presentedPlacement(floating), floating);

    // In the notch style a floating placement is shown at the top with its gap, offset and padding
    // cleared. The alignment snaps from 0.8 to 1, while x and y keep their stored values.
    dock.style.notch = true;
    Placement notch = floatingAt(0.2, 0.4);
    notch.alignment = 0.8;
    notch.gap = 12;
    notch.offset = 30;
    notch.topPadding = 5;
    const Placement presented = dock.presentedPlacement(notch);
    EXPECT_EQ(presented.edge, Edge::top);
    EXPECT_EQ(presented.alignment, 1);
    EXPECT_EQ(presented.gap, 0);
    EXPECT_EQ(presented.offset, 0);
    EXPECT_EQ(presented.topPadding, 0);
    EXPECT_EQ(presented.x, 0.2);
    EXPECT_EQ(presented.y, 0.4);
    // The alignment snaps to 0, 0.5 or 1, and both halfway values, 0.25 and 0.75, go to the
    // centre. Doubling, applying std::round and halving would send 0.75 to 1 instead, so the
    // thresholds need care. NaN also lands in the centre.
    for (auto [alignment, snapped] : {std::pair{0.25, 0.5}, std::pair{0.75, 0.5}, std::pair{0.1, 0.0},
                                      std::pair{std::numeric_limits<double>::quiet_NaN(), 0.5}}) {
        notch.alignment = alignment;
        EXPECT_EQ(dock.presentedPlacement(notch).alignment, snapped) << alignment;
    }
    // The notch style is still on here, yet a placement on the left edge is not pulled to the top.
    Placement left;
    left.edge = Edge::left;
    EXPECT_EQ(dock.presentedPlacement(left).edge, Edge::left);
}
