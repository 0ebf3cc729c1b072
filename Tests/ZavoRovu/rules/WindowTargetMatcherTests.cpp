/*
 * Tests how the window an action was meant for is found again among the current candidates, with
 * its index as the answer. The two ids of the request must agree with the stored target before
 * frame and title are compared, and a fallback by title serves minimized windows that have no
 * frame. Where more than one candidate remains, the answer is no index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZavoRovu/rules/WindowTargetMatcher.h"

using zavorovu::Rect;
using zavorovu::WindowActionCandidate;
using zavorovu::WindowActionTarget;
namespace WindowTargetMatcher = zavorovu::WindowTargetMatcher;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Rect frame{100, 200, 800, 600};

WindowActionTarget target(std::string title = "Report", Rect r = frame, bool onScreen = true) {
    return {42, 7, std::move(title), r, onScreen};
}

std::optional<std::size_t> match(const std::optional<WindowActionTarget>& current,
                                 const std::vector<WindowActionCandidate>& candidates, bool fallback = false) {
    // Asks with the same ids as target() holds, so a refusal through this helper comes from the
    // target being absent, its other fields or the candidates.
    return WindowTargetMatcher::index(42, 7, current, candidates, fallback);
}

TEST(WindowTargetMatcher, PreconditionsRefuse) {
    const std::vector<WindowActionCandidate> one{{"Report", frame, false}};
    EXPECT_EQ(WindowTargetMatcher::index(43, 7, target(), one, true), std::nullopt);
    EXPECT_EQ(WindowTargetMatcher::index(42, 8, target(), one, true), std::nullopt);
    EXPECT_EQ(match(std::nullopt, one), std::nullopt);
    EXPECT_EQ(match(target("Report", {100, 200, 0, 600}), one), std::nullopt);
    EXPECT_EQ(match(target("Report", {100, 200, 800, -1}), one), std::nullopt);
    EXPECT_EQ(match(target("Report", {nan, 200, 800, 600}), one), std::nullopt);
    EXPECT_EQ(match(target("Report", {100, 200, inf, 600}), one), std::nullopt);
    EXPECT_EQ(match(target(), {}), std::nullopt);

    std::vector<WindowActionCandidate> many(128, {"Other", Rect{0, 0, 10, 10}, false});
    many.back() = {"Report", frame, false};
    // 128 candidates are still searched to the last, index 127. One more refuses the whole list,
    // though the matching window is still in it.
    EXPECT_EQ(match(target(), many), 127u);
    many.push_back({"Other", Rect{0, 0, 10, 10}, false});
    EXPECT_EQ(match(target(), many), std::nullopt);
}

TEST(WindowTargetMatcher, FrameToleranceIsBelowThreePoints) {
    struct Case {
        Rect candidate;
        bool matches;
    };
    // Each of the four numbers may differ by less than 3 either way: 102.9 against 100 passes, 103
    // does not. NaN is refused as well.
    const Case cases[] = {
        {{102.9, 202.9, 802.9, 602.9}, true}, {{97.1, 197.1, 797.1, 597.1}, true}, {{103, 200, 800, 600}, false},
        {{100, 197, 800, 600}, false},        {{100, 200, 803, 600}, false},       {{100, 200, 800, 597}, false},
        {{100, 200, 800, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match(target(), {{"Report", c.candidate, false}}).has_value(), c.matches)
            << c.candidate.x << "," << c.candidate.y << "," << c.candidate.w << "," << c.candidate.h;
    }
}

TEST(WindowTargetMatcher, FrameMatchMustBeUnique) {
    const std::vector<WindowActionCandidate> twins{{"Report", frame, false}, {"Report", frame, false}};
    EXPECT_EQ(match(target(), twins), std::nullopt);
    EXPECT_EQ(match(target(""), twins), std::nullopt);

    // Both windows sit at the target's frame and the title decides. Without a title nothing
    // separates them, so there is no answer.
    const std::vector<WindowActionCandidate> titled{{"Draft", frame, false}, {"Report", frame, false}};
    EXPECT_EQ(match(target(), titled), 1u);
    EXPECT_EQ(match(target(""), titled), std::nullopt);

    // An untitled target takes whatever title the one candidate at its frame has.
    EXPECT_EQ(match(target(""), {{"Elsewhere", Rect{0, 0, 50, 50}, false}, {"Anything", frame, true}}), 1u);
}

TEST(WindowTargetMatcher, MinimizedTitleFallback) {
    const WindowActionTarget hidden = target("Report", frame, false);
    // The fallback needs all of this: the caller allows it, the target was off screen and has a
    // title, and one candidate alone bears that title and is minimized. Each refusal below lacks
    // one of them.
    const std::vector<WindowActionCandidate> minimized{{"Draft", std::nullopt, false}, {"Report", std::nullopt, true}};
    EXPECT_EQ(match(hidden, minimized, true), 1u);
    EXPECT_EQ(match(hidden, minimized, false), std::nullopt);
    EXPECT_EQ(match(target("Report", frame, true), minimized, true), std::nullopt);
    EXPECT_EQ(match(target("", frame, false), {{"", std::nullopt, true}}, true), std::nullopt);

    // Unique title, but the window does not say it is minimized.
    EXPECT_EQ(match(hidden, {{"Report", std::nullopt, false}}, true), std::nullopt);
    // Title not unique (the other one has a frame elsewhere).
    EXPECT_EQ(match(hidden, {{"Report", std::nullopt, true}, {"Report", Rect{0, 0, 50, 50}, false}}, true),
              std::nullopt);
    // A frame match takes precedence over the fallback.
    EXPECT_EQ(match(hidden, {{"Report", std::nullopt, true}, {"Report", frame, false}}, true), 1u);
}

}  // namespace
