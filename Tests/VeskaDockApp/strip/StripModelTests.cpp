/*
 * Checks how the strip model keeps its cells in step with the contents handed to it, and what it
 * asks of its host when they change. The tests feed it through update() and use a Harness whose
 * hooks count layouts, wirings, subscriptions and refreshes; they then compare the counters and
 * the identity of the cells. Work that the model postpones lands in a ManualQueue and runs when a
 * test drains it, so merged requests and blocks that outlast the strip can be observed step by
 * step.
 */
#include "VeskaDock/strip/StripModel.h"

#include <gtest/gtest.h>

#include "VeskaDockApp/runtime/FakeApplication.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::ItemKind;

// The hooks write to these fields through this, so the object must stay in place. queue is
// declared before strip and does not depend on it, which lets a test destroy the strip and drain
// the queue afterwards.
struct Harness {
    ManualQueue queue;
    // Setting this tells the model nothing by itself; it asks through the editSession hook, so a
    // test has to call update() afterwards.
    std::optional<StripEditSession> session;
    int layouts = 0, indicators = 0, wired = 0, subscribed = 0, dragClears = 0;
    std::vector<bool> visuals;
    std::string removalEntry;  // the entry dragged off with removal armed
    std::unique_ptr<StripModel> strip;

    Harness() {
        StripHooks hooks;
        hooks.post = [this](std::function<void()> block) { queue.post(std::move(block)); };
        hooks.editSession = [this] { return session; };
        hooks.needsLayout = [this] { ++layouts; };
        hooks.refreshIndicators = [this] { ++indicators; };
        hooks.refreshVisuals = [this](bool clockOnly) { visuals.push_back(clockOnly); };
        hooks.wired = [this](StripCell&) { ++wired; };
        hooks.subscribe = [this](const DockStripInput&) { ++subscribed; };
        hooks.clearDragPreview = [this] { ++dragClears; };
        hooks.heldForRemoval = [this](const StripCell& cell) { return cell.entry.id == removalEntry; };
        strip = std::make_unique<StripModel>(std::move(hooks));
    }

    // Wraps the input in a new contents object on each call, so the model has to compare entries.
    // A test of the shortcut for an identical object must keep one and call strip->update itself.
    void update(const DockStripInput& input) { strip->update(contents(input), restingPose(input)); }
    // Raw pointers serve to compare identity and own nothing: one is valid only while the strip,
    // or a shared copy held by the test, keeps the cell alive.
    std::vector<StripCell*> cells() const {
        std::vector<StripCell*> result;
        for (const auto& cell : strip->cells()) result.push_back(cell.get());
        return result;
    }
};

std::vector<DockRenderedItem> entries(std::vector<int> numbers) {
    std::vector<DockRenderedItem> result;
    for (int n : numbers) result.push_back(stripEntry(n));
    return result;
}

TEST(StripModel, TheSameContentsOnlyMoveIcons) {
    Harness h;
    // The same object goes in three times, which leaves only the pose to look at: an equal pose
    // does nothing, a changed one raises the generation by one and asks for one layout.
    const auto c = contents(stripInput(entries({1, 2})));
    const auto pose = restingPose(c->input);
    h.strip->update(c, pose);
    const auto generation = h.strip->layoutGeneration;
    const int layouts = h.layouts, comparisons = h.strip->catalogComparisons();

    h.strip->update(c, pose);
    EXPECT_EQ(h.strip->layoutGeneration, generation);
    EXPECT_EQ(h.layouts, layouts);

    auto moved = pose;
    moved.items[0].scale = 1.5;
    h.strip->update(c, moved);
    EXPECT_EQ(h.strip->currentPose, moved);
    EXPECT_EQ(h.strip->layoutGeneration, generation + 1);
    EXPECT_EQ(h.layouts, layouts + 1);
    EXPECT_EQ(h.strip->catalogComparisons(), comparisons) << "the entries were not looked at";

    // A new object with equal entries and context rebuilds nothing.
    const int wired = h.wired, mounts = h.strip->cellMounts();
    // Equality has to be found out here, which costs one catalog comparison, but no cell is
    // mounted or wired because of it.
    h.strip->update(contents(stripInput(entries({1, 2}))), moved);
    EXPECT_EQ(h.wired, wired);
    EXPECT_EQ(h.strip->cellMounts(), mounts);
    EXPECT_EQ(h.strip->catalogComparisons(), comparisons + 1);
}

TEST(StripModel, CellsAreReusedByIDAndOnlyChangedOnesRewired) {
    Harness h;
    h.update(stripInput(entries({1, 2, 3})));
    const auto before = h.cells();
    EXPECT_EQ(h.wired, 3);
    // Serves as a marker: rewiring a cell clears its visualKey, so a key that survives an update
    // shows that the cell was left alone.
    for (StripCell* cell : before) cell->visualKey = VisualKey{};

    h.update(stripInput(entries({3, 2, 1})));
    EXPECT_EQ(h.cells(), (std::vector<StripCell*>{before[2], before[1], before[0]}));
    EXPECT_EQ(h.wired, 3) << "reordering rewires nothing";
    for (StripCell* cell : h.cells()) EXPECT_TRUE(cell->visualKey.has_value());

    // Its application started: the same cell, rewired, without its face.
    auto changed = entries({3, 2, 1});
    // Index 1 is entry 2 in both orders, so before[1] is the cell that must lose its key, and the
    // wiring count goes from 3 to 4.
    changed[1].app = veskadock::testing::fakeApplication(5, "/apps/x.desktop");
    h.update(stripInput(changed));
    EXPECT_EQ(h.cells(), (std::vector<StripCell*>{before[2], before[1], before[0]}));
    EXPECT_EQ(h.wired, 4);
    EXPECT_FALSE(before[1]->visualKey.has_value());
    EXPECT_TRUE(before[0]->visualKey.has_value());
    // Three updates and still three mounts: one for each id, none for reordering or rewiring.
    EXPECT_EQ(h.strip->cellMounts(), 3);
}

TEST(StripModel, AContextChangeRewiresEveryCell) {
    // A change receives both the harness and the input, because the editing session comes through
    // a hook while the rest is part of the input.
    struct Case {
        const char* name;
        std::function<void(Harness&, DockStripInput&)> change;
        bool rewires;
    };
    // Static, so that the lambdas can name it without a capture and its address stays valid for
    // each harness.
    static int otherStore = 0;
    const std::vector<Case> cases = {
        {"explicit editing",
         [](Harness& h, DockStripInput&) {
             // The session rewires only if it names the strip's own Dock, here 999, and is not
             // quiet. The next two rows break one condition each: the flag set to true, and the
             // number 5.
             h.session = StripEditSession{numbered(999), false};
         },
         true},
        {"a quiet session",
         [](Harness& h, DockStripInput&) {
             h.session = StripEditSession{numbered(999), true};
         },
         false},
        {"another Dock edited",
         [](Harness& h, DockStripInput&) {
             h.session = StripEditSession{numbered(5), false};
         },
         false},
        {"a content fit", [](Harness&, DockStripInput& in) { in.fit = zavorovu::DockContentFit{}; }, true},
        {"the edge", [](Harness&, DockStripInput& in) { in.edge = ViewEdge::top; }, true},
        {"visibility", [](Harness&, DockStripInput& in) { in.visible = false; }, true},
        {"the Dock", [](Harness&, DockStripInput& in) { in.dock.name = "renamed"; }, true},
        {"the store", [](Harness&, DockStripInput& in) { in.store = &otherStore; }, true},
        {"the panel state going", [](Harness&, DockStripInput& in) { in.panelState = nullptr; }, true},
        {"reduced motion", [](Harness&, DockStripInput& in) { in.reduceMotion = true; }, false},
        {"drop routing", [](Harness&, DockStripInput& in) { in.routesFileDropsThroughSurface = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        DockStripInput in = stripInput(entries({1, 2}));
        h.update(in);
        c.change(h, in);
        h.update(in);
        // The first update wires both cells. A context change wires both again, 2 + 2 = 4,
        // although no entry has changed.
        EXPECT_EQ(h.wired, c.rewires ? 4 : 2);
    }
}

TEST(StripModel, SubscriptionsFollowTheStoreRuntimeAndPanel) {
    Harness h;
    static int otherPanel = 0;
    DockStripInput in = stripInput(entries({1}));
    h.update(in);
    // A new name is enough to rewire cells, but it leaves the subscribed sources as they were, so
    // the count stays at 1. Another panel state pointer then brings it to 2.
    in.dock.name = "x";
    h.update(in);
    EXPECT_EQ(h.subscribed, 1);
    in.panelState = &otherPanel;
    h.update(in);
    EXPECT_EQ(h.subscribed, 2);
}

TEST(StripModel, ACellDraggedOffForRemovalIsHeldUntilItReturns) {
    Harness h;
    h.update(stripInput(entries({1, 2})));
    StripCell* dragged = h.cells()[1];
    // From here on the heldForRemoval hook says yes for this id. When the entry leaves the list,
    // its cell goes hidden but open into the held slot instead of being closed.
    h.removalEntry = dragged->entry.id;
    h.update(stripInput(entries({1})));
    EXPECT_EQ(h.strip->heldRemovalCell().get(), dragged);
    EXPECT_TRUE(dragged->hidden);
    EXPECT_FALSE(dragged->closed);

    // The returning id takes the held cell back rather than mounting a new one, and the slot
    // becomes empty.
    h.update(stripInput(entries({1, 2})));
    EXPECT_EQ(h.cells()[1], dragged);
    EXPECT_FALSE(dragged->hidden);
    EXPECT_EQ(h.strip->heldRemovalCell(), nullptr);

    h.update(stripInput(entries({1})));
    EXPECT_EQ(h.strip->heldRemovalCell().get(), dragged);
    // The strip lets go of the cell it closes; the test keeps it to look at it.
    const auto kept = h.strip->heldRemovalCell();
    // The hook now says no. The next update closes the held cell, although its entry was already
    // absent from the list before.
    h.removalEntry.clear();
    h.update(stripInput(entries({1, 3})));
    EXPECT_TRUE(kept->closed);
    EXPECT_EQ(h.strip->heldRemovalCell(), nullptr);
}

// Ids repeated by a hand-edited file gave two cells one pool slot: one of them was
// neither reused nor closed, and stayed on the strip as a ghost.
TEST(StripModel, CellsSharingAnIDLeaveNoGhost) {
    Harness h;
    auto twins = entries({1, 1, 2});
    // Another target makes the twins two different items under one id.
    twins[1].item.target = "/files/other";
    h.update(stripInput(twins));
    // A copy that shares ownership, so closed can still be read after the strip has dropped the
    // cells.
    const auto first = h.strip->cells();
    ASSERT_EQ(first.size(), 3u);

    h.update(stripInput(entries({2})));
    EXPECT_TRUE(first[0]->closed);
    EXPECT_TRUE(first[1]->closed);
    EXPECT_EQ(h.cells(), (std::vector<StripCell*>{first[2].get()}));

    h.update(stripInput(twins));
    // Now everything goes, including the cell of entry 2, which the first removal had kept.
    h.update(stripInput({}));
    for (const auto& cell : first) EXPECT_TRUE(cell->closed);
}

TEST(StripModel, CellSizesAndAnEmptyStrip) {
    Harness h;
    DockStripInput in = stripInput(entries({1, 2, 3}));
    zavorovu::DockContentFit fit;
    fit.style = in.dock.style;
    fit.style.iconSize = 40;
    // Lengths run along the strip and the icon size of 40 across it, so on a vertical strip the
    // first cell is 40 wide and 30 high. With just one length given, the third cell falls back to
    // 40 by 40.
    fit.lengths = {30};
    in.fit = fit;
    in.vertical = true;
    h.update(in);
    EXPECT_EQ(h.cells()[0]->baseSize, (ViewSize{40, 30}));
    EXPECT_EQ(h.cells()[2]->baseSize, (ViewSize{40, 40})) << "beyond the lengths: square";

    // An empty order is still an order, unlike an unset optional, so the update has something to
    // compare with the new list.
    h.strip->dragOrderAtEnd = std::vector<std::string>{};
    const auto cells = h.strip->cells();
    h.update(stripInput({}));
    EXPECT_TRUE(h.strip->cells().empty());
    for (const auto& cell : cells) EXPECT_TRUE(cell->closed);
    EXPECT_EQ(h.dragClears, 0) << "an empty order equals an empty list";
}

TEST(StripModel, RefreshesAreCoalescedOnTheQueue) {
    Harness h;
    h.strip->directPresentation = true;
    h.update(stripInput(entries({1})));
    // Blocks queued and refreshes counted during the first update must not show up in the numbers
    // below.
    h.queue.drain();
    h.visuals.clear();

    h.strip->scheduleVisuals(true);
    EXPECT_TRUE(h.queue.blocks.empty()) << "a clock tick while idle";

    // With a face on show a clock tick is worth a refresh. The three visual requests share one
    // block and the two indicator requests another, hence 2. One full request among the three is
    // enough to make the merged clockOnly flag false.
    h.strip->isShowingLayerPose = true;
    h.strip->scheduleVisuals(true);
    h.strip->scheduleVisuals(false);
    h.strip->scheduleVisuals(true);
    h.strip->scheduleIndicators();
    h.strip->scheduleIndicators();
    EXPECT_EQ(h.queue.blocks.size(), 2u);
    const int indicators = h.indicators;
    h.queue.drain();
    EXPECT_EQ(h.visuals, (std::vector<bool>{false}));
    EXPECT_EQ(h.indicators, indicators + 1);

    // The merged flag starts afresh once its block has run; otherwise the earlier full request
    // would turn this tick into false as well.
    h.strip->scheduleVisuals(true);
    h.queue.drain();
    EXPECT_EQ(h.visuals, (std::vector<bool>{false, true}));

    h.strip->directPresentation = false;
    h.strip->scheduleVisuals(false);
    EXPECT_TRUE(h.queue.blocks.empty()) << "faces are only used by the bar's own presentation";
}

TEST(StripModel, AClosedStripDoesNothing) {
    Harness h;
    h.strip->directPresentation = true;
    h.update(stripInput(entries({1})));
    const auto cell = h.strip->cells()[0];
    // Queued while the strip is open, so the block is still waiting when the strip closes and must
    // then do nothing.
    h.strip->scheduleIndicators();
    h.strip->close();
    EXPECT_TRUE(cell->closed);
    // Read after close(), so that a refresh made by closing itself would not count.
    const int indicators = h.indicators;
    h.queue.drain();
    EXPECT_EQ(h.indicators, indicators);
    h.update(stripInput(entries({1, 2})));
    EXPECT_TRUE(h.strip->cells().empty());
    h.strip->scheduleVisuals(false);
    EXPECT_TRUE(h.queue.blocks.empty());

    // A queued block finds the strip gone.
    Harness g;
    // No expectation follows: the point is that the block can run after the strip is destroyed
    // without touching it.
    g.strip->scheduleIndicators();
    g.strip.reset();
    g.queue.drain();
}

TEST(StripModel, EndingADeparture) {
    Harness h;
    h.update(stripInput(entries({1, 2})));
    const auto generation = h.strip->layoutGeneration;
    h.strip->endDeparture();
    EXPECT_EQ(h.strip->layoutGeneration, generation);

    // This id matches no cell. Ending must still clear the departure and raise the generation.
    h.strip->departure = StripModel::Departure{"gone", 1, 0.5, 0.2, 0.3};
    h.strip->endDeparture();
    EXPECT_FALSE(h.strip->departure);
    EXPECT_EQ(h.strip->layoutGeneration, generation + 1);

    // The opacity a half-finished departure could leave behind; ending it restores 1 on the cell
    // with the departing id.
    h.cells()[1]->visual.opacity = 0.2;
    h.strip->departure = StripModel::Departure{h.cells()[1]->entry.id, 1, 0.5, 0.2, 0.3};
    h.strip->endDeparture();
    EXPECT_EQ(h.cells()[1]->visual.opacity, 1);
}

}  // namespace
}  // namespace veskadock
