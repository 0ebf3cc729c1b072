/*
 * Checks how a strip cell is wired for clicks, when an icon-size drag may begin, and how a strip
 * counts the presses in progress. The wiring and the start of a drag are called directly with
 * built inputs and facts. The press tests go through a strip model, which is given contents and a
 * pose before its cells are pressed, and whose hooks record what it hands on.
 */
#include "VeskaDock/strip/StripWiring.h"

#include <gtest/gtest.h>

#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::ItemKind;

TEST(StripWiring, WhatEachCellsClickTargetTakes) {
    // Notch and editing are inputs; the last four columns are the expected wiring. In this table
    // hidden is the opposite of enabled, and the long press is off only for the folder and the
    // stack.
    struct Case {
        const char* name;
        ItemKind kind;
        bool notch, editing;
        bool resize, enabled, hidden, longPress;
    };
    const std::vector<Case> cases = {
        {"an application", ItemKind::app, false, false, false, true, false, true},
        {"a folder", ItemKind::folder, false, false, false, true, false, false},
        {"a stack", ItemKind::folderStack, false, false, false, true, false, false},
        {"a divider", ItemKind::divider, false, false, true, true, false, true},
        {"a divider of a notch Dock", ItemKind::divider, true, false, false, false, true, true},
        {"a divider while editing", ItemKind::divider, false, true, false, false, true, true},
        {"an application while editing", ItemKind::app, false, true, false, false, true, true},
        {"a spacer", ItemKind::spacer, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockStripInput in = stripInput({stripEntry(1, c.kind)});
        in.dock.style.notch = c.notch;
        // A vertical strip makes the cursor value true where the divider resizes, which can be
        // told from the unset value expected elsewhere.
        in.vertical = true;
        StripCell cell(in.items[0], {48, 48});
        // Cleared first, to show that wiring a cell asks for calibration again.
        cell.needsCalibration = false;
        StripWiring::wire(cell, in, c.editing);
        EXPECT_EQ(cell.wiring.resizeMode, c.resize);
        EXPECT_EQ(cell.wiring.resizeCursorVertical, c.resize ? std::optional(true) : std::nullopt);
        EXPECT_EQ(cell.wiring.enabled, c.enabled);
        EXPECT_EQ(cell.wiring.hidden, c.hidden);
        EXPECT_EQ(cell.wiring.longPress, c.longPress);
        EXPECT_EQ(cell.wiring.identifier, in.items[0].id);
        EXPECT_TRUE(cell.needsCalibration);
    }
}

TEST(StripWiring, StartingAnIconSizeDrag) {
    DockStripInput in = stripInput({stripEntry(1, ItemKind::divider)});
    // The Dock itself sits at the bottom but has a placement of its own for this screen, and that
    // one wins: the drag starts at the left edge.
    in.dock.placement.edge = zavorovu::Edge::bottom;
    zavorovu::Placement left;
    left.edge = zavorovu::Edge::left;
    in.dock.screenPlacements["side"] = left;
    in.displayID = "side";
    in.screenFrame = zavorovu::Rect{0, 0, 1000, 800};
    StripWiring::ResizeFacts facts;
    facts.acceptsIconPointer = true;
    facts.freshDock = in.dock;
    // Differs from the 48 in the input, so the 64 expected below shows that the size comes from
    // the fresh Dock and not from what the strip was last given.
    facts.freshDock->style.iconSize = 64;

    const auto started = StripWiring::beginResize(in, {5, 6}, facts);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->edge, zavorovu::Edge::left);
    EXPECT_EQ(started->initialSize, 64);
    EXPECT_EQ(started->size, 64);
    EXPECT_FALSE(started->repositionBounds);
    EXPECT_EQ(started->displayID, std::optional<std::string>("side"));

    struct Refusal {
        const char* name;
        std::function<void(StripWiring::ResizeFacts&)> change;
    };
    // Each row spoils a copy of the accepted facts, so one refusal cannot hide another. The last
    // needs two changes, because the lock refuses a drag only with shift held.
    for (const Refusal& r :
         std::vector<Refusal>{{"another drag runs", [](auto& f) { f.resizeRunning = true; }},
                              {"the Dock is arranged", [](auto& f) { f.arranging = true; }},
                              {"file work is closing", [](auto& f) { f.fileOperationsClosing = true; }},
                              {"the Dock is gone", [](auto& f) { f.freshDock.reset(); }},
                              {"a notch Dock", [](auto& f) { f.freshDock->style.notch = true; }},
                              {"not allowed to show", [](auto& f) { f.displayAllowed = false; }},
                              {"no icon pointer", [](auto& f) { f.acceptsIconPointer = false; }},
                              {"moving a locked Dock", [](auto& f) {
                                   f.shift = true;
                                   f.freshDock->behavior.positionLocked = true;
                               }}}) {
        SCOPED_TRACE(r.name);
        StripWiring::ResizeFacts refused = facts;
        r.change(refused);
        EXPECT_FALSE(StripWiring::beginResize(in, {5, 6}, refused));
    }
    facts.freshDock->behavior.positionLocked = true;
    EXPECT_TRUE(StripWiring::beginResize(in, {5, 6}, facts)) << "a locked Dock still resizes in place";
    facts.freshDock->behavior.positionLocked = false;
    // Shift lets the drag move the Dock as well, and the screen frame becomes its bounds; without
    // shift the bounds stay empty.
    facts.shift = true;
    EXPECT_EQ(StripWiring::beginResize(in, {5, 6}, facts)->repositionBounds, in.screenFrame);
}

TEST(StripWiring, PressTracking) {
    int layouts = 0;
    StripHooks hooks;
    hooks.needsLayout = [&] { ++layouts; };
    StripModel strip(hooks);
    // An end without a beginning is ignored: the depth stays at zero and no layout is asked for.
    strip.trackingEnded();
    EXPECT_EQ(strip.nativeInteractionDepth, 0);
    EXPECT_EQ(layouts, 0);
    strip.trackingBegan();
    strip.trackingBegan();
    strip.trackingEnded();
    // Presses nest: the depth goes 1, 2 and back to 1, and the three calls ask for one layout in
    // all.
    EXPECT_EQ(strip.nativeInteractionDepth, 1);
    EXPECT_EQ(layouts, 1);
}

TEST(StripWiring, TrackingWhoseReleaseWasLostEndsWhenThePanelHides) {
    StripModel strip(StripHooks{});
    DockStripInput in = stripInput({stripEntry(1, ItemKind::app)});
    strip.update(contents(in), restingPose(in));
    strip.trackingBegan();
    strip.trackingBegan();
    in.visible = false;
    // The strip holds its own copy of the input, so the changed visibility reaches it only through
    // this update.
    strip.update(contents(in), restingPose(in));
    EXPECT_EQ(strip.nativeInteractionDepth, 0) << "a hidden panel delivers no release";
    strip.trackingEnded();
    EXPECT_EQ(strip.nativeInteractionDepth, 0) << "a late release never goes below zero";

    in.visible = true;
    strip.update(contents(in), restingPose(in));
    strip.trackingBegan();
    // The other way to drop a press without its release, here while the panel is still shown.
    strip.interactionLost();
    EXPECT_EQ(strip.nativeInteractionDepth, 0);
}

TEST(StripWiring, APressDecidesEditingWhenItHappens) {
    std::optional<StripEditSession> session;
    std::vector<PrimaryActivation> handed;
    StripHooks hooks;
    // The session is captured by reference, so it can begin between two presses without an update
    // of the strip.
    hooks.editSession = [&] { return session; };
    hooks.activatePrimary = [&](const DockRenderedItem&, PrimaryActivation a) { handed.push_back(a); };
    StripModel strip(hooks);
    const DockStripInput in = stripInput({stripEntry(1, ItemKind::app), stripEntry(2, ItemKind::folder)});
    strip.update(contents(in), restingPose(in));
    const auto cells = strip.cells();
    strip.press(*cells[0]);
    strip.press(*cells[1]);
    session = StripEditSession{in.dock.id, false};
    // Adds nothing to the list: the session is looked up at the press, although the cell has not
    // been wired again for editing.
    strip.press(*cells[0]);
    EXPECT_EQ(cells[0]->wiring.wirings, 1) << "wired before the session began";
    EXPECT_EQ(handed, (std::vector<PrimaryActivation>{PrimaryActivation::activate, PrimaryActivation::openStack}));
}

}  // namespace
}  // namespace veskadock
