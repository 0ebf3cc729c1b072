/*
 * Runs window moves as tasks on a manually advanced scheduler, so delays, retries and overlapping
 * moves happen at exact virtual times. A test scripts a window's behaviour, starts driver.move or
 * driver.moveForActivation through run() or begin(), and then checks the result, the final frame,
 * the calls the window received and the log. Targets and topologies are in screen space, where y
 * grows upwards, while window frames are in window-server space, where y grows downwards from the
 * desktop top. Moves in progress are listed in context.placementRequests, which is how a newer
 * move finds an older one of the same window; the list has to be empty again once they end.
 */
#include "VeskaDock/activation/WindowPlacementDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDockApp/activation/ScriptedWindow.h"

namespace veskadock {
namespace {

using test::ScriptedWindow;
using zavorovu::Rect;
using Failure = WindowActionFailure;

// The scheduler, context and driver build on one another, so their declaration order must be kept.
class WindowPlacementDriverTest : public ::testing::Test {
protected:
    // The id stands for the window's identity: two scripted windows with the same id count as one
    // window reached through two backends. The default makes that the normal case.
    std::shared_ptr<ScriptedWindow> window(Rect frame, int id = 1) {
        return std::make_shared<ScriptedWindow>(scheduler, id, frame);
    }

    // Starts a task without waiting for it. The optional stays empty until the task ends and lives
    // on the heap because the result may be stored long after this function returns; the caller
    // must hold the pointer until then.
    template <class T>
    std::shared_ptr<std::optional<T>> begin(platform::Task<T> task) {
        auto out = std::make_shared<std::optional<T>>();
        platform::start(scheduler, test::collect(std::move(task), *out));
        return out;
    }
    // Five virtual seconds are ample for the retries here, which span 0.15 seconds. A task still
    // unfinished yields nullopt, which makes the caller's comparison fail instead of hanging the
    // test.
    template <class T>
    std::optional<T> run(platform::Task<T> task) {
        auto out = begin(std::move(task));
        scheduler.advance(5);
        return *out;
    }

    // Matches the whole line, so a changed number or word in it fails the test.
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Keeps the order of logging, so back() is the most recent match.
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> lines;
    WindowActionsContext context{scheduler, false, [this](const std::string& line) { lines.push_back(line); }};
    WindowPlacementDriver driver{context};
    // Screen space: A is the primary display, B stands to its right, top edges aligned.
    WindowScreenTopology topology{
        {{"A", {0, 0, 1280, 800}, {0, 0, 1280, 775}}, {"B", {1280, 0, 1000, 800}, {1280, 0, 1000, 800}}}};
    // Returns a copy of the member as it is at the time of the call, so a change to topology
    // during a move is seen at the driver's next read.
    std::function<std::optional<WindowScreenTopology>()> readTopology = [this] { return topology; };
};

TEST_F(WindowPlacementDriverTest, AWindowIsSizedForItsTargetAndCentredInIt) {
    struct Case {
        const char* name;
        Rect window;
        Rect expected;
    };
    // Target (screen space) 1920,280 1280x800 below a top at 1080: window-server 1920,0.
    const std::vector<Case> cases{
        {"smaller: keeps its size", {100, 100, 640, 480}, {2240, 160, 640, 480}},
        {"wider: as wide as the target", {0, 0, 1600, 480}, {1920, 160, 1280, 480}},
        {"larger: shrunk to the target", {0, 0, 1600, 1000}, {1920, 0, 1280, 800}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto scripted = window(entry.window);
        scripted->delay = 0.03;
        EXPECT_EQ(run(driver.move(scripted, Rect{1920, 280, 1280, 800}, 1080)), WindowActionResult::performed());
        EXPECT_EQ(scripted->current(), entry.expected);
        // A finished move must take its request off the list, or a later move of the window would
        // find it there.
        EXPECT_TRUE(context.placementRequests.empty());
    }
    EXPECT_EQ(startingWith("placement end").back(),
              "placement end performed=true transactionFailure=false targetFraction=1 sourceFilled=false "
              "old={{0, 0}, {1600, 1000}} desired=Rect(x: 1920, y: 0, w: 1280, h: 800) actual={{1920, 0}, {1280, "
              "800}}");
}

// The application may hold the window at a slightly different size than requested. A width of 1279
// against the desired 1280 still passes, 1278.5 does not, so the limit of one point is inclusive.
TEST_F(WindowPlacementDriverTest, WithoutAClickedTopologyTheFinalFrameMustBeTheDesiredOneWithinAPoint) {
    for (const double off : {1.0, 1.5}) {
        SCOPED_TRACE(off);
        auto scripted = window({0, 0, 1600, 480});
        scripted->maximumWidth = 1280 - off;  // the application keeps its window a little narrower
        const auto result = run(driver.move(scripted, Rect{1920, 280, 1280, 800}, 1080));
        EXPECT_EQ(result, off <= 1 ? WindowActionResult::performed()
                                   : WindowActionResult::failed(Failure::placementIncomplete));
    }
}

// A target without width and a top that is not finite are both rejected before the window is even
// read, so the list of calls stays empty.
TEST_F(WindowPlacementDriverTest, AnUnusableTargetTouchesNothing) {
    for (const auto& [target, top] : std::vector<std::pair<Rect, double>>{
             {{0, 0, 0, 800}, 1080}, {{0, 0, 100, 100}, std::numeric_limits<double>::infinity()}}) {
        auto scripted = window({100, 100, 640, 480});
        EXPECT_EQ(run(driver.move(scripted, target, top)), WindowActionResult::failed(Failure::placementIncomplete));
        EXPECT_TRUE(scripted->calls.empty());
    }
    EXPECT_EQ(startingWith("placement invalid target geometry").size(), 2u);
}

// Six reads with five pauses of 0.03 seconds end at 0.15. The list holds nothing but frame reads:
// without a known starting frame nothing is written.
TEST_F(WindowPlacementDriverTest, AnUnreadableWindowIsTriedSixTimesThirtyMillisecondsApart) {
    auto scripted = window({100, 100, 640, 480});
    scripted->unreadableReads = 6;
    EXPECT_EQ(run(driver.move(scripted, Rect{1920, 280, 1280, 800}, 1080)),
              WindowActionResult::failed(Failure::placementIncomplete));
    EXPECT_EQ(scripted->calls, (std::vector<std::string>{"0 frame", "0.03 frame", "0.06 frame", "0.09 frame",
                                                         "0.12 frame", "0.15 frame"}));
    EXPECT_TRUE(logged("placement initial frame unavailable or invalid frame=nil"));
}

// The first move shrinks the window from 800x600 to 800x500. If the second took that as the
// original size, the window would lose height with every interrupted move, so the size is taken
// over from the superseded request.
TEST_F(WindowPlacementDriverTest, ANewerMoveOfTheSameWindowSupersedesTheOlderAndKeepsItsOriginalSize) {
    auto first = window({0, 0, 800, 600});
    first->delay = 0.05;
    auto second = window({0, 0, 800, 600});
    second->delay = 0.05;
    // One window, two backends: the second reads and writes what the first left.
    const auto older = begin(driver.move(first, Rect{0, 0, 1000, 500}, 1080));
    scheduler.advance(0.15);
    ASSERT_EQ(first->current(), (Rect{100, 580, 800, 500})) << "the first move got there and is settling";
    // The two scripted windows do not share a frame, so the state the first move left is copied by
    // hand.
    second->place(first->current());
    const auto newer = begin(driver.move(second, Rect{1920, 280, 1280, 800}, 1080));
    scheduler.advance(5);

    EXPECT_EQ(*older, WindowActionResult::suppressed());
    // Both causes of suppression are logged separately; the cancelled flag must stay false when a
    // newer move is the reason.
    EXPECT_TRUE(logged("placement suppressed stage=frame-transaction cancelled=false superseded=true"));
    EXPECT_EQ(*newer, WindowActionResult::performed());
    // 800x600 centred in 1280x800 gives x = 1920 + 240 and y = 100. Starting from 800x500, y would
    // have been 150.
    EXPECT_EQ(second->current(), (Rect{2160, 100, 800, 600})) << "the size before the first move, not 800x500";
    EXPECT_TRUE(context.placementRequests.empty());
}

// Three different sizes show whose original wins: 300x200 from the oldest request, 500x400 from
// the newer one, or 900x700 from the last window itself.
TEST_F(WindowPlacementDriverTest, TheNewestOfSeveralSupersededRequestsHandsOnItsOriginal) {
    auto a = window({0, 0, 300, 200}, 1);
    auto b = window({0, 0, 500, 400}, 2);
    // Long enough that both moves are still under way when the third starts after 0.02 seconds.
    a->delay = b->delay = 0.5;
    const auto first = begin(driver.move(a, Rect{0, 0, 1000, 500}, 1080));
    scheduler.advance(0.01);
    const auto second = begin(driver.move(b, Rect{0, 0, 1000, 500}, 1080));
    scheduler.advance(0.01);
    // Different ids, so the second move has not displaced the first. Without two live requests the
    // test would prove nothing about choosing between them.
    ASSERT_EQ(context.placementRequests.size(), 2u);
    // A backend that stands for both windows supersedes both.
    auto both = window({0, 0, 900, 700}, 3);
    both->alsoMatches = {1, 2};
    const auto last = begin(driver.move(both, Rect{1920, 280, 1280, 800}, 1080));
    scheduler.advance(5);
    EXPECT_EQ(*first, WindowActionResult::suppressed());
    EXPECT_EQ(*second, WindowActionResult::suppressed());
    EXPECT_EQ(*last, WindowActionResult::performed());
    // The size is that of b, the newer superseded request: x = 1920 + (1280 - 500) / 2 = 2310 and
    // y = (800 - 400) / 2 = 200.
    EXPECT_EQ(both->current(), (Rect{2310, 200, 500, 400}));
}

// The window is one point off on every edge value and still counts as filling A. It then takes all
// of B; treated as an ordinary window it would have kept its height of 776.
TEST_F(WindowPlacementDriverTest, AWindowThatFilledItsDisplayFillsTheTargetDisplay) {
    // A's usable area in window-server space: 0,25 1280x775. Within 2 points fills it.
    auto scripted = window({1, 24, 1279, 776});
    const auto move = run(driver.moveForActivation(
        scripted, "B", readTopology, [] { return WindowFullscreenRead::value(false); }, [] { return true; }, nullptr));
    EXPECT_EQ(move, ApplicationWindowMove::of(WindowActionResult::performed()));
    EXPECT_EQ(scripted->current(), (Rect{1280, 0, 1000, 800}));
    EXPECT_TRUE(
        logged("placement end performed=true transactionFailure=false targetFraction=1 sourceFilled=true "
               "old={{1, 24}, {1279, 776}} desired=Rect(x: 1280, y: 0, w: 1000, h: 800) actual={{1280, 0}, "
               "{1000, 800}}"));
}

// If the size cannot be changed, the move falls back to placing the window at its own size.
// Success then depends on the share of its area on the target display, which must exceed one half.
TEST_F(WindowPlacementDriverTest, ARefusedSizeRetriesThePositionAndMoreThanHalfOnTheTargetIsPerformed) {
    struct Case {
        double width;
        WindowActionResult result;
    };
    // B is 1000 wide: 1800 wide puts 5/9 of it on B, 2000 wide exactly half.
    for (const Case& entry : {Case{1800, WindowActionResult::performed()},
                              Case{2000, WindowActionResult::failed(Failure::placementIncomplete)}}) {
        SCOPED_TRACE(entry.width);
        // logged() searches everything collected so far, so lines from the first width could
        // otherwise satisfy the checks for the second.
        lines.clear();
        auto scripted = window({0, 0, entry.width, 800});
        scripted->refuseSize = true;
        const auto move = run(driver.moveForActivation(
            scripted, "B", readTopology, [] { return WindowFullscreenRead::value(false); }, [] { return true; },
            nullptr));
        EXPECT_EQ(move, ApplicationWindowMove::of(entry.result));
        // Centring would put a window wider than B to the left of it; x = 1280 shows that the left
        // edge is held at the display's edge instead.
        EXPECT_EQ(scripted->current(), (Rect{1280, 0, entry.width, 800})) << "moved at its own size";
        EXPECT_TRUE(logged("placement size write refused requested=Rect(x: 1280, y: 0, w: 1000, h: 800)"));
        EXPECT_TRUE(logged("placement retrying position at current size desired=Rect(x: 1280, y: 0, w: " +
                           placementText::number(entry.width) + ", h: 800)"));
    }
}

// The full-screen state is settled before the window is touched. Codes -25204 and -25212 lead to
// another try, -25202 ends the move at once, and a window in full screen is reported as such and
// left alone.
TEST_F(WindowPlacementDriverTest, AFullScreenReadIsRetriedOnlyForTransientErrors) {
    auto scripted = window({0, 0, 640, 480});
    std::vector<std::string> reads;
    // Builds a reader that notes the time of each call and replays the answers in order. The index
    // is capped at the last entry, so a single answer repeats for as long as the driver asks.
    auto failing = [&](std::vector<WindowFullscreenRead> answers) {
        return [&reads, this, answers, index = std::size_t{0}]() mutable {
            reads.push_back(test::at(scheduler.uptime()));
            return answers[std::min(index++, answers.size() - 1)];
        };
    };
    const auto busy = WindowFullscreenRead::failed(-25204);
    EXPECT_EQ(run(driver.moveForActivation(
                  scripted, "B", readTopology, failing({busy}), [] { return true; }, nullptr)),
              ApplicationWindowMove::of(WindowActionResult::failed(Failure::placementIncomplete)));
    // These times start at 0 because this is the first move on a fresh scheduler. Later moves
    // begin after run() has advanced the clock, so the next one checks just the number of reads.
    EXPECT_EQ(reads, (std::vector<std::string>{"0", "0.03", "0.06", "0.09", "0.12", "0.15"}));
    EXPECT_EQ(startingWith("placement fullscreen-read").back(),
              "placement fullscreen-read ax=-25204 attempt=6 retry=false");
    EXPECT_EQ(startingWith("placement fullscreen-read").size(), 6u);
    EXPECT_TRUE(scripted->calls.empty());

    const auto start = scheduler.uptime();
    reads.clear();
    // One transient error followed by a clear "not in full screen" costs a second read, and then
    // the move goes through.
    EXPECT_EQ(run(driver.moveForActivation(
                  scripted, "B", readTopology,
                  failing({WindowFullscreenRead::failed(-25212), WindowFullscreenRead::value(false)}),
                  [] { return true; }, nullptr)),
              ApplicationWindowMove::of(WindowActionResult::performed()));
    EXPECT_EQ(reads.size(), 2u);
    (void)start;

    lines.clear();
    EXPECT_EQ(run(driver.moveForActivation(
                  scripted, "B", readTopology, failing({WindowFullscreenRead::failed(-25202)}), [] { return true; },
                  nullptr)),
              ApplicationWindowMove::of(WindowActionResult::failed(Failure::placementIncomplete)));
    // Comparing the complete log shows that nothing else was attempted after the permanent error.
    EXPECT_EQ(lines, std::vector<std::string>{"placement fullscreen-read ax=-25202 attempt=1 retry=false"});

    auto fullScreen = window({0, 0, 1280, 800});
    EXPECT_EQ(run(driver.moveForActivation(
                  fullScreen, "B", readTopology, [] { return WindowFullscreenRead::value(true); }, [] { return true; },
                  nullptr)),
              ApplicationWindowMove::fullScreen());
    EXPECT_TRUE(fullScreen->calls.empty());
    // An answer that is no usable value fails the move rather than being taken for "not in full
    // screen".
    EXPECT_EQ(run(driver.moveForActivation(
                  fullScreen, "B", readTopology, [] { return WindowFullscreenRead::invalidValue(); },
                  [] { return true; }, nullptr)),
              ApplicationWindowMove::of(WindowActionResult::failed(Failure::placementIncomplete)));
    // The second closure can call the move off: when it returns false the result is suppressed,
    // not failed, and the window receives no call.
    EXPECT_EQ(run(driver.moveForActivation(
                  fullScreen, "B", readTopology, [] { return WindowFullscreenRead::value(false); },
                  [] { return false; }, nullptr)),
              ApplicationWindowMove::of(WindowActionResult::suppressed()));
    EXPECT_TRUE(fullScreen->calls.empty());
}

// The topology is read again during a move. A display that no longer resolves and one whose usable
// area differs from the resolved one give different failures.
TEST_F(WindowPlacementDriverTest, ADisplayLostDuringTheMoveIsUnavailableAndOneThatChangedIsChanged) {
    auto lost = window({0, 0, 640, 480});
    int reads = 0;
    // The display resolves, then is gone before anything is written.
    const auto goneAfterResolution = [&]() -> std::optional<WindowScreenTopology> {
        // The first read lets the driver resolve B; from the second on there is no topology at
        // all.
        if (++reads == 1) return topology;
        return std::nullopt;
    };
    EXPECT_EQ(run(driver.move(lost, std::optional<std::string>("B"), goneAfterResolution)),
              WindowActionResult::failed(Failure::displayUnavailable));
    EXPECT_TRUE(lost->calls.empty());
    EXPECT_EQ(startingWith("placement target unavailable during placement").size(), 1u) << "said once";

    auto changed = window({0, 0, 640, 480});
    changed->delay = 0.05;
    // Fires at 0.01 seconds, while the window's delay of 0.05 still keeps the move going. B's
    // usable height drops from 800 to 799.5, and half a point already counts as a change.
    platform::ScopedCancellable shrink = scheduler.after(0.01, [this] { topology.screens[1].visible.h -= 0.5; });
    EXPECT_EQ(run(driver.move(changed, std::optional<std::string>("B"), readTopology)),
              WindowActionResult::failed(Failure::displayChanged));
    EXPECT_EQ(startingWith("placement target changed").size(), 1u);

    // An id that matches no screen and a missing id give the same failure; the idPresent value in
    // the log tells them apart.
    EXPECT_EQ(run(driver.move(window({0, 0, 640, 480}), std::optional<std::string>("C"), readTopology)),
              WindowActionResult::failed(Failure::displayUnavailable));
    EXPECT_TRUE(logged("placement target unavailable idPresent=true"));
    EXPECT_EQ(run(driver.move(window({0, 0, 640, 480}), std::optional<std::string>(), readTopology)),
              WindowActionResult::failed(Failure::displayUnavailable));
    EXPECT_TRUE(logged("placement target unavailable idPresent=false"));
}

// Cancelling has the same result as being superseded, and it must also remove the move's request
// and its scheduled work.
TEST_F(WindowPlacementDriverTest, ACancelledMoveIsSuppressedAndLeavesNothingPending) {
    auto scripted = window({0, 0, 640, 480});
    scripted->delay = 0.05;
    platform::CancellationToken token;
    std::optional<WindowActionResult> out;
    // Started directly rather than through begin(), which takes no token.
    platform::start(scheduler, test::collect(driver.move(scripted, Rect{1920, 280, 1280, 800}, 1080), out), token);
    scheduler.advance(0.03);
    // The clock stands at 0.03, inside the window's delay of 0.05, so the move is interrupted
    // midway and not before or after its work.
    token.cancel();
    scheduler.advance(2);
    EXPECT_EQ(out, WindowActionResult::suppressed());
    EXPECT_TRUE(context.placementRequests.empty());
    // Checked after two more seconds without any new move, so a poll that kept rescheduling itself
    // would still be counted here.
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no poll of the move is left";
}

}  // namespace
}  // namespace veskadock
