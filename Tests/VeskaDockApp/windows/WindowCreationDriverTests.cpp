/*
 * Runs the window creation driver against scripted scenes on a manual clock. Drive starts the run
 * and advances the time; the driver asks for one scene before creating, then polls every 0.1 s,
 * and the script answers by poll number. The backend notes the creations, moves and placements
 * asked of it, and the result or failure lands in a shared Outcome. Tests check how a run ended
 * and often at which poll, since the count of sightings decides both.
 */
#include "VeskaDock/windows/WindowCreationDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {
namespace {

using zavorovu::Rect;
using Failure = WindowCreationFailure;

// The default for scene() and for Drive::go, so a scene matches the expected context unless a test
// says otherwise.
const WindowCreationContext main1{"D1", 1};
// One value for the whole run of the tests: two windows made with the same number have the same
// identity from poll to poll.
const zavorovu::Uuid owner = zavorovu::Uuid::random();

// By default the window is on the Space of main1, on screen, and spans 100 to 500 by 100 to 400.
// That is inside the 1000 by 800 work area used below, so it needs neither a move nor a placement.
WindowCreationCandidate window(std::uint32_t number, std::set<std::uint64_t> spaces = {1}, bool onScreen = true,
                               std::optional<Rect> frame = Rect{100, 100, 400, 300}) {
    return WindowCreationCandidate{{number, owner}, 42, std::move(spaces), onScreen, frame};
}

// A backend whose every scene comes from a script of the poll it is asked at (0: the
// scene before the window is asked for), recording what the driver asked of it.
class ScriptedBackend final : public WindowCreationBackend {
public:
    // Has to be set before the run starts, since calling an empty std::function throws.
    std::function<std::optional<WindowCreationScene>(int poll)> script;
    // Says whether the request is accepted and nothing more; the window changes Space only if the
    // script shows it there.
    std::function<bool(const WindowCreationCandidate&)> moved = [](const WindowCreationCandidate&) { return true; };
    int scenes = 0;
    int creates = 0;
    std::vector<int> moveRequests;  // at which poll
    std::vector<int> placements;
    platform::Scheduler* scheduler = nullptr;
    std::vector<double> sceneTimes;

    std::optional<WindowCreationScene> scene() override {
        sceneTimes.push_back(scheduler ? scheduler->uptime() : 0);
        // The count goes up as the poll number is handed over: the script gets 0 first, and scenes
        // is already one ahead when it runs.
        return script(scenes++);
    }
    platform::Task<void> create() override {
        ++creates;
        co_return;
    }
    bool requestMove(const WindowCreationCandidate& candidate, const WindowCreationContext&) override {
        // After the scene of poll 3 the counter is 4, so 3 is noted: the poll whose scene led to
        // this request.
        moveRequests.push_back(scenes - 1);
        return moved(candidate);
    }
    platform::Task<void> placeOnScreen(const WindowCreationCandidate&, const WindowCreationScreen&) override {
        placements.push_back(scenes - 1);
        co_return;
    }
};

WindowCreationScene scene(std::vector<WindowCreationCandidate> windows,
                          WindowCreationPlacement placement = WindowCreationPlacement::notRequested(),
                          std::optional<WindowCreationContext> context = main1) {
    return WindowCreationScene{context, std::move(windows), placement};
}

using Outcome = std::variant<std::monostate, WindowCreationCandidate, Failure, std::string>;

// The task is taken by value, so this coroutine owns the run while it is suspended, and the shared
// pointer keeps the result alive on both sides. An Outcome still holding monostate means the run
// has not ended.
platform::Task<void> collect(platform::Task<WindowCreationCandidate> task, std::shared_ptr<Outcome> out) {
    try {
        *out = co_await std::move(task);
    } catch (const WindowCreationError& error) {
        *out = error.failure();
    } catch (const zavorovu::CancellationError&) {
        *out = std::string("cancelled");
    }
}

// The running coroutine refers to the scheduler and backend in here, so a Drive must stay in place
// until its run is over.
struct Drive {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    ScriptedBackend backend;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    double began = 0;

    // Ten seconds of manual time are enough for the runs here to end by themselves, the ones that
    // time out included.
    Outcome go(std::optional<WindowCreationContext> expected = main1, double budget = 10) {
        backend.scheduler = &scheduler;
        began = scheduler.uptime();
        // The run must be started before the clock is advanced, as the advance is what carries it
        // through its polls.
        platform::start(scheduler, collect(windowCreationDriver::run(scheduler, backend, expected), outcome));
        scheduler.advance(budget);
        return *outcome;
    }
    // The poll (1 = the first after creating) at which the run ended.
    int endingPoll() const { return backend.scenes - 1; }
};

TEST(WindowCreationDriverTest, RefusesBeforeCreatingWhenTheStartIsUnsure) {
    struct Case {
        const char* name;
        std::optional<WindowCreationScene> first;
        std::optional<WindowCreationContext> expected;
        Failure failure;
    };
    // Each case fails on the scene read before creating. The contexts in "another Space" share the
    // display D1 and differ just in the Space, 2 against 1.
    const std::vector<Case> cases = {
        {"no scene", std::nullopt, main1, Failure::unavailable},
        {"expected context, none read", scene({}, WindowCreationPlacement::notRequested(), std::nullopt), main1,
         Failure::desktopChanged},
        {"another Space", scene({}, WindowCreationPlacement::notRequested(), WindowCreationContext{"D1", 2}), main1,
         Failure::desktopChanged},
        {"screen unavailable", scene({}, WindowCreationPlacement::unavailable()), main1, Failure::originUnavailable},
        {"work area of no height", scene({}, WindowCreationPlacement::on({"D1", Rect{0, 0, 800, 0}})), main1,
         Failure::originUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drive run;
        run.backend.script = [&](int) { return c.first; };
        EXPECT_EQ(run.go(c.expected), Outcome(c.failure));
        // The failure alone would not show that it came early enough; no window may have been
        // asked for.
        EXPECT_EQ(run.backend.creates, 0);
    }
}

TEST(WindowCreationDriverTest, ANewWindowCountsAfterThreeSightingsInARow) {
    // Seen at polls 1, 2 and 3: returned at 3, 0.2 s after the first poll.
    Drive steady;
    // Window 1 is there at poll 0, so it counts as old and window 2 is the only candidate.
    steady.backend.script = [](int poll) {
        return scene(poll == 0 ? std::vector{window(1)} : std::vector{window(1), window(2)});
    };
    EXPECT_EQ(steady.go(), Outcome(window(2)));
    EXPECT_EQ(steady.endingPoll(), 3);
    // Index 0 is the scene before creating and index 1 is the first poll. From poll 1 to poll 3
    // there are two steps of 0.1 s.
    EXPECT_NEAR(steady.backend.sceneTimes.back() - steady.backend.sceneTimes[1], 0.2, 1e-9);

    // Missing at poll 2: the sightings start again, so poll 5 at the earliest.
    Drive gap;
    gap.backend.script = [](int poll) {
        return scene(poll == 0 || poll == 2 ? std::vector{window(1)} : std::vector{window(1), window(2)});
    };
    EXPECT_EQ(gap.go(), Outcome(window(2)));
    // Sighting 1 is lost with the gap at poll 2; polls 3, 4 and 5 make the new three.
    EXPECT_EQ(gap.endingPoll(), 5);

    // Another window in between starts its own count.
    Drive switched;
    switched.backend.script = [](int poll) {
        if (poll == 0) return scene({});
        // One window at a time, as two new ones together would fail the run. Window 2 shows at
        // poll 1, window 3 at poll 2, then window 2 at polls 3, 4 and 5.
        return scene({window(poll == 2 ? 3 : 2)});
    };
    EXPECT_EQ(switched.go(), Outcome(window(2)));
    EXPECT_EQ(switched.endingPoll(), 5);
}

TEST(WindowCreationDriverTest, FailsOnWhatTheWatchSees) {
    const auto target = WindowCreationPlacement::on({"D1", Rect{0, 0, 1000, 800}});
    struct Case {
        const char* name;
        std::function<std::optional<WindowCreationScene>(int)> script;
        Failure failure;
        int atPoll;
    };
    // Faults of the scene itself, such as a changed Space, end the run at the poll that shows
    // them, here 2. A frame is judged only once the window has its three sightings, so a missing
    // or NaN frame fails at 3 and not at 1. In the first case window 2 has two sightings when
    // window 3 joins it, and the third does not confirm it.
    const std::vector<Case> cases = {
        {"two new windows, even after one had two sightings",
         [](int poll) {
             if (poll == 0) return scene({});
             return scene(poll < 3 ? std::vector{window(2)} : std::vector{window(2), window(3)});
         },
         Failure::multipleWindows, 3},
        {"the confirmed window closes",
         [target](int poll) {
             if (poll == 0) return scene({}, target);
             // Outside the work area, so the run goes on after confirming it.
             auto outside = window(2, {1}, true, Rect{2000, 100, 400, 300});
             return scene(poll < 5 ? std::vector{outside} : std::vector<WindowCreationCandidate>{}, target);
         },
         Failure::targetGone, 5},
        {"the scene goes", [](int poll) { return poll < 2 ? std::optional(scene({})) : std::nullopt; },
         Failure::unavailable, 2},
        {"the display shows another Space",
         [](int poll) {
             return scene({}, WindowCreationPlacement::notRequested(),
                          poll < 2 ? main1 : WindowCreationContext{"D1", 2});
         },
         Failure::desktopChanged, 2},
        {"the screen target changes",
         [target](int poll) { return scene({}, poll < 2 ? target : WindowCreationPlacement::notRequested()); },
         Failure::displayChanged, 2},
        {"a new window without a frame to place",
         [target](int poll) {
             return scene(
                 poll == 0 ? std::vector<WindowCreationCandidate>{} : std::vector{window(2, {1}, true, std::nullopt)},
                 target);
         },
         Failure::displayUnverified, 3},
        {"a frame that is not a number",
         [target](int poll) {
             return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                                    : std::vector{window(2, {1}, true,
                                                         Rect{std::numeric_limits<double>::quiet_NaN(), 0, 400, 300})},
                          target);
         },
         Failure::displayUnverified, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drive run;
        run.backend.script = c.script;
        EXPECT_EQ(run.go(), Outcome(c.failure));
        // Checks that the failure comes from the intended step, and not from a later timeout or an
        // earlier check.
        EXPECT_EQ(run.endingPoll(), c.atPoll);
    }
}

TEST(WindowCreationDriverTest, AWindowOfAnUnknownSpaceIsNotVerified) {
    Drive run;
    // Neither the scenes nor the caller names a context, so the start passes. At the third
    // sighting the window reports Space 1, but there is nothing to compare it with.
    run.backend.script = [](int poll) {
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{} : std::vector{window(2)},
                     WindowCreationPlacement::notRequested(), std::nullopt);
    };
    // No expected context lets the missing one through until the window is identified.
    EXPECT_EQ(run.go(std::nullopt), Outcome(Failure::desktopUnverified));
    EXPECT_EQ(run.endingPoll(), 3);
}

TEST(WindowCreationDriverTest, EveryTimeOutSaysHowFarTheWatchGot) {
    const auto target = WindowCreationPlacement::on({"D1", Rect{0, 0, 1000, 800}});
    // Nothing appears.
    Drive nothing;
    nothing.backend.script = [](int) { return scene({}); };
    EXPECT_EQ(nothing.go(), Outcome(Failure::notObserved));
    // Polls every 0.1 s for 5 s: about fifty after the first scene.
    EXPECT_GE(nothing.backend.scenes, 1 + 50);
    // The two bounds leave room for one more poll at the very end of the 5 s.
    EXPECT_LE(nothing.backend.scenes, 1 + 51);

    // On another Space: one move is asked for, and the window never arrives.
    Drive elsewhere;
    elsewhere.backend.script = [](int poll) {
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{} : std::vector{window(2, {2}, false)});
    };
    EXPECT_EQ(elsewhere.go(), Outcome(Failure::placementFailed));
    // The window stays on Space 2 up to the timeout, yet the list has one entry: the move is asked
    // for at the third sighting and not repeated.
    EXPECT_EQ(elsewhere.backend.moveRequests, std::vector<int>{3});

    // A refused move fails at once.
    Drive refused;
    // The script keeps no state of its own, so a copy starts afresh with this run's poll numbers.
    refused.backend.script = elsewhere.backend.script;
    refused.backend.moved = [](const WindowCreationCandidate&) { return false; };
    EXPECT_EQ(refused.go(), Outcome(Failure::placementFailed));
    // Ending at poll 3 shows that the run did not wait for the timeout, although the failure is
    // the same.
    EXPECT_EQ(refused.endingPoll(), 3);

    // Outside the target after its one placement.
    Drive outside;
    outside.backend.script = [target](int poll) {
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                               : std::vector{window(2, {1}, true, Rect{2000, 0, 400, 300})},
                     target);
    };
    EXPECT_EQ(outside.go(), Outcome(Failure::displayPlacementFailed));
    // The script leaves the frame at x 2000 whatever is asked, so the placement has no effect, and
    // it is not tried again.
    EXPECT_EQ(outside.backend.placements, std::vector<int>{3});

    // Inside, but never steady.
    Drive restless;
    restless.backend.script = [target](int poll) {
        // The frame moves 2 points at each poll, from 106 at poll 3 to 108 at poll 4, which is
        // more than the 1 point allowed. Even after 100 polls it spans 300 to 700, still inside
        // the area.
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                               : std::vector{window(2, {1}, true, Rect{100.0 + 2 * poll, 100, 400, 300})},
                     target);
    };
    EXPECT_EQ(restless.go(), Outcome(Failure::displayPlacementFailed));
    // A frame inside the target is not placed, even if it never settles.
    EXPECT_TRUE(restless.backend.placements.empty());
}

TEST(WindowCreationDriverTest, AScreenTargetWantsThreeSteadyFramesInside) {
    const auto target = WindowCreationPlacement::on({"D1", Rect{0, 0, 1000, 800}});
    // Inside from the first settling poll, within 1 point of the first recorded frame.
    Drive steady;
    steady.backend.script = [target](int poll) {
        // Poll 3 confirms the window and records x 100 as the first frame. Polls 4 and 5 give 101
        // and 100.5, both within 1 point of it, so the run ends at 5; a difference of exactly 1
        // still counts as steady.
        const double drift = poll == 4 ? 1.0 : poll == 5 ? 0.5 : 0;
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                               : std::vector{window(2, {1}, true, Rect{100 + drift, 100, 400, 300})},
                     target);
    };
    ASSERT_TRUE(std::holds_alternative<WindowCreationCandidate>(steady.go()));
    EXPECT_EQ(steady.endingPoll(), 5);

    // A move of 2 points restarts the count with the new frame.
    Drive moved;
    moved.backend.script = [target](int poll) {
        const double x = poll >= 4 ? 102 : 100;
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                               : std::vector{window(2, {1}, true, Rect{x, 100, 400, 300})},
                     target);
    };
    ASSERT_TRUE(std::holds_alternative<WindowCreationCandidate>(moved.go()));
    // The 100 of poll 3 is dropped when 102 arrives at poll 4, and polls 4, 5 and 6 make three
    // steady frames.
    EXPECT_EQ(moved.endingPoll(), 6);

    // Placed once, then steady inside: returned.
    Drive placed;
    placed.backend.script = [target, &placed](int poll) {
        // Reads the backend of its own run, so the frame changes because the driver placed the
        // window and not at a fixed poll. The reference holds because the run ends while placed is
        // still alive.
        const bool afterPlacing = !placed.backend.placements.empty();
        return scene(poll == 0 ? std::vector<WindowCreationCandidate>{}
                               : std::vector{window(2, {1}, true,
                                                    afterPlacing ? Rect{10, 10, 400, 300} : Rect{2000, 10, 400, 300})},
                     target);
    };
    ASSERT_TRUE(std::holds_alternative<WindowCreationCandidate>(placed.go()));
    EXPECT_EQ(placed.backend.placements, std::vector<int>{3});
    // The frame of poll 3 is outside and does not count; after the placement, polls 4, 5 and 6 are
    // the steady ones.
    EXPECT_EQ(placed.endingPoll(), 6);
}

}  // namespace
}  // namespace veskadock
