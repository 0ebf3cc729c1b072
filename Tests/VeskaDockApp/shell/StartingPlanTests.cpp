/*
 * Checks the Docks that StartingPlan lays out for a first start. Inputs gather the displays, the
 * distribution, whether the system's Dock is hidden, the imported items and the starter
 * applications; docks turns them into a list of DockConfig. Most tests fill Inputs, call docks,
 * and reduce the result to display ids or item kinds, so that order and count are compared at
 * once. The last one calls withOpenApps directly.
 */
#include "VeskaDock/shell/StartingPlan.h"

#include <gtest/gtest.h>

#include <set>

#include "ZavoRovu/model/DockBehaviorSettings.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;

// The name is formed from the id, "Display A" for "A", so a test can work out a Dock's expected
// name from its display id.
DisplayInfo display(const std::string& id, bool primary) {
    DisplayInfo info;
    info.id = id;
    info.name = "Display " + id;
    info.primary = primary;
    return info;
}

// An item without a name of its own. The tests pass the generator that the plan uses afterwards,
// so imported and new items draw their ids from one sequence.
DockItem item(ItemKind kind, const std::string& target, zavorovu::UuidGenerator& uuids) {
    return DockItem(kind, std::nullopt, target, ItemsMode::separate, uuids);
}

std::vector<ItemKind> kinds(const std::vector<DockItem>& items) {
    std::vector<ItemKind> out;
    for (const DockItem& each : items) out.push_back(each.kind);
    return out;
}

// Gives one display id for each Dock, in order, and expects that a Dock is tied to exactly one
// display.
std::vector<std::string> displaysOf(const std::vector<DockConfig>& docks) {
    std::vector<std::string> out;
    for (const DockConfig& dock : docks) {
        EXPECT_EQ(dock.displayIDs.size(), 1u);
        out.push_back(dock.displayIDs.front());
    }
    return out;
}

TEST(StartingPlanTests, TargetDisplaysEdgeAndModeFollowTheChoices) {
    struct Case {
        const char* name;
        Distribution distribution;
        bool hides;
        std::vector<DisplayInfo> displays;
        std::vector<std::string> targets;
        // Edge and automatic are compared for each Dock made; with no displays there is none, and
        // the two values go unread.
        Edge edge;
        bool automatic;
    };
    // A Dock on every display is expected just for the direct distribution with the system's Dock
    // hidden. Otherwise there is one, on a display that is not the primary if there is such a one:
    // with A primary and B not, the store case picks B. With a single display it shares the screen
    // with the system's Dock, so it goes to the left edge and hides itself. The store cases set
    // hides to true and still follow this second path.
    const std::vector<Case> cases = {
        {"direct hidden",
         Distribution::direct,
         true,
         {display("A", true), display("B", false)},
         {"A", "B"},
         Edge::bottom,
         false},
        {"direct kept, a secondary display",
         Distribution::direct,
         false,
         {display("A", false), display("B", true)},
         {"A"},
         Edge::bottom,
         false},
        {"direct kept, one display", Distribution::direct, false, {display("A", true)}, {"A"}, Edge::left, true},
        {"store, a secondary display",
         Distribution::appStore,
         true,
         {display("A", true), display("B", false)},
         {"B"},
         Edge::bottom,
         true},
        {"store, one display", Distribution::appStore, true, {display("A", true)}, {"A"}, Edge::left, true},
        {"no primary, hidden",
         Distribution::direct,
         true,
         {display("A", false), display("B", false)},
         {"A", "B"},
         Edge::bottom,
         false},
        {"no displays", Distribution::direct, true, {}, {}, Edge::bottom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zavorovu::SequentialUuidGenerator uuids;
        StartingPlan::Inputs inputs;
        inputs.distribution = c.distribution;
        inputs.hidesSystemDock = c.hides;
        inputs.displays = c.displays;
        inputs.homeFolder = "/home/user";
        const std::vector<DockConfig> docks = StartingPlan::docks(inputs, uuids);
        // Compares which displays get a Dock and in which order; an empty list of displays must
        // give no Dock at all.
        EXPECT_EQ(displaysOf(docks), c.targets);
        for (const DockConfig& dock : docks) {
            EXPECT_EQ(dock.placement.edge, c.edge);
            EXPECT_EQ(dock.behavior.autoHide, c.automatic);
            EXPECT_EQ(dock.placement.gap, 6.0);
            EXPECT_EQ(dock.behavior.handlePosition, "hidden");
            EXPECT_TRUE(dock.behavior.bringToScreen);
            EXPECT_EQ(dock.name, "Display " + dock.displayIDs.front());
        }
    }
}

// Places three things in a list of items: the open apps, the Downloads stack and the trash. The
// list is the imported one, or a finder alone where nothing was imported.
TEST(StartingPlanTests, WhereOpenAppsDownloadsAndTrashGo) {
    struct Case {
        const char* name;
        // Unset means that nothing was imported, which is not the same input as an imported list
        // that is empty; both must give the same Dock.
        std::optional<std::vector<ItemKind>> system;
        Distribution distribution;
        bool downloads;
        std::vector<ItemKind> expected;
    };
    using K = ItemKind;
    // The open apps go right after the last finder or app, or to the front where there is neither,
    // and stay put if the list has them already. Downloads goes before the trash, and a missing
    // trash is added at the end. In the imported case that puts runningApps after the second app,
    // ahead of the divider, and folderStack between file and trash.
    const std::vector<Case> cases = {
        {"no system items", std::nullopt, Distribution::direct, false, {K::finder, K::runningApps, K::trash}},
        {"empty system items", std::vector<K>{}, Distribution::direct, false, {K::finder, K::runningApps, K::trash}},
        {"imported",
         std::vector{K::finder, K::app, K::app, K::divider, K::file, K::trash},
         Distribution::direct,
         true,
         {K::finder, K::app, K::app, K::runningApps, K::divider, K::file, K::folderStack, K::trash}},
        {"already complete",
         std::vector{K::finder, K::runningApps, K::app, K::trash},
         Distribution::direct,
         false,
         {K::finder, K::runningApps, K::app, K::trash}},
        {"no app or finder, no trash",
         std::vector{K::file},
         Distribution::direct,
         true,
         {K::runningApps, K::file, K::folderStack, K::trash}},
        {"store ignores system items",
         std::vector{K::finder, K::app, K::trash},
         Distribution::appStore,
         false,
         {K::finder, K::runningApps, K::trash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zavorovu::SequentialUuidGenerator uuids;
        StartingPlan::Inputs inputs;
        // One display gives one Dock, so docks[0] holds the whole result.
        inputs.displays = {display("A", true)};
        inputs.distribution = c.distribution;
        inputs.addsDownloads = c.downloads;
        inputs.homeFolder = "/home/user";
        if (c.system) {
            // Sets the optional to an empty list before the loop, so that a case with no kinds
            // still passes a list and not an unset value.
            inputs.systemItems.emplace();
            for (ItemKind kind : *c.system) inputs.systemItems->push_back(item(kind, "", uuids));
        }
        const std::vector<DockConfig> docks = StartingPlan::docks(inputs, uuids);
        ASSERT_EQ(docks.size(), 1u);
        EXPECT_EQ(kinds(docks[0].items), c.expected);
    }
}

// Downloads is in the Dock because of addsDownloads and nothing else: imported pins of that folder
// are dropped either way, and with the choice made a single new stack takes their place.
TEST(StartingPlanTests, ThePinnedDownloadsFolderIsNeverCopied) {
    for (bool adds : {false, true}) {
        zavorovu::SequentialUuidGenerator uuids;
        StartingPlan::Inputs inputs;
        inputs.displays = {display("A", true)};
        inputs.homeFolder = "/home/user";
        inputs.addsDownloads = adds;
        // The first pin spells the folder with a "." step and a closing slash. It names the same
        // folder as the second, which is homeFolder plus /Downloads, so a plain comparison of the
        // text would miss it.
        inputs.systemItems =
            std::vector{item(ItemKind::finder, "", uuids), item(ItemKind::folder, "/home/user/./Downloads/", uuids),
                        item(ItemKind::folderStack, "/home/user/Downloads", uuids),
                        item(ItemKind::folder, "/home/user/Documents", uuids)};
        const std::vector<DockConfig> docks = StartingPlan::docks(inputs, uuids);
        ASSERT_EQ(docks.size(), 1u);
        // The pointers lead into docks[0].items, so they hold as long as docks does and is not
        // changed.
        std::vector<const DockItem*> downloads;
        for (const DockItem& each : docks[0].items)
            if (each.target == "/home/user/Downloads") downloads.push_back(&each);
        ASSERT_EQ(downloads.size(), adds ? 1u : 0u);
        if (adds) {
            EXPECT_EQ(downloads[0]->kind, ItemKind::folderStack);
            // The whole map is compared, so an additional option fails the test as much as a
            // missing one.
            EXPECT_EQ(downloads[0]->options,
                      (std::map<std::string, std::string>{{"contents", "true"},
                                                          {"layout", "automatic"},
                                                          {"sort", "added"},
                                                          {"symbol", "arrow.down.circle.fill"}}));
        }
    }
}

TEST(StartingPlanTests, StarterApplicationsFollowTheFinderWhenNothingIsImported) {
    zavorovu::SequentialUuidGenerator uuids;
    StartingPlan::Inputs inputs;
    inputs.displays = {display("A", true)};
    // systemItems stays unset here, which is the condition for the starter applications to be
    // used.
    inputs.starterApplications = {item(ItemKind::app, "/usr/share/applications/firefox-esr.desktop", uuids),
                                  item(ItemKind::app, "/usr/share/applications/xterm.desktop", uuids)};
    const std::vector<DockConfig> docks = StartingPlan::docks(inputs, uuids);
    ASSERT_EQ(docks.size(), 1u);
    // The starter applications count as apps when the open apps are placed: those come after the
    // second one, not right behind the finder.
    EXPECT_EQ(kinds(docks[0].items),
              (std::vector{ItemKind::finder, ItemKind::app, ItemKind::app, ItemKind::runningApps, ItemKind::trash}));
    EXPECT_EQ(docks[0].items[1].target, "/usr/share/applications/firefox-esr.desktop");
}

TEST(StartingPlanTests, PerDisplayGivesTheOthersTheirOpenAppsAndIdsAreUnique) {
    // One generator serves both layouts, while the set of ids below starts anew for each.
    zavorovu::SequentialUuidGenerator uuids;
    StartingPlan::Inputs inputs;
    // The primary display is in the middle on purpose, so that taking the first display for the
    // full Dock would show.
    inputs.displays = {display("A", false), display("B", true), display("C", false)};
    for (StartingLayout layout : {StartingLayout::sameEverywhere, StartingLayout::perDisplay}) {
        inputs.layout = layout;
        const std::vector<DockConfig> docks = StartingPlan::docks(inputs, uuids);
        ASSERT_EQ(docks.size(), 3u);
        std::set<zavorovu::Uuid> ids;
        std::size_t count = 0;
        for (const DockConfig& dock : docks) {
            ids.insert(dock.id);
            for (const DockItem& each : dock.items) ids.insert(each.id);
            count += 1 + dock.items.size();
        }
        // A set drops duplicates, so any id used twice makes it smaller than the count. Three
        // Docks of three items give 3 × (1 + 3) = 12 ids; per display it is 3 + 4 + 3 = 10.
        EXPECT_EQ(ids.size(), count);
        const std::vector<ItemKind> full{ItemKind::finder, ItemKind::runningApps, ItemKind::trash};
        const std::vector<ItemKind> open{ItemKind::runningApps, ItemKind::trash};
        if (layout == StartingLayout::sameEverywhere) {
            for (const DockConfig& dock : docks) EXPECT_EQ(kinds(dock.items), full);
            // Index 1 is the open apps item, after the finder. With the same Dock everywhere it
            // lists the apps of all displays.
            EXPECT_EQ(docks[0].items[1].options.at("displayOnly"), "false");
        } else {
            // The primary display's Dock is the full one.
            EXPECT_EQ(kinds(docks[0].items), open);
            EXPECT_EQ(kinds(docks[1].items), full);
            EXPECT_EQ(kinds(docks[2].items), open);
            // Here the open apps item comes first, as this Dock has no finder, and it keeps to the
            // windows of its own display.
            EXPECT_EQ(docks[0].items[0].options.at("displayOnly"), "true");
        }
    }
}

TEST(StartingPlanTests, FinderAndTrashGetTheirTitles) {
    zavorovu::SequentialUuidGenerator uuids;
    // The names differ from the built-in titles, so the test can tell that they are replaced and
    // not merely filled in when empty.
    std::vector<DockItem> items{DockItem(ItemKind::finder, std::string("Files"), "", ItemsMode::separate, uuids),
                                DockItem(ItemKind::trash, std::string("Bin"), "", ItemsMode::separate, uuids)};
    const std::vector<DockItem> out =
        StartingPlan::withOpenApps(items, ItemsMode::shared, Distribution::appStore, uuids);
    ASSERT_EQ(kinds(out), (std::vector{ItemKind::finder, ItemKind::runningApps, ItemKind::trash}));
    // The trash is at index 2 in the result, as the open apps were inserted between the two given
    // items.
    EXPECT_EQ(out[0].name, zavorovu::title(ItemKind::finder));
    EXPECT_EQ(out[2].name, zavorovu::title(ItemKind::trash));
    // The store build's shared lists keep to their display.
    EXPECT_EQ(out[1].options.at("displayOnly"), "true");
}

}  // namespace
}  // namespace veskadock
