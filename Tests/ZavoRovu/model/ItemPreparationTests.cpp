/*
 * Covers the rules that decide when a link's icon may be replaced or dropped, and how browser
 * items lose references to listed paths. The faviconTarget option is the marker that ties an icon
 * to the address it was fetched for; an icon without that marker counts as the user's own.
 * Changing the target, setting a custom icon and reconciling all keep icon and marker consistent,
 * and the accept functions read the same state before a fetched icon is applied. Requests are also
 * compared with a snapshot of the item taken when the fetch began.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ItemPreparation.h"

#include <string>

using namespace zavorovu;

namespace {

// GoogleTest builds a new fixture for each test, so the id sequence restarts while items within
// one test still get distinct ids.
class LinkIconTest : public ::testing::Test {
protected:
    DockItem link(std::string target) {
        return DockItem(ItemKind::link, std::nullopt, std::move(target), ItemsMode::separate, uuids);
    }
    // A link showing a site icon fetched for its own address.
    DockItem linkWithSiteIcon(std::string target) {
        // The address is passed as a copy because it is needed again below as the marker.
        auto item = link(target);
        item.icon = "/data/Icons/site.png";
        item.options["faviconTarget"] = target;
        return item;
    }

    SequentialUuidGenerator uuids;
};

}  // namespace

TEST_F(LinkIconTest, ChangingTheTargetDropsOnlyAFetchedSiteIcon) {
    auto fetched = linkWithSiteIcon("https://a.example");
    // Icon and marker must go together: an icon left without its marker would pass for a custom
    // one and never be refreshed by an automatic fetch.
    changeLinkTarget(fetched, "https://b.example");
    EXPECT_EQ(fetched.target, "https://b.example");
    EXPECT_EQ(fetched.icon, "");
    EXPECT_FALSE(fetched.options.contains("faviconTarget"));

    auto custom = link("https://a.example");
    setCustomIcon(custom, "/data/Icons/mine.png");
    changeLinkTarget(custom, "https://b.example");
    EXPECT_EQ(custom.icon, "/data/Icons/mine.png");

    auto same = linkWithSiteIcon("https://a.example");
    // Setting the same address must change nothing, so the whole item is compared rather than just
    // the icon.
    const auto before = same;
    changeLinkTarget(same, "https://a.example");
    EXPECT_EQ(same, before);
}

TEST_F(LinkIconTest, CustomIconClearsTheSiteIconMarker) {
    auto item = linkWithSiteIcon("https://a.example");
    setCustomIcon(item, "/data/Icons/mine.png");
    EXPECT_EQ(item.icon, "/data/Icons/mine.png");
    EXPECT_FALSE(item.options.contains("faviconTarget"));
    // The address still matches; it is the custom icon that now blocks the favicon.
    EXPECT_FALSE(acceptsFavicon(item, "https://a.example"));
}

TEST_F(LinkIconTest, ReconcileDropsASiteIconThatNoLongerBelongs) {
    auto moved = linkWithSiteIcon("https://a.example");
    // Writing the field directly bypasses changeLinkTarget and leaves a stale icon and marker, the
    // state that reconcileFaviconTarget repairs.
    moved.target = "https://b.example";
    reconcileFaviconTarget(moved);
    EXPECT_EQ(moved.icon, "");
    EXPECT_FALSE(moved.options.contains("faviconTarget"));

    auto notALink = linkWithSiteIcon("/Users/me");
    // The marker still equals the target here, so the changed kind alone causes the drop.
    notALink.kind = ItemKind::folder;
    reconcileFaviconTarget(notALink);
    EXPECT_EQ(notALink.icon, "");

    auto matching = linkWithSiteIcon("https://a.example");
    const auto before = matching;
    reconcileFaviconTarget(matching);
    EXPECT_EQ(matching, before);

    auto custom = link("https://a.example");
    // With no marker, reconciling has nothing to compare and must leave the icon alone.
    custom.icon = "/data/Icons/mine.png";
    reconcileFaviconTarget(custom);
    EXPECT_EQ(custom.icon, "/data/Icons/mine.png");
}

TEST_F(LinkIconTest, AcceptsFaviconForItsOwnTargetUnlessRefusedOrCustom) {
    auto item = link("https://a.example");
    EXPECT_TRUE(acceptsFavicon(item, "https://a.example"));
    EXPECT_FALSE(acceptsFavicon(item, "https://b.example"));
    // A site icon already in place may be replaced by a newer one for the same address.
    EXPECT_TRUE(acceptsFavicon(linkWithSiteIcon("https://a.example"), "https://a.example"));

    item.icon = "/data/Icons/mine.png";
    EXPECT_FALSE(acceptsFavicon(item, "https://a.example"));
    item.icon.clear();
    EXPECT_TRUE(acceptsFavicon(item, "https://a.example"));

    item.options["favicon"] = "false";
    EXPECT_FALSE(acceptsFavicon(item, "https://a.example"));
    // The refusal is matched by exact text, so "False" does not refuse.
    item.options["favicon"] = "False";
    EXPECT_TRUE(acceptsFavicon(item, "https://a.example"));

    auto folder = link("https://a.example");
    folder.kind = ItemKind::folder;
    EXPECT_FALSE(acceptsFavicon(folder, "https://a.example"));
}

TEST_F(LinkIconTest, FaviconRequestsAreDroppedWhenTheItemChangedMeanwhile) {
    // This is the item as it was when the fetch began; each case compares it with the item as it
    // is when the icon arrives.
    const auto requested = link("https://a.example");
    // The two flags are the expected answers for an automatic and a manual fetch, which
    // acceptsFaviconRequest tells apart by its last argument.
    struct Case {
        const char* what;
        void (*change)(DockItem&);
        bool automatic;
        bool manual;
    };
    // The name is not part of the comparison. Adding favicon "true" refuses nothing by itself, yet
    // it still drops the request because the option differs from the snapshot.
    const Case cases[] = {
        {"unchanged", [](DockItem&) {}, true, true},
        {"other name", [](DockItem& item) { item.name = "Renamed"; }, true, true},
        {"target changed", [](DockItem& item) { item.target = "https://b.example"; }, false, false},
        {"icon set", [](DockItem& item) { item.icon = "/data/Icons/mine.png"; }, false, false},
        {"favicon refused", [](DockItem& item) { item.options["favicon"] = "false"; }, false, false},
        {"favicon option added", [](DockItem& item) { item.options["favicon"] = "true"; }, false, false},
        {"other id", [](DockItem& item) { item.id = Uuid::random(); }, false, false},
        {"no longer a link", [](DockItem& item) { item.kind = ItemKind::file; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case keeps one change from leaking into the next.
        auto now = requested;
        c.change(now);
        EXPECT_EQ(acceptsFaviconRequest(now, requested, false), c.automatic);
        EXPECT_EQ(acceptsFaviconRequest(now, requested, true), c.manual);
    }

    // A manual fetch overrides a refusal that was already there when it was requested.
    auto refusing = link("https://a.example");
    refusing.options["favicon"] = "false";
    // Passing the same item twice means nothing changed meanwhile, so only the standing refusal
    // decides.
    EXPECT_TRUE(acceptsFaviconRequest(refusing, refusing, true));
    EXPECT_FALSE(acceptsFaviconRequest(refusing, refusing, false));

    // An automatic fetch never replaces the user's own icon; a manual one may.
    auto custom = link("https://a.example");
    custom.icon = "/data/Icons/mine.png";
    EXPECT_FALSE(acceptsFaviconRequest(custom, custom, false));
    EXPECT_TRUE(acceptsFaviconRequest(custom, custom, true));
}

TEST(RemoveBrowserReferences, RemovesListedPathsKeepingOrder) {
    SequentialUuidGenerator uuids;
    DockItem stack(ItemKind::folderStack, "Stack", "/Users/me/Downloads", ItemsMode::separate, uuids);
    // "/b" appears twice and both entries must go, which leaves "/a" and "/c" in their old order.
    // The target is listed too and becomes empty.
    stack.files = {"/a", "/b", "/c", "/b", "/d"};
    removeBrowserReferences(stack, {"/b", "/d", "/Users/me/Downloads"});
    EXPECT_EQ(stack.files, (std::vector<std::string>{"/a", "/c"}));
    EXPECT_EQ(stack.target, "");

    DockItem folder(ItemKind::folder, "Folder", "/Users/me/Downloads", ItemsMode::separate, uuids);
    folder.files = {"/a"};
    // A plain folder keeps its target even when that path is listed; clearing it is specific to
    // kinds such as the stack above.
    removeBrowserReferences(folder, {"/Users/me/Downloads"});
    EXPECT_EQ(folder.target, "/Users/me/Downloads");

    const auto before = stack;
    // Paths are compared with letter case, so "/A" does not remove "/a".
    removeBrowserReferences(stack, {"/x", "/A"});
    EXPECT_EQ(stack, before);
}
