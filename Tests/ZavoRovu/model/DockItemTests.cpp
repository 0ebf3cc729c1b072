/*
 * Checks how item kinds map to their raw names and how a DockItem behaves as a plain value. The
 * tests follow an item from construction, where missing names and running-apps options are filled
 * in, to the rules later applied to its options, its finder folder and its equality. Constructed
 * items draw their ids from a SequentialUuidGenerator, so the order of construction fixes the ids.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/DockItem.h"

using namespace zavorovu;

TEST(ItemKind, RawValuesRoundTripInTableOrder) {
    ASSERT_EQ(allItemKinds.size(), 12u);
    EXPECT_EQ(allItemKinds.back(), ItemKind::unknown);
    for (ItemKind kind : allItemKinds) EXPECT_EQ(itemKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(itemKindFromRawValue("spaceApps"), ItemKind::spaceApps);
    // Matching is exact: empty or capitalised text gives nullopt, not ItemKind::unknown, so
    // falling back to unknown is left to the caller.
    EXPECT_EQ(itemKindFromRawValue(""), std::nullopt);
    EXPECT_EQ(itemKindFromRawValue("Folder"), std::nullopt);
    EXPECT_EQ(title(ItemKind::divider), "Separator");
    EXPECT_EQ(title(ItemKind::unknown), "不支持的组件");
    EXPECT_EQ(symbol(ItemKind::folderStack), symbol(ItemKind::folder));
}

TEST(DockItem, ConstructorFillsDefaultsAndRunningAppsScope) {
    SequentialUuidGenerator uuids;
    const DockItem app(ItemKind::app, std::nullopt, "/Applications/Mail.app", ItemsMode::separate, uuids);
    // This id holds because app is the first item built from a fresh generator.
    EXPECT_EQ(app.id.text(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(app.name, "App");
    EXPECT_EQ(app.target, "/Applications/Mail.app");
    EXPECT_EQ(app.span, 1);
    EXPECT_TRUE(app.options.empty());

    // An explicit empty name is kept; the default name is used for nullopt.
    EXPECT_EQ(DockItem(ItemKind::trash, std::string(), "", ItemsMode::separate, uuids).name, "");

    const DockItem separate(ItemKind::runningApps, std::nullopt, "", ItemsMode::separate, uuids);
    EXPECT_EQ(separate.options, (std::map<std::string, std::string>{{"displayOnly", "true"}}));
    const DockItem shared(ItemKind::runningApps, std::nullopt, "", ItemsMode::shared, uuids);
    EXPECT_EQ(shared.options, (std::map<std::string, std::string>{{"displayOnly", "false"}}));
}

TEST(DockItem, DefaultRunningAppsScopeNeverOverwrites) {
    DockItem item;
    item.kind = ItemKind::runningApps;
    // The first flag suppresses the default, even though the options are empty.
    item.applyDefaultRunningAppsScope(ItemsMode::separate, true, true);
    EXPECT_TRUE(item.options.empty());
    // An existing activeSpaceOnly already counts as a chosen scope, so displayOnly is not added
    // beside it.
    item.options["activeSpaceOnly"] = "true";
    item.applyDefaultRunningAppsScope(ItemsMode::separate, false, true);
    EXPECT_EQ(item.options.size(), 1u);
    item.options = {{"displayOnly", "odd"}};
    item.applyDefaultRunningAppsScope(ItemsMode::shared, false, true);
    EXPECT_EQ(item.options.at("displayOnly"), "odd");
    item.options.clear();
    // With the last flag false, shared mode gives "true", where the constructor gives "false" for
    // the same mode.
    item.applyDefaultRunningAppsScope(ItemsMode::shared, false, false);
    EXPECT_EQ(item.options.at("displayOnly"), "true");
}

TEST(DockItem, FinderFolder) {
    DockItem item;
    item.kind = ItemKind::finder;
    item.target = "/Users/me/Projects";
    EXPECT_EQ(item.finderFolder(), "/Users/me/Projects");
    // The application bundle is not a folder to show, and an upper-case extension must not hide
    // that.
    item.target = "/System/Library/CoreServices/Finder.APP";
    EXPECT_EQ(item.finderFolder(), std::nullopt);
    item.target = "";
    EXPECT_EQ(item.finderFolder(), std::nullopt);
    item.kind = ItemKind::folder;
    item.target = "/Users/me/Projects";
    EXPECT_EQ(item.finderFolder(), std::nullopt);
}

TEST(DockItem, EqualityIgnoresOptionOrderButNotFileOrder) {
    DockItem a;
    a.options = {{"a", "1"}, {"b", "2"}};
    a.files = {"/x", "/y"};
    DockItem b = a;
    // Reversed insertion makes no difference because std::map sorts by key, while files is a
    // sequence whose order is part of the value.
    b.options.clear();
    b.options["b"] = "2";
    b.options["a"] = "1";
    EXPECT_EQ(a, b);
    b.files = {"/y", "/x"};
    EXPECT_NE(a, b);
}
