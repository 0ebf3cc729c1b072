/*
 * Checks how popovers hold a Dock through leases, and how the overflow grid picks and sizes its
 * items. A lease takes a token from a PanelState in update, and popoverCount shows how many are
 * out; end, a cancellation or the lease's destruction brings the count down again. Destruction
 * goes through the shared manual scheduler, so its effect shows only after runPending. The
 * overflow test calls static functions and needs no panel.
 */
#include "VeskaDock/browser/DockPopoverLease.h"
#include "VeskaDock/menus/DockOverflowBrowser.h"

#include <gtest/gtest.h>

#include <memory>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;
using zavorovu::ItemKind;

class DockPopoverLeaseTest : public ::testing::Test {
protected:
    // Visible, revealed and expanded is the state in which update grants a token; the tests start
    // here and then spoil it.
    DockPopoverLeaseTest() {
        state.setPanelVisible(true);
        state.setRevealed(true);
        state.assignExpanded(true);
    }

    // Declared before state, whose initializer uses it; members are built in declaration order and
    // destroyed in reverse.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    PanelState state{scheduler, {}};
    DockConfig dock;
};

TEST_F(DockPopoverLeaseTest, APopoverHoldsItsDockUntilItEndsOrThePanelCancelsIt) {
    DockPopoverLease first(scheduler), second(scheduler);
    EXPECT_TRUE(first.update(true, state, dock));
    EXPECT_TRUE(second.update(true, state, dock)) << "two popovers, two tokens";
    EXPECT_EQ(state.popoverCount(), 2);
    EXPECT_TRUE(first.update(true, state, dock)) << "its token still listed";
    first.end();
    EXPECT_EQ(state.popoverCount(), 1) << "the other keeps the Dock";
    first.end();
    EXPECT_EQ(state.popoverCount(), 1) << "a token goes back once";

    // This goes past the lease: second learns of it from the false of its next update, and its
    // later end must not count below zero.
    state.cancelPopoverInteractions();
    EXPECT_FALSE(second.update(true, state, dock)) << "cancelled: it must close";
    second.end();
    EXPECT_EQ(state.popoverCount(), 0);
    EXPECT_TRUE(second.update(false, state, dock)) << "closed stays closed";
}

TEST_F(DockPopoverLeaseTest, AnUnpresentableDockRefusesThePopover) {
    struct Case {
        const char* name;
        std::function<void(PanelState&)> make;
    };
    const std::vector<Case> cases{
        {"hidden", [](PanelState& s) { s.setPanelVisible(false); }},
        {"slid out", [](PanelState& s) { s.setRevealed(false); }},
        {"moving", [](PanelState& s) { s.isMoving = true; }},
        {"edited", [](PanelState& s) { s.setEditing(true, nullptr); }},
    };
    for (const Case& c : cases) {
        PanelState other(scheduler, {});
        other.setPanelVisible(true);
        other.setRevealed(true);
        other.assignExpanded(true);
        c.make(other);
        DockPopoverLease lease(scheduler);
        // Passes if either the lease or presentable refuses; the count below then proves that no
        // token stayed behind.
        EXPECT_FALSE(lease.update(true, other, dock) && DockPopoverLease::presentable(other)) << c.name;
        EXPECT_EQ(other.popoverCount(), 0) << c.name;
    }
    // The fixture's panel is presentable in every other respect, so the open menu alone causes the
    // refusal.
    const auto menu = state.beginContextMenu(dock, [] {});
    ASSERT_TRUE(menu);
    DockPopoverLease lease(scheduler);
    EXPECT_FALSE(lease.update(true, state, dock)) << "a context menu is open";
}

TEST_F(DockPopoverLeaseTest, AFreedLeaseHandsItsTokenBackOnTheNextTurn) {
    auto lease = std::make_unique<DockPopoverLease>(scheduler);
    ASSERT_TRUE(lease->update(true, state, dock));
    lease.reset();
    EXPECT_EQ(state.popoverCount(), 1) << "not from within the release";
    scheduler.runPending();
    EXPECT_EQ(state.popoverCount(), 0);
}

zavorovu::DockItem itemOf(ItemKind kind) {
    zavorovu::DockItem item;
    item.kind = kind;
    return item;
}

TEST(DockOverflowBrowser, ShowsTheItemsPastTheFitWithoutSpacersAndScalesLargeIcons) {
    std::vector<DockRenderedItem> entries;
    for (ItemKind kind :
         {ItemKind::app, ItemKind::app, ItemKind::divider, ItemKind::app, ItemKind::spacer, ItemKind::folder})
        entries.push_back(DockRenderedItem::configured(itemOf(kind)));
    // A fit of 2 drops the first two apps; of divider, app, spacer and folder, the app and the
    // folder remain.
    const auto shown = DockOverflowBrowser::overflowEntries(entries, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].item.kind, ItemKind::app);
    EXPECT_EQ(shown[1].item.kind, ItemKind::folder);
    EXPECT_TRUE(DockOverflowBrowser::overflowEntries({entries[2], entries[4]}, 0).empty())
        << "only spacers and dividers: an empty grid";

    // The results match 104 divided by the larger argument, capped at 1: 104/128 is 0.8125,
    // 104/208 is 0.5, and 48 is not enlarged.
    EXPECT_DOUBLE_EQ(DockOverflowBrowser::layoutScale(128, 128), 0.8125);
    EXPECT_DOUBLE_EQ(DockOverflowBrowser::layoutScale(48, 48), 1);
    EXPECT_DOUBLE_EQ(DockOverflowBrowser::layoutScale(48, 208), 0.5) << "a long item by its length";

    // Three columns of 112 take 336 of the 368; a fourth would need 448.
    EXPECT_EQ(DockOverflowBrowser::columns(), 3) << "columns of at least 112 pt in 368";
    EXPECT_GT(DockOverflowBrowser::gridHeight(30), DockOverflowBrowser::maximumGridHeight) << "many items scroll";
    EXPECT_EQ(DockOverflowBrowser::entryFrame(3).x, 0) << "the fourth starts the second row";
    EXPECT_GT(DockOverflowBrowser::entryFrame(3).y, DockOverflowBrowser::cellSide);
}

}  // namespace
}  // namespace veskadock
