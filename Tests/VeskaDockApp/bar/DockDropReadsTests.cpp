// How a drop's items are read before they land.

#include "VeskaDockApp/bar/StoreDockDropsTestSupport.h"

namespace veskadock::test {
namespace {

// The reads of dropped files, driven by hand: each item reports when the test says.
class DockDropReadsTest : public StoreDockDropsTest {
protected:
    // Collects what one read hands back. Both callbacks of start() hold a reference to it, so it
    // must stay alive as long as the read may still call them. The tests use the position in
    // `reports` as the item's index.
    struct Started {
        std::vector<DockDropReads::Report> reports;
        // Every call adds an entry, so the vector shows the count as well as the result: empty
        // means not answered yet, {1} means performed and told once.
        std::vector<int> answers;  // 1 performed, 0 not
    };

    // Starts a read of `count` items on Dock 2's empty part; whether it started.
    bool start(Started& started, std::size_t count) {
        const auto ticket = zone(1).fileTicket();
        EXPECT_TRUE(ticket.has_value());
        // The loader passes on no data by itself. It stores the report callback, and the read
        // stays open until the test calls it.
        return drops->reads(scheduler).receive(
            count, [&started](std::size_t, DockDropReads::Report report) { started.reports.push_back(report); },
            *ticket, [&started](bool performed) { started.answers.push_back(performed ? 1 : 0); });
    }
    std::vector<std::string> targets(std::size_t index) const {
        std::vector<std::string> listed;
        for (const DockItem& item : dock(index).items) listed.push_back(item.target);
        return listed;
    }
    // Counts the reads through the store's own list rather than through `drops`, because its
    // sweeps work from that list.
    std::size_t listed() const { return store->drops().dockDropReads().size(); }
};

TEST_F(DockDropReadsTest, ItemsLandInTheirOrderOnceAllReportedAndOnlyTheFirstReportOfEachCounts) {
    write("a.txt", "a");
    write("b.txt", "b");
    Started read;
    ASSERT_TRUE(start(read, 2));
    ASSERT_EQ(read.reports.size(), 2u) << "one load per item";
    EXPECT_EQ(listed(), 1u) << "the store's sweeps see the read";
    // Item 1 reports before item 0, so the order checked below, a.txt then b.txt, can come from
    // the items' positions but not from the order of arrival.
    read.reports[1](path("b.txt"));
    read.reports[1](path("a.txt"));  // a second report of item 1: ignored
    EXPECT_TRUE(dock(1).items.empty()) << "nothing lands before every item reported";
    EXPECT_TRUE(read.answers.empty());
    // This is the last report outstanding. The items land and the answer comes within this call,
    // with no step of the scheduler in between.
    read.reports[0](path("a.txt"));
    EXPECT_EQ(targets(1), (std::vector<std::string>{path("a.txt"), path("b.txt")}));
    EXPECT_EQ(read.answers, std::vector<int>{1});
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(drops->reads(scheduler).count(), 0u);
    // The test still holds the callback after its read has ended. Calling it must neither add
    // b.txt again nor give a second answer.
    read.reports[0](path("b.txt"));
    EXPECT_EQ(read.answers, std::vector<int>{1}) << "told once";
    EXPECT_EQ(dock(1).items.size(), 2u);
}

// A drop is delivered whole or not at all.
TEST_F(DockDropReadsTest, AReadRefusesNoneOrTooManyItemsAndFailsWholeWhenAnItemHoldsNoFile) {
    // Both sizes lie just outside what is taken: no items at all, and one more than the 128 files
    // a drop zone still accepts.
    for (const std::size_t count : {std::size_t{0}, std::size_t{129}}) {
        Started read;
        EXPECT_FALSE(start(read, count)) << count;
        EXPECT_EQ(read.answers, std::vector<int>{0}) << count << " items: answered at once";
        EXPECT_TRUE(read.reports.empty()) << count;
        EXPECT_EQ(listed(), 0u) << count;
    }
    write("a.txt", "a");
    write("c.txt", "c");
    struct Case {
        const char* name;
        // What item 1 reports, between two items whose files exist.
        std::optional<std::string> middle;
    };
    // gone.txt is never written, so its report carries a path but no file stands behind it. Dock 2
    // must stay empty in the first case for the second to start from the same state.
    for (const Case& each :
         {Case{"an item without a file", std::nullopt}, Case{"a file gone by the time all are in", path("gone.txt")}}) {
        Started read;
        ASSERT_TRUE(start(read, 3)) << each.name;
        read.reports[0](path("a.txt"));
        read.reports[2](path("c.txt"));
        // The bad item reports last, when both good files are already in. An empty Dock afterwards
        // shows that they were held back and not added one by one.
        read.reports[1](each.middle);
        EXPECT_EQ(read.answers, std::vector<int>{0}) << each.name;
        EXPECT_TRUE(dock(1).items.empty()) << each.name << ": nothing of the drop was added";
        EXPECT_EQ(listed(), 0u) << each.name;
    }
}

// Files let go on the Dock itself go where pinned files belong, in front of the divider;
// files let go in a gap stay there, the one at the end too.
TEST_F(DockDropReadsTest, FilesLetGoOnTheDockGoWherePinnedFilesBelongAndInAGapWhereTheyWereLetGo) {
    write("a.txt", "a");
    write("b.txt", "b");
    struct Case {
        const char* name;
        bool insertion;
        // The expected Dock from front to back; the empty string is the divider, whose target is
        // empty.
        std::vector<std::string> targets;
    } cases[] = {
        {"on the Dock", false, {path("b.txt"), path("a.txt"), ""}},
        {"in the gap at the end", true, {path("b.txt"), "", path("a.txt")}},
    };
    for (const Case& c : cases) {
        // Dock 2 is set up anew for each case, so the a.txt added by the first one does not shift
        // the places in the second.
        secondDock({DockItem(ItemKind::file, "b.txt", path("b.txt"), ItemsMode::separate, uuids),
                    DockItem(ItemKind::divider, std::nullopt, "", ItemsMode::separate, uuids)});
        ItemDrop drop = zone(1);
        // The flag is the one thing that differs between the two drops, so it alone decides
        // between the place in front of the divider and the end.
        drop.insertion = c.insertion;
        const auto ticket = drop.fileTicket();
        ASSERT_TRUE(ticket) << c.name;
        ASSERT_TRUE(drops->receiveDockFiles({path("a.txt")}, *ticket, scheduler)) << c.name;
        scheduler.advance(0);
        EXPECT_EQ(targets(1), c.targets) << c.name;
    }
}

TEST_F(DockDropReadsTest, AnItemThatNeverReportsEndsTheReadAfter15Seconds) {
    write("a.txt", "a");
    Started read;
    ASSERT_TRUE(start(read, 2));
    read.reports[0](path("a.txt"));
    // The two steps add up to 15.1 seconds, so the checks fall just before and just after the
    // limit and do not depend on what happens exactly at 15.
    scheduler.advance(14.9);
    EXPECT_TRUE(read.answers.empty());
    EXPECT_EQ(listed(), 1u);
    scheduler.advance(0.2);
    EXPECT_EQ(read.answers, std::vector<int>{0});
    EXPECT_EQ(listed(), 0u);
    read.reports[1](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty()) << "a report after the time-out does nothing";
    EXPECT_EQ(read.answers, std::vector<int>{0});
}

// The store's sweeps reach the reads: one whose ticket fell (an edit session began, the
// Dock was hidden) ends at once; quitting ends all of them.
TEST_F(DockDropReadsTest, AReadWhoseTicketFallsEndsAtOnceAndQuittingEndsEveryRead) {
    write("a.txt", "a");
    Started edited;
    ASSERT_TRUE(start(edited, 1));
    // The session is on Dock 1 while the read goes to Dock 2, so it is the new revision that ends
    // the read and not the Dock being edited.
    ASSERT_TRUE(store->beginDockEditing(dock(0).id, "DISPLAY-1", false));
    EXPECT_EQ(edited.answers, std::vector<int>{0}) << "the new edit revision ended it";
    EXPECT_EQ(listed(), 0u);
    edited.reports[0](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty());

    Started hidden, standing;
    ASSERT_TRUE(start(hidden, 1));
    store->hideDock(dock(1).id, DockVisibilitySource::manual);
    EXPECT_EQ(hidden.answers, std::vector<int>{0}) << "a hidden Dock takes no drop";
    // The Dock has to show again, or the next start() would get no ticket.
    store->revealDock(dock(1).id, true);
    ASSERT_TRUE(start(standing, 1));
    // Runs the sweep with nothing changed since the ticket was given, to show that it picks out
    // fallen tickets and does not clear the whole list.
    store->cancelInvalidDockDropReads();
    EXPECT_TRUE(standing.answers.empty()) << "a read whose ticket stands is left alone";

    Started second;
    ASSERT_TRUE(start(second, 2));
    FileTransferExitGate gate(scheduler);
    // Both open reads have answered 0 by the time this returns, without the scheduler being
    // advanced.
    EXPECT_FALSE(gate.request(*store, [] {}));
    EXPECT_EQ(standing.answers, std::vector<int>{0});
    EXPECT_EQ(second.answers, std::vector<int>{0});
    EXPECT_EQ(listed(), 0u);
    EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    standing.reports[0](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty()) << "nothing lands after quitting began";
}

}  // namespace
}  // namespace veskadock::test
