/*
 * Checks the rules that decide what enabled Docks need and which running applications their groups
 * may show. Most tests are tables passed to one function: the needs of a configuration, the limits
 * of the poll interval and the exclusions. The last two cover geometry, first the flip from screen
 * to window-server coordinates and then the overlap of windows with a screen in those coordinates.
 * The functions get everything as arguments, so the cases do not depend on each other.
 */
#include "VeskaDock/runtime/DockApplications.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VeskaDockApp/runtime/FakeApplication.h"

namespace veskadock {
namespace {

using namespace DockApplications;
using testing::fakeApplication;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Rect;

DockItem item(ItemKind kind, std::string target = {}, Options options = {}) {
    DockItem result;
    result.kind = kind;
    result.target = std::move(target);
    result.options = std::move(options);
    return result;
}

// An enabled Dock not limited to the active Space is the default, so a case names just what it
// changes.
zavorovu::DockConfig dock(std::vector<DockItem> items, bool enabled = true, bool activeSpaceOnly = false) {
    zavorovu::DockConfig result;
    result.enabled = enabled;
    result.behavior.activeSpaceOnly = activeSpaceOnly;
    result.items = std::move(items);
    return result;
}

TEST(DockApplications, WhatTheEnabledDocksNeed) {
    struct Case {
        const char* name;
        std::vector<zavorovu::DockConfig> docks;
        std::vector<Application> running;
        ConfigurationNeeds expected;
    };
    // Needs are also judged by what runs: a group can show this application, and its icon is live.
    // The editor beside it is the counterexample.
    const auto clock = fakeApplication(5, "/Applications/Clock.app");
    const auto other = fakeApplication(6, "/wharfline-test/applications/editor.desktop");
    // An icon of its own replaces the live one, so this item must not ask for calendar updates.
    DockItem customIcon = item(ItemKind::app, "/Applications/Calendar.app");
    customIcon.icon = "/icons/calendar.png";
    // The expected values go by position: the first is set by groups limited to a display or a
    // Space, the second by dimming, the third by a live clock or calendar icon. Those left out
    // keep their defaults. A running clock matters just when a group can show it, so with a single
    // pinned item it asks for nothing. Options are matched exactly: "TRUE" does not turn dimming
    // on.
    const std::vector<Case> cases = {
        {"no items", {dock({})}, {clock}, {}},
        {"an all-scoped group", {dock({item(ItemKind::runningApps, {}, {{"displayOnly", "false"}})})}, {other}, {}},
        {"a display-scoped group", {dock({item(ItemKind::runningApps, {}, {{"displayOnly", "true"}})})}, {}, {true}},
        {"a Space group", {dock({item(ItemKind::spaceApps)})}, {}, {true}},
        {"a group on a Space-only Dock", {dock({item(ItemKind::runningApps)}, true, true)}, {}, {true}},
        {"a group on a disabled Dock", {dock({item(ItemKind::spaceApps)}, false)}, {}, {}},
        {"dimming asked for exactly",
         {dock({item(ItemKind::app, "/a", {{"dimMinimized", "true"}})})},
         {},
         {false, true}},
        {"dimming written otherwise", {dock({item(ItemKind::app, "/a", {{"dimMinimized", "TRUE"}})})}, {}, {}},
        {"a calendar item", {dock({item(ItemKind::app, "/Applications/Calendar.app")})}, {}, {false, false, true}},
        {"a clock item with its live icon off",
         {dock({item(ItemKind::app, "/Applications/Clock.app", {{"liveIcon", "false"}})})},
         {},
         {}},
        {"a calendar item with a custom icon", {dock({customIcon})}, {}, {}},
        {"a clock item on a disabled Dock", {dock({item(ItemKind::app, "/Applications/Clock.app")}, false)}, {}, {}},
        {"a group while the clock runs",
         {dock({item(ItemKind::runningApps, {}, {{"displayOnly", "false"}})})},
         {other, clock},
         {false, false, true}},
        {"no group while the clock runs", {dock({item(ItemKind::app, "/a")})}, {clock}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        zavorovu::AppConfig config;
        config.docks = each.docks;
        EXPECT_EQ(configurationNeeds(config, each.running), each.expected);
    }
}

TEST(DockApplications, ThePollIntervalStaysBetweenTenSecondsAndAnHour) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Values are clamped to 10 and 3600, so 2 becomes 10 and 1e300 becomes 3600. NaN compares
    // false with everything and would slip through a plain pair of comparisons; it has to end at
    // 10.
    const std::vector<std::pair<double, double>> cases = {
        {2, 10},          {10, 10},        {12, 12}, {3600, 3600},       {1e300, 3600},
        {infinity, 3600}, {-infinity, 10}, {-5, 10}, {std::nan(""), 10},
    };
    for (const auto& [configured, expected] : cases) EXPECT_EQ(pollInterval(configured), expected) << configured;
}

TEST(DockApplications, Exclusions) {
    const auto mail = fakeApplication(1, "/apps/mail.desktop", 0, "org.example.Mail");
    const auto notes = fakeApplication(2, "/apps/notes.desktop", 0, "org.example.Notes");
    const auto bare = fakeApplication(3, std::nullopt, 0);
    // Terminated, so it is left out unless its pid is among the departing ones.
    const auto gone = fakeApplication(4, "/apps/gone.desktop", 0, "org.example.Gone");
    gone->terminated = true;
    const std::vector<Application> ordered = {mail, notes, bare, gone};
    struct Case {
        const char* name;
        std::set<std::string> preference;
        Options options;
        DepartingApplications departing;
        std::vector<Application> expected;
    };
    // Identifiers are split at commas and trimmed, so " org.example.Notes ,\n" still matches.
    // Paths are split at line breaks and kept as written, because a space may belong to a path.
    // Empty parts are dropped; otherwise they could match bare, which has neither identifier nor
    // path. The preference and the item's options add up.
    const std::vector<Case> cases = {
        {"nothing excluded", {}, {}, {}, {mail, notes, bare}},
        {"by the preference", {"org.example.Mail"}, {}, {}, {notes, bare}},
        {"by the item, written with spaces", {}, {{"excludedApps", " org.example.Notes ,\n"}}, {}, {mail, bare}},
        {"both together", {"org.example.Mail"}, {{"excludedApps", "org.example.Notes"}}, {}, {bare}},
        {"by path", {}, {{"excludedPaths", "/apps/mail.desktop\n\n/apps/notes.desktop"}}, {}, {bare}},
        {"a path with a trailing space does not match",
         {},
         {{"excludedPaths", "/apps/mail.desktop "}},
         {},
         {mail, notes, bare}},
        {"empty entries exclude no application without identifier or path",
         {},
         {{"excludedApps", ","}, {"excludedPaths", "\n"}},
         {},
         {mail, notes, bare}},
        {"a departing application stays", {}, {}, {4}, {mail, notes, bare, gone}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(candidates(ordered, each.departing, each.preference, each.options), each.expected);
    }
}

TEST(DockApplications, ScreensFlipAtTheTopOfTheFirstScreen) {
    const Rect first{0, 0, 1920, 1080};
    // The new y is the first screen's top minus the top of the given one: 1080 - (1080 + 1024) =
    // -1024.
    EXPECT_EQ(windowServerFrame(first, first), (Rect{0, 0, 1920, 1080}));
    // A screen above the first one lies at negative window-server y.
    EXPECT_EQ(windowServerFrame(Rect{0, 1080, 1280, 1024}, first), (Rect{0, -1024, 1280, 1024}));
    // Without a first screen the flip is done at 0, so a height of 720 gives y = -720.
    EXPECT_EQ(windowServerFrame(Rect{1920, 0, 1280, 720}, std::nullopt), (Rect{1920, -720, 1280, 720}));
}

TEST(DockApplications, AWindowMustOverlapTheScreen) {
    const auto a = fakeApplication(1, "/a"), b = fakeApplication(2, "/b"), c = fakeApplication(3, "/c");
    const Rect screen{0, 0, 1920, 1080};
    // Each entry pairs a pid with its window's frame. Touching an edge is no overlap: the first
    // window starts at x 1920, exactly where the screen ends.
    const std::vector<zavorovu::WindowPresence> windows = {
        {2, Rect{1920, 100, 400, 300}},  // touches the right edge only
        {3, Rect{1900, 100, 400, 300}},  // overlaps by 20 points
        {1, Rect{100, 1080, 400, 300}},  // touches the bottom edge only
    };
    EXPECT_EQ(visible({a, b, c}, windows, screen), std::vector<Application>{c});
    // With no screen to compare against there is no filter, and the applications come back in the
    // order given.
    EXPECT_EQ(visible({a, b, c}, windows, std::nullopt), (std::vector<Application>{a, b, c}));
}

}  // namespace
}  // namespace veskadock
