/*
 * Checks the driver that minimizes or restores a window by writing the state and then polling
 * until it holds. The first tests use a scripted backend that logs its calls with their virtual
 * times, so order and timing are checked along with the result; the last ones run the native
 * backend against a simulated desktop. A run reads once, writes, reads again at once and then
 * every 20 ms, until the state is confirmed, a failure ends it or the budget runs out. Running
 * requests are entered in the context's minimizationRequests, where a newer request for the same
 * window supersedes the older one.
 */
#include "VeskaDock/activation/WindowMinimization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/PlacementText.h"
#include "VeskaDockApp/activation/ScriptedWindow.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using Failure = WindowActionFailure;
using Read = WindowMinimizedRead;

// A window whose minimized state the test scripts by virtual time.
class ScriptedMinimization final : public WindowMinimizationBackend {
public:
    ScriptedMinimization(platform::ManualScheduler& scheduler, int window, std::vector<std::string>& calls)
        : scheduler_(scheduler), window_(window), calls_(calls) {}

    // Identity goes by number, not by object: two backends made with the same number compete for
    // one window. A backend of another type fails the cast and never matches.
    bool isSameWindow(const WindowMinimizationBackend& other) const override {
        const auto* scripted = dynamic_cast<const ScriptedMinimization*>(&other);
        return scripted && scripted->window_ == window_;
    }
    // Logged before the script is asked, so failed reads show up in the list too.
    Read read() override {
        calls_.push_back(test::at(scheduler_.uptime()) + " read " + std::to_string(window_));
        return reads(scheduler_.uptime());
    }
    WindowActionResult write(bool minimized) override {
        calls_.push_back(test::at(scheduler_.uptime()) + " write " + std::to_string(window_) + " " +
                         placementText::flag(minimized));
        return writeResult;
    }

    // Reads as minimized unless a test replaces it. write() does not change what this answers, so
    // a test that wants a write to have an effect, or none, has to script the reads to suit.
    std::function<Read(double now)> reads = [](double) { return Read::state(true); };
    WindowActionResult writeResult = WindowActionResult::performed();

private:
    platform::ManualScheduler& scheduler_;
    int window_;
    // The fixture's list, shared by its windows, so calls of several windows appear in the order
    // they came.
    std::vector<std::string>& calls_;
};

class WindowMinimizationDriverTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedMinimization> window(int id = 1) {
        return std::make_shared<ScriptedMinimization>(scheduler, id, calls);
    }
    // Starts the request without moving time on. The result is held by a shared pointer because
    // the task goes on after this returns; it stays empty until the request ends.
    std::shared_ptr<std::optional<WindowActionResult>> begin(std::shared_ptr<WindowMinimizationBackend> backend,
                                                             bool minimized, double timeout = 1.2,
                                                             platform::CancellationToken token = {}) {
        auto out = std::make_shared<std::optional<WindowActionResult>>();
        platform::start(scheduler, test::collect(driver.set(std::move(backend), minimized, timeout), *out), token);
        return out;
    }
    std::optional<WindowActionResult> run(std::shared_ptr<WindowMinimizationBackend> backend, bool minimized,
                                          double timeout = 1.2) {
        auto out = begin(std::move(backend), minimized, timeout);
        // Longer than the largest budget of 1.2 s, so a request has ended by the time the result
        // is read.
        scheduler.advance(5);
        return *out;
    }
    // The time of the last call.
    std::string lastCallTime() const { return calls.back().substr(0, calls.back().find(' ')); }

    // The context is built on the scheduler and the driver on the context, so these three must
    // stay in this order.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    WindowActionsContext context{scheduler, false, {}};
    WindowMinimizationDriver driver{context};
    std::vector<std::string> calls;
};

TEST_F(WindowMinimizationDriverTest, TheStateIsWrittenEvenWhenShownAndCountsOnceTwoReadsFortyMillisecondsApartShowIt) {
    auto minimized = window();
    EXPECT_EQ(run(minimized, true), WindowActionResult::performed());
    // The read before the write does not count towards the confirmation. The one right after it,
    // at 0, is the first to show the state, 0.02 is too early to confirm it, and 0.04 completes
    // the 40 ms.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"0 read 1", "0 write 1 true", "0 read 1", "0.02 read 1", "0.04 read 1"}));
    EXPECT_TRUE(context.minimizationRequests.empty());
}

TEST_F(WindowMinimizationDriverTest, AWindowThatFlickersBackIsIncompleteWhenTheBudgetEnds) {
    auto flicker = window();
    // Minimized for one read, then back for good.
    flicker->reads = [](double now) { return Read::state(now > 0.005 && now < 0.015); };
    // Starting at 0.01 puts the first read and the one right after the write inside the short
    // minimized spell. The poll at 0.03 already finds the window back, so that one sighting is
    // never confirmed.
    scheduler.advance(0.01);
    calls.clear();
    EXPECT_EQ(run(flicker, true), WindowActionResult::failed(Failure::minimizationIncomplete));
    EXPECT_EQ(lastCallTime(), "1.21") << "the first poll 1.2 s after the write";
}

TEST_F(WindowMinimizationDriverTest, TheBudgetIsClampedBetweenSixtyMillisecondsAndOnePointTwoSeconds) {
    struct Case {
        double timeout;
        const char* givesUp;
    };
    // 0 is raised to 0.06, 5 is cut to 1.2 and 0.3 is kept. NaN has to end at the lower bound: it
    // compares false with everything, so a plain std::clamp would hand it back unchanged and leave
    // the wait without a usable end.
    for (const Case entry :
         {Case{0, "0.06"}, Case{5, "1.2"}, Case{0.3, "0.3"}, Case{std::numeric_limits<double>::quiet_NaN(), "0.06"}}) {
        SCOPED_TRACE(entry.timeout);
        auto never = window();
        never->reads = [](double) { return Read::state(false); };
        calls.clear();
        // The clock runs on from case to case, so each time is measured from the start of its own
        // run. Rounding to the millisecond in at() removes the remainder that the subtraction can
        // leave.
        const double start = scheduler.uptime();
        EXPECT_EQ(run(never, true, entry.timeout), WindowActionResult::failed(Failure::minimizationIncomplete));
        EXPECT_EQ(test::at(std::stod(lastCallTime()) - start), entry.givesUp);
    }
}

TEST_F(WindowMinimizationDriverTest, ARestoreFiftyMillisecondsAfterAMinimizeSupersedesIt) {
    auto first = window();
    // Both windows read as not minimized throughout: the minimize can never be confirmed, while
    // the restore is confirmed as soon as its 40 ms are over.
    first->reads = [](double) { return Read::state(false); };
    auto second = window();
    second->reads = [](double) { return Read::state(false); };
    const auto minimize = begin(first, true);
    scheduler.advance(0.05);
    // Both backends log as window 1, but this request starts at 0.05 and polls at 0.07 and 0.09. A
    // read logged at 0.06 could therefore only be the minimize's.
    const auto restore = begin(second, false);
    scheduler.advance(5);
    EXPECT_EQ(*minimize, WindowActionResult::suppressed());
    EXPECT_EQ(*restore, WindowActionResult::performed());
    // The minimize read last at 0.04; at 0.06 it found itself superseded and read nothing.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "0.06 read 1"), 0);
    EXPECT_TRUE(context.minimizationRequests.empty());
}

TEST_F(WindowMinimizationDriverTest, RequestsForDifferentWindowsRunSideBySide) {
    auto one = window(1);
    auto two = window(2);
    const auto a = begin(one, true);
    const auto b = begin(two, true);
    scheduler.advance(0.01);
    // Checked while both are still polling: each has its own entry, as the numbers differ.
    EXPECT_EQ(context.minimizationRequests.size(), 2u);
    scheduler.advance(5);
    EXPECT_EQ(*a, WindowActionResult::performed());
    EXPECT_EQ(*b, WindowActionResult::performed());
}

TEST_F(WindowMinimizationDriverTest, BusyReadsKeepItPollingAndAVanishedWindowEndsIt) {
    auto busy = window();
    busy->reads = [](double now) { return now < 0.09 ? Read::failed(Failure::unavailable) : Read::state(true); };
    // The first read must answer: it comes before any write.
    busy->reads = [reads = busy->reads, first = true](double now) mutable {
        // The capture copied the earlier script before the assignment replaced it. Only the first
        // call is answered here; later ones go on to that script.
        if (first) {
            first = false;
            return Read::state(false);
        }
        return reads(now);
    };
    EXPECT_EQ(run(busy, true), WindowActionResult::performed());
    // The poll at 0.08 is the last to fail. The one at 0.1 shows the state for the first time, and
    // 0.14 confirms it 40 ms later.
    EXPECT_EQ(lastCallTime(), "0.14");

    auto gone = window();
    gone->reads = [first = true](double) mutable {
        if (first) {
            first = false;
            return Read::state(false);
        }
        // Unlike unavailable, this failure is final and is reported as it is, not as
        // minimizationIncomplete once the budget is spent.
        return Read::failed(Failure::targetUnavailable);
    };
    EXPECT_EQ(run(gone, true), WindowActionResult::failed(Failure::targetUnavailable));
}

TEST_F(WindowMinimizationDriverTest, AFailedFirstReadOrARefusedWriteEndsItAtOnce) {
    auto unreadable = window();
    unreadable->reads = [](double) { return Read::failed(Failure::unavailable); };
    EXPECT_EQ(run(unreadable, true), WindowActionResult::failed(Failure::unavailable));
    EXPECT_EQ(calls, std::vector<std::string>{"0 read 1"}) << "nothing written";

    auto refusing = window();
    refusing->writeResult = WindowActionResult::failed(Failure::rejected);
    calls.clear();
    EXPECT_EQ(run(refusing, false), WindowActionResult::failed(Failure::rejected));
    // The first read and the refused write; no poll follows a write that was not taken.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(context.minimizationRequests.empty());
}

TEST_F(WindowMinimizationDriverTest, ACancelledTaskIsSuppressedAndLeavesNoEntry) {
    auto never = window();
    never->reads = [](double) { return Read::state(false); };
    platform::CancellationToken token;
    const auto out = begin(never, true, 1.2, token);
    scheduler.advance(0.03);
    token.cancel();
    // Only 1 ms passes, and the next poll is not due before 0.04. The cancel itself has to end the
    // wait, or the result would still be empty here.
    scheduler.advance(0.001);
    EXPECT_EQ(*out, WindowActionResult::suppressed());
    EXPECT_TRUE(context.minimizationRequests.empty());

    platform::CancellationToken early;
    // Cancelled before the start, so the request must end without even its first read.
    early.cancel();
    calls.clear();
    const auto late = begin(never, true, 1.2, early);
    scheduler.advance(1);
    EXPECT_EQ(*late, WindowActionResult::suppressed());
    EXPECT_TRUE(calls.empty());
}

TEST(WindowMinimizationFailureTest, AccessibilityErrorsMapToFailures) {
    // Differs from WindowCommands::mapped, which turns noValue into rejected: here a missing value
    // counts as a state that cannot be read at the moment.
    EXPECT_EQ(minimizationFailure(ax::Error::noValue), Failure::unavailable);
    EXPECT_EQ(minimizationFailure(ax::Error::cannotComplete), Failure::unavailable);
    EXPECT_EQ(minimizationFailure(ax::Error::apiDisabled), Failure::permission);
    EXPECT_EQ(minimizationFailure(ax::Error::notImplemented), Failure::unsupported);
    EXPECT_EQ(minimizationFailure(ax::Error::attributeUnsupported), Failure::unsupported);
    EXPECT_EQ(minimizationFailure(ax::Error::invalidUIElement), Failure::targetUnavailable);
    EXPECT_EQ(minimizationFailure(ax::Error::failure), Failure::rejected);
    EXPECT_EQ(minimizationFailure(ax::Error::illegalArgument), Failure::rejected);
}

class NativeWindowMinimizationTest : public ::testing::Test {
protected:
    NativeWindowMinimizationTest() {
        desktop.displays().addDisplay({.uuid = zavorovu::Uuid::parse(display), .frame = {0, 0, 1920, 1080}});
        desktop.addSpace(display);
        application = desktop.launch({.bundlePath = "/apps/editor.desktop", .name = "Editor"});
        window = desktop.openWindow({.pid = application->pid(), .title = "Notes"});
    }
    // Takes the element and the application as they are at the time of the call. A backend made
    // before a relaunch therefore stays tied to the earlier run.
    std::shared_ptr<NativeWindowMinimizationBackend> backend(WindowActionsContext& in) {
        return std::make_shared<NativeWindowMinimizationBackend>(in, desktop.accessibility(),
                                                                 desktop.windowElement(window), application);
    }
    std::optional<WindowActionResult> run(std::shared_ptr<WindowMinimizationBackend> target, bool minimized) {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, test::collect(driver.set(std::move(target), minimized, 1.2), out));
        scheduler.advance(5);
        return out;
    }
    // Looks for the attribute's name in each recorded argument, so writes of other attributes do
    // not count. The total covers the whole test, not just the latest run.
    std::size_t minimizedWrites() {
        std::size_t count = 0;
        for (const auto& call : desktop.calls().callsTo("Accessibility", "setAttribute"))
            if (call.argument.find("AXMinimized") != std::string::npos) ++count;
        return count;
    }

    const std::string display = "0A1B2C3D-0000-4000-8000-00000000000A";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    WindowActionsContext context{scheduler, false, {}};
    WindowMinimizationDriver driver{context};
    platform::RunningApplicationPtr application;
    std::uint32_t window = 0;
};

TEST_F(NativeWindowMinimizationTest, MinimizesAndRestoresAWindow) {
    EXPECT_EQ(run(backend(context), true), WindowActionResult::performed());
    EXPECT_TRUE(desktop.window(window).minimized);
    EXPECT_EQ(run(backend(context), false), WindowActionResult::performed());
    EXPECT_FALSE(desktop.window(window).minimized);
    // Two separate backend objects for one element have to match, otherwise a newer request could
    // not supersede an older one.
    EXPECT_TRUE(backend(context)->isSameWindow(*backend(context)));
}

TEST_F(NativeWindowMinimizationTest, RefusesAFullScreenWindowAndWritesNothing) {
    desktop.enterFullScreen(window, {0, 0, 1920, 1080});
    EXPECT_EQ(run(backend(context), true), WindowActionResult::failed(Failure::unsupported));
    // The result alone would not show whether the refusal came before or after a write; the count
    // does.
    EXPECT_EQ(minimizedWrites(), 0u);
    EXPECT_FALSE(desktop.window(window).minimized);
}

TEST_F(NativeWindowMinimizationTest, RefusesAnotherRunOfTheProcessWithoutTrustAndHeadless) {
    auto before = backend(context);
    scheduler.advance(1);
    application = desktop.relaunch(application, true);
    // The new window has the same title as the old one, so a backend that went by title would
    // wrongly act on it.
    window = desktop.openWindow({.pid = application->pid(), .title = "Notes"});
    EXPECT_EQ(run(before, true), WindowActionResult::failed(Failure::targetUnavailable));
    EXPECT_FALSE(before->isSameWindow(*backend(context)));

    desktop.setTrusted(false);
    EXPECT_EQ(run(backend(context), true), WindowActionResult::failed(Failure::permission));
    desktop.setTrusted(true);
    // Differs from the fixture's context only in the second argument. Trust has been given back
    // just before, so this refusal comes from the context alone.
    WindowActionsContext headless(scheduler, true, {});
    EXPECT_EQ(run(backend(headless), true), WindowActionResult::failed(Failure::permission));
    // Covers the three refused runs above together: none of them got as far as a write.
    EXPECT_EQ(minimizedWrites(), 0u);
}

}  // namespace
}  // namespace veskadock
