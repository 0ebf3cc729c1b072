/*
 * Checks how the runtime service keeps its list of running applications in step with a simulated
 * desktop. make() creates the service, which reads the applications already launched; later
 * launches, quits and activations wait as announcements until scheduler.runPending() or advance()
 * delivers them. Some tests skip that queue and call workspaceChanged() or refreshApps() directly,
 * to repeat an event, deliver it late or go on after observation has stopped. take() hands out the
 * signals recorded since its last call, in order, so a test often calls it once just to empty the
 * record.
 */
#include <gtest/gtest.h>

#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using platform::ActivationPolicy;
using platform::WorkspaceEvent;
using testing::RuntimeServiceTest;

TEST_F(RuntimeServiceTest, ListsTheRegularApplicationsByNameThenPidButNeverItself) {
    desktop.launch(app("Notes"), 601);
    desktop.launch(app("Mail"), 700);
    desktop.launch(app("Mail"), 650);
    // An application without a name must still be listed; names() shows it as "(none)", and it
    // sorts before every named one.
    auto nameless = app("x");
    nameless.name.reset();
    desktop.launch(nameless, 800);
    auto helper = app("Helper");
    helper.activationPolicy = ActivationPolicy::accessory;
    desktop.launch(helper);
    auto daemon = app("Daemon");
    daemon.activationPolicy = ActivationPolicy::prohibited;
    desktop.launch(daemon);
    // This is a separate process with its own pid, so a check of the pid alone would list it; its
    // bundle identifier is what keeps it out.
    auto copy = app("Wharfline copy", "app.wharfline.Wharfline");
    desktop.launch(copy);
    // "É" written with a combining accent sorts as the composed letter, after every ASCII name.
    desktop.launch(app("E\xCC\x81tude"), 900);
    desktop.launch(app("Zed"), 901);
    make();
    EXPECT_EQ(names(), (std::vector<std::string>{"(none)", "Mail", "Mail", "Notes", "Zed", "E\xCC\x81tude"}));
    // The two Mail processes were launched as 700, then 650. Index 0 is the nameless application,
    // so index 1 is the first Mail, and the lower pid comes first whatever the launch order.
    EXPECT_EQ(service->running()[1]->pid(), 650);
    scheduler.runPending();
    EXPECT_EQ(names().size(), 6u) << "the launch announcements add nothing new";
}

// This application has no identifier here, as a desktop entry may not give one; it is
// still left out by its pid, and applications without an identifier are still listed.
class RuntimeServiceWithoutOwnIdentifierTest : public RuntimeServiceTest {
protected:
    // Static because the constructor calls it to build the argument of the base class, when no
    // member of this object exists yet.
    static platform::sim::Desktop::Options options() {
        platform::sim::Desktop::Options result;
        result.ownApplication.bundleIdentifier.reset();
        // A regular policy makes the own process eligible for the list, so its absence can't be
        // put down to the policy filter.
        result.ownApplication.activationPolicy = ActivationPolicy::regular;
        return result;
    }
    RuntimeServiceWithoutOwnIdentifierTest() : RuntimeServiceTest(options()) {}
};

TEST_F(RuntimeServiceWithoutOwnIdentifierTest, LeavesOutItsOwnProcessByPid) {
    desktop.launch(app("Editor"));
    make();
    EXPECT_EQ(names(), std::vector<std::string>{"Editor"});
    // Activation and a launch announcement are two ways for an unlisted process to enter the list;
    // both are tried with the own process, and neither may add it or start a launch watch.
    desktop.activate(desktop.ownApplication());
    desktop.announce(WorkspaceEvent::didLaunchApplication, desktop.ownApplication());
    scheduler.runPending();
    EXPECT_EQ(names(), std::vector<std::string>{"Editor"});
    EXPECT_TRUE(service->launchWatches().empty());
}

TEST_F(RuntimeServiceTest, AnUnchangedInventoryAssignsNothing) {
    const auto mail = desktop.launch(app("Mail"));
    make();
    // Drops what creation recorded, so the next take() shows the refresh alone.
    take();
    service->refreshApps();
    EXPECT_TRUE(take().empty());

    // Only the active pid changes.
    service->refreshApps();
    desktop.activate(mail);
    // The refresh reads the new active pid before the activation announcement is delivered. The
    // list itself is the same, so "running" and "layout" stay out, and the announcement later
    // finds nothing left to change.
    service->refreshApps();
    EXPECT_EQ(take(), (std::vector<std::string>{"presentation", "cell"}));
    EXPECT_EQ(service->applicationInstances().activePID(), mail->pid());
    scheduler.runPending();
    EXPECT_TRUE(take().empty()) << "activating the active, listed application says nothing";
}

TEST_F(RuntimeServiceTest, FollowsLaunchesAndQuitsOfTheWorkspace) {
    make();
    int hooks = 0;
    service->setOnApplicationsChanged([&] { ++hooks; });
    const auto mail = desktop.launch(app("Mail"));
    scheduler.runPending();
    EXPECT_EQ(names(), std::vector<std::string>{"Mail"});
    EXPECT_EQ(take(), (std::vector<std::string>{"running", "layout", "presentation", "cell", "cell"}))
        << "the inventory, then the launch bounce";
    // One launch runs the hook once, although the cells are told twice; the quit below brings the
    // count to 2.
    EXPECT_EQ(hooks, 1);
    ASSERT_TRUE(service->applicationInstances().owner(mail));

    desktop.quit(mail);
    scheduler.runPending();
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(hooks, 2);
}

TEST_F(RuntimeServiceTest, ALaunchOfAPresentedApplicationStillStartsAWatch) {
    auto slow = app("Slow");
    // Keeps the application launching while the queue runs, so its pid is still among the watches
    // when they are checked.
    slow.launchDuration = 5;
    const auto application = desktop.launch(slow);
    // Created after the launch, so the inventory already holds the application and the
    // announcement can't change the list.
    make();
    take();
    desktop.announce(WorkspaceEvent::didLaunchApplication, application);
    scheduler.runPending();
    EXPECT_EQ(service->launchWatches(), std::set<std::int32_t>{application->pid()});
    EXPECT_EQ(take(), std::vector<std::string>{"cell"}) << "only the bounce";
}

TEST_F(RuntimeServiceTest, AnActivatedApplicationThatIsNewAndLaunchingIsWatched) {
    make();
    service->shutdownObservation();  // the launch announcement goes unheard
    auto slow = app("Slow");
    slow.launchDuration = 5;
    const auto application = desktop.launch(slow);
    scheduler.runPending();
    EXPECT_TRUE(names().empty());
    // Called directly because the observation has ended. The activation adds the unlisted
    // application, and since that is still launching it gets a watch as well.
    service->workspaceChanged(WorkspaceEvent::didActivateApplication, application);
    EXPECT_EQ(names(), std::vector<std::string>{"Slow"});
    EXPECT_EQ(service->launchWatches(), std::set<std::int32_t>{application->pid()});
}

TEST_F(RuntimeServiceTest, AQuitDuringADepartureIsDeferredAndASecondQuitRemovesAtOnce) {
    const auto mail = desktop.launch(app("Mail"));
    desktop.launch(app("Notes"));
    std::vector<std::string> logged;
    RuntimeInjections injections;
    injections.log = [&logged](const ActivationLogMessage& line) { logged.push_back(line.text()); };
    make(std::move(injections));
    std::vector<std::int32_t> asked;
    int bars = 0;
    // The address of bars merely identifies the animator; the number is never read. Returning true
    // says that this bar animates the departure, and one such answer is enough to defer the
    // removal.
    service->addDepartureAnimator(&bars, [&](std::int32_t pid) {
        asked.push_back(pid);
        return true;
    });
    int other = 0;
    service->addDepartureAnimator(&other, [&](std::int32_t pid) {
        // The negated pid keeps this animator's calls apart from those of the first one.
        asked.push_back(-pid);
        return false;
    });
    desktop.quit(mail);
    scheduler.runPending();
    EXPECT_EQ(asked.size(), 2u) << "every bar is asked";
    EXPECT_EQ(logged,
              std::vector<std::string>{"quit-notified pid=" + std::to_string(mail->pid()) + " listed=true docks=2"})
        << "the quit is noted before the bars are asked";
    EXPECT_EQ(names(), (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_TRUE(service->departing().contains(mail->pid()));
    EXPECT_EQ(service->apps(zavorovu::ItemKind::runningApps, false, std::nullopt, {}).size(), 2u)
        << "a departing application still shows";
    // The deferred removal falls between 0.44 s and 0.45 s after the quit: at 0.44 Mail is still
    // listed, and one step of 0.01 later it has left both the list and departing().
    scheduler.advance(0.44);
    EXPECT_EQ(names(), (std::vector<std::string>{"Mail", "Notes"}));
    scheduler.advance(0.01);
    EXPECT_EQ(names(), std::vector<std::string>{"Notes"});
    EXPECT_FALSE(service->departing().contains(mail->pid()));

    const auto notes = service->running()[0];
    // The first announcement defers Notes like Mail before it, so it is still listed. The repeated
    // one must not start a new wait and removes it in the same pass.
    desktop.quit(notes);
    scheduler.runPending();
    EXPECT_EQ(names(), std::vector<std::string>{"Notes"});
    desktop.announce(WorkspaceEvent::didTerminateApplication, notes);
    scheduler.runPending();
    EXPECT_TRUE(names().empty()) << "the pid is departing already: no second deferral";
    asked.clear();
    // Lets the time of the first deferral run out after the application has already been removed;
    // the list must stay empty.
    scheduler.advance(1);
    EXPECT_TRUE(names().empty());
}

TEST_F(RuntimeServiceTest, ADepartureNeedsABarThatAnimatesIt) {
    const auto mail = desktop.launch(app("Mail"));
    std::vector<std::string> logged;
    RuntimeInjections injections;
    injections.log = [&logged](const ActivationLogMessage& line) { logged.push_back(line.text()); };
    make(std::move(injections));
    int bar = 0;
    // With no animator answering true there is nothing to wait for, and the quit removes the
    // application in the same pass.
    service->addDepartureAnimator(&bar, [](std::int32_t) { return false; });
    desktop.quit(mail);
    scheduler.runPending();
    EXPECT_TRUE(names().empty());
    // Each quit the workspace tells of is recorded first, listed or not.
    desktop.announce(WorkspaceEvent::didTerminateApplication, mail);
    scheduler.runPending();
    const std::string pid = std::to_string(mail->pid());
    // "docks" counts the registered animators, not those that agree to animate: it is 1 here
    // although the bar answered false. "listed" turns false the second time because the first quit
    // has removed the application.
    EXPECT_EQ(logged, (std::vector<std::string>{"quit-notified pid=" + pid + " listed=true docks=1",
                                                "quit-notified pid=" + pid + " listed=false docks=1"}));
}

TEST_F(RuntimeServiceTest, AProcessQuittingWhileAnotherOfItsApplicationRunsIsNoDeparture) {
    const auto first = desktop.launch(app("Terminal"), 600);
    const auto second = desktop.launch(app("Terminal"), 601);
    make();
    std::vector<std::int32_t> asked;
    int bar = 0;
    service->addDepartureAnimator(&bar, [&](std::int32_t pid) {
        asked.push_back(pid);
        return true;
    });
    // Both processes belong to one application, so the end of 600 leaves it running: no animator
    // is asked and the process goes at once. Only the end of 601 counts as a departure.
    desktop.quit(first);
    scheduler.runPending();
    EXPECT_TRUE(asked.empty()) << "the application still runs";
    EXPECT_EQ(service->running(), std::vector<Application>{second});
    EXPECT_EQ(service->apps(zavorovu::ItemKind::runningApps, false, std::nullopt, {}),
              std::vector<Application>{second});

    desktop.quit(second);
    scheduler.runPending();
    EXPECT_EQ(asked, std::vector<std::int32_t>{601}) << "its last process quits: the application departs";
}

TEST_F(RuntimeServiceTest, AQuitOfAnEarlierProcessWithTheSamePidRemovesOnlyWhatEnded) {
    const auto mail = desktop.launch(app("Mail"), 600);
    make();
    scheduler.advance(5);
    const auto again = desktop.relaunch(mail);
    // Its launch is announced after the quit of the old process, which is announced late.
    scheduler.runPending();
    EXPECT_EQ(service->running(), std::vector<Application>{again});
    // The quit of the old process arrives once more, after the new one is listed. Removal has to
    // tell the two processes apart by more than the pid, or this would take out the running one.
    service->workspaceChanged(WorkspaceEvent::didTerminateApplication, mail);
    EXPECT_EQ(service->running(), std::vector<Application>{again});
}

TEST_F(RuntimeServiceTest, HidingTwiceTellsTheCellsOnce) {
    const auto mail = desktop.launch(app("Mail"));
    make();
    int hooks = 0;
    service->setOnApplicationsChanged([&] { ++hooks; });
    take();
    desktop.hide(mail);
    scheduler.runPending();
    // Repeats the hide that was just delivered. The state is already set, so neither a second
    // "cell" nor a second hook call may follow.
    service->workspaceChanged(WorkspaceEvent::didHideApplication, mail);
    EXPECT_TRUE(service->isApplicationHidden(mail->pid()));
    EXPECT_EQ(take(), std::vector<std::string>{"cell"});
    EXPECT_EQ(hooks, 1);
    desktop.unhide(mail);
    scheduler.runPending();
    EXPECT_FALSE(service->isApplicationHidden(mail->pid()));
    // A pid that no listed application has counts as not hidden.
    EXPECT_FALSE(service->isApplicationHidden(12345));
}

TEST_F(RuntimeServiceTest, ASpaceChangeReLaysOutOnlyForWindowScopedGroups) {
    make();
    int hooks = 0;
    service->setOnApplicationsChanged([&] { ++hooks; });
    zavorovu::AppConfig config;
    config.docks.emplace_back();
    zavorovu::DockItem all;
    all.kind = zavorovu::ItemKind::runningApps;
    // A group showing all applications doesn't depend on windows, so a Space change leaves the
    // layout alone; the hook still runs.
    all.options["displayOnly"] = "false";
    config.docks[0].items.push_back(all);
    service->applyDockConfiguration(config);
    take();
    service->workspaceChanged(WorkspaceEvent::activeSpaceDidChange, nullptr);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(hooks, 1);

    config.docks[0].items[0].kind = zavorovu::ItemKind::spaceApps;
    service->applyDockConfiguration(config);
    service->workspaceChanged(WorkspaceEvent::activeSpaceDidChange, nullptr);
    // The record covers both the new configuration and the Space change, so this one "layout" is
    // all that the two give together.
    EXPECT_EQ(take(), std::vector<std::string>{"layout"});
    EXPECT_EQ(hooks, 2);
}

TEST_F(RuntimeServiceTest, ActivatingClearsTheApplicationsAttention) {
    const auto mail = desktop.launch(app("Mail"));
    const auto notes = desktop.launch(app("Notes"));
    make();
    service->setAttention({{mail->pid(), 100}, {notes->pid(), 100}, {4444, 100}});
    // The refresh drops 4444, which belongs to no running process; the activation below then drops
    // Mail's entry, leaving that of Notes.
    service->refreshApps();
    EXPECT_EQ(service->attention().size(), 2u) << "processes that are not known lose theirs";
    desktop.activate(mail);
    scheduler.runPending();
    EXPECT_EQ(service->attention(), (RuntimeService::Attention{{notes->pid(), 100}}));
}

TEST_F(RuntimeServiceTest, NothingHappensAfterShutdown) {
    make();
    service->shutdownObservation();
    // Shutdown is final: showing the surfaces afterwards must not start the poll again, or Mail
    // could still arrive within the 30 s below.
    service->setSurfacesVisible(true);
    EXPECT_FALSE(service->surfacesVisible());
    EXPECT_FALSE(service->isPolling());
    desktop.launch(app("Mail"));
    scheduler.advance(30);
    EXPECT_TRUE(names().empty());
}

TEST_F(RuntimeServiceTest, AWakeReadsTheApplicationsAgain) {
    make();
    service->shutdownObservation();
    desktop.launch(app("Mail"));
    scheduler.runPending();
    EXPECT_TRUE(names().empty());
    // An explicit refresh reads the workspace itself and so works without the observation, which
    // no longer hears of launches.
    service->refreshApps();
    EXPECT_EQ(names(), std::vector<std::string>{"Mail"});
}

TEST_F(RuntimeServiceTest, AnInjectedInventoryReplacesTheWorkspace) {
    const auto mail = desktop.launch(app("Mail"));
    desktop.launch(app("Notes"));
    RuntimeInjections injections;
    // Returns the same application twice and leaves Notes out: the duplicate is listed once, and
    // the workspace's own list is not consulted.
    injections.applicationInventory = [&] { return RuntimeService::Applications{mail, mail}; };
    make(std::move(injections));
    EXPECT_EQ(service->running(), std::vector<Application>{mail});
}

}  // namespace
}  // namespace veskadock
