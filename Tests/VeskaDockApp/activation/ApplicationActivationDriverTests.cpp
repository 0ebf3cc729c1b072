/*
 * A scripted application stands in for the real backend, and the driver's coroutines run against
 * it on a manual scheduler, so seconds of waiting pass in virtual time. A test shapes the
 * application's answers, starts one or more requests through the fixture, and moves the clock. It
 * then checks the result, the recorded calls and, in some tests, the log lines. Recorded times are
 * part of the expectations, so changing the driver's wait schedule changes these tests too.
 */
#include "VeskaDock/activation/ApplicationActivationDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using platform::Task;

// One application as the driver sees it, scripted: every call is recorded with its
// virtual time in milliseconds.
class ScriptedApplication final : public ApplicationActivationBackend, public FrontWindowBackend {
public:
    struct Call {
        std::string what;
        long ms = 0;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // The scheduler is kept by reference and must outlive the application, since both note() and
    // reopen() read it.
    explicit ScriptedApplication(platform::ManualScheduler& scheduler) : scheduler_(scheduler) {}

    bool trust = true;
    bool front = true;
    bool accepts = true;
    bool answers = true;
    // Zero lets reopen() finish without suspending, so no virtual time passes in it.
    double reopenSeconds = 0;
    WindowActionResult reopened = WindowActionResult::performed();
    // The snapshot of the moment; none: unreadable.
    std::function<FrontWindowRead()> windows = [] { return FrontWindowRead{FrontWindowSnapshot{}}; };
    std::vector<Call> calls;

    // Matches the whole recorded text: "reopen" counts reopens without a location, while "reopen
    // /srv" is a different entry.
    std::vector<long> timesOf(const std::string& what) const {
        std::vector<long> times;
        for (const Call& call : calls)
            if (call.what == what) times.push_back(call.ms);
        return times;
    }
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.what);
        return names;
    }

    // One object plays both backends, so application calls and window calls land in a single list
    // and their relative order can be checked.
    FrontWindowBackend& windowBackend() override { return *this; }
    bool isFrontmost() override { return front; }
    // The request is recorded even when it is refused, so a refusal still shows as "activate" in
    // the list.
    bool requestActivation() override {
        note("activate");
        return accepts;
    }
    // Recorded by its bare name whatever location arrives, unlike reopen().
    Task<WindowActionResult> recoverActivation(std::optional<std::string>, Condition) override {
        note("recover");
        co_return WindowActionResult::performed();
    }
    RidurActivationWindow ridurWindow(const std::vector<std::string>&) override {
        note("ridur");
        return RidurActivationWindow::absent();
    }
    Task<bool> waitUntilResponsive() override {
        note("probe");
        co_return answers;
    }
    Task<WindowActionResult> reopen(std::optional<std::string> location) override {
        // Noted before the sleep, so the recorded time is when the reopen began, not when it
        // ended.
        note(location ? "reopen " + *location : "reopen");
        if (reopenSeconds > 0) co_await scheduler_.sleep(reopenSeconds);
        co_return reopened;
    }
    Task<ApplicationWindowMove> moveWindow(std::string id, Condition) override {
        note("move " + id);
        co_return ApplicationWindowMove::of(WindowActionResult::performed());
    }

    // The key is the same for every scripted application, so two of them differ as objects but not
    // by key.
    const std::string& key() const override { return key_; }
    // Leaves no entry in the calls, like isFrontmost() and hide(), so expected call lists never
    // mention these questions.
    bool trusted() const override { return trust; }
    FrontWindowRead snapshot() override {
        note("snapshot");
        return windows();
    }
    bool hide() override { return false; }
    Task<WindowActionResult> setMinimized(std::string id, bool minimized) override {
        note((minimized ? "minimize " : "restore ") + id);
        co_return WindowActionResult::performed();
    }
    bool raise(const std::string& id) override {
        note("raise " + id);
        return true;
    }

private:
    // Uptime is in seconds. Rounding rather than truncating keeps a sum of sleeps such as
    // 0.1499999 at 150 ms, which the exact comparisons need.
    void note(std::string what) { calls.push_back({std::move(what), std::lround(scheduler_.uptime() * 1000)}); }

    platform::ManualScheduler& scheduler_;
    std::string key_ = "42/1.5";
};

// A minimized window leaves the snapshot without a focused window; a window that shows is also the
// focused one.
FrontWindowRead oneWindow(bool minimized) {
    FrontWindowSnapshot snapshot;
    snapshot.windows = {{"w1", minimized, true, true}};
    if (!minimized) snapshot.focused = "w1";
    return {snapshot};
}

// The task is taken by value so that it lives in this coroutine's frame across suspensions. The
// result is held by reference and must outlive the run; it stays empty until the task ends.
Task<void> collect(Task<WindowActionResult> task, std::optional<WindowActionResult>& out) {
    out = co_await std::move(task);
}

class ApplicationActivationDriverTest : public ::testing::Test {
protected:
    // Without an application given, the request goes to the fixture's own. The returned reference
    // stays valid through later starts, because each result has its own heap allocation and
    // growing the vector moves only the pointers.
    std::optional<WindowActionResult>& start(ApplicationActivationDriver::Request request,
                                             std::shared_ptr<ScriptedApplication> application = nullptr) {
        results.push_back(std::make_unique<std::optional<WindowActionResult>>());
        platform::start(scheduler, collect(driver.run(application ? application : app, request), *results.back()));
        return *results.back();
    }
    static ApplicationActivationDriver::Request moving() {
        ApplicationActivationDriver::Request request;
        request.move = true;
        return request;
    }
    // Compares complete lines, so a changed word or field order in a log message fails the test.
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> lines;
    WindowActionsContext context{scheduler, false, {}};
    // Declared after the context and the lines it uses, so it is destroyed before them.
    ApplicationActivationDriver driver{context,
                                       [this](const ActivationLogMessage& line) { lines.push_back(line.text()); }};
    std::shared_ptr<ScriptedApplication> app = std::make_shared<ScriptedApplication>(scheduler);
    std::vector<std::unique_ptr<std::optional<WindowActionResult>>> results;
};

TEST_F(ApplicationActivationDriverTest, WithoutAccessibilityOnlyTheRequestAndOneReopenWithoutLocationRun) {
    app->trust = false;
    app->windows = [] { return oneWindow(false); };
    ApplicationActivationDriver::Request request = moving();
    // The location is set on purpose: the reopen must still be recorded as plain "reopen", without
    // it.
    request.location = "~/Projects";
    const auto& result = start(request);
    scheduler.advance(5);
    EXPECT_EQ(result, WindowActionResult::performed());
    EXPECT_EQ(app->operations(), (std::vector<std::string>{"activate", "reopen"}));
    EXPECT_TRUE(logged("move activation exit reason=native reopen without accessibility result=performed"));
}

TEST_F(ApplicationActivationDriverTest, AMinimizedWindowIsRestoredAndRaisedWithoutASleep) {
    app->windows = [] { return oneWindow(true); };
    const auto& result = start({});
    // Runs only what is due now, without moving the clock. A result at this point proves that no
    // sleep was needed.
    scheduler.runPending();
    EXPECT_EQ(result, WindowActionResult::performed());
    EXPECT_EQ(app->calls, (std::vector<ScriptedApplication::Call>{
                              {"snapshot", 0}, {"activate", 0}, {"restore w1", 0}, {"raise w1", 0}}));
}

// The window list refused at every look: the fast attempts, then only the three longer
// waits, then the request ends.
TEST_F(ApplicationActivationDriverTest, ARefusedWindowListIsReadAgainOnTheFastScheduleThenFails) {
    app->windows = [] { return FrontWindowRead{FrontWindowReadFailure::windowsAPIDisabled}; };
    const auto& result = start(moving());
    scheduler.advance(5);
    EXPECT_EQ(result, WindowActionResult::failed(WindowActionFailure::unavailable));
    // After the looks 30 ms apart up to 150 ms, the longer waits are 250, 500 and 750 ms: 150 +
    // 250 = 400, then 900, then 1650.
    EXPECT_EQ(app->timesOf("snapshot"), (std::vector<long>{0, 0, 30, 60, 90, 120, 150, 400, 900, 1650}));
    EXPECT_TRUE(
        logged("activation window-read stage=after-activation attribute=AXWindows reason=apiDisabled "
               "ax=-25211 outcome=activate-only"));
    EXPECT_TRUE(
        logged("move activation exit reason=no usable snapshot after-activation "
               "result=failed(VeskaDock.WindowActionFailure.unavailable)"));
}

TEST_F(ApplicationActivationDriverTest, AWindowThatComesAfterASecondIsCaughtByTheSlowPhase) {
    app->windows = [this] {
        // Before one second the list is readable but empty, which is a different case from a list
        // that cannot be read.
        if (scheduler.uptime() < 1) return FrontWindowRead{FrontWindowSnapshot{}};
        return oneWindow(false);
    };
    app->accepts = true;
    const auto& result = start(moving());
    scheduler.advance(5);
    EXPECT_EQ(result, WindowActionResult::performed());
    // 150 ms of fast attempts, then a probe before each of the waits of 60, 100, 150, 200,
    // 300 and 400 ms: the look at 960 ms is too early, the one at 1360 ms finds it.
    EXPECT_EQ(app->timesOf("snapshot").back(), 1360);
    EXPECT_EQ(app->timesOf("probe").size(), 6u);
    EXPECT_TRUE(logged("move snapshot after-reopen arrived late windows=1"));
    EXPECT_EQ(app->timesOf("reopen").size(), 1u) << "an empty list reopens first";
}

TEST_F(ApplicationActivationDriverTest, ASilentApplicationEndsTheSlowPhaseAtOnce) {
    app->answers = false;
    const auto& result = start(moving());
    scheduler.advance(5);
    // The default script gives a readable, empty list, so the failure is placementIncomplete; a
    // list that stays unreadable ends in unavailable.
    EXPECT_EQ(result, WindowActionResult::failed(WindowActionFailure::placementIncomplete));
    EXPECT_EQ(app->timesOf("probe"), (std::vector<long>{150}));
    // The last look is at the time of the unanswered probe, so none of the slow waits was begun.
    EXPECT_EQ(app->timesOf("snapshot").back(), 150);
}

TEST_F(ApplicationActivationDriverTest, ASecondClickSupersedesTheFirstWhileItWaitsForWindows) {
    app->windows = [] { return FrontWindowRead{FrontWindowReadFailure::unavailable}; };
    const auto& first = start(moving());
    // At 40 ms the first request is asleep between its looks at 30 and 60 ms, so the second one
    // arrives in the middle of a wait.
    scheduler.advance(0.04);
    const auto& second = start(moving());
    scheduler.advance(5);
    EXPECT_EQ(first, WindowActionResult::suppressed());
    EXPECT_TRUE(logged("move activation exit reason=stale request after-activation result=suppressed"));
    EXPECT_EQ(second, WindowActionResult::failed(WindowActionFailure::unavailable));
}

TEST_F(ApplicationActivationDriverTest, TwoClicksDuringAReopenShareIt) {
    app->reopenSeconds = 0.5;
    const auto& first = start({});
    // The first reopen lasts until 500 ms, so the second click at 100 ms falls inside it. Here
    // both requests succeed, whereas a click during the wait for windows suppresses the earlier
    // one.
    scheduler.advance(0.1);
    const auto& second = start({});
    scheduler.advance(2);
    EXPECT_EQ(app->timesOf("reopen").size(), 1u);
    EXPECT_EQ(first, WindowActionResult::performed());
    EXPECT_EQ(second, WindowActionResult::performed());
    // Once both requests have ended, the driver counts no reopen as running.
    EXPECT_EQ(driver.reopenings(), 0u);
}

// The application came forward although its window list could not be read before: one
// more look that reads it answers for the click.
TEST_F(ApplicationActivationDriverTest, AnUnreadableListBeforeTheActivationIsReadOnceMoreWithoutMove) {
    int looks = 0;
    app->windows = [&looks] {
        // Only the first look fails; the second finds a window that shows, and the count of two
        // below proves that the looking stops there.
        return ++looks == 1 ? FrontWindowRead{FrontWindowReadFailure::unavailable} : oneWindow(false);
    };
    const auto& result = start({});
    scheduler.advance(1);
    EXPECT_EQ(result, WindowActionResult::performed());
    EXPECT_EQ(app->timesOf("snapshot").size(), 2u);

    auto refusing = std::make_shared<ScriptedApplication>(scheduler);
    refusing->windows = [] { return FrontWindowRead{FrontWindowReadFailure::unavailable}; };
    const auto& refused = start({}, refusing);
    // One second is enough for this failure, while a moving request with an unreadable list goes
    // on until 1650 ms.
    scheduler.advance(1);
    EXPECT_EQ(refused, WindowActionResult::failed(WindowActionFailure::unavailable));
}

TEST_F(ApplicationActivationDriverTest, ARefusedActivationRecoversWithTheFoldersLocationOnlyWithoutWindows) {
    app->accepts = false;
    ApplicationActivationDriver::Request request;
    request.location = "/srv/files";
    const auto& result = start(request);
    scheduler.advance(1);
    EXPECT_EQ(result, WindowActionResult::performed());
    // Checked before the second request, because the list keeps growing across requests to the
    // same application. A refused activation leads to recovery here, not to a reopen, although the
    // window list is empty.
    EXPECT_EQ(app->operations(), (std::vector<std::string>{"snapshot", "activate", "recover"}));

    ApplicationActivationDriver::Request strict;
    // With recovery not allowed, the same refusal comes back to the caller as rejected.
    strict.allowRecovery = false;
    const auto& rejected = start(strict);
    scheduler.advance(1);
    EXPECT_EQ(rejected, WindowActionResult::failed(WindowActionFailure::rejected));
}

}  // namespace
}  // namespace veskadock
