/*
 * Drives the runtime service on a simulated desktop through the bounce of an icon during a launch,
 * and then through attention, the clock timer and the recent applications. A launch starts a
 * bounce and a watch on the process; a sizeable window, a quit, a settled launch or a spent budget
 * ends the watch, and the bounce then stops on a whole cycle. Time passes through
 * scheduler.advance, while the wall date is a separate number that tests set themselves, so the
 * two can drift apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using testing::RuntimeServiceTest;

// One bounce takes 0.62 s; the expected ends below are multiples of it.
constexpr double cycle = RuntimeService::bounceCycle;

// Window announcements are not switched on here, unlike in the announced variant further down, so
// the watch notices windows and quits at its steps of 0.1 s.
class RuntimeBounceTest : public RuntimeServiceTest {
protected:
    RuntimeBounceTest() { make(); }

    // Launches an application that finishes launching after `launchDuration`; the
    // workspace's announcement starts the watch at the current time.
    Application launch(double launchDuration, const std::string& name = "Slow") {
        auto setup = app(name);
        setup.launchDuration = launchDuration;
        const auto application = desktop.launch(setup);
        // Delivers the queued announcement without moving the time, so the bounce starts at the
        // very time of the launch.
        scheduler.runPending();
        return application;
    }

    // Empty once the bounce is over, even while bounces() still keeps its record.
    std::optional<LaunchBounce> bounceOf(const std::string& name = "Slow") const {
        return service->bounce("/wharfline-test/applications/" + name + ".desktop");
    }

    // The time the watch of `application` ended, stepping in quarters of the watch step.
    std::optional<double> watchEnd(const Application& application, double limit = 20) {
        // The result is an uptime, not a duration, and the limit counts from this call. The check
        // comes before the step, so a watch already over gives the present time, and any other end
        // is seen up to 0.025 s late.
        const double start = scheduler.uptime();
        while (scheduler.uptime() - start < limit) {
            if (!service->launchWatches().contains(application->pid())) return scheduler.uptime();
            scheduler.advance(0.025);
        }
        return std::nullopt;
    }
};

TEST_F(RuntimeBounceTest, ASizeableWindowEndsTheBounceOnTheCycleInProgress) {
    const auto application = launch(5);
    ASSERT_TRUE(bounceOf());
    // The end at 8 is provisional: it is the whole budget of the watch, and is drawn in once the
    // watch ends sooner.
    EXPECT_EQ(*bounceOf(), (LaunchBounce{0, 8}));
    scheduler.advance(0.3);
    desktop.openWindow({.pid = application->pid(), .bounds = {0, 0, 200, 200}});
    const auto ended = watchEnd(application);
    ASSERT_TRUE(ended);
    EXPECT_GE(*ended, 0.3);
    EXPECT_LE(*ended, 0.4 + 1e-9) << "the next step sees the window";
    // The watch ended at about 0.4 s, within the first cycle, so the end moves from 8 to 0.62 s
    // and the icon does not stop in mid-air.
    EXPECT_NEAR(bounceOf()->end, cycle, 1e-9);
    scheduler.advance(cycle - scheduler.uptime() - 0.001);
    EXPECT_TRUE(bounceOf());
    scheduler.advance(0.002);
    EXPECT_FALSE(bounceOf());
}

// Steps of 0.1 s add up to a little more or less than whole tenths, so a watch may end
// one step either side of a bound; each case gives the window in which its watch ends.
TEST_F(RuntimeBounceTest, WhatEndsAWatch) {
    struct Case {
        const char* name;
        double launchDuration;
        zavorovu::Rect window;  // empty: none
        std::optional<double> quitAt;
        double earliest;
        double latest;
        // From the bounce's start; none: one last cycle from the watch's end.
        std::optional<double> bounceEnds;
    };
    // A launch finished after 1 s is watched until 2 s, one finished after 2.5 s until then. The
    // end is rounded up to a whole cycle: about 2.0 s gives 4 × 0.62 = 2.48, 2.5 s gives 5 × 0.62
    // = 3.1, and the quit noticed at 1.0 s gives 2 × 0.62 = 1.24. The case that spends its budget
    // gets a new bounce of one cycle instead.
    const std::vector<Case> cases = {
        {"a 100 × 300 window does not qualify: settled after 2 s", 1, {0, 0, 100, 300}, {}, 2.0, 2.1, 4 * cycle},
        {"a window on another level does not qualify", 2.5, {}, {}, 2.5, 2.6, 5 * cycle},
        {"a slow launch runs into the budget", 30, {}, {}, 8.0, 8.1, std::nullopt},
        {"a quit ends the watch at the next step", 30, {}, 0.95, 1.0, 1.0, 2 * cycle},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Taken from the position in the table, which works because `each` is a reference into it.
        // A path of its own keeps the bounce of one case apart from the next.
        const std::string name = "App" + std::to_string(&each - cases.data());
        const double start = scheduler.uptime();
        const auto application = launch(each.launchDuration, name);
        if (each.window.w > 0) desktop.openWindow({.pid = application->pid(), .bounds = each.window});
        // Opened in each case: large enough to qualify, it would end the watch at the next step if
        // its layer did not rule it out.
        desktop.openWindow({.pid = application->pid(), .bounds = {0, 0, 500, 500}, .layer = 3});
        if (each.quitAt) {
            scheduler.advance(*each.quitAt);
            desktop.quit(application);
        }
        const auto ended = watchEnd(application);
        ASSERT_TRUE(ended);
        EXPECT_GE(*ended - start, each.earliest - 0.001);
        EXPECT_LE(*ended - start, each.latest + 0.001);
        const auto bounce = service->bounces().at("/wharfline-test/applications/" + name + ".desktop");
        if (each.bounceEnds) {
            EXPECT_NEAR(bounce.start, start, 1e-9);
            EXPECT_NEAR(bounce.end - start, *each.bounceEnds, 1e-9);
        } else {
            // watchEnd moves in steps of 0.025 s, so the end it reports can be that much later
            // than the start of the last cycle.
            EXPECT_NEAR(bounce.start, *ended, 0.026);
            EXPECT_NEAR(bounce.end - bounce.start, cycle, 1e-9);
        }
        scheduler.advance(20);
    }
}

// Where the window server announces its changes, the watch hears a window come and a quit
// at once, and reads the window list only when it starts, however long it runs.
class RuntimeAnnouncedBounceTest : public RuntimeServiceTest {
protected:
    RuntimeAnnouncedBounceTest() {
        // Switched on before make() creates the service, so announcements are there from its first
        // watch on.
        desktop.setAnnouncesWindowChanges(true);
        make();
    }
};

TEST_F(RuntimeAnnouncedBounceTest, TheWatchEndsOnTheAnnouncementAndReadsTheListOnce) {
    struct Case {
        const char* name;
        // When the window comes or the application quits, from the launch.
        double at;
        bool quits;
        zavorovu::Rect window;
        double ends;
    };
    const std::vector<Case> cases = {
        {"a sizeable window, the instant it comes", 0.35, false, {0, 0, 200, 200}, 0.35},
        {"a quit, the instant it is announced", 0.95, true, {}, 0.95},
        {"a small window does not end it: settled after 2 s", 0.5, false, {0, 0, 100, 300}, 2.1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string name = "Announced" + std::to_string(&each - cases.data());
        auto setup = app(name);
        setup.launchDuration = 1;
        const double start = scheduler.uptime();
        const auto application = desktop.launch(setup);
        scheduler.runPending();
        ASSERT_TRUE(service->launchWatches().contains(application->pid()));
        // Counted once the watch is running, so the read at its start is already included and any
        // further read would show.
        const std::size_t reads = windowListReads();
        scheduler.advance(each.at);
        if (each.quits)
            desktop.quit(application);
        else
            desktop.openWindow({.pid = application->pid(), .bounds = each.window});
        scheduler.runPending();
        double ended = scheduler.uptime();
        while (service->launchWatches().contains(application->pid()) && scheduler.uptime() - start < 20) {
            // Ends found in this loop are at most one step of 0.01 s late, hence the tolerance of
            // 0.011 below. An announced end needs no step: the watch is gone after runPending,
            // with no time passed.
            scheduler.advance(0.01);
            ended = scheduler.uptime();
        }
        EXPECT_NEAR(ended - start, each.ends, 0.011);
        EXPECT_EQ(windowListReads(), reads) << "no read after the first";
        scheduler.advance(20);
    }
}

TEST_F(RuntimeBounceTest, ALaunchFromADockItemKeepsItsBounceWhenTheWorkspaceReportsIt) {
    scheduler.advance(3);
    service->beginLaunchBounce("/wharfline-test/applications/Slow.desktop");
    scheduler.advance(0.5);
    // The bounce began at 3 with its provisional end at 3 + 8 = 11. The launch reported at 3.5
    // adds a watch for the pid but must leave both times alone, or the icon would jump in the
    // middle of a bounce.
    const auto application = launch(30);
    EXPECT_EQ(*bounceOf(), (LaunchBounce{3, 11}));
    EXPECT_EQ(service->launchWatches(), std::set<std::int32_t>{application->pid()});
    desktop.announce(platform::WorkspaceEvent::didLaunchApplication, application);
    desktop.announce(platform::WorkspaceEvent::didActivateApplication, application);
    scheduler.runPending();
    EXPECT_EQ(*bounceOf(), (LaunchBounce{3, 11})) << "no second watch, no new bounce";
}

TEST_F(RuntimeBounceTest, BeginningABouncePurgesOnlyBouncesLongOver) {
    service->finishLaunchBounce("/a");  // one cycle: ends at 0.62
    scheduler.advance(1);
    service->finishLaunchBounce("/b");  // ends at 1.62
    // Uptime is now 1 + 0.62 + 0.999 = 2.619, which is 1.999 s after the end of /a. The step of
    // 0.002 below takes it past 2 s, and the next beginLaunchBounce drops the record.
    scheduler.advance(cycle + 0.999);
    service->beginLaunchBounce("/c");
    EXPECT_TRUE(service->bounces().contains("/a")) << "it ended less than 2 s ago";
    scheduler.advance(0.002);
    service->beginLaunchBounce("/c");
    EXPECT_FALSE(service->bounces().contains("/a"));
    EXPECT_TRUE(service->bounces().contains("/b"));
    // /b is over and so is not given out, though it ended too recently for its record to be
    // purged.
    EXPECT_FALSE(service->bounce("/b"));
    EXPECT_FALSE(service->bounce(std::nullopt));
}

TEST_F(RuntimeBounceTest, BouncesAreKeyedByTheResolvedPath) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("wharfline-bounce-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(folder / "apps");
    std::ofstream(folder / "apps" / "real.desktop") << "[Desktop Entry]\n";
    std::filesystem::create_symlink(folder / "apps" / "real.desktop", folder / "link.desktop");
    // Made canonical because the temporary folder may itself be reached through a symlink, while
    // the key is the fully resolved path.
    const std::string real = std::filesystem::canonical(folder / "apps" / "real.desktop").string();

    service->beginLaunchBounce((folder / "link.desktop").string());
    EXPECT_TRUE(service->bounces().contains(real));
    EXPECT_TRUE(service->bounce((folder / "apps" / ".." / "apps" / "real.desktop").string()));
    EXPECT_TRUE(service->bounce(real + "/"));
    // A path that does not exist cannot be resolved on disk, so its text is tidied instead:
    // "such/.." cancels out.
    EXPECT_EQ(service->pathKey("/no/such/../place.desktop"), "/no/place.desktop");
    std::filesystem::remove_all(folder);
}

TEST(RuntimePaths, StandardForms) {
    // The paths need not exist, as the text alone decides. A ".." removes the part before it, is
    // dropped at the root, and stays at the front of a relative path: in "a/../../b" the first
    // removes "a", the second finds nothing to remove, and "../b" is left.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b//c/", "/a/b/c"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/", "/"},
        {"a/../../b", "../b"},
        {"", "."},
        {"a/..", "."},
        {"//a", "/a"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(RuntimeService::standardized(path), expected) << path;
}

TEST_F(RuntimeBounceTest, AClockStepKeepsNoBounceAlive) {
    const auto application = launch(30);
    scheduler.advance(0.5);
    // Bounces and watches count in uptime, so this must not stretch them; measured by the wall
    // date, the watch would last an hour longer.
    wallDate -= 3600;  // the wall clock is set back an hour
    const auto ended = watchEnd(application);
    ASSERT_TRUE(ended);
    // The launch was at uptime 0, so this is the budget of 8 s plus one step and some rounding.
    EXPECT_LE(*ended, 8.1 + 0.001);
    // Longer than the one cycle of 0.62 s that follows a spent budget.
    scheduler.advance(1);
    EXPECT_FALSE(bounceOf());
    wallDate += 7200;
    service->beginLaunchBounce("/wharfline-test/applications/Slow.desktop");
    scheduler.advance(8.001);
    EXPECT_FALSE(bounceOf()) << "nor does a step forward end one early";
}

TEST_F(RuntimeBounceTest, AWatchEndsQuietlyWithItsService) {
    const auto application = launch(30);
    scheduler.advance(1);
    // At 1 s the watch has most of its budget left and further steps ahead. They must go with the
    // service, or a timer would call into a destroyed object during the 10 s that follow.
    service.reset();
    scheduler.advance(10);
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "only the desktop's own timer of the launch is left";
    EXPECT_FALSE(application->isFinishedLaunching());
}

TEST_F(RuntimeServiceTest, AttentionExpiresWithTheClock) {
    make();
    // Without an applied configuration live icons are assumed, and the clock timer would already
    // run before any attention is set.
    zavorovu::AppConfig nothingLive;
    service->applyDockConfiguration(nothingLive);
    service->setSurfacesVisible(true);
    scheduler.runPending();
    EXPECT_FALSE(service->isClockTimerRunning());

    const auto mail = desktop.launch(app("Mail"));
    scheduler.runPending();
    const double clockBefore = service->clock().now();
    // Clears what was recorded so far, so that the next take shows the effect of setAttention
    // alone.
    take();
    // Each entry pairs a pid with the uptime at which its attention expires, here 5 s ahead. With
    // no live icon to serve, the timer runs for that expiry alone and stops after it.
    service->setAttention({{mail->pid(), scheduler.uptime() + 5}});
    EXPECT_EQ(take(), std::vector<std::string>{"cell"});
    EXPECT_TRUE(service->isClockTimerRunning());
    wallDate += 4;
    scheduler.advance(4);
    EXPECT_EQ(service->attention().size(), 1u);
    EXPECT_EQ(service->clock().now(), clockBefore) << "no live icon: the clock is not stamped";
    take();
    // Reaches 4 + 1 = 5 s exactly: attention is over at its expiry time, not after it.
    scheduler.advance(1);
    EXPECT_TRUE(service->attention().empty());
    EXPECT_FALSE(service->isClockTimerRunning());
    EXPECT_EQ(take(), std::vector<std::string>{"cell"});
}

TEST_F(RuntimeServiceTest, TheClockTimerRunsWhileADockShowsALiveIcon) {
    make();
    EXPECT_FALSE(service->isClockTimerRunning()) << "no Dock on screen";
    service->setSurfacesVisible(true);
    EXPECT_TRUE(service->isClockTimerRunning()) << "live icons are assumed until a configuration says otherwise";
    // The wall date is ahead at once, but the clock takes it over at the tick, one second after
    // the timer started.
    wallDate = 800'000'010.5;
    scheduler.advance(0.99);
    EXPECT_EQ(service->clock().now(), 800'000'000) << "the first tick comes after one interval";
    scheduler.advance(0.01);
    EXPECT_EQ(service->clock().now(), 800'000'010.5);
    service->setSurfacesVisible(false);
    EXPECT_FALSE(service->isClockTimerRunning());
    // Starts the timer again, so that shutdownObservation has a running one to stop.
    service->setSurfacesVisible(true);
    service->shutdownObservation();
    EXPECT_FALSE(service->isClockTimerRunning());
}

TEST_F(RuntimeServiceTest, TheSystemDocksRecentApplications) {
    int showReads = 0, listReads = 0;
    bool show = false;
    std::vector<zavorovu::DockItem> recent;
    std::map<std::string, std::string> identifiers = {
        {"/apps/maps.desktop", "org.example.Maps"},
        {"/apps/self.desktop", "app.wharfline.Wharfline"},
        {"/apps/bare.desktop", ""},
    };
    // The readers capture the local variables by reference, so a later change to show, recent or
    // identifiers is what the next refreshApps reads.
    RuntimeInjections injections;
    injections.readShowRecents = [&] {
        ++showReads;
        return show;
    };
    injections.readRecentApplications = [&] {
        ++listReads;
        return recent;
    };
    injections.bundleIdentifierAt = [&](const std::string& path) -> std::optional<std::string> {
        const auto found = identifiers.find(path);
        // An empty identifier and an unknown path both count as unreadable.
        if (found == identifiers.end() || found->second.empty()) return std::nullopt;
        return found->second;
    };
    make(std::move(injections));
    EXPECT_EQ(service->dockRecents(), (DockRecents{false, {}}));
    EXPECT_EQ(listReads, 0) << "a hidden section is not read";

    show = true;
    const auto item = [](std::string target, std::string name) {
        zavorovu::DockItem result;
        // Each item gets a fresh id, so an id that survives a refresh must have been kept by the
        // service.
        result.id = zavorovu::Uuid::random();
        result.kind = zavorovu::ItemKind::app;
        result.target = std::move(target);
        result.name = std::move(name);
        return result;
    };
    // One of the four remains: self is the Dock's own application, bare has an empty identifier,
    // and gone is not in the table.
    recent = {item("/apps/maps.desktop", "Maps"), item("/apps/self.desktop", "Wharfline"),
              item("/apps/bare.desktop", "Bare"), item("/apps/gone.desktop", "Gone")};
    take();
    service->refreshApps();
    ASSERT_EQ(service->dockRecents().applications.size(), 1u) << "not itself, nothing unreadable";
    const auto first = service->dockRecents().applications[0];
    EXPECT_EQ(first.bundleID, "org.example.Maps");
    EXPECT_EQ(take(), std::vector<std::string>{"layout"});

    // The target path stays the same, so the service recognises the entry: it keeps the id and the
    // identifier it read first and takes over the new name.
    identifiers["/apps/maps.desktop"] = "org.example.Renamed";
    recent = {item("/apps/maps.desktop", "Maps renamed")};
    service->refreshApps();
    ASSERT_EQ(service->dockRecents().applications.size(), 1u);
    EXPECT_EQ(service->dockRecents().applications[0].item.id, first.item.id) << "the identity stays";
    EXPECT_EQ(service->dockRecents().applications[0].item.name, "Maps renamed");
    EXPECT_EQ(service->dockRecents().applications[0].bundleID, "org.example.Maps");
    take();
    // Differs from the list before in its random id alone, which must not count as a change.
    recent = {item("/apps/maps.desktop", "Maps renamed")};
    service->refreshApps();
    EXPECT_TRUE(take().empty()) << "the same list again lays out nothing";
}

TEST_F(RuntimeServiceTest, OnLinuxTheRecentApplicationsAreEmpty) {
    make();
    // With no readers injected the section counts as shown, but has nothing in it.
    EXPECT_EQ(service->dockRecents(), (DockRecents{true, {}}));
}

}  // namespace
}  // namespace veskadock
