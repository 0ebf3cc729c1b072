/*
 * Checks an animation clock that takes its ticks either from the frames of its window's display or
 * from a timer. Starting it begins an activity and picks the source; the source then calls the
 * callback, and stopping ends the activity and, if frames came, writes one trace record. The
 * fixture supplies simulated displays and frames in virtual time and notes activities, traces and
 * callbacks. Display frames come when a test calls tick(), whereas the timer fires as the
 * scheduler advances.
 */
#include "VeskaDock/docks/DockAnimationClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"
#include "Platform/sim/SimFrameClock.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"

namespace veskadock {
namespace {

class DockAnimationClockTest : public ::testing::Test {
protected:
    DockAnimationClockTest() {
        // The sim starts without displays.
        primary = displays.addDisplay({.name = "Main", .frame = {0, 0, 1000, 800}, .maximumFramesPerSecond = 60});
    }

    std::unique_ptr<DockAnimationClock> makeClock(bool backgroundTest = false) {
        auto clock = std::make_unique<DockAnimationClock>(
            DockAnimationClock::Environment{
                .frameClock = &frames,
                .displays = &displays,
                .scheduler = &scheduler,
                .backgroundTest = backgroundTest,
                .trace = [this](const nlohmann::json& record) { traces.push_back(record); }},
            [this] {
                // Tokens count up from 1, so the matching \"end activity 1\" shows that the clock
                // gave back the token it had received.
                heard.push_back("begin activity");
                return ++activities;
            },
            [this](DockAnimationClock::ActivityToken token) {
                heard.push_back("end activity " + std::to_string(token));
            });
        // Counts the ticks that reach the owner. A test may replace this function after
        // makeClock() returns.
        clock->callback = [this] { ++callbacks; };
        return clock;
    }

    // Virtual time starts at 50, which is the start time the trace record later shows.
    platform::ManualScheduler scheduler{platform::failTestOnReport(), 50};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimDisplays displays{scheduler, log};
    platform::sim::SimFrameClock frames{scheduler, log};
    platform::DisplayNumber primary = 0;
    // Declared in the fixture, so it outlives the clocks bound to it, which are locals of the
    // tests.
    RecordingPanelWindow window{scheduler};
    std::vector<nlohmann::json> traces;
    std::vector<std::string> heard;
    DockAnimationClock::ActivityToken activities = 0;
    int callbacks = 0;
};

TEST_F(DockAnimationClockTest, RatesFollowTheScreen) {
    struct Case {
        const char* name;
        int screenRate;
        bool bound;
        bool backgroundTest;
        std::string source;
        int rate;
    };
    // Frames are capped at 60: a 120 Hz screen gives 60 and a 24 Hz screen stays at 24. The timer
    // has 60 as its floor instead: 50 Hz gives 60 and 120 Hz gives 120. With no window to ask, it
    // takes 120 even though the display runs at 60.
    const Case cases[] = {
        {"frames of a 120 Hz screen come at 60", 120, true, false, "window-display-link", 60},
        {"frames of a 24 Hz screen at 24", 24, true, false, "window-display-link", 24},
        {"frames of a 60 Hz screen at 60", 60, true, false, "window-display-link", 60},
        {"a timer on a 50 Hz screen runs at 60", 50, true, true, "common-mode-timer-60", 60},
        {"a timer on a 120 Hz screen runs at 120", 120, true, true, "common-mode-timer-120", 120},
        {"a timer without a window runs at 120", 60, false, false, "common-mode-timer-120", 120},
    };
    for (const auto& c : cases) {
        displays.setMode(primary, 1000, 800, 1, c.screenRate);
        window.setScreenNumber(primary);
        auto clock = makeClock(c.backgroundTest);
        // Bound before the start, because the source is chosen from the window that is known then.
        if (c.bound) clock->bind(&window);
        clock->start();
        EXPECT_EQ(clock->source(), c.source) << c.name;
        EXPECT_EQ(clock->maximumFramesPerSecond(), c.rate) << c.name;
        if (c.source == "window-display-link") {
            EXPECT_EQ(frames.running(primary), std::vector<int>{c.rate}) << c.name;
        } else {
            EXPECT_EQ(frames.runningCount(), 0u) << c.name;
            const int before = callbacks;
            scheduler.advance(1);
            // One virtual second should give as many callbacks as the rate. One more or less is
            // allowed, as a tick may fall on either side of the end.
            EXPECT_NEAR(callbacks - before, c.rate, 1) << c.name << ": the timer calls back directly";
        }
        clock->stop();
        EXPECT_EQ(clock->source(), "stopped");
        EXPECT_EQ(frames.runningCount(), 0u);
    }
}

TEST_F(DockAnimationClockTest, BindingMovesARunningClockToTheNewWindowsDisplay) {
    const auto second =
        displays.addDisplay({.name = "Side", .frame = {1000, 0, 800, 600}, .maximumFramesPerSecond = 30});
    RecordingPanelWindow other(scheduler);
    window.setScreenNumber(primary);
    other.setScreenNumber(second);
    auto clock = makeClock();
    clock->bind(&window);
    clock->start();
    EXPECT_EQ(frames.running(primary), std::vector<int>{60});
    // Counting all calls to the frame clock also catches a needless stop and restart, which would
    // leave the same rate running and go unnoticed.
    const auto calls = log.callsTo("FrameClock").size();
    clock->bind(&window);
    EXPECT_EQ(log.callsTo("FrameClock").size(), calls) << "the same window again changes nothing";

    clock->bind(&other);
    // The old display's frames must stop when the new ones begin, or the callback would be driven
    // from two displays at once.
    EXPECT_TRUE(frames.running(primary).empty());
    EXPECT_EQ(frames.running(second), std::vector<int>{30});
    EXPECT_TRUE(clock->isRunning());

    // The window goes to the other display: the frames follow it.
    other.setScreenNumber(primary);
    // No call to bind() here: the clock hears of the window's new display by itself and takes over
    // that display's rate.
    EXPECT_EQ(frames.running(primary), std::vector<int>{60});
    EXPECT_TRUE(frames.running(second).empty());
}

TEST_F(DockAnimationClockTest, StatisticsOfARunAndItsTraceRecord) {
    window.setScreenNumber(primary);
    auto clock = makeClock();
    clock->bind(&window);
    // Called at the start and again at the stop, which is why the record holds 0 callbacks in its
    // first context and 300 in its last.
    clock->diagnosticContext = [this] { return nlohmann::json{{"callbacks", callbacks}}; };
    std::vector<std::optional<double>> presented;
    clock->callback = [&] {
        ++callbacks;
        presented.push_back(clock->presentationTime());
        // Every tenth frame's work runs past the moment it is shown.
        if (callbacks % 10 == 0) scheduler.elapse(0.02);
    };
    clock->start();
    EXPECT_TRUE(clock->holdsActivity());
    for (int frame = 0; frame < 300; ++frame) {
        // Time moves first and the frame comes after it, so successive callbacks lie one frame
        // apart unless the work itself took time.
        scheduler.advance(1.0 / 60);
        frames.tick(primary);
    }
    EXPECT_EQ(presented.size(), 300u);
    EXPECT_TRUE(presented.front()) << "the frame's presentation time is known while the callback runs";
    EXPECT_FALSE(clock->presentationTime()) << "and only then";
    const auto timing = clock->timingDiagnostics();
    EXPECT_EQ(timing["nativeCallbacks"], 300);
    // The samples are limited to the latest 256, while the count of callbacks goes on to 300.
    EXPECT_EQ(timing["samplesKept"], 256);
    EXPECT_EQ(timing["callbacksFinishingAfterTarget"], 30);
    EXPECT_EQ(timing["maximumFramesPerSecond"], 60);
    EXPECT_EQ(timing["interactionActivityHeld"], true);
    // Of the last 256 callbacks, numbers 45 to 300, 26 were slow. That is about 10 percent, so the
    // 95th percentile falls among the slow ones.
    EXPECT_NEAR(timing["recentCallbackCostP95MS"].get<double>(), 20, 1e-6);
    // The gap runs from one callback's start to the next: 20 ms of work plus a frame of 16.7 ms
    // gives about 36.7 ms.
    EXPECT_NEAR(timing["recentCallbackGapMaxMS"].get<double>(), 1000.0 / 60 + 20, 1e-6);
    EXPECT_EQ(timing["scope"], "display-link callback timing only; not presented FPS");

    clock->stop();
    EXPECT_FALSE(clock->holdsActivity());
    EXPECT_EQ(heard, (std::vector<std::string>{"begin activity", "end activity 1"}));
    ASSERT_EQ(traces.size(), 1u);
    const auto& record = traces[0];
    EXPECT_EQ(record["clockSource"], "window-display-link");
    EXPECT_EQ(record["sessionCallbacks"], 300);
    EXPECT_EQ(record["sessionBeganUptime"], 50);
    EXPECT_EQ(record["timing"]["samplesKept"], 256);
    EXPECT_EQ(record["beginContext"], (nlohmann::json{{"callbacks", 0}}));
    EXPECT_EQ(record["endContext"], (nlohmann::json{{"callbacks", 300}}));

    // A second run counts its own callbacks; the statistics go on.
    clock->start();
    scheduler.advance(1.0 / 60);
    frames.tick(primary);
    clock->stop();
    ASSERT_EQ(traces.size(), 2u);
    // The session count starts again at 1, but the statistics belong to the clock and reach 301.
    EXPECT_EQ(traces[1]["sessionCallbacks"], 1);
    EXPECT_EQ(traces[1]["timing"]["nativeCallbacks"], 301);
}

TEST_F(DockAnimationClockTest, ARunWithoutFramesWritesNoRecord) {
    window.setScreenNumber(primary);
    auto clock = makeClock();
    clock->bind(&window);
    clock->start();
    clock->start();
    EXPECT_EQ(heard, std::vector<std::string>{"begin activity"}) << "a second start does nothing";
    clock->stop();
    // No frame was ticked between start and stop, so there is nothing to record, though the
    // activity was still begun and ended.
    EXPECT_TRUE(traces.empty());
    // A second stop must not end the activity again; the list below still holds a single end.
    clock->stop();
    EXPECT_EQ(heard, (std::vector<std::string>{"begin activity", "end activity 1"}));
}

TEST_F(DockAnimationClockTest, ActivityFunctionsComeInPairs) {
    // The function that ends an activity is left out. A clock built this way could begin
    // activities and never release them, so the constructor throws.
    EXPECT_THROW(DockAnimationClock(DockAnimationClock::Environment{.frameClock = &frames,
                                                                    .displays = &displays,
                                                                    .scheduler = &scheduler,
                                                                    .backgroundTest = false,
                                                                    .trace = {}},
                                    [] { return DockAnimationClock::ActivityToken{1}; }),
                 std::invalid_argument);
}

}  // namespace
}  // namespace veskadock
