/*
 * Runs the store's editing operations (adding, creating, duplicating, removing and pasting onto
 * Docks, and adding, moving and editing items) against a store loaded from a configuration written
 * to disk first. Tests call an operation on `store` and read the result back through config() and
 * dock(). Two helpers carry the common checks: expectOneUndoStep proves that a change can be
 * undone and redone, and expectNoChange proves that a refused or empty operation left
 * configuration and history alone. Where a refusal has a text, the test reads it from message().
 * Replacing `store` with a new makeStore() shows what had reached the disk.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDock/store/WindowFeedbackState.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "VeskaDock/store/ScriptedOpenPanel.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;
using zavorovu::L;
using zavorovu::Uuid;

std::vector<ItemKind> kinds(const DockConfig& dock) {
    std::vector<ItemKind> result;
    for (const DockItem& item : dock.items) result.push_back(item.kind);
    return result;
}

std::vector<std::string> itemNames(const DockConfig& dock) {
    std::vector<std::string> result;
    for (const DockItem& item : dock.items) result.push_back(item.name);
    return result;
}

// A started store on two saved Docks, "Dock 1" (an app and the Trash) and "Dock 2"
// (a file), the first one selected.
class DockStoreEditTest : public DockStoreTest {
protected:
    void SetUp() override { start(settledConfig()); }

    // An empty name goes in as nullopt, which leaves the name to the DockItem constructor. Ids are
    // drawn from the fixture's uuids, so two calls with the same arguments still give two
    // different items.
    DockItem newItem(ItemKind kind, std::string name = {}) {
        return DockItem(kind, name.empty() ? std::nullopt : std::optional(name), std::string(), ItemsMode::separate,
                        uuids);
    }

    // Writes the configuration and replaces the current store, so a test can call it again after
    // SetUp to begin from another state. With fewer than two Docks the sample items are left out,
    // which is what start(settledConfig(0)) relies on.
    void start(AppConfig config) {
        if (config.docks.size() >= 2) {
            config.docks[0].items = {newItem(ItemKind::app, "Mail"), newItem(ItemKind::trash)};
            config.docks[1].items = {newItem(ItemKind::file, "Notes")};
        }
        // Validation comes before the write, so the file already holds the validated form when the
        // new store reads it.
        config = config.validated();
        writeSettled(config);
        store = makeStore();
    }

    const AppConfig& config() const { return store->config(); }
    // Gives a reference into the store's present configuration. A test that compares a Dock before
    // and after an operation has to copy it first; an index past the end throws.
    const DockConfig& dock(std::size_t index) const { return config().docks.at(index); }

    // Runs an operation and checks that it recorded exactly one undo step, which brings
    // back the configuration from before it.
    template <typename Operation>
    void expectOneUndoStep(Operation&& operation) {
        // A copy, not a reference: the operation changes the object that config() refers to.
        const AppConfig before = config();
        const std::size_t steps = store->undoStack().size();
        operation();
        // Ends the helper when nothing changed, because the undo below could then take back an
        // earlier step and give misleading failures. The assertion leaves only this helper, so the
        // calling test goes on.
        ASSERT_NE(config(), before) << "the operation changed nothing";
        EXPECT_EQ(store->undoStack().size(), steps + 1);
        const AppConfig after = config();
        store->undo();
        EXPECT_EQ(config(), before);
        // The helper ends on the redone state, so the caller can go on to inspect what the
        // operation produced.
        store->redo();
        EXPECT_EQ(config(), after);
    }

    // Runs an operation and checks that the configuration and history stayed as they were.
    template <typename Operation>
    void expectNoChange(Operation&& operation) {
        const AppConfig before = config();
        const std::size_t steps = store->undoStack().size();
        operation();
        EXPECT_EQ(config(), before);
        // Compares the number of steps as well, since an operation that records a step without
        // changing anything would pass the comparison above.
        EXPECT_EQ(store->undoStack().size(), steps);
    }

    std::unique_ptr<DockStore> store;
};

TEST_F(DockStoreEditTest, AddItemRefusesWithTheReasonAndChangesNothing) {
    // The texts go through L() here too, so the comparison holds in whichever language the tests
    // run.
    const std::string missing = L("这个 Dock 已移除，请选择其他 Dock。");
    struct Case {
        const char* name;
        ItemKind kind;
        std::optional<Uuid> dock;
        bool clearSelection;
        std::size_t fill;  // spacers added to the first Dock beforehand
        std::string message;
    };
    // Copied out because the loop replaces the store, which would leave a reference into the old
    // configuration dangling.
    const Uuid first = dock(0).id;
    // A nullopt dock means the selected one. The first row also clears the selection, so no target
    // is left; the last row keeps it, so its item is aimed at the first Dock.
    const std::vector<Case> cases{
        {"no Dock and no selection", ItemKind::app, std::nullopt, true, 0, missing},
        {"unknown Dock", ItemKind::app, Uuid::random(), false, 0, missing},
        {"second Trash", ItemKind::trash, first, false, 0, L("每个 Dock 只能有一个废纸篓。")},
        {"257th item", ItemKind::spacer, std::nullopt, false, 254, L("每个 Dock 最多 256 个组件。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = makeStore();
        // The Dock already holds Mail and the Trash, so 2 + 254 = 256 items fill it exactly and
        // the item added afterwards would be the 257th. newItem runs once per spacer because
        // repeated ids would not pass validation.
        if (c.fill) {
            store->mutate([&](AppConfig& config) {
                for (std::size_t index = 0; index < c.fill; ++index)
                    config.docks[0].items.push_back(newItem(ItemKind::spacer));
            });
            ASSERT_EQ(dock(0).items.size(), 256u);
        }
        if (c.clearSelection) store->setSelectedID(std::nullopt);
        // Clears what earlier steps may have left, so the text compared below must come from this
        // call.
        store->setMessage(std::string());
        expectNoChange([&] { EXPECT_FALSE(store->addItem(newItem(c.kind), c.dock)); });
        EXPECT_EQ(store->message(), c.message);
    }
}

TEST_F(DockStoreEditTest, AddItemAppendsTheItemAsItIsToTheSelectedDock) {
    const DockItem item = newItem(ItemKind::folder, "Downloads");
    expectOneUndoStep([&] { EXPECT_TRUE(store->addItem(item)); });
    // The whole item is compared, id included: addItem stores the caller's item and does not give
    // it a new id.
    EXPECT_EQ(dock(0).items.back(), item);
    // The same item again would repeat its id: validation refuses it.
    expectNoChange([&] { EXPECT_FALSE(store->addItem(item)); });
    EXPECT_EQ(store->message(), L("存在重复组件 ID"));
}

TEST_F(DockStoreEditTest, AddDockStaggersFloatingDocksAndSelectsEach) {
    start(settledConfig(0));
    // The template neither hides nor reserves space, and under these settings the added Docks come
    // out floating. The next test covers a hiding template, whose placement is kept.
    store->mutate([](AppConfig& config) {
        config.defaults.behavior.autoHide = false;
        config.defaults.behavior.reserveSpace = false;
    });
    // Heights rise by 0.15 from 0.25, so the fourth Dock lands at 0.25 + 3 * 0.15 = 0.70. The
    // fifth starts over at 0.25.
    const std::vector<double> expected{0.25, 0.40, 0.55, 0.70, 0.25};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        expectOneUndoStep([&] {
            store->addDock();
            // Checked inside the operation, before the helper's undo and redo run and can affect
            // the selection.
            EXPECT_EQ(store->selectedID(), config().docks.back().id);
        });
        const DockConfig& added = config().docks.back();
        EXPECT_EQ(added.placement.edge, Edge::floating);
        // The steps are sums of fractions with no exact binary form, so a small tolerance replaces
        // an exact comparison.
        EXPECT_NEAR(added.placement.y, expected[index], 1e-12);
        EXPECT_EQ(kinds(added), (std::vector{ItemKind::finder, ItemKind::runningApps, ItemKind::trash}));
    }
    EXPECT_EQ(config().docks[0].name, L("Dock"));
    EXPECT_EQ(config().docks[1].name, L("Dock") + " 2");
}

TEST_F(DockStoreEditTest, AddDockFromATemplateTakenFromADockSharesNothingWithIt) {
    // "Use as template" stores a whole Dock, ids and shortcut included.
    store->mutate([](AppConfig& config) {
        config.docks[0].behavior.shortcutKey = 12;
        config.docks[0].behavior.shortcutLabel = "Q";
        config.docks[0].behavior.autoHide = true;
        config.defaults = config.docks[0];
    });
    store->addDock();
    // Both references are taken after addDock, because adding to the vector of Docks may move its
    // elements.
    const DockConfig& original = dock(0);
    const DockConfig& added = config().docks.back();
    ASSERT_EQ(config().docks.size(), 3u);
    EXPECT_NE(added.id, original.id);
    EXPECT_EQ(kinds(added), kinds(original));
    for (std::size_t index = 0; index < added.items.size(); ++index)
        EXPECT_NE(added.items[index].id, original.items[index].id);
    EXPECT_EQ(added.behavior.shortcutKey, -1);
    EXPECT_EQ(added.behavior.shortcutLabel, "");
    // A hiding Dock keeps the template's placement.
    EXPECT_EQ(added.placement, original.placement);
}

TEST_F(DockStoreEditTest, CreateDockNamesItSelectsItAndSavesAtOnce) {
    std::optional<Uuid> id;
    expectOneUndoStep([&] {
        // The given name is already in use. The id is kept outside the lambda, so it can be
        // compared after the store has been replaced.
        id = store->createDock(DockConfig("Dock 1", uuids));
        EXPECT_EQ(store->selectedID(), id);
    });
    ASSERT_TRUE(id);
    // The number is added to the whole requested name: "Dock 1" is taken, so the result is "Dock 1
    // 2" and not "Dock 3".
    EXPECT_EQ(config().docks.back().name, "Dock 1 2");
    // Undo and redo queued a save; the one of the creation itself was written at once.
    store = makeStore();
    EXPECT_EQ(config().docks.back().id, *id);
}

TEST_F(DockStoreEditTest, CreateDockRefusesWhenEveryNotchSlotIsTaken) {
    // Four edges times three alignments give 12 notches, and "*" puts each of them on every
    // display, so no display has a free place left.
    store->mutate([&](AppConfig& config) {
        config.docks.clear();
        for (Edge edge : {Edge::bottom, Edge::top, Edge::left, Edge::right}) {
            for (double alignment : {0.0, 0.5, 1.0}) {
                DockConfig notch("Notch", uuids);
                notch.displayIDs = {"*"};
                notch.style.notch = true;
                notch.placement.edge = edge;
                notch.placement.alignment = alignment;
                config.docks.push_back(notch);
            }
        }
    });
    // Makes sure the change was accepted with all twelve notches; with one missing, the creation
    // below could succeed.
    ASSERT_EQ(config().docks.size(), 12u);
    DockConfig notch("New", uuids);
    notch.style.notch = true;
    // The Dock selected at the start was removed by the clear() above. Selecting one that exists
    // lets the last check show that a refused creation leaves the selection where it was.
    store->setSelectedID(config().docks.front().id);
    expectNoChange([&] { EXPECT_EQ(store->createDock(notch), std::nullopt); });
    EXPECT_EQ(store->message(), L("当前屏幕的 Notch 位置已满，请先调整现有 Dock"));
    EXPECT_EQ(store->selectedID(), config().docks.front().id);
}

TEST_F(DockStoreEditTest, CreateDockFromACopyOfAnExistingDockGetsItsOwnIdsAndNoSharedShortcut) {
    store->edit(dock(0).id, [](DockConfig& dock) {
        dock.behavior.shortcutKey = 12;
        dock.behavior.shortcutLabel = "Q";
    });
    // A copy, because createDock adds to the vector and the first Dock is later compared with its
    // state from before.
    const DockConfig original = dock(0);
    DockConfig copy = original;  // what a plan made from a template of this Dock holds
    const std::optional<Uuid> id = store->createDock(copy);
    ASSERT_TRUE(id) << store->message();
    const DockConfig& created = config().docks.back();
    EXPECT_NE(created.id, original.id);
    EXPECT_EQ(created.id, *id);
    // insert() reports false for an id already in the set, so this one pass proves that item ids
    // are unique across all Docks, not just between the copy and its source.
    std::set<Uuid> itemIDs;
    for (const DockConfig& each : config().docks)
        for (const DockItem& item : each.items) EXPECT_TRUE(itemIDs.insert(item.id).second);
    EXPECT_EQ(created.behavior.shortcutKey, -1);
    EXPECT_EQ(created.behavior.shortcutLabel, "");
    EXPECT_EQ(dock(0), original);

    // A shortcut no other Dock uses stays.
    copy.behavior.shortcutKey = 13;
    store->createDock(copy);
    EXPECT_EQ(config().docks.back().behavior.shortcutKey, 13);
}

TEST_F(DockStoreEditTest, DuplicateAddsAnIndependentCopyOfTheSelectedDock) {
    // Sets two things a duplicate must not take over: the shortcut, which comes back as -1, and
    // the binding to a display, which comes back empty.
    store->edit(dock(0).id, [](DockConfig& dock) {
        dock.behavior.shortcutKey = 12;
        dock.displayIDs = {"D1"};
    });
    expectOneUndoStep([&] {
        store->duplicate();
        EXPECT_EQ(store->selectedID(), config().docks.back().id);
    });
    const DockConfig& copy = config().docks.back();
    EXPECT_EQ(copy.name, "Dock 1 " + L("Copy"));
    EXPECT_NE(copy.id, dock(0).id);
    EXPECT_EQ(copy.behavior.shortcutKey, -1);
    EXPECT_TRUE(copy.displayIDs.empty());
    EXPECT_NE(copy.items.front().id, dock(0).items.front().id);

    // With a selection that matches no Dock there is nothing to copy, and duplicate() leaves the
    // configuration and history alone.
    store->setSelectedID(Uuid::random());
    expectNoChange([&] { store->duplicate(); });
}

TEST_F(DockStoreEditTest, RemoveDockDropsItsVisibilityStateAndRepairsTheSelection) {
    const Uuid first = dock(0).id;
    const Uuid second = dock(1).id;
    // This id belongs to no Dock but has an entry in all three visibility containers, like state
    // left behind by a Dock that no longer exists.
    const Uuid gone = Uuid::random();
    store->setHiddenDocks({first, gone});
    store->setDockHiddenSources({{first, DockVisibilitySource::manual}, {gone, DockVisibilitySource::url}});
    store->setFocusVisibilityOverrides({{first, true}, {gone, false}});

    // Removing an unknown Dock records no undo step, yet its leftover visibility entries are
    // dropped. Those of the first Dock must survive.
    expectNoChange([&] { store->removeDock(gone); });
    EXPECT_EQ(store->hiddenDocks(), DockStore::DockIDSet{first});
    EXPECT_EQ(store->dockHiddenSources().count(gone), 0u);
    EXPECT_EQ(store->focusVisibilityOverrides().count(gone), 0u);

    expectOneUndoStep([&] { store->removeDock(first); });
    // The helper ended on the redo, so the Dock is already out of the configuration. This second
    // call therefore works on an id without a Dock, as the one for `gone` did.
    store->removeDock(first);
    EXPECT_EQ(config().docks.size(), 1u);
    EXPECT_TRUE(store->hiddenDocks().empty());
    EXPECT_TRUE(store->dockHiddenSources().empty());
    EXPECT_TRUE(store->focusVisibilityOverrides().empty());
    // The first Dock was the selected one, so its removal passes the selection on to the Dock that
    // remains.
    EXPECT_EQ(store->selectedID(), second);
}

TEST_F(DockStoreEditTest, CopiedSettingsArePastedOntoOneDockOnly) {
    // Nothing has been copied yet, so pasting has no settings to apply and must not record a step.
    expectNoChange([&] { store->pasteSettings(dock(1).id); });

    store->edit(dock(0).id, [](DockConfig& dock) { dock.style.iconSize = 64; });
    store->copySettings(dock(0), "display-2");
    EXPECT_EQ(store->message(), L("已复制外观与交互设置。"));
    // Told beside the Dock it came from, on the menu's display.
    EXPECT_TRUE(store->messageBesideDock());
    const auto told = store->windowFeedback().windowOpeningFeedback();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->dock, dock(0).id);
    EXPECT_EQ(told->message, L("已复制外观与交互设置。"));
    ASSERT_TRUE(told->origin);
    EXPECT_EQ(told->origin->display, "display-2");
    ASSERT_TRUE(store->settingsClipboard());

    // The third Dock is a bystander: its icon size shows that the paste reached the named Dock
    // alone.
    store->mutate([&](AppConfig& config) { config.docks.emplace_back("Dock 3", uuids); });
    expectOneUndoStep([&] { store->pasteSettings(dock(1).id); });
    EXPECT_EQ(dock(1).style.iconSize, 64);
    EXPECT_NE(dock(2).style.iconSize, 64);
    // Pasting does not use up the copied settings; they remain available for another Dock.
    EXPECT_TRUE(store->settingsClipboard());
}

TEST_F(DockStoreEditTest, MoveItemWithinAndBetweenDocks) {
    // The ids are copied before any move, since positions such as items[0] refer to other items
    // afterwards.
    const Uuid mail = dock(0).items[0].id;
    const Uuid trash = dock(0).items[1].id;
    const Uuid notes = dock(1).items[0].id;

    // Three calls that must do nothing: an item placed before itself, an unknown item, and an
    // unknown target Dock.
    expectNoChange([&] { store->moveItem(mail, dock(0).id, mail); });
    expectNoChange([&] { store->moveItem(Uuid::random(), dock(0).id); });
    expectNoChange([&] { store->moveItem(mail, Uuid::random()); });

    // To the end of its own Dock: same item, same id.
    expectOneUndoStep([&] { store->moveItem(mail, dock(0).id); });
    // The Trash was created without a name, so the expected one is read from another nameless
    // Trash instead of being written out here.
    EXPECT_EQ(itemNames(dock(0)), (std::vector<std::string>{newItem(ItemKind::trash).name, "Mail"}));
    EXPECT_EQ(dock(0).items[1].id, mail);
    // Already last: nothing to record.
    expectNoChange([&] { store->moveItem(mail, dock(0).id); });

    // Into the other Dock before an item that is not there: appended.
    expectOneUndoStep([&] { store->moveItem(mail, dock(1).id, trash); });
    EXPECT_EQ(itemNames(dock(1)), (std::vector<std::string>{"Notes", "Mail"}));
    EXPECT_EQ(dock(1).items[1].id, mail);
    // The same call within one Dock, now with an anchor that exists: Mail goes from behind Notes
    // to in front of it.
    store->moveItem(mail, dock(1).id, notes);
    EXPECT_EQ(itemNames(dock(1)), (std::vector<std::string>{"Mail", "Notes"}));

    // A Trash into a Dock that has one.
    store->addItem(newItem(ItemKind::trash), dock(1).id);
    expectNoChange([&] { store->moveItem(trash, dock(1).id); });
    EXPECT_EQ(store->message(), L("每个 Dock 只能有一个废纸篓。"));
}

TEST_F(DockStoreEditTest, TransferItemsConfirmsOnlyWhatChanged) {
    const Uuid mail = dock(0).items[0].id;
    const Uuid notes = dock(1).items[0].id;

    // The last argument chooses between copying (false) and moving (true). A copy gets a new id,
    // checked below, while a moved item keeps its own.
    expectOneUndoStep([&] { store->transferItems({mail}, {dock(1).id}, false); });
    EXPECT_EQ(store->message(), L("已复制组件，可以撤销。"));
    EXPECT_EQ(itemNames(dock(1)), (std::vector<std::string>{"Notes", "Mail"}));
    EXPECT_NE(dock(1).items[1].id, mail);

    store->setMessage(std::string());
    expectOneUndoStep([&] { store->transferItems({notes}, {dock(0).id}, true); });
    EXPECT_EQ(store->message(), L("已移动组件，可以撤销。"));
    // The moved item lands at the very end, behind the Trash. The last check of this test depends
    // on that position.
    EXPECT_EQ(dock(0).items.back().id, notes);

    struct Refusal {
        std::set<Uuid> items;
        std::set<Uuid> docks;
        std::string message;
    };
    // One set is unknown in each row, first the items and then the Docks, and each has its own
    // text.
    for (const Refusal& refusal : std::vector<Refusal>{
             {{Uuid::random()}, {dock(1).id}, L("所选组件已发生变化，请重新选择")},
             {{mail}, {Uuid::random()}, L("请选择有效的目标 Dock")},
         }) {
        store->setMessage(std::string());
        expectNoChange([&] { store->transferItems(refusal.items, refusal.docks, false); });
        EXPECT_EQ(store->message(), refusal.message);
    }

    // Moving the last item of a Dock to the end of that Dock changes nothing.
    store->setMessage(std::string());
    // Notes has been last in the first Dock since the move above, so it would land where it
    // already is. The message stays empty, as a confirmation would offer to undo a step that does
    // not exist.
    expectNoChange([&] { store->transferItems({notes}, {dock(0).id}, true); });
    EXPECT_EQ(store->message(), "");
}

TEST_F(DockStoreEditTest, AddURLsTurnsPathsIntoItemsInOrder) {
    std::filesystem::create_directories(path("Projects/"));
    write("Letters/draft.txt", "x");
    // Covers both ways a kind is found: Projects is a folder because it exists as one on disk,
    // while the missing PDF has nothing on disk and counts as a file. The ending .DESKTOP is
    // recognised in capitals too. Projects appears twice, with and without a slash, and both are
    // added.
    const std::vector<std::string> paths{
        "/usr/share/applications/firefox.desktop", path("Projects"),    path("Projects") + "/",
        path("missing/Report.final.pdf"),          "/opt/Tool.DESKTOP", path("Letters/draft.txt"),
    };
    // The Trash serves as the anchor, so the new items go between Mail and the Trash: 2 + 6 = 8
    // items.
    const Uuid trash = dock(0).items[1].id;
    expectOneUndoStep([&] { store->addURLs(paths, std::nullopt, trash); });

    const std::vector<DockItem>& items = dock(0).items;
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front().name, "Mail");
    EXPECT_EQ(items.back().id, trash);
    // Only the last extension is cut from a name: "Report.final.pdf" becomes "Report.final".
    const std::vector<std::pair<ItemKind, std::string>> expected{
        {ItemKind::app, "firefox"},       {ItemKind::folder, "Projects"}, {ItemKind::folder, "Projects"},
        {ItemKind::file, "Report.final"}, {ItemKind::app, "Tool"},        {ItemKind::file, "draft"},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(paths[index]);
        // Mail holds position 0, so path number index is found at index + 1.
        EXPECT_EQ(items[index + 1].kind, expected[index].first);
        EXPECT_EQ(items[index + 1].name, expected[index].second);
        // The target keeps the path exactly as given, including the trailing slash that the name
        // does without.
        EXPECT_EQ(items[index + 1].target, paths[index]);
    }

    store->setSelectedID(std::nullopt);
    expectNoChange([&] { store->addURLs(paths); });
    expectNoChange([&] { store->addURLs(paths, Uuid::random()); });
    EXPECT_NE(store->message(), L("这个 Dock 已移除，请选择其他 Dock。"));
}

// A desktop entry is called what it calls its application, in the user's language; one
// whose name cannot be read keeps its file's name.
TEST_F(DockStoreEditTest, AddURLsNamesAnEntryByItsOwnName) {
    // Stands in for the lookup of application names. Returning nullopt means the name could not be
    // read, and the item is then named after its file.
    store->setApplicationNames([](const std::string& entry) -> std::optional<std::string> {
        if (entry == "/usr/share/applications/galculator.desktop") return "计算器";
        return std::nullopt;
    });
    store->addURLs({"/usr/share/applications/galculator.desktop", "/usr/share/applications/dillo.desktop",
                    path("notes.desktop.txt")},
                   dock(1).id);
    const std::vector<DockItem>& items = dock(1).items;
    // Guards the positions counted from the end: with fewer than three items, size() - 3 would
    // wrap around to a huge index.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[items.size() - 3].name, "计算器");
    EXPECT_EQ(items[items.size() - 2].name, "dillo");
    EXPECT_EQ(items[items.size() - 1].name, "notes.desktop") << "a file that is no entry is not asked about";
}

TEST_F(DockStoreEditTest, AddURLsLooksAtPathsThroughTheStoresFileSystem) {
    std::filesystem::create_directories(path("Projects"));
    std::filesystem::create_directories(path("Archive"));
    // Set up right before addURLs, so that the status call for Projects is the one that fails.
    // Archive comes second and is recognised as a folder as usual.
    failNext(zavorovu::FileSystemCall::status);
    store->addURLs({path("Projects"), path("Archive")}, dock(1).id);
    // Confirms that the planned failure was really met; otherwise the store would have looked at
    // the path by some other way.
    EXPECT_TRUE(fileSystem.failed());
    // The folder the store's file system could not look at is taken for a file.
    EXPECT_EQ(kinds(dock(1)), (std::vector<ItemKind>{ItemKind::file, ItemKind::file, ItemKind::folder}));
}

TEST_F(DockStoreEditTest, PickFilesAsksThePanelAndAddsWhatWasChosen) {
    auto panel = std::make_shared<ScriptedOpenPanel>();
    store->setOpenPanel(panel);
    // Answers are handed out in order: the first call is cancelled, the second gets one
    // application. The third call has none prepared and matters only for the request it makes.
    panel->answer(std::nullopt);
    panel->answer(std::vector<std::string>{"/usr/share/applications/org.gnome.Terminal.desktop"});

    expectNoChange([&] { store->pickFiles(false, true, dock(1).id); });
    expectOneUndoStep([&] { store->pickFiles(true, false, dock(1).id); });
    EXPECT_EQ(itemNames(dock(1)), (std::vector<std::string>{"Notes", "org.gnome.Terminal"}));
    store->pickFiles(false, false);

    // The cancelled call counts too, because the panel had been asked before the user gave up.
    ASSERT_EQ(panel->requests().size(), 3u);
    OpenPanelRequest folders{L("选择文件夹"), std::nullopt, true, false, true, false};
    // Choosing applications is the one request that names a folder to start in; the other two pass
    // nullopt.
    OpenPanelRequest apps{L("选择应用程序"), std::string(OpenPanel::applicationsFolder), true, true, true, true};
    OpenPanelRequest files{L("添加文件或文件夹"), std::nullopt, true, true, true, false};
    EXPECT_EQ(panel->requests()[0], folders);
    EXPECT_EQ(panel->requests()[1], apps);
    EXPECT_EQ(panel->requests()[2], files);
}

TEST_F(DockStoreEditTest, ConfigureItemAsksForTheEditor) {
    // Collects the signals in the order they arrive. The Dock must be selected before the page is
    // requested, and the page before the editor, so that a listener to a later signal already
    // finds the earlier state in place.
    std::vector<std::string> order;
    QObject::connect(store.get(), &DockStore::selectedIDChanged, [&] { order.push_back("selected"); });
    QObject::connect(&store->settingsRequests(), &SettingsRequestState::managerPageRequestChanged,
                     [&] { order.push_back("page"); });
    QObject::connect(&store->settingsRequests(), &SettingsRequestState::requestedEditorChanged,
                     [&] { order.push_back("editor"); });
    const Uuid notes = dock(1).items[0].id;
    expectNoChange([&] { store->configureItem(dock(1).id, notes); });
    EXPECT_EQ(store->selectedID(), dock(1).id);
    EXPECT_EQ(store->settingsRequests().managerPageRequest(), 1);
    EXPECT_EQ(store->settingsRequests().requestedEditor(), (ItemEditorRequest{dock(1).id, notes}));
    EXPECT_EQ(order, (std::vector<std::string>{"selected", "page", "editor"}));
}

TEST_F(DockStoreEditTest, EditItemChecksTheChangedKindAgainstTheOtherItems) {
    const Uuid mail = dock(0).items[0].id;
    const Uuid trash = dock(0).items[1].id;
    // Turning Mail into a second Trash is refused by the same rule that addItem and moveItem
    // apply.
    expectNoChange([&] { store->editItem(dock(0).id, mail, [](DockItem& item) { item.kind = ItemKind::trash; }); });
    EXPECT_EQ(store->message(), L("每个 Dock 只能有一个废纸篓。"));
    expectNoChange([&] { store->editItem(dock(0).id, trash, [](DockItem&) {}); });
    // Mail exists, but in the other Dock: the item is looked up only in the Dock named by the
    // call.
    expectNoChange([&] { store->editItem(dock(1).id, mail, [](DockItem& item) { item.name = "X"; }); });

    // Editing the Trash itself goes through, so its own presence does not count as a second Trash.
    expectOneUndoStep(
        [&] { store->editItem(dock(0).id, trash, [](DockItem& item) { item.options["hidden"] = "true"; }); });
    EXPECT_EQ(dock(0).items[1].options.at("hidden"), "true");
}

// Two Docks bound to one display each and one on every display, with shared items.
class DockStoreSharedSettingsTest : public DockStoreEditTest {
protected:
    // Does not call start(), which would replace the items with the ones for separate Docks. Each
    // Dock gets its own Mail and Trash here, with different ids.
    void SetUp() override {
        AppConfig config = settledConfig(3);
        config.itemsMode = ItemsMode::shared;
        config.docks[0].displayIDs = {"D1"};
        config.docks[1].displayIDs = {"D2"};
        config.docks[2].displayIDs = {"*"};
        for (DockConfig& dock : config.docks) dock.items = {newItem(ItemKind::app, "Mail"), newItem(ItemKind::trash)};
        // Brings the shared items into step before the file is written, so a later difference
        // comes from the edit under test.
        zavorovu::synchronizeDisplayItems(config, AppConfig(), std::nullopt, uuids);
        config = config.validated();
        writeSettled(config);
        store = makeStore();
    }

    // The Dock menu's "add separator": a new divider before the Trash.
    static DockStore::DockChange addSeparator(const DockItem& divider) {
        // The divider is captured by copy, so the returned change does not depend on the
        // argument's lifetime. Without a Trash, find_if gives end() and the divider is appended.
        return [divider](DockConfig& dock) {
            auto trash = std::find_if(dock.items.begin(), dock.items.end(),
                                      [](const DockItem& item) { return item.kind == ItemKind::trash; });
            dock.items.insert(trash, divider);
        };
    }
};

TEST_F(DockStoreSharedSettingsTest, ASingleDisplayDocksEditReachesItsGroupWithItsOwnItemIDs) {
    // A copy of the Dock on every display, which stands outside the group and must come through
    // the edit unchanged.
    const DockConfig everywhere = dock(2);
    expectOneUndoStep([&] { store->editDockSettings(dock(1).id, addSeparator(newItem(ItemKind::divider))); });
    const std::vector<ItemKind> expected{ItemKind::app, ItemKind::divider, ItemKind::trash};
    EXPECT_EQ(kinds(dock(0)), expected);
    EXPECT_EQ(kinds(dock(1)), expected);
    // The change inserts the same divider, with one id, wherever it is run. Different ids here
    // show that the store gives the other Dock's item an id of its own.
    EXPECT_NE(dock(0).items[1].id, dock(1).items[1].id);
    EXPECT_EQ(dock(2), everywhere);

    // The same in the other direction and for a style setting: an edit of the first Dock reaches
    // the second, but not the third.
    expectOneUndoStep([&] { store->editDockSettings(dock(0).id, [](DockConfig& dock) { dock.style.iconSize = 30; }); });
    EXPECT_EQ(dock(1).style.iconSize, 30);
    EXPECT_NE(dock(2).style.iconSize, 30);
}

TEST_F(DockStoreSharedSettingsTest, ADockOutsideTheGroupIsEditedAlone) {
    // Copies of both grouped Docks, because the edit must not spread from the Dock on every
    // display to them.
    const DockConfig first = dock(0);
    const DockConfig second = dock(1);
    expectOneUndoStep([&] { store->editDockSettings(dock(2).id, addSeparator(newItem(ItemKind::divider))); });
    EXPECT_EQ(kinds(dock(2)), (std::vector{ItemKind::app, ItemKind::divider, ItemKind::trash}));
    EXPECT_EQ(dock(0), first);
    EXPECT_EQ(dock(1), second);
    expectNoChange(
        [&] { store->editDockSettings(Uuid::random(), [](DockConfig& dock) { dock.style.iconSize = 30; }); });
}

TEST_F(DockStoreEditTest, EditDockSettingsWithSeparateItemsEditsOneDock) {
    const DockConfig second = dock(1);
    // Flips the value instead of setting it, so the edit is a real change whatever the default is.
    expectOneUndoStep([&] {
        store->editDockSettings(dock(0).id,
                                [](DockConfig& dock) { dock.style.magnification = !dock.style.magnification; });
    });
    EXPECT_EQ(dock(1), second);
}

TEST_F(DockStoreEditTest, SelectedAndPresentedConfiguration) {
    EXPECT_EQ(store->selected(), dock(0));
    // An id that matches no Dock gives no selected Dock; the store does not fall back to the first
    // one.
    store->setSelectedID(Uuid::random());
    EXPECT_EQ(store->selected(), std::nullopt);

    // Without a Focus selection, what is presented equals the stored configuration.
    EXPECT_EQ(store->presentationConfig(), config());
    store->edit(dock(1).id, [](DockConfig& dock) { dock.enabled = false; });
    // The Dock was switched off just before, so finding it enabled below must come from Focus. The
    // stored configuration still has it disabled, so the selection affects what is presented and
    // not what is kept.
    store->setFocusSelection(zavorovu::FocusDockSelection(std::nullopt, {dock(1).id}, {}));
    EXPECT_TRUE(store->presentationConfig().docks[1].enabled);
    EXPECT_FALSE(dock(1).enabled);
}

// The presented configuration follows the Focus selection as the visibility requests
// change it: a Dock shown over the selection is drawn, one hidden from it is not.
TEST_F(DockStoreEditTest, PresentedConfigurationAppliesTheFocusOverrides) {
    // Both Docks are off in the stored configuration, so one presented as enabled can only have
    // been turned on by the Focus state.
    store->edit(dock(0).id, [](DockConfig& dock) { dock.enabled = false; });
    store->edit(dock(1).id, [](DockConfig& dock) { dock.enabled = false; });
    store->setFocusSelection(zavorovu::FocusDockSelection(std::set<Uuid>{dock(0).id}, {dock(0).id}, {}));
    // The overrides go against the selection on both sides: the first Dock is selected but hidden,
    // the second is not selected but shown. The override decides in both cases.
    store->setFocusVisibilityOverrides({{dock(0).id, false}, {dock(1).id, true}});
    const auto presented = store->presentationConfig();
    EXPECT_FALSE(presented.docks[0].enabled);
    EXPECT_TRUE(presented.docks[1].enabled);
}

}  // namespace
}  // namespace veskadock::test
