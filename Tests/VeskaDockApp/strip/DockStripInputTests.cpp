/*
 * Checks what the strip derives from a DockStripInput: magnification measurements, the cross
 * inset, what a primary click does, how a cell hosts its entry, and the plan handed to the hover
 * code. The tests build plain values through entry and input and call the functions directly, with
 * no widget or runtime service. Two of them also pass one MagnificationState from call to call;
 * each call is judged against what the one before it stored, so their steps cannot be reordered.
 */
#include "VeskaDock/strip/DockStripInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Uuid;

// The number becomes the last digit of the id, so it must stay within 0 to 9: 10 would give a last
// group of 13 characters, and the parse result is dereferenced directly.
DockRenderedItem entry(ItemKind kind, int n = 1) {
    DockItem item;
    item.kind = kind;
    item.id = *Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
    return DockRenderedItem::configured(item);
}

// The fixed dock id makes separate calls comparable: tests take the id from one input() and use it
// against another. Of the default items, only the app is expected to scale.
DockStripInput input(std::vector<DockRenderedItem> items = {entry(ItemKind::app), entry(ItemKind::divider, 2),
                                                            entry(ItemKind::spacer, 3)}) {
    DockStripInput result;
    result.dock.id = *Uuid::parse("00000000-0000-4000-8000-0000000000AA");
    result.items = std::move(items);
    return result;
}

TEST(DockStripInput, TheLargestScaleFollowsMagnificationInversionAndNotch) {
    struct Case {
        const char* name;
        bool magnification, inverted, notch;
        double expected;
    };
    // A scale of 2 is expected only when magnification and inversion differ and there is no notch.
    // On and inverted cancel out to 1, off and inverted gives 2, and the notch brings both
    // otherwise magnified cases back to 1.
    for (const Case& c : std::vector<Case>{{"on", true, false, false, 2},
                                           {"on and inverted", true, true, false, 1},
                                           {"off", false, false, false, 1},
                                           {"off and inverted", false, true, false, 2},
                                           {"notch", true, false, true, 1},
                                           {"notch inverted", false, true, true, 1}}) {
        SCOPED_TRACE(c.name);
        DockStripInput in = input();
        in.dock.style.magnification = c.magnification;
        in.dock.style.magnificationScale = 2;
        in.dock.style.notch = c.notch;
        EXPECT_EQ(magnificationInputs(in, c.inverted).maximumScale, c.expected);
    }
}

TEST(DockStripInput, LengthsScalingAndTheLengthLimit) {
    DockStripInput in = input();
    in.dock.style.iconSize = 40;
    const MagnificationInputs own = magnificationInputs(in, false);
    EXPECT_EQ(own.lengths.size(), 3u);
    EXPECT_EQ(own.lengths[0], 40);
    EXPECT_EQ(own.scalable, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(own.lengthLimit, std::numeric_limits<double>::infinity());

    zavorovu::DockContentFit fit;
    fit.style = in.dock.style;
    fit.style.iconSize = 30;
    fit.style.spacing = 7;
    fit.lengths = {30, 12, 15};
    fit.stripLimit = 900;
    in.fit = fit;
    const MagnificationInputs fitted = magnificationInputs(in, false);
    EXPECT_EQ(fitted.lengths, fit.lengths);
    EXPECT_EQ(fitted.iconSize, 30);
    EXPECT_EQ(fitted.spacing, 7);
    EXPECT_EQ(fitted.lengthLimit, std::numeric_limits<double>::infinity()) << "not full width";
    // fit.style was copied earlier and does not change here, so the finite limit of 900 depends on
    // the flag in the dock's own style together with the fit.
    in.dock.style.fullWidth = true;
    EXPECT_EQ(magnificationInputs(in, false).lengthLimit, 900);
}

TEST(DockStripInput, ConfiguringComparesBeforeItPrepares) {
    DockStripInput in = input();
    in.dock.style.magnification = true;
    in.dock.style.magnificationScale = 2;
    MagnificationState state;
    EXPECT_EQ(configureMagnification(state, magnificationInputs(in, false)), MagnificationChange::relaid);
    EXPECT_EQ(configureMagnification(state, magnificationInputs(in, false)), MagnificationChange::unchanged);
    EXPECT_EQ(state.geometryPreparations, 1);

    // Changing only the scale keeps the layout evaluation count at 1, though geometry is prepared
    // again. A new icon size costs both, which leaves 3 preparations against 2 evaluations at the
    // end.
    in.dock.style.magnificationScale = 3;
    EXPECT_EQ(configureMagnification(state, magnificationInputs(in, false)), MagnificationChange::rescaled);
    EXPECT_EQ(state.stored.maximumScale, 3);
    EXPECT_EQ(state.layoutEvaluations, 1);

    in.dock.style.iconSize = 60;
    EXPECT_EQ(configureMagnification(state, magnificationInputs(in, false)), MagnificationChange::relaid);
    EXPECT_EQ(state.layoutEvaluations, 2);
    EXPECT_EQ(state.geometryPreparations, 3);
    EXPECT_GT(state.restingLength, 60);
}

TEST(DockStripInput, CrossInset) {
    struct Case {
        double thickness;
        bool vertical;
        double expected;
    };
    // For 64 the spare thickness is 64 - 48 = 16; half of it less the padding of 4 leaves 4, the
    // vertical result, and horizontal is half a unit less. For 50 the same sum is 1 - 4 = -3, and
    // the results stop at 0.5 and 0 instead of going negative.
    for (const Case& c : std::vector<Case>{{64, false, 3.5}, {64, true, 4}, {50, false, 0}, {50, true, 0.5}}) {
        DockStripInput in = input();
        in.dock.style.thickness = c.thickness;
        in.dock.style.iconSize = 48;
        in.dock.style.padding = 4;
        in.vertical = c.vertical;
        EXPECT_EQ(DockStripContents(in).crossInset, c.expected) << c.thickness << " " << c.vertical;
    }
}

TEST(DockStripInput, PrimaryClicks) {
    struct Case {
        const char* name;
        ItemKind kind;
        std::optional<StripEditSession> session;
        bool background;
        PrimaryActivation expected;
    };
    const Uuid own = input().dock.id;
    const Uuid other = *Uuid::parse("00000000-0000-4000-8000-0000000000BB");
    // Among the sessions, only one for this dock whose second member is false blocks an app's
    // click; with that member true, or with another dock's id, the click still activates. A
    // divider or a group ignores clicks even with no session.
    const std::vector<Case> cases = {
        {"an application", ItemKind::app, std::nullopt, false, PrimaryActivation::activate},
        {"a folder", ItemKind::folder, std::nullopt, false, PrimaryActivation::openStack},
        {"a stack", ItemKind::folderStack, std::nullopt, false, PrimaryActivation::openStack},
        {"a divider", ItemKind::divider, std::nullopt, false, PrimaryActivation::ignored},
        {"a group", ItemKind::runningApps, std::nullopt, false, PrimaryActivation::ignored},
        {"explicit editing", ItemKind::app, StripEditSession{own, false}, false, PrimaryActivation::ignored},
        {"a quiet session", ItemKind::app, StripEditSession{own, true}, false, PrimaryActivation::activate},
        {"another Dock edited", ItemKind::app, StripEditSession{other, false}, false, PrimaryActivation::activate},
        {"headless", ItemKind::app, std::nullopt, true, PrimaryActivation::ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(primaryActivation(entry(c.kind), input().explicitEditing(c.session), c.background), c.expected);
    }
}

TEST(DockStripInput, HowACellHostsItsEntry) {
    const Uuid own = input().dock.id;
    DockStripInput in = input();
    const DockRenderedItem divider = DockRenderedItem::recentAppsDivider(own, true);
    EXPECT_EQ(staticCellShape(divider, in, std::nullopt), StaticCellShape::recentsDivider);
    EXPECT_EQ(staticCellShape(entry(ItemKind::divider), in, std::nullopt), StaticCellShape::dropTarget);
    in.routesFileDropsThroughSurface = true;
    EXPECT_EQ(staticCellShape(entry(ItemKind::app), in, std::nullopt), StaticCellShape::plain);
    EXPECT_EQ(staticCellShape(entry(ItemKind::app), in, StripEditSession{own, true}), StaticCellShape::plain);
    EXPECT_EQ(staticCellShape(entry(ItemKind::app), in, StripEditSession{own, false}), StaticCellShape::dropTarget);

    const Uuid before = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    // The text joins three parts with slashes. With no entry the middle part is empty, hence the
    // double slash; the divider was made from the dock's id, so that id appears twice. A missing
    // following id is written as end.
    EXPECT_EQ(itemDropOwner(own, nullptr, before), own.text() + "//" + before.text());
    EXPECT_EQ(itemDropOwner(own, &divider, std::nullopt), own.text() + "/" + own.text() + "/end");
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

TEST(DockStripInputPlan, WhatTheHoverControllerDoesAfterAPreparation) {
    DockStripInput in = input();
    in.items = {entry(ItemKind::app, 1), entry(ItemKind::app, 2), entry(ItemKind::app, 3)};
    in.dock.style.magnification = true;
    in.dock.style.magnificationScale = 2;
    MagnificationState state;
    HoverFacts hover;
    hover.pointer = 10;

    MagnificationPlan plan = planMagnification(state, magnificationInputs(in, false), hover);
    EXPECT_EQ(plan.change, MagnificationChange::relaid);
    ASSERT_TRUE(plan.commit);
    EXPECT_EQ(*plan.commit, state.geometry->layout(std::nullopt)) << "rest first";
    EXPECT_TRUE(plan.move);
    EXPECT_EQ(plan.pointer, std::optional(10.0));
    EXPECT_TRUE(plan.stopClock);

    // The inputs are the same as before, so nothing is committed, but reduced motion with the
    // clock running still has to end the easing.
    hover.reduceMotion = true;
    hover.clockRunning = true;
    plan = planMagnification(state, magnificationInputs(in, false), hover);
    EXPECT_EQ(plan.change, MagnificationChange::unchanged);
    EXPECT_TRUE(plan.finishEasing);
    EXPECT_FALSE(plan.commit);

    in.dock.style.magnificationScale = 2.5;
    plan = planMagnification(state, magnificationInputs(in, false), hover);
    EXPECT_EQ(plan.change, MagnificationChange::rescaled);
    EXPECT_FALSE(plan.commit) << "the pose is kept";
    EXPECT_TRUE(plan.move);

    struct Case {
        const char* name;
        bool settles, holders;
        std::optional<double> pointer;
        bool snaps;
    };
    // Snapping straight to the pointer's layout needs all three: a request to settle, no holders
    // and a pointer. Otherwise the resting layout is committed, and a move follows if there is a
    // pointer. The settle request is cleared in each case, even where it was not made.
    for (const Case& c : std::vector<Case>{{"asked to settle", true, false, 10, true},
                                           {"held by a menu", true, true, 10, false},
                                           {"no pointer", true, false, std::nullopt, false},
                                           {"not asked", false, false, 10, false}}) {
        SCOPED_TRACE(c.name);
        // The state lives on across the cases, so each needs a new icon size; with the same one
        // the plan would be unchanged and carry no commit to dereference.
        in.dock.style.iconSize += 4;
        HoverFacts h;
        h.settlesNextConfiguration = c.settles;
        h.holders = c.holders;
        h.pointer = c.pointer;
        plan = planMagnification(state, magnificationInputs(in, false), h);
        ASSERT_EQ(plan.change, MagnificationChange::relaid);
        EXPECT_EQ(*plan.commit, state.geometry->layout(c.snaps ? c.pointer : std::nullopt));
        EXPECT_EQ(plan.move, !c.snaps && c.pointer.has_value());
        EXPECT_TRUE(plan.clearSettle);
    }
}

}  // namespace
}  // namespace veskadock
