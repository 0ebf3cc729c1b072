/*
 * Starts a coordinator over test displays and compares the frames it works out for its Docks with
 * what their configuration calls for. The usual course is to hand start a configuration, let time
 * pass with settle or advance, and read the entry that key names: its state holds the expanded and
 * the resting frame, its animation the frame and visibility aimed at. Later changes come through
 * the store, through what a drag presents or through the panel state, and time has to pass again
 * before the frames are read. Heights count upwards, so maxY is a frame's top.
 */
#include "DockCoordinatorTestSupport.h"

#include "VeskaDock/hover/DockIconResizing.h"
#include "VeskaDock/store/DockEditState.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Rect;

// One row of the table: change edits the Dock before the start, check reads the entry once it
// rests. The name becomes part of the test's name, so it must be unique in the table and hold no
// spaces or dashes.
struct RestingCase {
    const char* name;
    std::function<void(DockConfig&)> change;
    std::function<void(const DockCoordinator::Entry&, const DisplayInfo&)> check;
};

class DockCoordinatorRestingFrameTest : public DockCoordinatorTest,
                                        public ::testing::WithParamInterface<RestingCase> {};

TEST_P(DockCoordinatorRestingFrameTest, TheRestingFrameOfEachKindOfDock) {
    const RestingCase& c = GetParam();
    // The display is set before the row's change runs, so a row could still choose another. The
    // check below would then find no use for it, as it reads the entry of the first Dock on A.
    start(configWith({[&c](DockConfig& d) {
        d.displayIDs = {"A"};
        c.change(d);
    }}));
    // Long enough for every hide delay.
    settle(10);
    c.check(entry(key(0, "A")), displayA());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockCoordinatorRestingFrameTest,
    ::testing::Values(RestingCase{"autoHideBottomSlidOut", [](DockConfig& d) { d.behavior.autoHide = true; },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo& display) {
                                      EXPECT_FALSE(e.state->revealed());
                                      // Wholly below the display: the top of the hidden frame is
                                      // no higher than the display's bottom. The full frame counts
                                      // here, not the visible one, or a strip could remain on
                                      // screen.
                                      EXPECT_LE(e.state->restingFrame.maxY(), display.frame.minY());
                                      // Sliding out moves the Dock along y alone. Size across and
                                      // x stay those of the expanded frame, so revealing it is a
                                      // straight move back.
                                      EXPECT_EQ(e.state->restingFrame.w, e.state->expandedFrame.w);
                                      EXPECT_EQ(e.state->restingFrame.x, e.state->expandedFrame.x);
                                      // The Dock hides by leaving the display, not by being cut
                                      // down, so its surface stays unclipped and the animation
                                      // reports it tucked. The floating case below expects the
                                      // reverse of both.
                                      EXPECT_FALSE(e.state->automaticSurfaceClipped);
                                      EXPECT_TRUE(e.animation->dockTucked());
                                  }},
                      RestingCase{"floatingSliver",
                                  [](DockConfig& d) {
                                      // The same switch as in the first row, but with no edge to
                                      // slide past: a floating Dock shrinks to a strip where it
                                      // is.
                                      d.behavior.autoHide = true;
                                      d.placement.edge = Edge::floating;
                                  },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo& display) {
                                      // 90 wide and 2 high, whatever the size of the expanded bar.
                                      // The strip is what is left on screen of the hidden Dock,
                                      // hence the check that it does not sink below the visible
                                      // frame.
                                      EXPECT_EQ(e.state->restingFrame.w, 90);
                                      EXPECT_EQ(e.state->restingFrame.h, 2);
                                      EXPECT_GE(e.state->restingFrame.minY(), display.visibleFrame.minY());
                                      EXPECT_TRUE(e.state->automaticSurfaceClipped);
                                      EXPECT_FALSE(e.animation->dockTucked());
                                  }},
                      RestingCase{"idleNotchSliver",
                                  [](DockConfig& d) {
                                      d.style.notch = true;
                                      // The row leaves autoHide alone: for a notch Dock, the value
                                      // "hidden" is enough to bring it down to the strip.
                                      d.behavior.notchIdle = "hidden";
                                      d.placement.edge = Edge::top;
                                  },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo& display) {
                                      EXPECT_EQ(e.state->restingFrame.w, 90);
                                      EXPECT_EQ(e.state->restingFrame.h, 2);
                                      // Flush with the top of the visible frame: no camera housing here.
                                      EXPECT_EQ(e.state->restingFrame.maxY(), display.visibleFrame.maxY());
                                      // The strip is centred on the display as the whole notch
                                      // would be, so x follows from the width: on a visible frame
                                      // 1440 wide it runs from 675 to 765.
                                      EXPECT_EQ(e.state->restingFrame.midX(), display.visibleFrame.midX());
                                  }},
                      RestingCase{"notchAtTheStartKeepsClearOfTheSide",
                                  [](DockConfig& d) {
                                      d.style.notch = true;
                                      d.placement.edge = Edge::top;
                                      // 0 is the start of the edge, here the left end. Taken
                                      // literally it would put the notch at x 0; the margin holds
                                      // it off the side, and the same margin is expected after the
                                      // move tested further down.
                                      d.placement.alignment = 0;
                                  },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo&) {
                                      EXPECT_EQ(e.state->restingFrame.x, DockCoordinator::notchSideMargin);
                                      // The resting size of a notch that is not hidden: 100 by 28,
                                      // in contrast to the strip of 90 by 2 in the row above.
                                      EXPECT_EQ(e.state->restingFrame.w, 100);
                                      EXPECT_EQ(e.state->restingFrame.h, 28);
                                  }},
                      RestingCase{"collapsedAtTheLeft",
                                  [](DockConfig& d) {
                                      d.behavior.collapse = true;
                                      d.placement.edge = Edge::left;
                                  },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo&) {
                                      const Rect& expanded = e.state->expandedFrame;
                                      const Rect& resting = e.state->restingFrame;
                                      // At a side edge the length runs along y, so collapsing
                                      // shortens the height. It is cut to 90 but never stretched:
                                      // an expanded Dock 70 high would rest at 70.
                                      EXPECT_EQ(resting.h, std::min(90.0, expanded.h));
                                      EXPECT_EQ(resting.x, expanded.x);
                                      EXPECT_EQ(resting.w, expanded.w);
                                      // The top end is the one that stays put. With an expanded
                                      // frame 300 high from y 200 to 500, the collapsed one would
                                      // span 410 to 500.
                                      EXPECT_EQ(resting.maxY(), expanded.maxY());
                                      // The state's resting frame and the animation's target have
                                      // to agree, or the panel would come to rest somewhere other
                                      // than where the coordinator believes it is.
                                      EXPECT_EQ(e.animation->targetFrame(), resting);
                                  }},
                      RestingCase{"fullWidth", [](DockConfig& d) { d.style.fullWidth = true; },
                                  [](const DockCoordinator::Entry& e, const DisplayInfo&) {
                                      // The visible frame of A is 1440 wide and 20 stays free at
                                      // either side: 1440 - 2 * 20 = 1400, starting at x 20.
                                      EXPECT_EQ(e.state->expandedFrame.w, 1400);
                                      EXPECT_EQ(e.state->restingFrame.w, 1400);
                                      EXPECT_EQ(e.state->restingFrame.x, 20);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockCoordinatorTest, ExpandedSizeFitsTheItemsAndGrowsCrosswiseWithTheIcons) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    // A copy, so the icon size can be changed further down without touching the store.
    // expandedSize works from the Dock and the placement it is handed, which lets the test ask
    // about a left edge that was never configured.
    DockConfig dock = store->config().docks[0];
    const auto horizontal = coordinator->expandedSize(dock, displayA(), dock.placement);
    // Across the bar there is one icon, the padding on both sides and one point more. Icons of 48
    // with a padding of 8, for instance, make 48 + 16 + 1 = 65.
    EXPECT_EQ(horizontal.height, dock.style.iconSize + 2 * dock.style.padding + 1);
    zavorovu::Placement left = dock.placement;
    left.edge = Edge::left;
    const auto vertical = coordinator->expandedSize(dock, displayA(), left);
    // Turning the Dock to a side edge swaps the axes: what was the bar's height at the bottom is
    // its width at the left.
    EXPECT_EQ(vertical.width, horizontal.height);
    dock.style.iconSize = 64;
    EXPECT_GT(coordinator->expandedSize(dock, displayA(), dock.placement).height, horizontal.height);
}

// The panel follows the Dock as the drag presents it: the dragged icon size while the
// divider moves, one item fewer while it is dragged off, the configuration once let go.
TEST_F(DockCoordinatorTest, ThePanelIsLaidOutForTheDockAsADragPresentsIt) {
    std::unique_ptr<DockIconResizing> resizing;
    // Set before start, when there is no resizer yet, since that one needs the store. Until it
    // exists the Dock is passed through unchanged; the lambda holds a reference, so it picks up
    // the resizer as soon as it is made.
    presentedDock = [&resizing](const DockConfig& dock) {
        return resizing ? resizing->dockForPresentation(dock) : dock;
    };
    start(configWith({[this](DockConfig& d) {
        d.displayIDs = {"A"};
        for (const char* name : {"one", "two", "three"})
            d.items.emplace_back(zavorovu::ItemKind::app, name, std::string("/apps/") + name + ".desktop",
                                 zavorovu::ItemsMode::separate, uuids);
    }}));
    resizing = std::make_unique<DockIconResizing>(*store, scheduler);
    settle();
    const std::string k = key(0, "A");
    const DockConfig dock = store->config().docks[0];
    // Copied, not referenced: the state's frame is rewritten by the passes below, and the test
    // needs the original to compare with after both drags.
    const Rect before = entry(k).state->expandedFrame;
    ASSERT_GT(before.h, 0);

    DockIconResize resize;
    resize.dock = dock.id;
    resize.start = {700, 20};
    // Both sizes begin at the configured one, so beginning the drag alone changes nothing. The
    // growth measured below comes from the pointer's way from the start point.
    resize.initialSize = resize.size = dock.style.iconSize;
    resize.edge = Edge::bottom;
    resize.displayID = "A";
    ASSERT_TRUE(resizing->begin(resize));
    // The pointer rises from y 20 to y 40. At the bottom edge a point upwards is a point of icon
    // size, and the bar's height holds the icon size once, hence the 20 points expected below.
    resizing->update({700, 40}, false, scheduler.uptime());
    settle(0.1);
    EXPECT_EQ(entry(k).state->expandedFrame.h, before.h + 20) << "the dragged size";
    EXPECT_GT(entry(k).state->expandedFrame.w, before.w);
    // Ending with false drops the dragged size. The stored Dock was not changed, so the next
    // layout returns to the first frame exactly.
    resizing->end(false);
    settle(0.1);
    EXPECT_EQ(entry(k).state->expandedFrame, before) << "let go without a commit";

    // The removal is mere edit state: the item stays in the configuration while the panel is laid
    // out without it. Clearing it again therefore brings back the old frame with no undo.
    store->editing().setDockDirectRemoval(DockDirectRemoval{dock.id, dock.items[1].id, std::nullopt});
    settle(0.1);
    EXPECT_EQ(entry(k).state->expandedFrame.h, before.h);
    EXPECT_LT(entry(k).state->expandedFrame.w, before.w) << "one item fewer";
    store->editing().setDockDirectRemoval(std::nullopt);
    settle(0.1);
    EXPECT_EQ(entry(k).state->expandedFrame, before);
}

// A drag's gap between the icons widens the bar by its length while it is open, centred as
// the bar is; a full-width bar has the room already.
TEST_F(DockCoordinatorTest, TheBarGrowsByTheGapADragHoldsOpen) {
    start(configWith({[this](DockConfig& d) {
        d.displayIDs = {"A"};
        for (const char* name : {"one", "two"})
            d.items.emplace_back(zavorovu::ItemKind::app, name, std::string("/apps/") + name + ".desktop",
                                 zavorovu::ItemsMode::separate, uuids);
    }}));
    settle();
    const std::string k = key(0, "A");
    PanelState& state = *entry(k).state;
    const Rect before = state.expandedFrame;
    ASSERT_GT(before.w, 0);
    // Setting the gap does not lay anything out by itself; refresh has to be called after it. The
    // same pair is needed again to close the gap.
    state.dropGap = 58;
    ASSERT_TRUE(state.refresh);
    state.refresh();
    settle(0.1);
    // The gap counts in full along the bar and not at all across it. With the centre kept, 58 more
    // points move either end outwards by 29.
    EXPECT_EQ(state.expandedFrame.w, before.w + 58);
    EXPECT_EQ(state.expandedFrame.h, before.h);
    EXPECT_EQ(state.expandedFrame.midX(), before.midX()) << "it grows on both sides";
    state.dropGap = 0;
    state.refresh();
    settle(0.1);
    EXPECT_EQ(state.expandedFrame, before) << "the gap closed";
}

TEST_F(DockCoordinatorTest, ANotchDockThatMovesWhileShownHidesAndShowsAgain) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.style.notch = true;
        d.behavior.notchIdle = "show";
        d.placement.edge = Edge::top;
    }}));
    settle();
    const std::string k = key(0, "A");
    ASSERT_TRUE(entry(k).state->panelVisible());
    const Rect before = entry(k).state->restingFrame;
    // Alignment goes to the start of the edge, which calls for another resting frame. As the notch
    // is on show, it is not slid along but taken away and shown again in two timed steps.
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.alignment = 0; });
    // Exactly the debounce and no more, to stop the clock between the two steps. Here the notch is
    // on its way out and still has the old frame; a settle would run past this state.
    scheduler.advance(DockCoordinator::configurationDebounce);
    EXPECT_TRUE(entry(k).state->repositioning);
    EXPECT_FALSE(entry(k).animation->wantsVisible());
    EXPECT_EQ(entry(k).state->restingFrame, before);
    // The second step puts the new frame in force and asks for the panel again. Swapping the frame
    // earlier would make the visible notch jump.
    scheduler.advance(DockCoordinator::notchReplacementStep);
    EXPECT_FALSE(entry(k).state->repositioning);
    EXPECT_EQ(entry(k).state->restingFrame.x, DockCoordinator::notchSideMargin);
    EXPECT_TRUE(entry(k).animation->wantsVisible());
}

TEST_F(DockCoordinatorTest, SuspendingADockDuringANotchMoveCancelsItsDelayedSteps) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.style.notch = true;
        d.behavior.notchIdle = "show";
        d.placement.edge = Edge::top;
    }}));
    settle();
    const std::string k = key(0, "A");
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.alignment = 1; });
    scheduler.advance(DockCoordinator::configurationDebounce);
    // The assertion matters: without a move under way there would be no delayed step to cancel,
    // and the last expectation would hold for nothing.
    ASSERT_TRUE(entry(k).state->repositioning);
    const Rect before = entry(k).state->restingFrame;
    entry(k).state->suspendInteraction(nullptr);
    // The time at which the new frame would have been taken over passes with no effect, so the
    // frame read before the suspension still stands.
    scheduler.advance(DockCoordinator::notchReplacementStep);
    EXPECT_EQ(entry(k).state->restingFrame, before);
}

}  // namespace
}  // namespace veskadock::test

namespace veskadock::test {
namespace {

// Docks on one edge of one display stand side by side, and move along when one of them
// grows; a Dock on another edge keeps its own place.
TEST_F(DockCoordinatorTest, DocksSharingAnEdgeStandSideBySideAndMakeRoomWhenOneGrows) {
    // Appends and does not replace: called again with 4 on a Dock of 3 items, it leaves 7. The
    // identifiers come from the fixture's source, so repeated names still give separate items.
    auto items = [this](DockConfig& d, int count) {
        for (int index = 0; index < count; ++index)
            d.items.emplace_back(zavorovu::ItemKind::app, "App " + std::to_string(index),
                                 "/app" + std::to_string(index), zavorovu::ItemsMode::separate, uuids);
    };
    start(configWith({[&](DockConfig& d) {
                          d.displayIDs = {"A"};
                          items(d, 3);
                      },
                      [&](DockConfig& d) {
                          d.displayIDs = {"A"};
                          items(d, 2);
                      },
                      [&](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.placement.edge = Edge::top;
                          items(d, 2);
                      }}));
    settle();
    // Run before and after the growth, with the frames read afresh in each run. Both bars form one
    // group: for bars of 300 and 200 with a gap of 10 on A, the group of 510 would start at 465
    // and end at 975.
    auto apart = [&] {
        const Rect a = entry(key(0, "A")).state->restingFrame;
        const Rect b = entry(key(1, "A")).state->restingFrame;
        EXPECT_EQ(a.y, b.y);
        EXPECT_LE(a.maxX(), b.minX()) << "the first configured on the left, neither over the other";
        EXPECT_NEAR((a.minX() + b.maxX()) / 2, displayA().visibleFrame.midX(), 0.5) << "centred together";
        EXPECT_EQ(entry(key(1, "A")).state->expandedFrame.x, b.x) << "the frame the pointer reveals moves along";
    };
    apart();
    const Rect top = entry(key(2, "A")).state->restingFrame;
    EXPECT_NEAR(top.midX(), displayA().visibleFrame.midX(), 0.5) << "alone on its edge";

    const Rect before = entry(key(1, "A")).state->restingFrame;
    // Only the first Dock is edited, yet the second one has to move: the group is centred as a
    // whole, so a longer left bar pushes its neighbour to the right.
    store->edit(store->config().docks[0].id, [&](DockConfig& d) { items(d, 4); });
    settle();
    apart();
    EXPECT_GT(entry(key(1, "A")).state->restingFrame.x, before.x) << "the neighbour made room";
    EXPECT_EQ(entry(key(2, "A")).state->restingFrame, top);
}

}  // namespace
}  // namespace veskadock::test
