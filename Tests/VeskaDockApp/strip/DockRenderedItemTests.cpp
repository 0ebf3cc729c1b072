/*
 * Checks how a dock's configured items are expanded into the entries that the strip shows. Group
 * items turn into running and recent applications with dividers around them, minimized windows are
 * placed before the trash, and while editing the configured items appear unexpanded. The tests
 * feed the build from a small set of sources and compare entry ids, kinds or targets in order. Ids
 * matter throughout: they must stay the same from one build to the next and differ between two
 * entries of one build.
 */
#include "VeskaDock/strip/DockRenderedItem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDockApp/runtime/FakeApplication.h"

namespace veskadock {
namespace {

using testing::fakeApplication;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Uuid;
using Application = RenderedItemSources::Application;

// Pads the decimal digits of n to the twelve places of the last group, so uuid(100) ends in
// 000000000100. Needs a non-negative n.
Uuid uuid(int n) {
    return *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') +
                        std::to_string(n));
}

DockItem item(int n, ItemKind kind, std::string target = {}, std::map<std::string, std::string> options = {}) {
    DockItem result;
    result.id = uuid(n);
    result.kind = kind;
    result.target = std::move(target);
    result.options = std::move(options);
    return result;
}

zavorovu::DockConfig dock(std::vector<DockItem> items) {
    zavorovu::DockConfig result;
    result.items = std::move(items);
    return result;
}

// An empty identifier is passed on as no identifier at all. The name is made from the process id,
// as in "app 5", which lets a test tell where an entry's name came from.
std::shared_ptr<testing::FakeApplication> app(std::int32_t pid, std::string path, std::string identifier = {}) {
    auto result =
        fakeApplication(pid, std::move(path), 0, identifier.empty() ? std::nullopt : std::optional(identifier));
    result->name = "app " + std::to_string(pid);
    return result;
}

// Reference ids kept per instance and source, as the runtime's instance table does.
struct Sources {
    std::vector<Application> running;
    // Keyed by process and by the item that lists it, so one instance under two groups gets two
    // references.
    std::map<std::pair<std::int32_t, Uuid>, Uuid> references;
    // Starts above the item numbers used in these tests, the highest being 55, so a generated
    // reference cannot equal a configured id.
    int next = 100;
    RenderedItemSources value;

    // Copies the plain settings from value and puts the callbacks on top. The callbacks point back
    // at this object, so it must outlive the build, and the reference table is shared by all calls
    // to make.
    RenderedItemSources make() {
        RenderedItemSources s = value;
        s.running = running;
        // The same list is given for each kind of group, so a space group and a running group
        // differ only in what the build makes of them.
        s.apps = [this](ItemKind, bool, const RenderedItemSources::Options&) { return running; };
        s.reference = [this](const Application& a, const Uuid& base) {
            auto [it, added] = references.try_emplace({a->pid(), base}, Uuid{});
            // The id is drawn on the first request and kept afterwards. In order of first asking,
            // processes 5 and 6 become uuid(100) and uuid(101).
            if (added) it->second = uuid(next++);
            return it->second;
        };
        s.pathKey = [](const std::string& path) { return RuntimeService::standardized(path); };
        s.fileManager = "org.example.Files";
        return s;
    }
};

std::vector<std::string> ids(const std::vector<DockRenderedItem>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.id);
    return result;
}

std::string id(const std::optional<Uuid>& source, const Uuid& item) { return DockRenderedItem::entryID(source, item); }

TEST(DockRenderedItem, EveryKindOfEntryHasItsFieldsAndAStableID) {
    Sources sources;
    sources.running = {app(5, "/apps/editor.desktop"), app(6, "/apps/mail.desktop")};
    DockItem recent = item(50, ItemKind::app, "/apps/notes.desktop");
    sources.value.recentsShown = true;
    sources.value.recents = {{recent, "org.notes"}};
    // Process 5 is the running editor, and the window's frame lies within the one screen declared
    // below, which is also the dock's own.
    sources.value.minimizedWindows = {{6699, 5, "Draft", {10, 10, 200, 200}}};
    sources.value.screenIdentity = "main";
    sources.value.topology = std::vector<RenderedItemSources::ScreenRecord>{{"main", {0, 0, 1000, 800}}};
    const auto d = dock({item(1, ItemKind::finder), item(2, ItemKind::runningApps), item(4, ItemKind::file, "/doc"),
                         item(3, ItemKind::trash)});

    const auto entries = RenderedItems::build(d, false, sources.make());
    const Uuid g = uuid(2);
    const Uuid w = DockRenderedItem::windowItemID(6699);
    // Number 0 is used for the divider in front of the window tiles, which belongs to no window.
    const Uuid w0 = DockRenderedItem::windowItemID(0);
    // The last group carries the window number in hexadecimal: 6699 is 1A2B.
    EXPECT_EQ(w.text(), "DE1A0000-0000-4000-8000-000000001A2B");
    // The order is the finder, the group with its divider, two running applications, one recent
    // and the closing divider, then the file, the window divider, the window and the trash.
    // Entries made by the group carry the group's id as their source; the window entries have
    // none.
    ASSERT_EQ(ids(entries), (std::vector<std::string>{id({}, uuid(1)), id(g, DockRenderedItem::leadingDivider().id),
                                                      id(g, uuid(100)), id(g, uuid(101)), id(g, uuid(50)),
                                                      id(g, DockRenderedItem::trailingDivider().id), id({}, uuid(4)),
                                                      id({}, w0), id({}, w), id({}, uuid(3))}));

    struct Row {
        const char* what;
        std::size_t index;
        ItemKind kind;
        bool hasApp, dynamic, hasSource, instanceBound, hasWindow;
    };
    // The index points into the list of ten entries above. Running applications and the window
    // entries are bound to an instance, while a recent application has no process and is not.
    for (const Row& row : std::vector<Row>{{"configured", 0, ItemKind::finder, false, false, false, false, false},
                                           {"recents divider", 1, ItemKind::divider, false, true, true, false, false},
                                           {"running", 2, ItemKind::app, true, true, true, true, false},
                                           {"recent", 4, ItemKind::app, false, true, true, false, false},
                                           {"window divider", 7, ItemKind::divider, false, true, false, true, false},
                                           {"window", 8, ItemKind::file, false, true, false, true, true}}) {
        SCOPED_TRACE(row.what);
        const DockRenderedItem& e = entries[row.index];
        EXPECT_EQ(e.item.kind, row.kind);
        EXPECT_EQ(e.app != nullptr, row.hasApp);
        EXPECT_EQ(e.dynamic, row.dynamic);
        EXPECT_EQ(e.sourceID.has_value(), row.hasSource);
        EXPECT_EQ(e.instanceBound, row.instanceBound);
        EXPECT_EQ(e.minimizedWindow.has_value(), row.hasWindow);
        EXPECT_EQ(e.isRecentAppsDivider(), row.index == 1);
    }
    EXPECT_EQ(entries[2].item.target, "/apps/editor.desktop");
    EXPECT_EQ(entries[2].item.name, "app 5");
    EXPECT_EQ(entries[8].item.name, "Draft");

    // The same instances, asked again, keep their ids.
    EXPECT_EQ(ids(RenderedItems::build(d, false, sources.make())), ids(entries));
}

TEST(DockRenderedItem, EditingShowsTheConfiguredItemsOnly) {
    Sources sources;
    sources.running = {app(5, "/apps/editor.desktop")};
    // Recents are switched on and an application is running, so the group would expand if editing
    // did not prevent it.
    sources.value.recentsShown = true;
    const auto entries = RenderedItems::build(
        dock({item(1, ItemKind::finder), item(2, ItemKind::runningApps), item(3, ItemKind::trash)}), true,
        sources.make());
    // The group stands as a plain entry under its own id and without a source.
    EXPECT_EQ(ids(entries), (std::vector<std::string>{id({}, uuid(1)), id({}, uuid(2)), id({}, uuid(3))}));
    for (const auto& e : entries) EXPECT_FALSE(e.dynamic);
}

TEST(DockRenderedItem, DividersAroundGroups) {
    struct Case {
        const char* name;
        bool shown;
        std::vector<DockItem> items;
        std::vector<ItemKind> expected;
    };
    const ItemKind A = ItemKind::app, D = ItemKind::divider, T = ItemKind::trash;
    // Dividers appear around a group when recents are shown, even if nothing follows the group. A
    // configured divider next to the group takes the place of an added one, and neighbouring
    // groups share the one between them: two groups of two applications give four applications and
    // three dividers.
    const std::vector<Case> cases = {
        {"recents off",
         false,
         {item(1, ItemKind::finder), item(2, ItemKind::runningApps), item(3, T)},
         {ItemKind::finder, A, A, T}},
        {"group first", true, {item(2, ItemKind::runningApps), item(3, T)}, {D, A, A, D, T}},
        {"configured dividers replace added ones",
         true,
         {item(1, D), item(2, ItemKind::runningApps), item(3, D)},
         {D, A, A, D}},
        {"a space group has no recents but dividers", true, {item(2, ItemKind::spaceApps)}, {D, A, A, D}},
        {"two groups share one divider",
         true,
         {item(2, ItemKind::spaceApps), item(4, ItemKind::spaceApps)},
         {D, A, A, D, A, A, D}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        sources.running = {app(5, "/apps/editor.desktop"), app(6, "/apps/mail.desktop")};
        sources.value.recentsShown = c.shown;
        std::vector<ItemKind> kinds;
        for (const auto& e : RenderedItems::build(dock(c.items), false, sources.make())) kinds.push_back(e.item.kind);
        EXPECT_EQ(kinds, c.expected);
    }
}

TEST(DockRenderedItem, AnEmptyGroupLeavesNoTrace) {
    Sources sources;
    // With recents shown a group would get its dividers; having neither running nor recent
    // applications, it must not leave them standing alone.
    sources.value.recentsShown = true;
    const auto entries =
        RenderedItems::build(dock({item(1, ItemKind::finder), item(2, ItemKind::runningApps)}), false, sources.make());
    EXPECT_EQ(ids(entries), (std::vector<std::string>{id({}, uuid(1))}));
}

TEST(DockRenderedItem, TheSameInstanceUnderTwoGroupsHasTwoIDs) {
    Sources sources;
    sources.running = {app(5, "/apps/editor.desktop")};
    const auto entries = RenderedItems::build(dock({item(2, ItemKind::runningApps), item(4, ItemKind::runningApps)}),
                                              false, sources.make());
    ASSERT_EQ(entries.size(), 2u);
    // The entry id is formed from the group and a reference drawn per group, so the two cells
    // cannot be mistaken for one.
    EXPECT_NE(entries[0].id, entries[1].id);
}

// A pinned application written with another spelling of its path is still the same
// application: listing it again under the group would show it twice.
TEST(DockRenderedItem, APinnedApplicationIsNeverListedTwice) {
    struct Case {
        const char* name;
        std::string pinnedTarget;
        std::string runningPath;
    };
    for (const Case& c :
         std::vector<Case>{{"equal", "/apps/editor.desktop", "/apps/editor.desktop"},
                           {"trailing slash", "/apps/editor.desktop/", "/apps/editor.desktop"},
                           {"dot segments", "/apps/./x/../editor.desktop", "/apps/editor.desktop"},
                           {"repeated slashes on the running side", "/apps/editor.desktop", "/apps//editor.desktop"}}) {
        SCOPED_TRACE(c.name);
        Sources sources;
        sources.running = {app(5, c.runningPath)};
        const auto entries = RenderedItems::build(
            dock({item(1, ItemKind::app, c.pinnedTarget), item(2, ItemKind::runningApps)}), false, sources.make());
        // Both paths are brought to the same spelling before they are compared, so the pinned
        // entry is left as the sole one and the group comes out empty.
        EXPECT_EQ(ids(entries), (std::vector<std::string>{id({}, uuid(1))}));
    }
    Sources finder;
    // The identifier equals the file manager's from the sources, so the finder item stands for
    // this application although their paths have nothing in common.
    finder.running = {app(7, "/apps/files.desktop", "org.example.Files")};
    EXPECT_EQ(
        RenderedItems::build(dock({item(1, ItemKind::finder), item(2, ItemKind::runningApps)}), false, finder.make())
            .size(),
        1u);
    // Without a finder item nothing represents the file manager, so the group lists it: the one
    // entry counted here is the application itself.
    EXPECT_EQ(RenderedItems::build(dock({item(2, ItemKind::runningApps)}), false, finder.make()).size(), 1u);
}

TEST(DockRenderedItem, RecentsSkipPinnedRunningAndExcludedApplications) {
    Sources sources;
    sources.running = {app(5, "/apps/editor.desktop")};
    sources.value.recentsShown = true;
    sources.value.excludedApps = {"org.hidden"};
    // Five of the six fall away: pinned has an item of its own, editor is running, skipped is
    // excluded by path in the group, hidden by identifier in the sources, and other by identifier
    // in the group. Two of them match only once the spelling of their paths is made equal.
    sources.value.recents = {{item(50, ItemKind::app, "/apps/pinned.desktop"), "org.pinned"},
                             {item(51, ItemKind::app, "/apps//editor.desktop"), "org.editor"},
                             {item(52, ItemKind::app, "/apps/skipped.desktop"), "org.skipped"},
                             {item(53, ItemKind::app, "/apps/hidden.desktop"), "org.hidden"},
                             {item(54, ItemKind::app, "/apps/listed.desktop"), "org.listed"},
                             {item(55, ItemKind::app, "/apps/other.desktop"), "org.other"}};
    // Lines written by hand carry blanks around them.
    const DockItem group = item(2, ItemKind::runningApps, {},
                                {{"excludedPaths", "  /apps/skipped.desktop \r\n\n"}, {"excludedApps", "org.other"}});
    const auto entries =
        RenderedItems::build(dock({item(1, ItemKind::app, "/apps/pinned.desktop/"), group}), false, sources.make());
    std::vector<std::string> targets;
    // A generated application entry without a running instance is a recent one; this leaves out
    // the running editor and the dividers.
    for (const auto& e : entries)
        if (e.dynamic && !e.app && e.item.kind == ItemKind::app) targets.push_back(e.item.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/apps/listed.desktop"}));
    // Blanks and tabs around a line are trimmed and empty lines are dropped, so an empty path
    // cannot become an exclusion.
    EXPECT_EQ(RenderedItems::excludedPaths({{"excludedPaths", " /a \n\n\t/b\t\n"}}),
              (std::vector<std::string>{"/a", "/b"}));
}

// A hand-edited file may repeat an item id; two entries with one id would share a cell.
TEST(DockRenderedItem, RepeatedItemIDsBecomeUnique) {
    Sources sources;
    const auto entries = RenderedItems::build(
        dock({item(1, ItemKind::file, "/a"), item(1, ItemKind::file, "/b"), item(1, ItemKind::file, "/c")}), false,
        sources.make());
    // The first entry keeps its plain id, so a file without repeats is unaffected; later ones get
    // a number that counts from 2.
    EXPECT_EQ(ids(entries),
              (std::vector<std::string>{id({}, uuid(1)), id({}, uuid(1)) + "#2", id({}, uuid(1)) + "#3"}));
}

TEST(DockRenderedItem, MinimizedWindowsSitBeforeTheTrashOnTheirScreen) {
    // The screens lie side by side and meet at x = 1000.
    const auto topology =
        std::vector<RenderedItemSources::ScreenRecord>{{"left", {0, 0, 1000, 800}}, {"right", {1000, 0, 1000, 800}}};
    struct Case {
        const char* name;
        std::vector<DockItem> items;
        std::string screen;
        bool minimizeToApplication;
        std::vector<std::string> expected;  // "w" window ids, "-" the tiles' divider, "i" an item
    };
    // Given out of order on purpose of the check: the tiles come out by window number, 3, 5, 9,
    // which is neither the order here nor that of the titles. Window 4 starts at x = 1500 and
    // belongs to the right screen. Window 5 lies on neither screen and is shown on the left one,
    // so it does not vanish.
    const std::vector<MinimizedWindow> windows = {{9, 1, "b", {10, 10, 100, 100}},
                                                  {3, 1, "a", {20, 20, 100, 100}},
                                                  {4, 1, "c", {1500, 10, 100, 100}},
                                                  {5, 1, "nowhere", {-5000, -5000, 10, 10}}};
    // The tiles get a divider in front when another entry comes before them, but not when that
    // entry is a divider already or when the tiles come first. Without a trash they go to the end.
    const std::vector<Case> cases = {
        {"before the trash",
         {item(1, ItemKind::finder), item(3, ItemKind::trash)},
         "left",
         false,
         {"i", "-", "w3", "w5", "w9", "i"}},
        {"after a divider",
         {item(1, ItemKind::divider), item(3, ItemKind::trash)},
         "left",
         false,
         {"i", "w3", "w5", "w9", "i"}},
        {"first", {item(3, ItemKind::trash)}, "left", false, {"w3", "w5", "w9", "i"}},
        {"at the end without a trash", {item(1, ItemKind::finder)}, "right", false, {"i", "-", "w4"}},
        {"minimized into the application", {item(1, ItemKind::finder)}, "left", true, {"i"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        sources.value.minimizedWindows = windows;
        sources.value.screenIdentity = c.screen;
        sources.value.topology = topology;
        sources.value.minimizeToApplication = c.minimizeToApplication;
        std::vector<std::string> shown;
        for (const auto& e : RenderedItems::build(dock(c.items), false, sources.make())) {
            // Window tiles are generated entries too, so this has to be asked before the dynamic
            // flag, or they would be counted as dividers.
            if (e.minimizedWindow)
                shown.push_back("w" + std::to_string(e.minimizedWindow->id));
            else if (e.dynamic)
                shown.push_back("-");
            else
                shown.push_back("i");
        }
        EXPECT_EQ(shown, c.expected);
    }
    // No screen identity is set, so no window can be matched to this dock and the finder remains
    // alone, despite four minimized windows.
    Sources noScreen;
    noScreen.value.minimizedWindows = windows;
    noScreen.value.topology = topology;
    EXPECT_EQ(RenderedItems::build(dock({item(1, ItemKind::finder)}), false, noScreen.make()).size(), 1u);
}

}  // namespace
}  // namespace veskadock
