/*
 * Checks how Docks that each sit on one real display are kept to the same item list in the shared
 * mode. Each test takes a configuration in step, keeps a copy as the state before, edits the
 * current one and calls synchronizeDisplayItems with both and an optional source Dock. Items are
 * matched across Docks by the text under "sharedKey", while each keeps an id of its own. Fixed
 * cases pin down the single rules; after them a seeded editor makes long runs of edits and the
 * invariant is checked after each step.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <unordered_set>

using namespace zavorovu;
using opstest::makeDock;
using opstest::makeItem;
using opstest::names;

namespace {

std::string key(const DockItem& item) { return sharedIdentity(item).value_or("<none>"); }

// Two Docks, each on one display, and two that never take part.
struct SharedFixture {
    // Declared before config because members are initialized in order and config is built from
    // this generator.
    SequentialUuidGenerator uuids{100};
    AppConfig config{uuids};

    SharedFixture() {
        config.itemsMode = ItemsMode::shared;
        config.docks.push_back(makeDock(uuids, "A", {"D1"},
                                        {makeItem(uuids, ItemKind::app, "Mail", "/Applications/Mail.app"),
                                         makeItem(uuids, ItemKind::spacer, "Spacer"),
                                         makeItem(uuids, ItemKind::runningApps, "Running", {}, ItemsMode::shared)}));
        // Starts empty, so what it holds after the constructor came from the synchronization.
        config.docks.push_back(makeDock(uuids, "B", {"D2"}));
        config.docks.push_back(makeDock(uuids, "All", {"*"}, {makeItem(uuids, ItemKind::trash, "Trash")}));
        config.docks.push_back(makeDock(uuids, "Primary", {}, {makeItem(uuids, ItemKind::finder, "Finder")}));
        // Bring the lists in step once, as the store does when the mode is switched on.
        AppConfig before = config;
        // The state before differs from the current one in the mode alone, which is what makes
        // this call a switch into the shared mode.
        before.itemsMode = ItemsMode::separate;
        synchronizeDisplayItems(config, before, std::nullopt, uuids);
    }

    // Returns a reference into the vector: adding a Dock may move the elements, so fetch it again
    // after a push_back.
    DockConfig& dock(std::size_t index) { return config.docks[index]; }
};

}  // namespace

// The wildcard "*", an empty text, no display and two displays all give no id, which keeps such
// Docks out of the shared group.
TEST(SingleDisplayID, OnlyOneRealDisplayCounts) {
    SequentialUuidGenerator uuids;
    EXPECT_EQ(singleDisplayID(makeDock(uuids, "x", {"D1"})), "D1");
    EXPECT_EQ(singleDisplayID(makeDock(uuids, "x", {})), std::nullopt);
    EXPECT_EQ(singleDisplayID(makeDock(uuids, "x", {"*"})), std::nullopt);
    EXPECT_EQ(singleDisplayID(makeDock(uuids, "x", {""})), std::nullopt);
    EXPECT_EQ(singleDisplayID(makeDock(uuids, "x", {"D1", "D2"})), std::nullopt);

    DockItem item = makeItem(uuids, ItemKind::app, "a");
    EXPECT_EQ(sharedIdentity(item), std::nullopt);
    item.options["sharedKey"] = "";
    EXPECT_EQ(sharedIdentity(item), "");  // present, though it counts as no key when synchronizing
}

TEST(DisplayItemSynchronization, DoesNothingOutsideTheSharedModeOrWithoutSingleDisplayDocks) {
    SharedFixture f;
    AppConfig separate = f.config;
    separate.itemsMode = ItemsMode::separate;
    // B now differs from A. In the shared mode that would be evened out, so the unchanged result
    // below shows that the mode is respected even though a source is given.
    separate.docks[1].items.clear();
    AppConfig untouched = separate;
    EXPECT_FALSE(synchronizeDisplayItems(separate, f.config, separate.docks[0].id, f.uuids));
    EXPECT_EQ(separate, untouched);

    AppConfig noGroup = f.config;
    // Removes A and B, the only Docks on a single display. The one added next has two displays, so
    // the group stays empty and the source id passed below belongs to no member.
    noGroup.docks.erase(noGroup.docks.begin(), noGroup.docks.begin() + 2);
    noGroup.docks.push_back(makeDock(f.uuids, "Two", {"D1", "D2"}, {makeItem(f.uuids, ItemKind::app, "x")}));
    untouched = noGroup;
    EXPECT_FALSE(synchronizeDisplayItems(noGroup, AppConfig(f.uuids), noGroup.docks[0].id, f.uuids));
    EXPECT_EQ(noGroup, untouched);
}

TEST(DisplayItemSynchronization, ASourceIdAlwaysRewritesWhileNothingChangedDoesNot) {
    SharedFixture f;
    AppConfig config = f.config;
    EXPECT_FALSE(synchronizeDisplayItems(config, f.config, std::nullopt, f.uuids));
    EXPECT_EQ(config, f.config);
    // Naming a source is enough for a true result, so true does not mean that the contents differ
    // from before.
    EXPECT_TRUE(synchronizeDisplayItems(config, f.config, config.docks[1].id, f.uuids));
    EXPECT_EQ(config, f.config);  // already in step: the rewrite lands on the same lists
}

TEST(DisplayItemSynchronization, SwitchingOnCopiesTheFirstDockThatExistedBefore) {
    SharedFixture f;
    // The fixture switched the mode on: B now holds copies of A's items with ids of its own.
    ASSERT_EQ(names(f.dock(1)), (std::vector<std::string>{"Mail", "Spacer", "Running"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const DockItem& original = f.dock(0).items[i];
        const DockItem& copy = f.dock(1).items[i];
        EXPECT_EQ(key(original), original.id.text());  // a first key is the item's own id
        EXPECT_EQ(key(copy), key(original));
        EXPECT_NE(copy.id, original.id);
    }
    EXPECT_EQ(names(f.dock(2)), std::vector<std::string>{"Trash"});  // outside the group
    EXPECT_EQ(sharedIdentity(f.dock(3).items[0]), std::nullopt);
}

TEST(DisplayItemSynchronization, TheEditedDockIsTheSourceAndTargetsKeepTheirIds) {
    SharedFixture f;
    const AppConfig before = f.config;
    const std::vector<Uuid> targetIDs = opstest::ids(f.dock(1));

    // Reorder on B and rename one item there.
    auto& items = f.dock(1).items;
    // Moves the first item to the end: Mail, Spacer, Running becomes Spacer, Running, Mail. The
    // Spacer is then renamed, so order and content both have to reach A.
    std::rotate(items.begin(), items.begin() + 1, items.end());
    items[0].name = "Gap";
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(1).id, f.uuids));

    EXPECT_EQ(names(f.dock(0)), (std::vector<std::string>{"Gap", "Running", "Mail"}));
    // A keeps each of its items' ids, matched by key.
    EXPECT_EQ(f.dock(0).items[2].id, before.docks[0].items[0].id);
    // "Gap" was the Spacer, A's second item, and is recognized by its key although its name and
    // place have changed.
    EXPECT_EQ(f.dock(0).items[0].id, before.docks[0].items[1].id);
    EXPECT_EQ(opstest::ids(f.dock(1)), (std::vector<Uuid>{targetIDs[1], targetIDs[2], targetIDs[0]}));
}

TEST(DisplayItemSynchronization, WithoutSourceTheFirstChangedDockWins) {
    SharedFixture f;
    const AppConfig before = f.config;
    // Both Docks are edited, and only one edit can survive. A comes first in the list, so "From B"
    // is lost and B's Spacer gets its old name back.
    f.dock(0).items[0].name = "From A";
    f.dock(1).items[1].name = "From B";
    // A source outside the group is ignored.
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(2).id, f.uuids));
    EXPECT_EQ(names(f.dock(1)), (std::vector<std::string>{"From A", "Spacer", "Running"}));
    EXPECT_EQ(names(f.dock(0)), names(f.dock(1)));
}

TEST(DisplayItemSynchronization, ANewDockTakesTheListAndKeepsOnlyItsMatchingItems) {
    SharedFixture f;
    const AppConfig before = f.config;
    DockItem ownSpacer = makeItem(f.uuids, ItemKind::spacer, "Spacer");
    DockItem ownNote = makeItem(f.uuids, ItemKind::file, "Note", "/n.txt");
    // C is missing from the state before, so its own items do not spread, although it is the only
    // Dock that differs. The Spacer has an equal in the shared list and is reused, while the Note
    // has none and goes.
    f.config.docks.push_back(makeDock(f.uuids, "C", {"D3"}, {ownNote, ownSpacer}));

    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, std::nullopt, f.uuids));
    const DockConfig& added = f.config.docks.back();
    EXPECT_EQ(names(added), (std::vector<std::string>{"Mail", "Spacer", "Running"}));
    EXPECT_EQ(added.items[1].id, ownSpacer.id);  // equal apart from id and key: reused
    EXPECT_EQ(key(added.items[1]), key(f.dock(0).items[1]));
    EXPECT_NE(added.items[0].id, f.dock(0).items[0].id);
    EXPECT_EQ(names(f.dock(0)), (std::vector<std::string>{"Mail", "Spacer", "Running"}));
}

TEST(DisplayItemSynchronization, ACopyInsideTheSourceBecomesAnItemOfItsOwn) {
    SharedFixture f;
    AppConfig before = f.config;
    // The copy still carries Mail's key, and keys have to be unique within a Dock. The earlier
    // item keeps the key and the copy takes the text of its own id as a new one.
    DockItem copy = f.dock(0).items[0];
    copy.id = f.uuids.next();
    f.dock(0).items.push_back(copy);
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    EXPECT_EQ(key(f.dock(0).items[0]), before.docks[0].items[0].id.text());
    EXPECT_EQ(key(f.dock(0).items[3]), copy.id.text());
    EXPECT_EQ(names(f.dock(1)), (std::vector<std::string>{"Mail", "Spacer", "Running", "Mail"}));
    EXPECT_NE(f.dock(1).items[3].id, f.dock(1).items[0].id);

    // Two pasted items carry the key of an item that is gone: the first keeps it, the
    // later one gets a fresh key.
    before = f.config;
    const std::string goneKey = key(f.dock(0).items[1]);
    DockItem first = makeItem(f.uuids, ItemKind::folder, "One", "/one");
    DockItem second = makeItem(f.uuids, ItemKind::folder, "Two", "/two");
    first.options["sharedKey"] = goneKey;
    second.options["sharedKey"] = goneKey;
    auto& items = f.dock(0).items;
    // With the Spacer gone, A holds Mail, Running and the copied Mail, so the two pasted folders
    // end up at indexes 3 and 4.
    items.erase(items.begin() + 1);
    items.push_back(first);
    items.push_back(second);
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    EXPECT_EQ(key(f.dock(0).items[3]), goneKey);
    const std::string fresh = key(f.dock(0).items[4]);
    EXPECT_NE(fresh, goneKey);
    // The copied Mail above got its own id as key; here the later item gets a newly made one,
    // which is still the text of a UUID.
    EXPECT_NE(fresh, second.id.text());
    EXPECT_TRUE(Uuid::parse(fresh));
    // The item keyed by the gone one on B was reused for "One".
    EXPECT_EQ(f.dock(1).items[3].id, before.docks[1].items[1].id);

    // An empty key counts as none and is replaced by the item's own id.
    before = f.config;
    f.dock(0).items[0].options["sharedKey"] = "";
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    EXPECT_EQ(key(f.dock(0).items[0]), f.dock(0).items[0].id.text());
}

TEST(DisplayItemSynchronization, RunningApplicationItemsKeepTheirScopePerDock) {
    SharedFixture f;
    AppConfig before = f.config;
    // Gives B's running-applications item a scope that A's does not have. The scope belongs to
    // each Dock, so rewriting B from A must leave these two options alone.
    f.dock(1).items[2].options["displayOnly"] = "true";
    f.dock(1).items[2].options["activeSpaceOnly"] = "true";
    f.dock(0).items[0].name = "Post";
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    EXPECT_EQ(f.dock(1).items[2].options.at("displayOnly"), "true");
    EXPECT_EQ(f.dock(1).items[2].options.at("activeSpaceOnly"), "true");
    EXPECT_EQ(f.dock(0).items[2].options.at("displayOnly"), "false");
    EXPECT_FALSE(f.dock(0).items[2].options.contains("activeSpaceOnly"));

    // A new running-applications item: a target that shows only the active Space gives
    // it no scope; any other lists every display.
    f.config.docks.push_back(makeDock(f.uuids, "C", {"D3"}));
    // Taken once C is in the list, so C counts as an existing Dock; its empty list is filled by
    // the call below.
    before = f.config;
    // B's own setting decides which scope a newly arriving item gets there, whatever options the
    // source's item carries.
    f.dock(1).behavior.activeSpaceOnly = true;
    DockItem running = makeItem(f.uuids, ItemKind::runningApps, "More", {}, ItemsMode::separate);
    running.options["activeSpaceOnly"] = "false";
    f.dock(0).items.push_back(running);
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    // Fetched after the call, as synchronizing may rebuild the lists and leave earlier references
    // dangling.
    const DockItem& onB = f.dock(1).items.back();
    const DockItem& onC = f.config.docks.back().items.back();
    EXPECT_FALSE(onB.options.contains("displayOnly"));
    EXPECT_FALSE(onB.options.contains("activeSpaceOnly"));
    EXPECT_EQ(onC.options.at("displayOnly"), "false");
    EXPECT_FALSE(onC.options.contains("activeSpaceOnly"));
    // The source keeps what it stores.
    EXPECT_EQ(f.dock(0).items.back().options.at("activeSpaceOnly"), "false");
}

TEST(DisplayItemSynchronization, AKeylessTargetItemIsReusedOnlyWhenEqual) {
    SharedFixture f;
    const AppConfig before = f.config;
    DockItem mail = f.dock(1).items[0];
    mail.options.erase("sharedKey");
    DockItem renamed = mail;
    renamed.name = "Other";
    renamed.id = f.uuids.next();
    // The unequal item comes first, so reusing by position would pick the wrong id. B also lacks
    // the Spacer and the running applications, which have to be made again.
    f.dock(1).items = {renamed, mail};
    // A decides; B's keyless "Mail" equals A's first item and keeps its id, "Other" goes.
    ASSERT_TRUE(synchronizeDisplayItems(f.config, before, f.dock(0).id, f.uuids));
    EXPECT_EQ(names(f.dock(1)), (std::vector<std::string>{"Mail", "Spacer", "Running"}));
    EXPECT_EQ(f.dock(1).items[0].id, mail.id);
}

namespace {

// Checks the shared-list invariant over the single-display Docks, and that every item
// id is unique across the configuration.
void expectInStep(const AppConfig& config, int step) {
    std::vector<const DockConfig*> group;
    for (const auto& dock : config.docks) {
        if (singleDisplayID(dock)) group.push_back(&dock);
    }
    // Covers the Docks outside the group too, since an id must not be used twice anywhere in the
    // configuration.
    std::unordered_set<Uuid> allIDs;
    for (const auto& dock : config.docks) {
        for (const auto& item : dock.items) ASSERT_TRUE(allIDs.insert(item.id).second) << "step " << step;
    }
    // Blanks what may differ between Docks: the id, and the scope options of running-applications
    // items. The key stays in the options, so equal items also have equal keys.
    auto comparable = [](DockItem item) {
        item.id = Uuid();
        if (item.kind == ItemKind::runningApps) {
            for (auto scope : runningScopeKeys) item.options.erase(std::string(scope));
        }
        return item;
    };
    // With no Dock in the group the loop does not run, which keeps front() from being called on an
    // empty vector.
    for (const DockConfig* dock : group) {
        std::set<std::string> keys;
        for (const auto& item : dock->items) {
            // Turns a missing key into an empty one, so that both fail the same check.
            const std::string k = sharedIdentity(item).value_or("");
            ASSERT_FALSE(k.empty()) << "step " << step;
            ASSERT_TRUE(keys.insert(k).second) << "step " << step;
        }
        // Has to come before the item loop, which uses the same index in the first Dock's list.
        ASSERT_EQ(dock->items.size(), group.front()->items.size()) << "step " << step;
        for (std::size_t i = 0; i < dock->items.size(); ++i) {
            ASSERT_EQ(comparable(dock->items[i]), comparable(group.front()->items[i]))
                << "step " << step << " item " << i;
        }
    }
}

// One random edit as a user or the store might make it.
class RandomEditor {
public:
    RandomEditor(std::uint32_t seed, UuidGenerator& uuids) : random_(seed), uuids_(uuids) {}

    // Gives 0 for n == 0, which is no valid index into an empty list, so the edits below test for
    // items first.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

    // Edits one Dock and returns its index.
    std::size_t edit(AppConfig& config) {
        // The configuration must have at least one Dock, as the index is used unchecked.
        const std::size_t dockIndex = below(config.docks.size());
        DockConfig& dock = config.docks[dockIndex];
        auto& items = dock.items;
        // Two of the nine values insert a new item and one removes an item, so the lists tend to
        // grow over a long run.
        switch (below(9)) {
            case 0:
            case 1: {
                static constexpr ItemKind kinds[] = {ItemKind::app,    ItemKind::file,        ItemKind::folder,
                                                     ItemKind::spacer, ItemKind::runningApps, ItemKind::divider};
                const ItemKind kind = kinds[below(std::size(kinds))];
                DockItem item(kind, "item " + std::to_string(random_() % 1000), "/p/" + std::to_string(below(5)),
                              config.itemsMode, uuids_);
                // The + 1 lets the item land behind the last one too, and makes an empty list
                // work: below(1) is 0.
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(below(items.size() + 1)), item);
                break;
            }
            case 2:
                if (!items.empty()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(below(items.size())));
                break;
            case 3:
                if (items.size() > 1) {
                    const std::size_t from = below(items.size());
                    // Copied out first, because the erase destroys the element. The id and key
                    // move along, so this is a reorder and not a new item.
                    DockItem moving = items[from];
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(below(items.size() + 1)), moving);
                }
                break;
            case 4:
                if (!items.empty()) items[below(items.size())].name = "renamed " + std::to_string(random_() % 100);
                break;
            case 5:
                // A duplicate inside the Dock, carrying the original's key.
                if (!items.empty()) {
                    // A copy by value, since inserting a reference to an element of the same
                    // vector could be left dangling. Only the id is renewed; synchronizing has to
                    // settle the doubled key.
                    DockItem copy = items[below(items.size())];
                    copy.id = uuids_.next();
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(below(items.size() + 1)), copy);
                }
                break;
            case 6:
                if (!items.empty()) {
                    DockItem& item = items[below(items.size())];
                    if (item.kind == ItemKind::runningApps) {
                        // The scope may differ between Docks, so this edit need not reach the
                        // others, whereas "extra" below has to.
                        item.options["displayOnly"] = below(2) ? "true" : "false";
                    } else {
                        item.options["extra"] = std::to_string(below(3));
                    }
                }
                break;
            case 7: dock.behavior.activeSpaceOnly = !dock.behavior.activeSpaceOnly; break;
            case 8: {
                // Displays come and go: a Dock joins or leaves the group.
                static const std::vector<std::vector<std::string>> choices = {{"D1"}, {"D2"}, {"D3"},      {"D4"},
                                                                              {"*"},  {},     {"D1", "D2"}};
                // Several Docks may end up on the same display. "*", no display and two displays
                // take the Dock out of the group; coming back, its list may have drifted from the
                // shared one.
                dock.displayIDs = choices[below(choices.size())];
                break;
            }
        }
        return dockIndex;
    }

    // The source the store would pass: usually the edited Dock, sometimes none or another.
    std::optional<Uuid> source(const AppConfig& config, std::size_t edited) {
        // Half of the draws name the edited Dock and a quarter none. The remaining quarter takes a
        // Dock at random, which may lie outside the group or not contain the edit at all.
        switch (below(4)) {
            case 0: return std::nullopt;
            case 1: return config.docks[below(config.docks.size())].id;
            default: return config.docks[edited].id;
        }
    }

private:
    std::mt19937 random_;
    // Shared with the configuration and the synchronization, so that ids drawn in either place do
    // not collide. The generator has to outlive the editor.
    UuidGenerator& uuids_;
};

AppConfig randomStart(UuidGenerator& uuids, ItemsMode mode) {
    AppConfig config(uuids);
    config.itemsMode = mode;
    // The first three Docks form the group; the wildcard, the empty list and the pair of displays
    // stay outside it.
    const std::vector<std::vector<std::string>> displays = {{"D1"}, {"D2"}, {"D3"}, {"*"}, {}, {"D1", "D2"}};
    for (std::size_t i = 0; i < displays.size(); ++i) {
        std::vector<DockItem> items;
        // Gives i % 3 + 1 items, the second being the running applications: Dock 0 has one app,
        // Dock 1 an app and the running item, Dock 2 three items. The lists thus start out
        // different.
        for (std::size_t n = 0; n <= i % 3; ++n) {
            items.push_back(DockItem(n == 1 ? ItemKind::runningApps : ItemKind::app, "start " + std::to_string(i), "/s",
                                     mode, uuids));
        }
        config.docks.push_back(makeDock(uuids, "Dock " + std::to_string(i), displays[i], std::move(items)));
    }
    return config;
}

}  // namespace

TEST(DisplayItemSynchronization, RandomEditsKeepTheSharedListsInStep) {
    SequentialUuidGenerator uuids(1);
    RandomEditor editor(20261226, uuids);
    AppConfig config = randomStart(uuids, ItemsMode::shared);
    AppConfig before = config;
    // Makes the first call a switch into the shared mode, which brings the differing start lists
    // into step.
    before.itemsMode = ItemsMode::separate;
    ASSERT_TRUE(synchronizeDisplayItems(config, before, std::nullopt, uuids));
    config = config.validated();
    expectInStep(config, -1);

    for (int step = 0; step < 400; ++step) {
        // Copied before the edit, because synchronizing finds the changed Dock by comparing with
        // it.
        const AppConfig previous = config;
        const std::size_t edited = editor.edit(config);
        config = config.validated();
        // The index in edited dates from before validated(), so it relies on the Docks keeping
        // their positions. A false result is no failure: the lists must then already be in step,
        // which is checked either way.
        if (synchronizeDisplayItems(config, previous, editor.source(config, edited), uuids)) {
            config = config.validated();
        }
        expectInStep(config, step);
        // Ends the run at the first broken step; going on would only report errors that follow
        // from it.
        if (HasFatalFailure()) return;
    }
}

TEST(DisplayItemSynchronization, RandomEditsInTheSeparateModeChangeNothing) {
    SequentialUuidGenerator uuids(1);
    RandomEditor editor(7, uuids);
    AppConfig config = randomStart(uuids, ItemsMode::separate);
    for (int step = 0; step < 200; ++step) {
        const AppConfig previous = config;
        const std::size_t edited = editor.edit(config);
        // Taken after the edit, so the comparison below shows what synchronizing did and not what
        // the editor did.
        const AppConfig edited_config = config;
        // The source is often a real Dock id, which in the shared mode would force a rewrite; here
        // the mode alone has to prevent it.
        ASSERT_FALSE(synchronizeDisplayItems(config, previous, editor.source(config, edited), uuids)) << step;
        ASSERT_EQ(config, edited_config) << step;
    }
}
