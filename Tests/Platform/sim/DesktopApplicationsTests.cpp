/*
 * Runs a simulated desktop through application launches, activation, hiding and quitting, and
 * compares the workspace's answers and events with what each step should cause. State changes take
 * effect inside the call on the desktop, while events wait in the manual scheduler until the test
 * runs it. The tests therefore change something, drain the scheduler, then compare the recorded
 * events in order. Time is virtual and moves when a test advances it, so dates and launch
 * durations are exact.
 */
#include "Platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using App = Desktop::ApplicationSetup;

// Sets the leading fields alone; the rest keep their defaults, which tests override on a copy, as
// with launchDuration or reportsLaunchDate. The path doubles as the key for installing and
// launching through the workspace.
App editor() { return App{"/usr/share/applications/editor.desktop", "org.example.Editor", "Editor"}; }

App browser() { return App{"/usr/share/applications/browser.desktop", "org.example.Browser", "Browser"}; }

// What a subscriber heard: the event and the pid of the application it named (0: none).
struct Heard {
    std::string event;
    std::int32_t pid;
    // Needed by the whole-vector comparisons and by std::count, which look for an exact pair of
    // event and pid.
    bool operator==(const Heard&) const = default;
};

// Members are destroyed in reverse order of declaration, so the subscriptions go first, before the
// vector their callbacks write to and before the desktop and its scheduler. Keep new members in an
// order that preserves this.
class DesktopApplicationsTest : public ::testing::Test {
protected:
    // The callback captures this for the recording and its own copy of the name, since the
    // parameter is gone by the time an event arrives. The label is free text, so one recorder
    // serves events of different kinds.
    void listen(WorkspaceEvent event, std::string name) {
        subscriptions.emplace_back(desktop.workspace().subscribe(event, [this, name](const RunningApplicationPtr& app) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            // Events about no single application, such as waking, come with a null pointer and are
            // recorded with pid 0.
            heard.push_back({name, app ? app->pid() : 0});
        }));
    }
    void listenToAll() {
        listen(WorkspaceEvent::didLaunchApplication, "launch");
        listen(WorkspaceEvent::didTerminateApplication, "terminate");
        listen(WorkspaceEvent::didActivateApplication, "activate");
        listen(WorkspaceEvent::didDeactivateApplication, "deactivate");
        listen(WorkspaceEvent::didHideApplication, "hide");
        listen(WorkspaceEvent::didUnhideApplication, "unhide");
        listen(WorkspaceEvent::activeSpaceDidChange, "space");
        listen(WorkspaceEvent::didWake, "wake");
    }

    ManualScheduler scheduler{failTestOnReport()};
    Desktop desktop{scheduler};
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Heard> heard;
    std::vector<ScopedCancellable> subscriptions;
};

TEST_F(DesktopApplicationsTest, ARelaunchIsANewObjectEvenUnderTheSamePid) {
    const auto first = desktop.launch(editor());
    // Without this step both launches would fall on the same virtual instant and the strict date
    // comparison below would fail.
    scheduler.advance(5);
    const auto second = desktop.relaunch(first);

    EXPECT_NE(first, second);
    EXPECT_EQ(second->pid(), first->pid());
    EXPECT_TRUE(first->isTerminated());
    EXPECT_FALSE(second->isTerminated());
    EXPECT_LT(*first->launchDate(), *second->launchDate());
    EXPECT_EQ(second->bundlePath(), first->bundlePath());

    // The workspace names the new object for the pid from now on, and keeps returning it.
    EXPECT_EQ(desktop.workspace().runningApplication(first->pid()), second);
    EXPECT_EQ(desktop.workspace().runningApplication(first->pid()), second);
    const auto running = desktop.workspace().runningApplications();
    EXPECT_EQ(std::count(running.begin(), running.end(), first), 0);
    EXPECT_EQ(std::count(running.begin(), running.end(), second), 1);

    // Passing false asks for a new pid instead of the old one. The old process must then be gone,
    // which shows a relaunch replaces the application rather than adding a second.
    const auto elsewhere = desktop.relaunch(second, false);
    EXPECT_NE(elsewhere->pid(), second->pid());
    EXPECT_FALSE(desktop.workspace().processExists(second->pid()));
    EXPECT_TRUE(desktop.workspace().processExists(elsewhere->pid()));
}

// Covers both ways to get a pid: one chosen by the desktop, which must skip those taken, and one
// the caller names, which is honoured when free and throws when in use.
TEST_F(DesktopApplicationsTest, PidsAreFreshUnlessAskedForAndAPidInUseIsRefused) {
    const auto own = desktop.ownApplication();
    Desktop::Options options;
    // The pid is read from one desktop and given to another, so the collision arises because both
    // number their own application alike.
    options.firstPid = own->pid();  // the next pid would collide with this application's own
    ManualScheduler otherClock{failTestOnReport()};
    Desktop crowded(otherClock, options);
    const auto app = crowded.launch(editor());
    EXPECT_NE(app->pid(), crowded.workspace().ownProcessIdentifier());

    const auto a = desktop.launch(editor());
    const auto b = desktop.launch(browser());
    EXPECT_NE(a->pid(), b->pid());
    EXPECT_THROW(desktop.launch(browser(), a->pid()), std::logic_error);
    // The browser is already running here, so the same application may run twice as long as the
    // pids differ.
    const auto c = desktop.launch(browser(), 4242);
    EXPECT_EQ(c->pid(), 4242);
}

// Checks both the delay and the order: events queued by several calls come out in the order of the
// calls, with a deactivation ahead of the activation that caused it.
TEST_F(DesktopApplicationsTest, EventsArriveOnTheMainThreadAfterTheChangeNotInsideIt) {
    listenToAll();
    const auto editorApp = desktop.launch(editor());
    EXPECT_TRUE(heard.empty()) << "announced through the scheduler, not inside the call";
    scheduler.runPending();
    // Launching directly on the desktop does not activate the application, so the launch is the
    // sole event.
    EXPECT_EQ(heard, (std::vector<Heard>{{"launch", editorApp->pid()}}));

    heard.clear();
    const auto browserApp = desktop.launch(browser());
    // Nothing was active before this, so the expected list has an activation with no deactivation
    // ahead of it. The next call moves activation from the editor to the browser and yields both.
    desktop.activate(editorApp);
    desktop.activate(browserApp);
    desktop.hide(editorApp);  // not active: no activation moves
    desktop.unhide(editorApp);
    // The browser is active when it quits, yet only its termination is announced: no deactivation,
    // and with no windows open nothing takes over.
    desktop.quit(browserApp);
    desktop.wake();
    scheduler.runPending();
    EXPECT_EQ(heard, (std::vector<Heard>{{"launch", browserApp->pid()},
                                         {"activate", editorApp->pid()},
                                         {"deactivate", editorApp->pid()},
                                         {"activate", browserApp->pid()},
                                         {"hide", editorApp->pid()},
                                         {"unhide", editorApp->pid()},
                                         {"terminate", browserApp->pid()},
                                         {"wake", 0}}));
}

TEST_F(DesktopApplicationsTest, HidingTheActiveApplicationActivatesTheOwnerOfTheFrontWindow) {
    const auto editorApp = desktop.launch(editor());
    const auto browserApp = desktop.launch(browser());
    const auto helper =
        desktop.launch(App{"/opt/helper.desktop", "org.example.Helper", "Helper", ActivationPolicy::accessory});
    // Windows are opened back to front, so the order from the front is editor, helper, browser.
    // Once the editor hides, the search passes over the helper as an accessory and settles on the
    // browser.
    desktop.openWindow({.pid = browserApp->pid()});
    desktop.openWindow({.pid = helper->pid()});  // frontmost, but not a regular application
    desktop.openWindow({.pid = editorApp->pid()});
    desktop.activate(editorApp);
    // Drains the launch and activation events of the setup before subscribing, so the lists below
    // hold only what hiding causes.
    scheduler.runPending();
    listenToAll();

    desktop.hide(editorApp);
    scheduler.runPending();
    EXPECT_TRUE(editorApp->isHidden());
    EXPECT_FALSE(editorApp->isActive());
    EXPECT_TRUE(browserApp->isActive());
    EXPECT_EQ(desktop.workspace().frontmostApplication(), browserApp);
    EXPECT_EQ(heard,
              (std::vector<Heard>{
                  {"hide", editorApp->pid()}, {"deactivate", editorApp->pid()}, {"activate", browserApp->pid()}}));

    heard.clear();
    desktop.activate(editorApp);  // activating a hidden application shows it
    scheduler.runPending();
    EXPECT_FALSE(editorApp->isHidden());
    EXPECT_EQ(heard,
              (std::vector<Heard>{
                  {"unhide", editorApp->pid()}, {"deactivate", browserApp->pid()}, {"activate", editorApp->pid()}}));
}

TEST_F(DesktopApplicationsTest, ACancelledSubscriptionHearsNothingMoreEvenOfEventsOnTheirWay) {
    int launches = 0;
    int terminations = 0;
    // This launch event is already queued when the subscription is cancelled, so the count stays 0
    // only if cancelling is honoured at delivery and not just when the event is posted.
    ScopedCancellable launchesHeard = desktop.workspace().subscribe(WorkspaceEvent::didLaunchApplication,
                                                                    [&](const RunningApplicationPtr&) { ++launches; });
    // Declared before it is assigned so that the callback can capture it by reference and cancel
    // itself. This works because callbacks run from the scheduler, after the assignment is
    // complete.
    Cancellable terminationsHeard;
    terminationsHeard =
        desktop.workspace().subscribe(WorkspaceEvent::didTerminateApplication, [&](const RunningApplicationPtr&) {
            ++terminations;
            terminationsHeard.cancel();  // from inside itself
        });
    const auto app = desktop.launch(editor());
    launchesHeard.cancel();
    scheduler.runPending();
    EXPECT_EQ(launches, 0);

    desktop.quit(app);
    // Both terminations are queued before the scheduler runs. The first delivery cancels the
    // subscription, so the second must be dropped and the count stops at 1.
    desktop.quit(desktop.launch(browser()));
    scheduler.runPending();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(terminationsHeard.isPending());
}

// The launch starts at 10 and takes 1.5: at 11.4 it is unfinished, at 11.5 it is done. The launch
// date is that of the call, 10 seconds after the zero date, not of the finish.
TEST_F(DesktopApplicationsTest, LaunchingTakesItsTimeAndTheDateFollowsTheVirtualClock) {
    App slow = editor();
    slow.launchDuration = 1.5;
    scheduler.advance(10);
    const auto app = desktop.launch(slow);
    EXPECT_FALSE(app->isFinishedLaunching());
    scheduler.advance(1.4);
    EXPECT_FALSE(app->isFinishedLaunching());
    scheduler.advance(0.1);
    EXPECT_TRUE(app->isFinishedLaunching());
    EXPECT_EQ(*app->launchDate(), Desktop::Options{}.dateAtZeroUptime + std::chrono::seconds(10));

    App dateless = browser();
    dateless.reportsLaunchDate = false;
    EXPECT_FALSE(desktop.launch(dateless)->launchDate());
}

TEST_F(DesktopApplicationsTest, TheWorkspaceLaunchesOpensAndQuitsThroughWhatIsInstalled) {
    listenToAll();
    desktop.install(editor());
    // A handler is only a path for a scheme. It may be set before the application is installed,
    // but opening a URL fails until the install further down.
    desktop.setURLHandler("https", browser().bundlePath.value());

    EXPECT_FALSE(desktop.workspace().openURL("https://example.org")) << "the handler is not installed";
    EXPECT_FALSE(desktop.workspace().launchApplication("/nowhere.desktop"));
    EXPECT_TRUE(desktop.workspace().launchApplication(*editor().bundlePath));
    scheduler.runPending();
    const auto editors = desktop.workspace().runningApplications("org.example.Editor");
    ASSERT_EQ(editors.size(), 1u);
    // Launching through the workspace also activates the application, unlike a direct launch on
    // the desktop.
    EXPECT_TRUE(editors[0]->isActive());

    // Opening files with a running application activates it, no second process.
    EXPECT_TRUE(desktop.workspace().openFiles({"/tmp/a.txt"}, *editor().bundlePath));
    EXPECT_EQ(desktop.workspace().runningApplications("org.example.Editor").size(), 1u);

    desktop.install(browser());
    EXPECT_TRUE(desktop.workspace().openURL("https://example.org"));
    // No handler was set for this scheme, so it fails even though a browser is installed.
    EXPECT_FALSE(desktop.workspace().openURL("mailto:someone@example.org"));

    App stubborn = App{"/opt/stubborn.desktop", "org.example.Stubborn", "Stubborn"};
    stubborn.quitsWhenAsked = false;
    const auto refuses = desktop.launch(stubborn);
    // The result tells whether the request could be made, not whether the application quit; check
    // isTerminated for that.
    EXPECT_TRUE(desktop.workspace().terminate(*refuses)) << "asked, though it does not quit";
    EXPECT_FALSE(refuses->isTerminated());
    EXPECT_TRUE(desktop.workspace().terminate(*editors[0]));
    // The state changes inside the call, before the scheduler runs. The event follows below, once,
    // and the refused second request adds none.
    EXPECT_TRUE(editors[0]->isTerminated());
    EXPECT_FALSE(desktop.workspace().terminate(*editors[0])) << "a quit application cannot be asked";
    scheduler.runPending();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), Heard{"terminate", editors[0]->pid()}), 1);
}

// The desktop creates its own application without queuing a launch event. Being an accessory that
// nobody activated, it is listed as running while no application is frontmost.
TEST_F(DesktopApplicationsTest, ThisApplicationRunsFromTheStartUnannounced) {
    listenToAll();
    scheduler.runPending();
    EXPECT_TRUE(heard.empty());
    const auto own = desktop.ownApplication();
    EXPECT_EQ(desktop.workspace().ownProcessIdentifier(), own->pid());
    EXPECT_EQ(own->bundleIdentifier(), "app.wharfline.Wharfline");
    EXPECT_EQ(own->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_EQ(desktop.workspace().runningApplications(), std::vector<RunningApplicationPtr>{own});
    EXPECT_EQ(desktop.workspace().frontmostApplication(), nullptr);
}

}  // namespace
}  // namespace platform::sim
