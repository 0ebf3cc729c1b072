/*
 * Checks how the Docks pane picks the Dock and display to show, copies settings between Docks, and
 * reports hidden Docks and Focus filters. The DocksPaneRules tests work on plain configurations
 * without widgets. The DocksPaneTest tests start a store, build a pane over it, then act through
 * the pane, its map or the store and read back both widgets and configuration. The pane is
 * refreshed before its widgets are read after a change made elsewhere, and edits are measured by
 * how far the undo stack grows.
 */
#include "VeskaDock/settings/DocksPane.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <QLabel>
#include <QPushButton>

#include "VeskaDock/settings/DisplayArrangement.h"
#include "VeskaDock/settings/DockSettingsGroup.h"
#include "VeskaDock/settings/DocksPaneRules.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;

// The Dock for every display stands first in the list yet loses both times, so the order of the
// list does not decide: a Dock bound to the display wins, then, on the primary display, one bound
// to none.
TEST(DocksPaneRules, TheDockOfADisplayAndTheDisplayShown) {
    zavorovu::SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    DockConfig everywhere("Everywhere", uuids);
    everywhere.displayIDs = {"*"};
    DockConfig unbound("Unbound", uuids);
    DockConfig onB("On B", uuids);
    onB.displayIDs = {"B"};
    DockConfig gone("Gone", uuids);
    gone.displayIDs = {"C"};
    config.docks = {everywhere, unbound, onB, gone};
    const DisplayInfo a = settingsDisplay("A", true, 0), b = settingsDisplay("B", false, 1920);

    EXPECT_EQ(DocksPaneRules::displayDock(config, a)->name, "Unbound") << "a Dock bound to none is the primary's";
    EXPECT_EQ(DocksPaneRules::displayDock(config, b)->name, "On B");
    DockConfig onA("On A", uuids);
    onA.displayIDs = {"A"};
    // Added last, and still chosen ahead of the unbound Dock that won before it.
    config.docks.push_back(onA);
    EXPECT_EQ(DocksPaneRules::displayDock(config, a)->name, "On A") << "one bound to it alone comes first";

    struct Case {
        std::vector<DisplayInfo> displays;
        std::optional<std::string> selected;
        std::optional<std::string> shown;
    };
    AppConfig none(uuids);
    // The primary display A is listed second on purpose: a fallback that just took the first
    // display would give B and fail.
    const Case cases[] = {
        {{b, a}, "B", "B"},
        // A chosen display that is not connected falls back to the primary one with a Dock.
        {{b, a}, "C", "A"},
        {{b, a}, std::nullopt, "A"},
        {{}, "A", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto shown = DocksPaneRules::current(config, c.displays, c.selected);
        // No display shown becomes nullopt, which is what the case without displays expects.
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.shown);
    }
    // Without any Dock: the primary display, else the first.
    EXPECT_EQ(DocksPaneRules::current(none, {b, a}, std::nullopt)->id, "A");

    // Just the Dock bound to C is away, as neither given display has that id.
    const auto away = DocksPaneRules::disconnected(config, {a, b});
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away.front().name, "Gone") << "Docks on every display or on none are never listed";
}

TEST(DocksPaneRules, ApplyingToAllKeepsWhatTiesEachDockToItsPlace) {
    zavorovu::SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    DockConfig source("Source", uuids);
    source.displayIDs = {"A"};
    source.style.iconSize = 80;
    source.style.magnification = true;
    source.behavior.hideFullscreen = true;
    source.placement.edge = zavorovu::Edge::left;
    // This Dock gets its own value in the fields that must survive, so a copy that takes too much
    // shows up.
    DockConfig other("Other", uuids);
    other.displayIDs = {"B"};
    other.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
    other.placement.offset = 42;
    other.behavior.autoHide = true;
    other.behavior.shortcutKey = 40;
    config.docks = {source, other};
    // A copy and not a reference, because applyToAll changes the Docks in place and the old values
    // are compared afterwards.
    const DockConfig before = config.docks[1];

    DocksPaneRules::applyToAll(config, source);
    const DockConfig& after = config.docks[1];
    EXPECT_EQ(after.style.iconSize, 80);
    EXPECT_TRUE(after.style.magnification);
    EXPECT_TRUE(after.behavior.hideFullscreen);
    // Edge and offset both belong to the placement, but just the edge is taken over; the offset
    // stays 42. Copying the whole placement would break this.
    EXPECT_EQ(after.placement.edge, zavorovu::Edge::left);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.displayIDs, before.displayIDs);
    EXPECT_EQ(after.items, before.items);
    EXPECT_EQ(after.placement.offset, before.placement.offset);
    EXPECT_EQ(after.behavior.autoHide, before.behavior.autoHide);
    EXPECT_EQ(after.behavior.shortcutKey, before.behavior.shortcutKey);
    // The Dock the settings came from has to come out unchanged.
    EXPECT_EQ(config.docks[0], source);
}

// The Focus filter's line counts the Docks of its selection; the texts are the source
// texts, as this test reads them without a language.
TEST(DocksPaneRules, TheFocusSummaryCountsTheDocksTheFilterNames) {
    zavorovu::SequentialUuidGenerator uuids;
    const zavorovu::Uuid a = uuids.next(), b = uuids.next(), c = uuids.next();
    using Set = std::set<zavorovu::Uuid>;
    struct Case {
        zavorovu::FocusDockSelection selection;
        std::string summary;
    };
    // The first field limits which Docks may show: nullopt sets no limit, while an empty set lets
    // none show, so the two must not read alike. The second and third fields name Docks to show
    // and to hide. Once either is filled both counts are given, zeros included, and the size of a
    // limit is added at the end: one shown, two hidden, three allowed.
    const Case cases[] = {
        {{Set{a, b, c}, {a}, {b, c}}, "显示 1 个，隐藏 2 个；仅允许 3 个"},
        {{std::nullopt, {a, b}, {}}, "显示 2 个，隐藏 0 个"},
        {{std::nullopt, {}, {c}}, "显示 0 个，隐藏 1 个"},
        {{Set{a, b}, {}, {}}, "2 个选定 Dock"},
        {{Set{}, {}, {}}, "不显示 Dock"},
        {{std::nullopt, {}, {}}, "显示所有 Dock"},
    };
    for (const Case& each : cases) EXPECT_EQ(DocksPaneRules::focusSummary(each.selection), each.summary);
}

// Holds the chosen display outside the pane, which reads and writes it through two callbacks. With
// nothing chosen the pane falls back by itself.
class DocksPaneTest : public SettingsTest {
protected:
    // The cache is made first because the pane is built with a reference to it. A second call
    // would replace the cache given to the earlier pane, so each test makes one pane, after start.
    std::unique_ptr<DocksPane> pane() {
        wallpapers = std::make_unique<WallpaperCache>(nullptr, nullptr);
        return std::make_unique<DocksPane>(
            *environment, *wallpapers, [this] { return selected; },
            [this](std::optional<std::string> display) { selected = std::move(display); });
    }

    // Collects the texts of one kind of widget anywhere below the root.
    template <class Widget>
    static std::vector<std::string> texts(QWidget& root) {
        std::vector<std::string> found;
        // The pane is never put on screen here, so isVisible() would be false throughout.
        // isHidden() is true just for a widget that was itself hidden, so a child of a hidden
        // parent is still listed.
        for (Widget* widget : root.findChildren<Widget*>())
            if (!widget->isHidden()) found.push_back(widget->text().toStdString());
        return found;
    }
    static bool holds(const std::vector<std::string>& texts, const std::string& wanted) {
        return std::find(texts.begin(), texts.end(), wanted) != texts.end();
    }

    std::unique_ptr<WallpaperCache> wallpapers;
    std::optional<std::string> selected;
};

// The mode, the look and the items have to change together: were they separate edits, one undo
// would leave a configuration that is half shared and half separate.
TEST_F(DocksPaneTest, SwitchingToOneListEverywhereIsOneStepThatCarriesTheShownDocksLook) {
    AppConfig config = settledConfig(0);
    config.itemsMode = zavorovu::ItemsMode::separate;
    DockConfig a = dockOn("A", "Main");
    a.style.iconSize = 72;
    a.placement.edge = zavorovu::Edge::right;
    config.docks = {a, dockOn("B", "Side")};
    start(config);
    auto made = pane();
    const std::size_t steps = store->undoStack().size();
    // Kept so the end of the test can show that Side gets its own size back and not the 72 it was
    // given.
    const double sideSize = store->config().docks[1].style.iconSize;

    made->chooseItemsMode(zavorovu::ItemsMode::shared);
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    EXPECT_EQ(store->config().itemsMode, zavorovu::ItemsMode::shared);
    EXPECT_EQ(store->config().docks[1].style.iconSize, 72);
    EXPECT_EQ(store->config().docks[1].placement.edge, zavorovu::Edge::right);
    EXPECT_EQ(store->config().docks[1].items.size(), a.items.size()) << "the shown Dock's items everywhere";

    // Shared mode edits every Dock in one step.
    store->editDockSettings(store->config().docks[1].id, [](DockConfig& dock) { dock.style.iconSize = 50; });
    // The edit named Side alone, yet both Docks change, and the history grows by one step and not
    // by one per Dock.
    EXPECT_EQ(store->undoStack().size(), steps + 2);
    EXPECT_EQ(store->config().docks[0].style.iconSize, 50);
    EXPECT_EQ(store->config().docks[1].style.iconSize, 50);

    // The first undo takes back the size of 50, the second the change of mode along with the look
    // it carried over.
    store->undo();
    store->undo();
    EXPECT_EQ(store->config().itemsMode, zavorovu::ItemsMode::separate);
    EXPECT_EQ(store->config().docks[1].style.iconSize, sideSize);
}

// A Dock kept off its display is drawn faded and marked on the map, and the pane offers
// to show it; the button shows it over a Focus filter that hid it too, and the offer goes.
TEST_F(DocksPaneTest, AHiddenDockIsMarkedOnTheMapAndItsButtonShowsItAgain) {
    AppConfig config = settledConfig(0);
    config.docks = {dockOn("A", "Main")};
    start(config);
    // Taken once and used by the hiding cases below, which run later through their lambdas.
    const zavorovu::Uuid id = store->config().docks[0].id;
    auto made = pane();
    // Refreshes first, since the button comes and goes with the state the pane last read, and then
    // looks it up by its object name.
    const auto offered = [&] {
        made->refresh();
        return made->findChild<QPushButton*>(QStringLiteral("showDock")) != nullptr;
    };
    // A fatal check, because calling an empty std::function on the next line would throw.
    ASSERT_TRUE(made->map()->inputs().hidden);
    EXPECT_FALSE(made->map()->inputs().hidden(store->config().docks[0]));
    EXPECT_FALSE(offered());

    struct Case {
        const char* name;
        std::function<void()> hide;
    };
    // The cases run one after another on the same store and pane, so each has to end with the Dock
    // showing again for the next to start properly.
    const std::vector<Case> cases{
        {"hidden on its own", [&] { store->hideDock(id, DockVisibilitySource::dockMenu); }},
        {"all hidden", [&] { store->toggleAllDocks(DockVisibilitySource::keyboardShortcut); }},
        {"a Focus filter that leaves it out",
         [&] {
             // An empty set of allowed Docks lets none show, which hides Main without naming it.
             store->setFocusSelection(zavorovu::FocusDockSelection{std::set<zavorovu::Uuid>{}, {}, {}});
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.hide();
        EXPECT_TRUE(offered());
        EXPECT_TRUE(made->map()->inputs().hidden(store->config().docks[0]));
        // Looked up again after the refresh in offered(), so no pointer from an earlier state of
        // the pane is used.
        made->findChild<QPushButton*>(QStringLiteral("showDock"))->click();
        EXPECT_TRUE(store->displayAllowed(store->config().docks[0]));
        EXPECT_FALSE(offered());
        // Leaves no filter in force for whatever case comes next.
        store->setFocusSelection(std::nullopt);
    }
}

// While a Focus filter is in force the pane says what it lets show, and says no more once
// it ends.
TEST_F(DocksPaneTest, AFocusFilterInForceIsToldByItsSummary) {
    AppConfig config = settledConfig(0);
    config.docks = {dockOn("A", "Main"), dockOn("B", "Side")};
    start(config);
    auto made = pane();
    // Gives the title and the subtitle of the filter's row joined by a colon, or nullopt when the
    // pane has no such group or row.
    const auto told = [&]() -> std::optional<std::string> {
        made->refresh();
        const auto* group = made->findChild<QWidget*>(QStringLiteral("focusFilter"));
        const auto* row = group ? group->findChild<SettingsRow*>() : nullptr;
        if (!row) return std::nullopt;
        return row->title().toStdString() + ": " + row->subtitle().toStdString();
    };
    EXPECT_EQ(told(), std::nullopt);
    const zavorovu::Uuid side = store->config().docks[1].id;
    store->setFocusSelection(zavorovu::FocusDockSelection{std::nullopt, {}, {side}});
    // The counts are of the Docks the filter names: Main is not in it, so the line says 0 shown
    // and 1 hidden.
    EXPECT_EQ(told(), "专注模式 Dock: 显示 0 个，隐藏 1 个");
    store->setFocusSelection(std::nullopt);
    EXPECT_EQ(told(), std::nullopt);
}

TEST_F(DocksPaneTest, AddingADockReleasesTheSystemDocksDisplayInTheSameStepOrNotAtAll) {
    AppConfig config = settledConfig(0);
    config.itemsMode = zavorovu::ItemsMode::separate;
    config.docks = {dockOn("A", "Main")};
    // Names display B, the one the test adds a Dock to, so a successful addition has something to
    // release.
    config.preferences[std::string(zavorovu::PreferenceKeys::macOSDockDisplay)] = "B";
    start(config);
    auto made = pane();
    const std::size_t steps = store->undoStack().size();

    // A Dock the store refuses: the preference stays and nothing is recorded.
    for (int index = 0; index <= 128; ++index) plannedPlacements["screen-" + std::to_string(index)] = {};
    // The loop above plans 129 placements, 0 to 128, and the store then turns the new Dock down.
    // Dropping the preference before knowing this would lose it for nothing.
    made->addDock(screens[1]);
    EXPECT_EQ(store->config().docks.size(), 1u);
    EXPECT_EQ(store->config().preferences.count(std::string(zavorovu::PreferenceKeys::macOSDockDisplay)), 1u);
    EXPECT_EQ(store->undoStack().size(), steps);
    // The refusal is told to the user through the store's message.
    EXPECT_FALSE(store->message().empty());

    // With the plans gone the very same call succeeds, so they were the reason for the refusal.
    plannedPlacements.clear();
    made->addDock(screens[1]);
    ASSERT_EQ(store->config().docks.size(), 2u);
    // Adding the Dock and removing the preference count as one step, and the single undo below
    // brings both back.
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    EXPECT_EQ(store->config().preferences.count(std::string(zavorovu::PreferenceKeys::macOSDockDisplay)), 0u);
    std::vector<zavorovu::ItemKind> kinds;
    for (const auto& item : store->config().docks[1].items) kinds.push_back(item.kind);
    // A new Dock starts with the open applications followed by the trash, compared in that order.
    EXPECT_EQ(kinds, (std::vector{zavorovu::ItemKind::runningApps, zavorovu::ItemKind::trash}));
    store->undo();
    EXPECT_EQ(store->config().docks.size(), 1u);
    EXPECT_EQ(store->config().preferences.count(std::string(zavorovu::PreferenceKeys::macOSDockDisplay)), 1u);
}

TEST_F(DocksPaneTest, WhatThePaneShowsForOneOrTwoDisplaysAndEachMode) {
    AppConfig config = settledConfig(0);
    config.itemsMode = zavorovu::ItemsMode::separate;
    // Bound to C, which is not among the fixture's displays, so it has to be listed as not
    // connected.
    DockConfig away = dockOn("C", "Away");
    config.docks = {dockOn("A", "Main"), away};
    start(config);
    auto made = pane();
    std::vector<std::string> labels = texts<QLabel>(*made);
    EXPECT_TRUE(holds(labels, "Docks"));
    EXPECT_TRUE(holds(labels, "Display A")) << "the group is captioned with the display's name";
    EXPECT_TRUE(holds(labels, "Not connected"));
    EXPECT_TRUE(holds(labels, "Away"));
    EXPECT_TRUE(made->map()->inputs().select) << "two displays, one list each: the map selects";
    EXPECT_TRUE(holds(texts<QPushButton>(*made), "Apply to All Displays"));

    // Choosing the second display in the map shows it: it has no Dock yet.
    made->map()->inputs().select(screens[1]);
    // The choice is kept outside the pane, so the pane shows it after reading it again.
    made->refresh();
    EXPECT_TRUE(holds(texts<QLabel>(*made), "No Dock on Display B"));
    EXPECT_TRUE(holds(texts<QPushButton>(*made), "Add a Dock"));
    EXPECT_FALSE(holds(texts<QPushButton>(*made), "Apply to All Displays"));

    // One display: no mode, no caption, no selection.
    screens.pop_back();
    // The display list has to take in the shorter set of screens before the pane is redrawn from
    // it.
    displays->refresh();
    made->refresh();
    labels = texts<QLabel>(*made);
    EXPECT_FALSE(holds(labels, "Docks"));
    // B was chosen and is now gone, so the pane falls back to display A, whose Dock has settings
    // to show.
    EXPECT_FALSE(made->dockGroup()->isHidden());
    EXPECT_FALSE(made->map()->inputs().select);
    // Checked by object name, so a caption with any wording would be found.
    EXPECT_FALSE(made->dockGroup()->findChild<QLabel*>(QStringLiteral("settingsGroupTitle")));
}

}  // namespace
}  // namespace veskadock::test
