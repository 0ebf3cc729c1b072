/*
 * Checks the decisions around opening a window as plain function calls, without a scheduler or a
 * screen: which context a display gets, when two frames count as equal, what identifies a request,
 * which panel shows a message and what the store is told at the end. The tests share no state, and
 * each builds its own input.
 */
#include "VeskaDock/windows/WindowCreation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VeskaDock/windows/WindowOpenings.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {
namespace {

using zavorovu::Rect;
namespace policy = windowCreationDisplayPolicy;

// A display has to be "Main" or connected before its entries count. Its first own entry then
// decides; without one, a list holding a single "Main" entry serves instead.
TEST(WindowCreationRulesTest, ResolvesADisplaysContextFromItsOwnEntryOrTheOneSharedList) {
    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::set<std::string> connected;
        std::vector<WindowOpeningSpace> spaces;
        std::optional<WindowCreationContext> expected;
    };
    // In the row with two "X" entries the first has 4 as its last value and is refused, and the
    // usable second one is not tried. An absent last value, as in X's entry 9, is accepted like 0.
    const std::vector<Case> cases = {
        {"Main, not connected, one Main entry", "Main", {}, {{"Main", 7, 0}}, WindowCreationContext{"Main", 7}},
        {"connected, only Main listed", "X", {"X"}, {{"Main", 7, 0}}, WindowCreationContext{"Main", 7}},
        {"connected, two entries, neither its own", "X", {"X"}, {{"Main", 7, 0}, {"Y", 8, 0}}, std::nullopt},
        {"its own entry", "X", {"X"}, {{"Y", 8, 0}, {"X", 9, std::nullopt}}, WindowCreationContext{"X", 9}},
        {"first own entry full screen", "X", {"X"}, {{"X", 3, 4}, {"X", 9, 0}}, std::nullopt},
        {"neither Main nor connected", "Z", {"X"}, {{"Z", 3, 0}, {"Main", 7, 0}}, std::nullopt},
        {"no display", std::nullopt, {"X"}, {{"Main", 7, 0}}, std::nullopt},
        {"a full-screen Main", "Main", {}, {{"Main", 7, 4}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveContext(c.display, c.connected, c.spaces), c.expected);
    }
}

TEST(WindowCreationRulesTest, FramesAreTheSameWithinOnePointAndANumberIsNeededForValidity) {
    const Rect base{10, 20, 300, 200};
    // Each of the four values is off by exactly 1, so the tolerance includes its limit and applies
    // to each value separately.
    EXPECT_TRUE(policy::same(base, Rect{11, 21, 301, 199}));
    // One value off by 1.5 is enough to make the frames differ, even with the other three equal.
    for (const Rect other :
         {Rect{11.5, 20, 300, 200}, Rect{10, 21.5, 300, 200}, Rect{10, 20, 301.5, 200}, Rect{10, 20, 300, 198.5}})
        EXPECT_FALSE(policy::same(base, other));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares unequal to everything, itself included, so a frame holding one is not even the
    // same as its own copy.
    EXPECT_FALSE(policy::same(Rect{nan, 20, 300, 200}, Rect{nan, 20, 300, 200}));
    EXPECT_TRUE(policy::valid(base));
    for (const Rect bad :
         {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{inf, 0, 10, 10}, Rect{nan, 0, 10, 10}, Rect{0, 0, 10, -1}})
        EXPECT_FALSE(policy::valid(bad));
}

TEST(WindowCreationRulesTest, TheRequestKeyNamesPathDockAndDisplayOnly) {
    // Without a dock the key says "manager", and without a display "unknown". The "/./" in the
    // path disappears, so two spellings of one path give one key.
    const WindowOpeningOrigin none{std::nullopt, std::nullopt, true};
    EXPECT_EQ(none.requestKey("/usr/share/applications/./x.desktop", std::nullopt),
              "/usr/share/applications/x.desktop/manager/display/unknown");
    const auto dock = zavorovu::Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000F");
    const WindowOpeningOrigin a{"D1", WindowCreationContext{"D1", 1}, true};
    const WindowOpeningOrigin b{"D1", WindowCreationContext{"D1", 2}, false};
    // "/a/b/../c/" is reduced to "/a/c": the parent step is resolved and the trailing slash
    // dropped.
    EXPECT_EQ(a.requestKey("/a/b/../c/", dock), "/a/c/0A1B2C3D-0000-4000-8000-00000000000F/display/D1");
    // The two origins differ in the context's number (1 and 2) and in the last flag, yet their
    // keys are equal.
    EXPECT_EQ(a.requestKey("/a/c", dock), b.requestKey("/a/c", dock));
}

TEST(WindowCreationRulesTest, ChoosesAPanelOfTheMessagesDockAndDisplayUnderThePointer) {
    const auto dockA = zavorovu::Uuid::random();
    const auto dockB = zavorovu::Uuid::random();
    const std::vector<WindowOpeningTarget> targets = {
        {"c", dockA, "D2", Rect{1000, 0, 100, 50}},
        {"b", dockB, "D1", Rect{0, 0, 100, 50}},
        {"a", dockA, "D1", Rect{200, 0, 100, 50}},
    };
    WindowOpeningFeedback anywhere;
    EXPECT_EQ(chooseTarget({}, anywhere, {}), std::nullopt);
    // No panel contains the pointer, so the choice falls back to "a", the smallest id, although it
    // is listed last.
    EXPECT_EQ(chooseTarget(targets, anywhere, {5000, 5000}), "a");
    EXPECT_EQ(chooseTarget(targets, anywhere, {1010, 10}), "c");
    WindowOpeningFeedback ofA;
    ofA.dock = dockA;
    // The pointer is over "b", but that panel belongs to the other dock. The dock filter comes
    // first and leaves "c" and "a", neither of them under the pointer.
    EXPECT_EQ(chooseTarget(targets, ofA, {10, 10}), "a");
    ofA.origin = WindowOpeningOrigin{"D2", std::nullopt, false};
    EXPECT_EQ(chooseTarget(targets, ofA, {10, 10}), "c");
    ofA.origin = WindowOpeningOrigin{"D3", std::nullopt, false};
    // No panel is on D3, and the result is none rather than a panel of the same dock on another
    // display.
    EXPECT_EQ(chooseTarget(targets, ofA, {10, 10}), std::nullopt);
}

TEST(WindowCreationRulesTest, TheStoreHearsAFailuresOwnTextAndOtherErrorsAfterAPrefix) {
    using Kind = DockStore::WindowOpeningEnd::Kind;
    // A null exception pointer stands for an opening that ended without an error.
    EXPECT_EQ(windowOpeningEnd(nullptr).kind, Kind::success);
    EXPECT_EQ(windowOpeningEnd(std::make_exception_ptr(zavorovu::CancellationError())).kind, Kind::cancelled);
    const auto failure =
        windowOpeningEnd(std::make_exception_ptr(WindowCreationError(WindowCreationFailure::queueFull)));
    EXPECT_EQ(failure.kind, Kind::failed);
    EXPECT_EQ(failure.text, "等待中的开窗请求较多，请稍后重试。");
    const auto other = windowOpeningEnd(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(other.text, "无法新建窗口：boom");
    // Every failure has a text of its own.
    std::set<std::string> texts;
    // The loop relies on the enumerators running from 0 without gaps and on placementPermission
    // being the last. One added after it needs a new bound here and a new count below; the set
    // drops repeated texts, so two failures sharing one would lower the size.
    for (int index = 0; index <= static_cast<int>(WindowCreationFailure::placementPermission); ++index)
        texts.insert(text(static_cast<WindowCreationFailure>(index)));
    EXPECT_EQ(texts.size(), 13u);
}

}  // namespace
}  // namespace veskadock
