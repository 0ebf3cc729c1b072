/*
 * Builds Dock menus from a real store on a test config, chooses rows by title, and checks what the
 * choice did to the config, the undo stack, the edit session or the hidden Docks. A test first
 * calls the fixture's start, which writes the config and creates the store, and then builds its
 * menu from the inputs helper. Rows act on that store, so results are read back through it rather
 * than from the menu. Titles, check marks and enabled flags are examined on the menu that was
 * built, so a test that expects them to change builds another.
 */
#include "VeskaDock/menus/DockMenuContent.h"
#include "VeskaDock/menus/DockMinimizeEffect.h"

#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;

// The title goes through the same localization as the menu's own, so callers pass the key and not
// the translated text. The result points into the menu's items and is good only while that menu
// lives; null means no row has the title, which several tests assert on purpose.
const DockMenuItem* entry(const DockMenu& menu, const std::string& title) {
    for (const DockMenuItem& item : menu.items)
        if (item.title == zavorovu::L(title)) return &item;
    return nullptr;
}

// A failed ASSERT returns from this helper only: the test is marked failed but runs on after the
// call. Callers may pass a menu made in the same expression, as the temporary lives until the
// action has returned.
void choose(const DockMenu& menu, const std::string& title) {
    const DockMenuItem* found = entry(menu, title);
    ASSERT_NE(found, nullptr) << title;
    ASSERT_TRUE(found->action) << title;
    found->action();
}

// Leaves the item ids out, since ids are drawn from a generator and an expected list could not
// name them.
std::vector<ItemKind> kinds(const DockConfig& dock) {
    std::vector<ItemKind> out;
    for (const DockItem& item : dock.items) out.push_back(item.kind);
    return out;
}

class DockMenuContentTest : public DockStoreTest {
protected:
    // Has to run before dock() or inputs(), because the store is null until then. Changes made by
    // prepare are in place before validation and writing, so the store starts with them and no
    // edit is recorded for them.
    void start(const std::function<void(AppConfig&)>& prepare = {}) {
        AppConfig config = settledConfig();
        if (prepare) prepare(config);
        writeSettled(config.validated());
        store = makeStore();
    }

    const DockConfig& dock(std::size_t index) const { return store->config().docks.at(index); }

    // Sets no minimize effect, so menus from these inputs lack the "Minimize using" row unless the
    // test fills that field in afterwards.
    dockMenuContent::Inputs inputs(std::size_t index, std::function<void()> manage = {}) {
        return {*store, uuids, dock(index), std::nullopt, std::move(manage)};
    }

    std::unique_ptr<DockStore> store;
};

TEST_F(DockMenuContentTest, AddSeparatorGoesBeforeTheTrashOrTheRunningApplications) {
    using K = ItemKind;
    struct Case {
        std::vector<K> before;
        std::vector<K> after;
    };
    // The divider goes directly before the first trash or running applications item, wherever that
    // stands: app, runningApps, app gets it at index 1, not at the end. With neither present it is
    // appended, also to an empty Dock. The last case shows that spaceApps does not count as such a
    // place: the divider lands after it, before the trash.
    const std::vector<Case> cases{
        {{K::finder, K::app, K::trash}, {K::finder, K::app, K::divider, K::trash}},
        {{K::app, K::runningApps, K::app}, {K::app, K::divider, K::runningApps, K::app}},
        {{K::app, K::app}, {K::app, K::app, K::divider}},
        {{}, {K::divider}},
        {{K::app, K::spaceApps, K::trash}, {K::app, K::spaceApps, K::divider, K::trash}},
    };
    // addDivider works on a bare DockConfig, so these cases need no store and run before start().
    for (const Case& c : cases) {
        DockConfig made;
        for (K kind : c.before) made.items.emplace_back(kind, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
        dockMenuContent::addDivider(made, uuids);
        EXPECT_EQ(kinds(made), c.after);
    }

    start();
    const std::size_t before = dock(0).items.size();
    choose(*dockMenuContent::backgroundMenu(inputs(0)), "Add Separator");
    EXPECT_EQ(dock(0).items.size(), before + 1);
    EXPECT_EQ(store->undoStack().size(), 1u) << "one undo step";
}

TEST_F(DockMenuContentTest, InTheSharedModeEachSingleDisplayDockChanges) {
    // Magnification starts out different on the two Docks so that inverting each value can be told
    // from copying one to both: false and true must become true and false, whereas copying would
    // leave them equal.
    start([](AppConfig& config) {
        config.itemsMode = zavorovu::ItemsMode::shared;
        config.docks[0].displayIDs = {"DISPLAY-A"};
        config.docks[1].displayIDs = {"DISPLAY-B"};
        config.docks[0].style.magnification = false;
        config.docks[1].style.magnification = true;
        config.docks[0].behavior.autoHide = false;
    });
    // One menu serves all three choices. Its titles come from the first Dock, where hiding and
    // magnification are both off, hence "On" in both rows even though the second Dock already
    // magnifies.
    const auto menu = dockMenuContent::backgroundMenu(inputs(0));
    choose(*menu, "Add Separator");
    for (std::size_t index : {0u, 1u}) {
        const auto shown = kinds(dock(index));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), ItemKind::divider), 1) << "each Dock gets its own divider";
    }
    EXPECT_NE(dock(0).items, dock(1).items) << "with ids of its own";
    choose(*menu, "Turn Hiding On");
    EXPECT_TRUE(dock(0).behavior.autoHide);
    EXPECT_TRUE(dock(1).behavior.autoHide);
    choose(*menu, "Turn Magnification On");
    EXPECT_TRUE(dock(0).style.magnification) << "each Dock's own value inverted";
    EXPECT_FALSE(dock(1).style.magnification);
}

TEST_F(DockMenuContentTest, TitlesFollowTheDockAndPositionsActOnlyWhenTurnedOn) {
    start([](AppConfig& config) {
        config.docks[0].behavior.autoHide = true;
        config.docks[0].placement.edge = zavorovu::Edge::floating;
    });
    const auto menu = dockMenuContent::backgroundMenu(inputs(0));
    EXPECT_NE(entry(*menu, "Turn Hiding Off"), nullptr);
    const DockMenuItem* position = entry(*menu, "Position on Screen");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(position->submenu);
    for (const auto& choice : position->submenu->items) EXPECT_FALSE(choice.on) << "a floating Dock: none checked";
    EXPECT_EQ(entry(*menu, "Minimize using"), nullptr) << "no window manager's effect to choose";
    choose(*position->submenu, "Bottom");
    EXPECT_EQ(dock(0).placement.edge, zavorovu::Edge::bottom);
    // Counted after the move to the bottom edge, which is an edit itself, so that only the
    // repeated choice is measured.
    const std::size_t steps = store->undoStack().size();
    const auto again = dockMenuContent::backgroundMenu(inputs(0));
    // The pointer leads into the submenu held by the second menu, which therefore stays in a
    // variable until the action has run.
    const DockMenuItem* bottom = entry(*entry(*again, "Position on Screen")->submenu, "Bottom");
    EXPECT_TRUE(bottom->on);
    bottom->action();
    EXPECT_EQ(store->undoStack().size(), steps) << "the checked choice chosen again does nothing";
    choose(*again, "Turn Hiding Off");
    EXPECT_FALSE(dock(0).behavior.autoHide);
}

// A window manager's effect as a fake keeps it: what it reports and what it was told.
class KeptMinimizeEffect final : public MinimizeEffectSetting {
public:
    // Counts its calls so that a test can tell one read per menu from one read per row.
    std::optional<DockMinimizeEffect> current() override {
        ++reads;
        return inForce;
    }
    // Records the effect without putting it in force, so a choice made in one menu does not alter
    // what the next one reports. Repeats are kept, which lets a test count them.
    void apply(DockMinimizeEffect effect) override { applied.push_back(effect); }

    // Empty stands for a window manager with no effect to choose.
    std::optional<DockMinimizeEffect> inForce;
    int reads = 0;
    std::vector<DockMinimizeEffect> applied;
};

// "Minimize using" checks the effect in force, read as the menu is built, in both menus that
// hold the separator entries; a choice turned on applies its effect, the checked one does
// nothing, and a window manager without an effect to choose has no such row.
TEST_F(DockMenuContentTest, MinimizeUsingChecksTheWindowManagersEffectAndAppliesTheOneTurnedOn) {
    start();
    const auto effect = std::make_shared<KeptMinimizeEffect>();
    dockMenuContent::Inputs in = inputs(0);
    // The inputs share ownership of the fake, so changing it later through the test's own pointer
    // shows in the next menu built from the same inputs.
    in.minimizeEffect = effect;
    for (const auto& [inForce, checked] : std::vector<std::pair<DockMinimizeEffect, std::vector<bool>>>{
             {DockMinimizeEffect::genie, {true, false}}, {DockMinimizeEffect::scale, {false, true}}}) {
        effect->inForce = inForce;
        effect->applied.clear();
        // Both menus are built before the loop body first runs, so both have read the effect
        // before a choice is applied.
        for (const DockMenuPtr& menu : {dockMenuContent::backgroundMenu(in),
                                        DockMenu::make(dockMenuContent::separatorEntries(in))}) {
            const DockMenuItem* minimize = entry(*menu, "Minimize using");
            ASSERT_NE(minimize, nullptr);
            ASSERT_TRUE(minimize->submenu);
            const auto& choices = minimize->submenu->items;
            ASSERT_EQ(choices.size(), 2u);
            EXPECT_EQ(choices[0].title, zavorovu::L("Genie Effect"));
            EXPECT_EQ(choices[1].title, zavorovu::L("Scale Effect"));
            EXPECT_EQ((std::vector<bool>{choices[0].on, choices[1].on}), checked);
            // Runs the checked choice as well as the other. With genie in force, each of the two
            // menus should add just scale, which gives {scale, scale}.
            for (const auto& choice : choices) choice.action();
        }
        const DockMinimizeEffect other =
            inForce == DockMinimizeEffect::genie ? DockMinimizeEffect::scale : DockMinimizeEffect::genie;
        EXPECT_EQ(effect->applied, (std::vector<DockMinimizeEffect>{other, other})) << "only the unchecked one acts";
    }
    // Two effects times two menus makes four. The check stands before the menus built below, which
    // may read the effect again.
    EXPECT_EQ(effect->reads, 4) << "read once per menu built";

    effect->inForce.reset();
    EXPECT_EQ(entry(*dockMenuContent::backgroundMenu(in), "Minimize using"), nullptr);
    const auto separators = dockMenuContent::separatorEntries(in);
    EXPECT_EQ(separators.size(), 5u) << "hiding, magnification, position, separator, settings";
}

// On a Dock shown on every display, a position chosen in one display's menu moves the
// Dock there only: that display's placement is made from the main one, which stays, and
// a display with a placement of its own changes that one.
TEST_F(DockMenuContentTest, APositionMovesTheDockOnTheMenusDisplayOnly) {
    // The offset of 12 is a marker: finding it on DISPLAY-B later shows that its placement was
    // copied from the main one and not made from defaults. Only DISPLAY-C begins with a placement
    // of its own.
    start([](AppConfig& config) {
        config.itemsMode = zavorovu::ItemsMode::separate;
        config.docks[0].displayIDs = {"*"};
        config.docks[0].placement.edge = zavorovu::Edge::bottom;
        config.docks[0].placement.offset = 12;
        config.docks[0].screenPlacements.clear();
        zavorovu::Placement own = config.docks[0].placement;
        own.edge = zavorovu::Edge::right;
        config.docks[0].screenPlacements["DISPLAY-C"] = own;
    });
    // Builds a new menu at each call, so it reflects the placements left by earlier choices.
    const auto on = [this](const std::string& display) {
        dockMenuContent::Inputs made = inputs(0);
        made.displayID = display;
        return dockMenuContent::backgroundMenu(made);
    };
    choose(*entry(*on("DISPLAY-B"), "Position on Screen")->submenu, "Left");
    EXPECT_EQ(dock(0).placement.edge, zavorovu::Edge::bottom) << "the main placement stays";
    ASSERT_TRUE(dock(0).screenPlacements.contains("DISPLAY-B"));
    EXPECT_EQ(dock(0).screenPlacements.at("DISPLAY-B").edge, zavorovu::Edge::left);
    EXPECT_EQ(dock(0).screenPlacements.at("DISPLAY-B").offset, 12) << "made from the main one";
    EXPECT_FALSE(dock(0).screenPlacements.contains("DISPLAY-A"));
    EXPECT_EQ(dock(0).screenPlacements.at("DISPLAY-C").edge, zavorovu::Edge::right);

    choose(*entry(*on("DISPLAY-C"), "Position on Screen")->submenu, "Bottom");
    EXPECT_EQ(dock(0).screenPlacements.at("DISPLAY-C").edge, zavorovu::Edge::bottom);
    EXPECT_EQ(dock(0).screenPlacements.at("DISPLAY-B").edge, zavorovu::Edge::left);
}

TEST_F(DockMenuContentTest, RearrangingBeginsAndEndsAnExplicitSession) {
    // The inputs name no display, so the session has to take its display from this list.
    start([](AppConfig& config) { config.docks[0].displayIDs = {"*"}; });
    choose(*dockMenuContent::backgroundMenu(inputs(0)), "Rearrange Icons");
    const auto& session = store->editing().dockEditSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->dock, dock(0).id);
    EXPECT_EQ(session->displayID, "*") << "the Dock's first display";
    EXPECT_FALSE(session->quiet);
    // Needs a newly built menu, as the row's title depends on whether a session is open.
    choose(*dockMenuContent::backgroundMenu(inputs(0)), "Done Rearranging");
    EXPECT_FALSE(store->editing().dockEditSession());
}

TEST_F(DockMenuContentTest, PasteIsOfferedOnlyAfterACopyAndStaysAfterPasting) {
    start();
    // The row is present but disabled before a copy, unlike rows that are left out when they do
    // not apply.
    EXPECT_FALSE(entry(*dockMenuContent::operationsMenu(inputs(1)), "粘贴外观与交互")->enabled);
    choose(*dockMenuContent::operationsMenu(inputs(0)), "复制外观与交互");
    const auto other = dockMenuContent::operationsMenu(inputs(1));
    EXPECT_TRUE(entry(*other, "粘贴外观与交互")->enabled) << "in every Dock's menu";
    choose(*other, "粘贴外观与交互");
    EXPECT_TRUE(entry(*dockMenuContent::operationsMenu(inputs(1)), "粘贴外观与交互")->enabled);
}

TEST_F(DockMenuContentTest, AHandleValueAlreadyInForceRecordsNoUndo) {
    // The edge decides which handle row the menu has, so it is fixed here: a Dock on an edge gets
    // this one and not the row for floating Docks.
    start([](AppConfig& config) { config.docks[0].placement.edge = zavorovu::Edge::bottom; });
    const auto menu = dockMenuContent::operationsMenu(inputs(0));
    const DockMenuItem* handles = entry(*menu, "贴边把手位置");
    ASSERT_NE(handles, nullptr) << "a Dock on an edge";
    EXPECT_EQ(entry(*menu, "浮动把手侧向"), nullptr);
    const std::string current = dock(0).behavior.handlePosition;
    const std::size_t steps = store->undoStack().size();
    // The config stores "start" or "end" while the rows carry localized titles, so the two are
    // matched by hand to find the choice already in force.
    for (const auto& choice : handles->submenu->items)
        if ((current == "start" && choice.title == zavorovu::L("起点")) ||
            (current == "end" && choice.title == zavorovu::L("末端")))
            choice.action();
    EXPECT_EQ(store->undoStack().size(), steps);
    EXPECT_FALSE(store->hasPendingSave());
    choose(*handles->submenu, "隐藏");
    EXPECT_EQ(dock(0).behavior.handlePosition, "hidden");
    EXPECT_EQ(store->undoStack().size(), steps + 1);
}

TEST_F(DockMenuContentTest, TheTemplateIsTheDockAsTheMenuSawItAndNewDocksGetIdsOfTheirOwn) {
    start([](AppConfig& config) {
        config.docks[0].behavior.shortcutKey = 12;
        config.docks[0].behavior.shortcutLabel = "Q";
    });
    const auto menu = dockMenuContent::operationsMenu(inputs(0));
    // The rename comes after the menu was built, so a template taken from the store at the time of
    // the choice would carry the new name.
    store->edit(dock(0).id, [](DockConfig& changed) { changed.name = "Renamed later"; });
    // A copy, so that the ids compared below do not depend on the store's list of Docks, which
    // addDock() extends.
    const DockConfig seen = dock(0);
    choose(*menu, "用作新 Dock 默认模板");
    EXPECT_EQ(store->config().defaults.id, seen.id);
    EXPECT_NE(store->config().defaults.name, "Renamed later");

    store->addDock();
    const DockConfig& made = store->config().docks.back();
    EXPECT_NE(made.id, seen.id);
    for (const DockItem& item : made.items)
        for (const DockItem& original : seen.items) EXPECT_NE(item.id, original.id) << "no two Docks share an id";
    // The template's Dock has key 12 and label "Q"; the new Dock must have neither, or two Docks
    // would answer to one shortcut.
    EXPECT_EQ(made.behavior.shortcutKey, -1) << "the shortcut stays with its Dock";
    EXPECT_TRUE(made.behavior.shortcutLabel.empty());
}

TEST_F(DockMenuContentTest, HideRecordsTheDockMenuAsItsSourceAndSettingsSelectTheDock) {
    start();
    int managed = 0;
    // The callback holds the counter by reference, so the counter is declared before the menu and
    // outlives it.
    const auto menu = dockMenuContent::operationsMenu(inputs(1, [&] { ++managed; }));
    choose(*menu, "管理这个 Dock…");
    EXPECT_EQ(managed, 1);
    choose(*menu, "隐藏这个 Dock");
    EXPECT_TRUE(store->hiddenDocks().contains(dock(1).id));
    EXPECT_EQ(store->dockHiddenSources().at(dock(1).id), DockVisibilitySource::dockMenu);
    EXPECT_EQ(entry(*dockMenuContent::operationsMenu(inputs(0)), "管理这个 Dock…"), nullptr) << "without a manager";
}

}  // namespace
}  // namespace veskadock::test
