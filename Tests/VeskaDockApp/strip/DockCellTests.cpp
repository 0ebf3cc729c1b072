/*
 * Checks what a cell derives from its item, its dock settings and the facts of the runtime:
 * running dot, badge, dimming, attention, bounce, names, edges and sizes. The runtime is a set of
 * plain maps behind callbacks, so a test edits a map and asks for the presentation again to see
 * the effect. The last two tests cover how changes are noticed, through the equality of cells and
 * through a tracker that counts differing presentations.
 */
#include "VeskaDock/strip/DockCell.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "VeskaDockApp/runtime/FakeApplication.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/rules/ItemSizing.h"

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::ItemKind;

// The icon size is pinned to 48 because the size expectations further down are worked out from it;
// other settings keep their defaults.
DockCell cellFor(ItemKind kind, std::string name = "Editor", std::string target = "/apps/editor.desktop") {
    DockCell cell;
    cell.item.kind = kind;
    cell.item.name = std::move(name);
    cell.item.target = std::move(target);
    cell.dock.style.iconSize = 48;
    return cell;
}

// The runtime as the test sets it: one presented application, its badge, minimized,
// hidden, attention and bounce state.
struct Runtime {
    // Null means that no application is running for the item.
    std::shared_ptr<testing::FakeApplication> shown;
    std::map<std::string, std::string> badges;  // by path
    // Keyed by process id, so these states can be found for a running application and not for an
    // ended one.
    std::set<std::int32_t> minimized, hidden;
    std::map<std::int32_t, double> attention;
    std::map<std::string, LaunchBounce> bounces;

    // The callbacks hold a pointer to this object and read its maps when called. The Runtime must
    // therefore outlive the returned facts, and a later change to a map shows up in facts handed
    // out earlier.
    CellRuntimeFacts facts() {
        CellRuntimeFacts f;
        // Answers with the same application whatever item is asked about, so a file cell in these
        // tests gets it offered too.
        f.presented = [this](const zavorovu::DockItem&, const platform::RunningApplicationPtr&, bool) {
            return platform::RunningApplicationPtr(shown);
        };
        f.badge = [this](const zavorovu::DockItem& item,
                         const platform::RunningApplicationPtr& application) -> std::optional<std::string> {
            // The path of the running application comes first and the item's target is the
            // fallback. With nothing running, an item that targets "/apps/mail.desktop" still
            // finds the badge stored under that path.
            const std::string key = application && application->bundlePath() ? *application->bundlePath() : item.target;
            const auto found = badges.find(key);
            if (found == badges.end()) return std::nullopt;
            return found->second;
        };
        f.minimized = [this](std::int32_t pid) { return minimized.contains(pid); };
        f.hidden = [this](std::int32_t pid) { return hidden.contains(pid); };
        f.attention = [this](std::int32_t pid) -> std::optional<double> {
            const auto found = attention.find(pid);
            if (found == attention.end()) return std::nullopt;
            return found->second;
        };
        // Looked up by path and not by process id, so a bounce can exist for an application
        // without a process.
        f.bounce = [this](const std::optional<std::string>& path) -> std::optional<LaunchBounce> {
            if (!path) return std::nullopt;
            const auto found = bounces.find(*path);
            if (found == bounces.end()) return std::nullopt;
            return found->second;
        };
        return f;
    }
};

TEST(DockCell, TheRunningDotFollowsThePreferenceTheOptionAndThePid) {
    struct Case {
        const char* name;
        ItemKind kind;
        std::optional<std::int32_t> pid;
        std::map<std::string, std::string> preferences;
        std::map<std::string, std::string> options;
        bool shows;
        bool expected;
    };
    // The rows without a preference show that the dot is on by default. Each of the rows expecting
    // no dot has a single reason for it: the preference, the item's option, the missing process
    // id, the kind, or the surface.
    const std::vector<Case> cases = {
        {"finder with a pid", ItemKind::finder, 7, {}, {}, true, true},
        {"indicators off", ItemKind::finder, 7, {{"runningIndicators", "false"}}, {}, true, false},
        {"indicators on", ItemKind::app, 7, {{"runningIndicators", "true"}}, {}, true, true},
        {"item opts out", ItemKind::app, 7, {}, {{"hideRunningIndicator", "true"}}, true, false},
        {"not running", ItemKind::app, std::nullopt, {}, {}, true, false},
        {"a file", ItemKind::file, 7, {}, {}, true, false},
        {"surface without dots", ItemKind::app, 7, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        DockCell cell = cellFor(c.kind);
        cell.item.options = c.options;
        cell.showsRunningIndicator = c.shows;
        EXPECT_EQ(cell.indicatorColor(c.pid, c.preferences, false).has_value(), c.expected) << c.name;
    }
    // The loop checks whether there is a colour at all; the exact colour is fixed here, white when
    // the last argument is true.
    EXPECT_EQ(cellFor(ItemKind::app).indicatorColor(7, {}, true), QColor(255, 255, 255));
}

TEST(DockCell, BadgesShowOnApplicationsThatAreNotExcluded) {
    Runtime runtime;
    runtime.shown = testing::fakeApplication(7, "/apps/mail.desktop", 0, "org.example.Mail");
    // Badges stand under both the application's path and the file's path, so the file cell's
    // missing badge below comes from its kind and not from an empty lookup.
    runtime.badges = {{"/apps/mail.desktop", "3"}, {"/data/file.txt", "9"}};
    DockCell app = cellFor(ItemKind::app, "Mail", "/apps/mail.desktop");
    EXPECT_EQ(app.presentation(runtime.facts()).badge, "3");
    EXPECT_EQ(app.accessibilityValue(app.presentation(runtime.facts())), zavorovu::L("通知：") + "3");
    // The exclusion names the application's identifier, not its path.
    app.dock.behavior.badgeExclusions = {"org.example.Mail"};
    EXPECT_FALSE(app.presentation(runtime.facts()).badge);
    // The exclusion is lifted before badges are switched off, so the next check can fail for one
    // reason only.
    app.dock.behavior.badgeExclusions = {};
    app.dock.behavior.badges = false;
    EXPECT_FALSE(app.presentation(runtime.facts()).badge);
    DockCell file = cellFor(ItemKind::file, "file.txt", "/data/file.txt");
    EXPECT_FALSE(file.presentation(runtime.facts()).badge);
    EXPECT_EQ(file.accessibilityValue(file.presentation(runtime.facts())), "");
}

TEST(DockCell, AnEndedApplicationKeepsItsOwnBadgeAndBounceButNothingElse) {
    // No application is set as shown, so the cell has no process id. The states stored for 7 must
    // not leak in, while the badge and the bounce are found through the item's target.
    Runtime runtime;
    runtime.badges = {{"/apps/mail.desktop", "1"}};
    runtime.bounces = {{"/apps/mail.desktop", LaunchBounce{2, 10}}};
    runtime.minimized = {7};
    runtime.attention = {{7, 30}};
    DockCell app = cellFor(ItemKind::app, "Mail", "/apps/mail.desktop");
    // Dimming is switched on for the item, so the undimmed result below is due to the missing
    // process and not to the option.
    app.item.options = {{"dimMinimized", "true"}};
    const DockCellPresentation p = app.presentation(runtime.facts());
    EXPECT_FALSE(p.pid);
    EXPECT_EQ(p.badge, "1");
    EXPECT_FALSE(p.dimmed);
    EXPECT_FALSE(p.attention);
    EXPECT_EQ(p.bounce, (LaunchBounce{2, 10}));
}

TEST(DockCell, DimmingCoversMinimizedAndHiddenApplicationsAndBouncesFollowTheRunningPath) {
    Runtime runtime;
    runtime.shown = testing::fakeApplication(7, "/opt/real/mail.desktop");
    runtime.attention = {{7, 30}};
    // Stored under the path of the running application, which differs from the item's target;
    // finding the bounce proves that the running path is the one used.
    runtime.bounces = {{"/opt/real/mail.desktop", LaunchBounce{0, 8}}};
    DockCell app = cellFor(ItemKind::app, "Mail", "/apps/mail.desktop");
    app.item.options = {{"dimMinimized", "true"}};
    EXPECT_FALSE(app.presentation(runtime.facts()).dimmed);
    runtime.hidden = {7};
    EXPECT_TRUE(app.presentation(runtime.facts()).dimmed);
    // Cleared so that the next result rests on the minimized state alone.
    runtime.hidden = {};
    runtime.minimized = {7};
    const DockCellPresentation p = app.presentation(runtime.facts());
    EXPECT_TRUE(p.dimmed);
    EXPECT_EQ(p.pid, 7);
    EXPECT_EQ(p.attention, 30);
    EXPECT_EQ(p.bounce, (LaunchBounce{0, 8}));
    // The application is still minimized at this point; without the item's option that no longer
    // dims it.
    app.item.options = {};
    EXPECT_FALSE(app.presentation(runtime.facts()).dimmed);
}

TEST(DockCell, NamesAndAccessibilityLabels) {
    DockCell spacer = cellFor(ItemKind::spacer, "Gap", "");
    // The label is the title of the kind, although the item carries the name "Gap".
    EXPECT_EQ(spacer.accessibilityLabel(), zavorovu::title(ItemKind::spacer));
    EXPECT_FALSE(spacer.hasName());
    EXPECT_FALSE(cellFor(ItemKind::divider).hasName());
    DockCell calendar = cellFor(ItemKind::app, "Calendar.app");
    calendar.item.options = {{"hideExtension", "true"}};
    EXPECT_EQ(calendar.displayName(), "Calendar");
    EXPECT_EQ(calendar.accessibilityLabel(), "Calendar");
    EXPECT_TRUE(calendar.hasName());
    // A file-manager item goes by the desktop's file manager while it keeps its default name.
    for (const auto& [name, manager, expected] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Finder", "PCManFM", "PCManFM"},
             {zavorovu::title(ItemKind::finder), "PCManFM", "PCManFM"},
             {"Finder", "", "Finder"},
             {"My Files", "PCManFM", "My Files"}}) {
        // The manager's name replaces both "Finder" and the localized title of the kind. An empty
        // manager name leaves the item's name in place, and so does a name the user chose.
        EXPECT_EQ(cellFor(ItemKind::finder, name, "").accessibilityLabel(manager), expected) << name << " / " << manager;
    }
    EXPECT_EQ(calendar.accessibilityLabel("PCManFM"), "Calendar");
}

TEST(DockCell, TheEdgeAndSizesFollowThePlacementOnTheDisplay) {
    // The preview edge follows the placement alone, while the surface edge also takes in the
    // vertical style: a bottom Dock with that style has its preview at the bottom but its surface
    // edge leading.
    struct Case {
        Edge edge;
        bool verticalStyle;
        ViewEdge preview, surface;
        bool vertical;
    };
    const std::vector<Case> cases = {
        {Edge::bottom, false, ViewEdge::bottom, ViewEdge::bottom, false},
        {Edge::top, false, ViewEdge::top, ViewEdge::top, false},
        {Edge::left, false, ViewEdge::leading, ViewEdge::leading, true},
        {Edge::right, false, ViewEdge::trailing, ViewEdge::trailing, true},
        {Edge::floating, false, ViewEdge::bottom, ViewEdge::bottom, false},
        {Edge::bottom, true, ViewEdge::bottom, ViewEdge::leading, true},
    };
    for (const auto& c : cases) {
        DockCell cell = cellFor(ItemKind::app);
        cell.dock.placement.edge = c.edge;
        cell.dock.style.vertical = c.verticalStyle;
        EXPECT_EQ(cell.previewEdge(), c.preview) << int(c.edge);
        EXPECT_EQ(cell.surfaceEdge(), c.surface) << int(c.edge) << c.verticalStyle;
        EXPECT_EQ(cell.vertical(), c.vertical);
    }

    DockCell cell = cellFor(ItemKind::divider);
    cell.dock.placement.edge = Edge::bottom;
    // One screen overrides the edge; a cell on that screen must use right in place of the Dock's
    // bottom.
    cell.dock.screenPlacements["SCREEN-B"].edge = Edge::right;
    cell.screenIdentity = "SCREEN-B";
    EXPECT_EQ(cell.previewEdge(), ViewEdge::trailing) << "the screen's own identity without a display id";
    // The display id takes precedence over the screen identity. SCREEN-A has no placement of its
    // own, so the override for SCREEN-B no longer applies and the cell is horizontal again for the
    // sizes below.
    cell.displayID = "SCREEN-A";
    EXPECT_EQ(cell.previewEdge(), ViewEdge::bottom) << "an unknown display falls back to the Dock's edge";
    cell.item.options = {{"length", "20"}};
    cell.layoutScale = 0.5;
    cell.magnificationScale = 2;
    // The three sizes build on each other. The height goes from 48 to 48 × 0.5 = 24 with the
    // layout scale, then to 24 × 2 = 48 with the magnification; the width is halved and doubled in
    // the same way.
    EXPECT_EQ(cell.unscaledSize(), (ViewSize{zavorovu::ItemSizing::length(cell.item, cell.dock.style, false), 48}));
    EXPECT_EQ(cell.baseSize(), (ViewSize{cell.unscaledSize().w / 2, 24}));
    EXPECT_EQ(cell.surfaceSize(), (ViewSize{cell.unscaledSize().w, 48}));
}

TEST(DockCell, EqualityLeavesOutNothingButTheViewsOwnState) {
    // Both hold 0, so a comparison by value would call the two stores equal; the cells must
    // compare the addresses.
    int a = 0, b = 0;
    DockCell one = cellFor(ItemKind::app);
    one.store = &a;
    DockCell two = one;
    EXPECT_EQ(one, two);
    two.store = &b;
    EXPECT_NE(one, two) << "another store object";
    // Starting again from the first cell before each change keeps the earlier difference from
    // hiding a field that is not compared.
    two = one;
    two.runningApp = testing::fakeApplication(7, "/apps/editor.desktop");
    EXPECT_NE(one, two);
    two = one;
    two.magnificationScale = 1.5;
    EXPECT_NE(one, two);
    two = one;
    two.item.name = "Other";
    EXPECT_NE(one, two);
}

TEST(CellPresentationTracker, OnlyChangesAfterTheFirstPresentationCount) {
    CellPresentationTracker tracker;
    DockCellPresentation p;
    p.pid = 7;
    EXPECT_FALSE(tracker.observe(p)) << "the cell's own first presentation";
    EXPECT_FALSE(tracker.observe(p)) << "another application's badge changed nothing here";
    p.badge = "2";
    EXPECT_TRUE(tracker.observe(p));
    EXPECT_FALSE(tracker.observe(p));
    p.bounce = LaunchBounce{0, 8};
    EXPECT_TRUE(tracker.observe(p));
    // Five observations give two revisions, one for the badge and one for the bounce. The first
    // presentation sets the baseline, and repeats of the last one do not count.
    EXPECT_EQ(tracker.revision(), 2);
}

}  // namespace
}  // namespace veskadock
