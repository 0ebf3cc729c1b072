/*
 * Exercises the configuration records: the starter set, naming and copying docks, display and
 * placement edits, and the migrations of stored settings. Most tests pass in a
 * SequentialUuidGenerator, so the ids are repeatable and it is plain where they come from.
 * Migrations change a config in place and leave a marker in its preferences, which decides whether
 * a later call does anything.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ModelTestSupport.h"

using namespace zavorovu;

namespace {

// New ids come only from a generator the caller hands in: no call that makes records
// has a generator of its own to fall back on.
template <typename Config, typename Bytes, typename Json>
concept makesIdsOfItsOwn = requires(const Config& config, Bytes bytes, const Json& value) {
    // Each clause asks whether a call with the generator left out would compile; a single one that
    // does makes the concept true.
    Config::starter();
}
|| requires(const Config& config) { config.duplicateDock(Uuid()); }
|| requires(Bytes bytes) { decodeAppConfig(bytes); }
|| requires(const Json& value) { decodeAppConfigJson(value); }
|| requires(const Json& value) { decodeDockConfigJson(value); }
|| requires(const Json& value) { decodeDockItemJson(value); }
|| std::is_constructible_v<DockConfig, std::string> ||
    std::is_constructible_v<DockItem, ItemKind, std::optional<std::string>, std::string, ItemsMode>;
// The types are passed as template arguments because an invalid call counts as false only where it
// depends on one; with concrete types in its place it would be a compile error.
static_assert(!makesIdsOfItsOwn<AppConfig, std::string_view, nlohmann::json>);

}  // namespace

TEST(AppConfig, EmptyAndStarterConfigurations) {
    SequentialUuidGenerator uuids;
    const AppConfig empty(uuids);
    EXPECT_EQ(empty.version, 1);
    EXPECT_TRUE(empty.docks.empty());
    EXPECT_EQ(empty.defaults.name, "Dock");
    // A fresh generator's first id is expected, so the defaults must be the first record to draw
    // one.
    EXPECT_EQ(empty.defaults.id, SequentialUuidGenerator().next());

    // The record the decoders fill in draws no id from anywhere.
    const AppConfig blank;
    EXPECT_TRUE(blank.docks.empty());
    EXPECT_TRUE(blank.defaults.id.isNil());

    const AppConfig starter = AppConfig::starter(uuids);
    ASSERT_EQ(starter.docks.size(), 1u);
    const DockConfig& dock = starter.docks[0];
    EXPECT_EQ(dock.name, "日常工作");
    const std::vector<std::pair<ItemKind, std::string>> expected = {
        {ItemKind::finder, "Finder"},
        {ItemKind::app, "Safari"},
        {ItemKind::app, "终端"},
        {ItemKind::divider, "Separator"},
        {ItemKind::runningApps, "Open on this display"},
        {ItemKind::trash, "Trash"},
    };
    ASSERT_EQ(dock.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(dock.items[i].kind, expected[i].first);
        EXPECT_EQ(dock.items[i].name, expected[i].second);
    }
    // The indexes follow the list above: 1 is Safari, 2 the terminal and 4 the running
    // applications.
    EXPECT_EQ(dock.items[1].target, "/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app");
    EXPECT_EQ(dock.items[2].target, "/System/Applications/Utilities/Terminal.app");
    EXPECT_EQ(dock.items[4].options, (std::map<std::string, std::string>{{"displayOnly", "true"}}));
    EXPECT_TRUE(starter.preferences.empty());
    // validated returns a config, and here it must equal its input: the starter set needs no
    // correction.
    EXPECT_EQ(starter.validated(), starter);
}

// A name is trimmed first, and one that ends up empty becomes Dock. A taken name gets a number,
// counting from 2: Work and Work 2 exist, so the next is Work 3. Case matters, so work is still
// free.
TEST(AppConfig, UniqueDockName) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    EXPECT_EQ(config.uniqueDockName("  Work \n"), "Work");
    EXPECT_EQ(config.uniqueDockName(" \t "), "Dock");
    config.docks.push_back(DockConfig("Dock", uuids));
    config.docks.push_back(DockConfig("Work", uuids));
    config.docks.push_back(DockConfig("Work 2", uuids));
    EXPECT_EQ(config.uniqueDockName("   "), "Dock 2");
    EXPECT_EQ(config.uniqueDockName("Work"), "Work 3");
    EXPECT_EQ(config.uniqueDockName("work"), "work");

    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += "名";
    // substr counts bytes, so the length of 60 characters is 60 times that of one: 180 bytes where
    // 名 takes three.
    const std::string sixty = seventy.substr(0, 60 * std::string("名").size());
    EXPECT_EQ(config.uniqueDockName(seventy), sixty);
    config.docks.push_back(DockConfig(sixty, uuids));
    // The cut to 60 characters comes before the number is added, so the result has 62; the limit
    // applies to the base name.
    EXPECT_EQ(config.uniqueDockName(seventy), sixty + " 2");
}

TEST(AppConfig, DuplicateDock) {
    SequentialUuidGenerator uuids;
    AppConfig config = modeltest::richConfiguration(uuids);
    // This refers into the docks vector and holds only while that vector does not grow. The copy
    // is later appended to withCopy, a separate config.
    const DockConfig& source = config.docks[1];
    // Occupies the first name the copy would get, which forces the numbering on to "Copy 2".
    config.docks[2].name = source.name + " Copy";

    EXPECT_EQ(config.duplicateDock(Uuid::random(), uuids), std::nullopt);
    const AppConfig before = config;
    const auto copy = config.duplicateDock(source.id, uuids);
    ASSERT_TRUE(copy);
    // duplicateDock only returns the copy; adding it to docks is left to the caller.
    EXPECT_EQ(config, before);
    EXPECT_NE(copy->id, source.id);
    EXPECT_EQ(copy->name, source.name + " Copy 2");
    // Displays, per-display placements and the shortcut key are reset rather than copied, the key
    // to -1 with an empty label. The shortcut's modifiers are kept.
    EXPECT_TRUE(copy->displayIDs.empty());
    EXPECT_TRUE(copy->screenPlacements.empty());
    EXPECT_EQ(copy->behavior.shortcutKey, -1);
    EXPECT_EQ(copy->behavior.shortcutLabel, "");
    EXPECT_EQ(copy->behavior.shortcutModifiers, source.behavior.shortcutModifiers);
    ASSERT_EQ(copy->items.size(), source.items.size());
    for (std::size_t i = 0; i < copy->items.size(); ++i) {
        EXPECT_NE(copy->items[i].id, source.items[i].id);
        // With the source's id put back, one comparison covers the rest of the item.
        DockItem sameID = copy->items[i];
        sameID.id = source.items[i].id;
        EXPECT_EQ(sameID, source.items[i]);
    }
    EXPECT_EQ(copy->placement, source.placement);
    EXPECT_EQ(copy->style, source.style);
    EXPECT_EQ(copy->enabled, source.enabled);

    AppConfig withCopy = config;
    withCopy.docks.push_back(*copy);
    EXPECT_NO_THROW(withCopy.validated());
}

TEST(AppConfig, BringWindowsToClickedDisplay) {
    AppConfig config;
    EXPECT_TRUE(config.bringWindowsToClickedDisplay());
    // The setting is on by default, and none of these texts turns it off, not even "False" or
    // "no"; the exact lower-case "false" does.
    for (const char* stored : {"False", "FALSE", "no", "", "true"}) {
        config.preferences["bringWindowsToClickedDisplay"] = stored;
        EXPECT_TRUE(config.bringWindowsToClickedDisplay()) << stored;
    }
    config.setBringWindowsToClickedDisplay(false);
    EXPECT_EQ(config.preferences.at("bringWindowsToClickedDisplay"), "false");
    EXPECT_FALSE(config.bringWindowsToClickedDisplay());
    // Turning it on removes the entry instead of writing "true", so the default leaves no trace in
    // the preferences.
    config.setBringWindowsToClickedDisplay(true);
    EXPECT_FALSE(config.preferences.contains("bringWindowsToClickedDisplay"));
}

// "*" stands for mirroring. Turning it on leaves a single star at the front, even if there were
// two or none, and turning it off removes them all; the other ids keep their order.
TEST(DockConfig, SetMirrored) {
    SequentialUuidGenerator uuids;
    DockConfig dock("D", uuids);
    dock.displayIDs = {"A", "*", "B", "*"};
    dock.setMirrored(true);
    EXPECT_EQ(dock.displayIDs, (std::vector<std::string>{"*", "A", "B"}));
    dock.setMirrored(false);
    EXPECT_EQ(dock.displayIDs, (std::vector<std::string>{"A", "B"}));
    dock.displayIDs.clear();
    dock.setMirrored(true);
    EXPECT_EQ(dock.displayIDs, (std::vector<std::string>{"*"}));
}

TEST(DockConfig, UpdatePlacement) {
    SequentialUuidGenerator uuids;
    DockConfig dock("D", uuids);
    dock.placement.alignment = 0.3;
    const Placement main = dock.placement;
    dock.updatePlacement(std::string("display-1"), [](Placement& p) { p.offset = 40; });
    EXPECT_EQ(dock.placement, main);
    ASSERT_EQ(dock.screenPlacements.size(), 1u);
    EXPECT_EQ(dock.screenPlacements.at("display-1").alignment, 0.3);
    EXPECT_EQ(dock.screenPlacements.at("display-1").offset, 40);

    dock.updatePlacement(std::string("display-1"), [](Placement& p) { p.gap = 1; });
    EXPECT_EQ(dock.screenPlacements.at("display-1").offset, 40);
    EXPECT_EQ(dock.screenPlacements.at("display-1").gap, 1);

    // Without a display id the change goes to the main placement and also to the entry already
    // stored for display-1; no new entry is made.
    dock.updatePlacement(std::nullopt, [](Placement& p) { p.edge = Edge::top; });
    EXPECT_EQ(dock.placement.edge, Edge::top);
    EXPECT_EQ(dock.screenPlacements.at("display-1").edge, Edge::top);
    EXPECT_EQ(dock.screenPlacements.size(), 1u);
}

TEST(AppConfigMigrations, RunOnceAndWriteTheirMarkers) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    DockConfig dock("Notch", uuids);
    dock.style.vertical = true;
    dock.style.notch = true;
    dock.style.iconSize = 90;
    dock.style.spacing = 6;
    config.docks.push_back(dock);

    // Clears notch and brings the icon size from 90 to 48, but leaves the vertical layout alone.
    config.applyNativeAppearanceMigration();
    EXPECT_TRUE(config.docks[0].style.vertical);
    EXPECT_FALSE(config.docks[0].style.notch);
    EXPECT_EQ(config.docks[0].style.iconSize, 48);
    EXPECT_EQ(config.preferences.at("nativeAppearanceVersion"), "1");

    // A marker of "1" stops the migration; any other text lets it run again.
    config.docks[0].style.iconSize = 90;
    config.applyNativeAppearanceMigration();
    EXPECT_EQ(config.docks[0].style.iconSize, 90);

    for (const char* marker : {"1", "2", ""}) {
        AppConfig spacing(uuids);
        spacing.docks.push_back(DockConfig("S", uuids));
        // A dock spacing of 6 becomes 2 unless the marker is already "1"; the 6.5 in the defaults
        // stays in all three rounds.
        spacing.docks[0].style.spacing = 6;
        spacing.defaults.style.spacing = 6.5;
        spacing.preferences["nativeSpacingVersion"] = marker;
        spacing.applyNativeSpacingMigration();
        EXPECT_EQ(spacing.docks[0].style.spacing, std::string(marker) == "1" ? 6 : 2) << marker;
        EXPECT_EQ(spacing.defaults.style.spacing, 6.5);
        EXPECT_EQ(spacing.preferences.at("nativeSpacingVersion"), "1");
    }
}

TEST(AppConfigMigrations, WorkAreaModeFollowsAutoHide) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    // The stored false does not count: the defaults do not hide themselves, so the migration
    // reserves space for them and sets the level to "dock".
    config.defaults.behavior.reserveSpace = false;
    config.applyWorkAreaMigration();
    EXPECT_TRUE(config.defaults.behavior.reserveSpace);
    EXPECT_EQ(config.defaults.behavior.level, "dock");
    EXPECT_EQ(config.preferences.at("workAreaModeVersion"), "1");

    AppConfig docks(uuids);
    DockConfig hiding("Hiding", uuids);
    // A dock that hides itself goes the other way: it stops reserving space, moves to the
    // "floating" level and may keep its floating edge.
    hiding.behavior.autoHide = true;
    hiding.behavior.reserveSpace = true;
    hiding.placement.edge = Edge::floating;
    DockConfig kept("Kept", uuids);
    kept.behavior.reserveSpace = false;
    kept.placement.edge = Edge::floating;
    // A dock that reserves space cannot stay floating. With x at 0.95 it lies near the right side
    // and is attached there, and its y of 0.4 becomes the alignment along that edge.
    kept.placement.x = 0.95;
    kept.placement.y = 0.4;
    // The list takes copies, so results have to be read from docks.docks; hiding and kept still
    // hold the old values.
    docks.docks = {hiding, kept};
    docks.applyWorkAreaMigration();
    EXPECT_FALSE(docks.docks[0].behavior.reserveSpace);
    EXPECT_EQ(docks.docks[0].behavior.level, "floating");
    EXPECT_EQ(docks.docks[0].placement.edge, Edge::floating);
    EXPECT_TRUE(docks.docks[1].behavior.reserveSpace);
    EXPECT_EQ(docks.docks[1].behavior.level, "dock");
    EXPECT_EQ(docks.docks[1].placement.edge, Edge::right);
    EXPECT_EQ(docks.docks[1].placement.alignment, 0.4);
}
