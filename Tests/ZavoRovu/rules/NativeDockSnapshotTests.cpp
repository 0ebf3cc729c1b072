#include "ZavoRovu/rules/NativeDockSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavorovu {
namespace {

using nlohmann::json;

json fileTile(const std::string& url, std::optional<std::string> label = std::nullopt, const char* type = "file-tile",
              std::optional<int> fileType = std::nullopt) {
    json data = {{"file-data", {{"_CFURLString", url}}}};
    if (label) data["file-label"] = *label;
    if (fileType) data["file-type"] = *fileType;
    return {{"tile-type", type}, {"tile-data", data}};
}

json urlTile(const std::string& url, std::optional<std::string> label = std::nullopt) {
    json data = {{"url", {{"_CFURLString", url}}}};
    if (label) data["label"] = *label;
    return {{"tile-type", "url-tile"}, {"tile-data", data}};
}

std::vector<ItemKind> kinds(const std::vector<DockItem>& items) {
    std::vector<ItemKind> out;
    for (const DockItem& item : items) out.push_back(item.kind);
    return out;
}

TEST(NativeDockSnapshotTests, OrdersFinderAppsDividerOthersTrash) {
    SequentialUuidGenerator uuids;
    const json apps =
        json::array({fileTile("file:///Applications/Mail.app/"), fileTile("file:///Applications/Notes.app")});
    const json others = json::array({fileTile("file:///Users/me/Documents/", "Documents", "directory-tile"),
                                     urlTile("https://example.org/page", "Example")});
    const std::vector<DockItem> items = NativeDockSnapshot::items(apps, others, uuids);
    EXPECT_EQ(kinds(items), (std::vector{ItemKind::finder, ItemKind::app, ItemKind::app, ItemKind::divider,
                                         ItemKind::folder, ItemKind::link, ItemKind::trash}));
    EXPECT_EQ(items[0].target, "/System/Library/CoreServices/Finder.app");
    EXPECT_EQ(items[1].name, "Mail");
    EXPECT_EQ(items[1].target, "/Applications/Mail.app");
    EXPECT_EQ(items[4].name, "Documents");
    EXPECT_EQ(items[5].name, "Example");
    EXPECT_EQ(items[5].target, "https://example.org/page");
    std::set<Uuid> ids;
    for (const DockItem& item : items) ids.insert(item.id);
    EXPECT_EQ(ids.size(), items.size());
}

TEST(NativeDockSnapshotTests, EmptyOrMissingListsGiveNoDivider) {
    SequentialUuidGenerator uuids;
    EXPECT_EQ(kinds(NativeDockSnapshot::items(json::array(), json::array(), uuids)),
              (std::vector{ItemKind::finder, ItemKind::trash}));
    EXPECT_EQ(kinds(NativeDockSnapshot::items(json(), json::array({fileTile("file:///tmp/a.txt")}), uuids)),
              (std::vector{ItemKind::finder, ItemKind::file, ItemKind::trash}));
}

TEST(NativeDockSnapshotTests, TilesThatAreSkippedOrDeduplicated) {
    SequentialUuidGenerator uuids;
    const json apps = json::array({
        fileTile("file:///Applications/Mail.app"),
        fileTile("file://localhost/Applications/Mail.app"),          // same file again
        fileTile("file:///System/Library/CoreServices/Finder.app"),  // the Finder always leads
        fileTile("file://elsewhere/Applications/Remote.app"),        // another host
        fileTile("file:///Applications/./Tools/../Calendar.APP"),    // standardized, any case
        {{"tile-type", "spacer-tile"}},
        {{"tile-type", "small-spacer-tile"}},
        {{"tile-type", "file-tile"}},  // no tile data
    });
    const json others = json::array({
        fileTile("file:///Applications/Mail.app"),    // in both lists
        urlTile("ftp://example.org/"),                // not a web link, no file data
        urlTile("https://user:secret@example.org/"),  // user information
        urlTile("https://example.org/no-label"),
        urlTile("https://example.org/no-label"),
        fileTile("file:///Users/me/Music", std::nullopt, "file-tile", 2),
        fileTile("file:///Users/me/report.final.pdf", ""),
    });
    const std::vector<DockItem> items = NativeDockSnapshot::items(apps, others, uuids);
    ASSERT_EQ(kinds(items),
              (std::vector{ItemKind::finder, ItemKind::app, ItemKind::app, ItemKind::spacer, ItemKind::spacer,
                           ItemKind::divider, ItemKind::link, ItemKind::folder, ItemKind::file, ItemKind::trash}));
    EXPECT_EQ(items[2].target, "/Applications/Calendar.APP");
    EXPECT_TRUE(items[3].options.empty());
    EXPECT_EQ(items[4].options, (std::map<std::string, std::string>{{"length", "10"}}));
    EXPECT_EQ(items[6].name, "example.org");
    EXPECT_EQ(items[7].name, "Music");
    EXPECT_EQ(items[8].name, "report.final");
}

TEST(NativeDockSnapshotTests, LimitsTilesAndItems) {
    SequentialUuidGenerator uuids;
    json apps = json::array();
    json others = json::array();
    for (int i = 0; i < 300; ++i) {
        apps.push_back(fileTile("file:///Applications/App" + std::to_string(i) + ".app"));
        others.push_back(fileTile("file:///tmp/file" + std::to_string(i)));
    }
    const std::vector<DockItem> items = NativeDockSnapshot::items(apps, others, uuids);
    ASSERT_EQ(items.size(), 256u);
    EXPECT_EQ(items.front().kind, ItemKind::finder);
    EXPECT_EQ(items.back().kind, ItemKind::trash);
    EXPECT_EQ(items[254].target, "/Applications/App253.app");
    // Only the first 256 tiles of a list count.
    EXPECT_EQ(NativeDockSnapshot::items(apps, json::array(), uuids).size(), 256u);
    EXPECT_EQ(NativeDockSnapshot::items(json::array(), json::array({apps[299]}), uuids).size(), 3u);
}

}  // namespace
}  // namespace zavorovu
