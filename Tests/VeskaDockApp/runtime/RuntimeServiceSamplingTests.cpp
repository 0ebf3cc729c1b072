/*
 * Checks when the runtime service samples the desktop, how it follows announced window changes,
 * and which applications a Dock item shows for a given display or Space. Time is virtual:
 * scheduler.advance() moves the clock and runs what falls due, so poll times can be compared
 * exactly. Sampling runs while the surfaces are visible, and the first sample waits in the queue
 * until the scheduler runs. windowListReads() counts reads of the whole window list, which lets a
 * test tell an update taken from a single window from a full pass. The scope tests set up windows
 * on two displays and then ask apps() with different items, screens and options.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using testing::RuntimeServiceTest;
using zavorovu::ItemKind;
using zavorovu::Rect;

// Makes the poll visible: each read of the recents setting notes the current uptime, so the
// schedule can be read off as a list of times.
class RuntimeSamplingTest : public RuntimeServiceTest {
protected:
    RuntimeService& makeCounting() {
        RuntimeInjections injections;
        injections.readShowRecents = [this] {
            polls.push_back(scheduler.uptime());
            return true;
        };
        return make(std::move(injections));
    }

    // Every other setting keeps its default. The service must exist already, so a test calls
    // makeCounting() first.
    void configure(double samplingInterval) {
        zavorovu::AppConfig config;
        config.samplingInterval = samplingInterval;
        service->applyDockConfiguration(config);
    }

    // The recents are read at creation, on the first sample and on every poll tick.
    std::vector<double> polls;
};

TEST_F(RuntimeSamplingTest, SamplingStartsAndStopsWithTheSurfaces) {
    makeCounting();
    scheduler.advance(60);
    EXPECT_EQ(polls, std::vector<double>{0}) << "no Dock on screen: no sampling";
    EXPECT_FALSE(service->isPolling());

    service->setSurfacesVisible(true);
    // The surfaces appear at 60 and the clock stops at 85: the first sample comes at 60, ticks
    // follow at 70 and 80, and the next would be due at 90.
    scheduler.advance(25);
    EXPECT_EQ(polls, (std::vector<double>{0, 60, 70, 80})) << "a first sample at once, then every 10 s";
    // Showing surfaces that are already visible must not take another sample or start a second
    // poll; the count of 4 below covers this as well as the stop.
    service->setSurfacesVisible(true);
    service->setSurfacesVisible(false);
    scheduler.advance(60);
    EXPECT_EQ(polls.size(), 4u);
    EXPECT_FALSE(service->isPolling());
}

TEST_F(RuntimeSamplingTest, ThePollRestartsOnlyWhenItsIntervalChanges) {
    makeCounting();
    service->setSurfacesVisible(true);
    scheduler.runPending();
    polls.clear();
    scheduler.advance(5);
    // The 8 is raised to 10, which is the interval already running, so the timer is left alone.
    // Had it restarted at 5, the next tick would come at 15 instead of 10.
    configure(8);  // still 10 s
    scheduler.advance(5);
    EXPECT_EQ(polls, std::vector<double>{10});
    scheduler.advance(2);
    // The clock stands at 12, so the new interval puts the next tick at 12 + 12 = 24 and drops the
    // one that was due at 20. The test ends at 32, before the tick at 36.
    configure(12);  // restarts from now
    scheduler.advance(20);
    EXPECT_EQ(polls, (std::vector<double>{10, 24}));
}

TEST_F(RuntimeSamplingTest, AnEndlessSamplingIntervalStillPollsHourly) {
    makeCounting();
    // An infinite interval is cut to 3600 s; without the limit the poll would never come round.
    configure(std::numeric_limits<double>::infinity());
    service->setSurfacesVisible(true);
    scheduler.runPending();
    polls.clear();
    scheduler.advance(3600);
    EXPECT_EQ(polls, std::vector<double>{3600});
    // Not a number falls back to 10 s. Applied at 3600, it restarts the poll, and the next tick
    // comes at 3610.
    configure(std::nan(""));
    scheduler.advance(10);
    EXPECT_EQ(polls, (std::vector<double>{3600, 3610}));
}

TEST_F(RuntimeSamplingTest, VisibleSurfacesReadTheWindowsOnEveryChange) {
    const auto mail = desktop.launch(app("Mail"));
    make();
    // The count is compared with this value because creating the service may read the list by
    // itself.
    const std::size_t before = windowListReads();
    desktop.openWindow({.pid = mail->pid(), .bounds = {10, 10, 400, 300}});
    service->refreshApps();
    EXPECT_EQ(windowListReads(), before) << "no Dock on screen: the windows are not read";
    service->setSurfacesVisible(true);
    // Empties the record before the queued first sample runs, so what follows comes from that
    // sample alone.
    take();
    scheduler.runPending();
    EXPECT_EQ(service->visibleWindowPIDs(), std::vector<std::int32_t>{mail->pid()});
    EXPECT_EQ(take(), (std::vector<std::string>{"presentation", "cell", "layout"})) << "the geometry changed too";
    service->refreshApps();
    EXPECT_TRUE(take().empty());
}

TEST_F(RuntimeSamplingTest, WhereTheWindowServerAnnouncesChangesAPollTickAfterNoneReadsNothing) {
    desktop.setAnnouncesWindowChanges(true);
    const auto mail = desktop.launch(app("Mail"));
    const auto window = desktop.openWindow({.pid = mail->pid(), .bounds = {10, 10, 400, 300}});
    // The announcements of the opening come before the model starts.
    scheduler.runPending();
    makeCounting();
    service->setSurfacesVisible(true);
    scheduler.runPending();
    const std::size_t first = windowListReads();
    ASSERT_GT(first, 0u) << "the first sample reads";

    // Ticks fall at 10, 20 and so on up to 60 s. Each still reads the recents, but with no change
    // announced since the last pass it leaves the window list alone.
    scheduler.advance(60);
    EXPECT_EQ(windowListReads(), first) << "six quiet ticks read no window";
    EXPECT_TRUE(service->isPolling()) << "the poll stays, as a safety net";
    EXPECT_EQ(polls.size(), 8u) << "the ticks still run (creation, first sample, six ticks)";

    // A move and a retitling are taken from the announcement, at once, from the window
    // itself: no tick waited for, no list read.
    desktop.setBounds(window, {50, 50, 400, 300});
    desktop.setTitle(window, "Inbox");
    // Delivers the move and the retitling together; both must show in the model while the count of
    // list reads stands still.
    scheduler.runPending();
    ASSERT_EQ(service->windows().size(), 1u);
    EXPECT_EQ(service->windows().front().bounds, (Rect{50, 50, 400, 300}));
    EXPECT_EQ(service->windows().front().title, "Inbox");
    EXPECT_EQ(windowListReads(), first) << "one window read, not the list";

    // A window that comes may be a minimization's sign: a pass reads the list at once.
    const auto second = desktop.openWindow({.pid = mail->pid(), .bounds = {500, 60, 400, 300}});
    scheduler.runPending();
    EXPECT_GT(windowListReads(), first) << "read at once, not at the next tick";
    // The windows are held front to back, and one just opened is on top.
    EXPECT_EQ(service->windows().front().id, second);
    // A new baseline, as the pass for the opened window has raised the count. The three ticks in
    // the next 30 s must not raise it again.
    const std::size_t read = windowListReads();
    scheduler.advance(30);
    EXPECT_EQ(windowListReads(), read) << "and the quiet ticks after it do not";
}

// Announcements for the window model, on a desktop that announces its changes.
class RuntimeAnnouncementsTest : public RuntimeServiceTest {
protected:
    // The order matters. The windows are opened and their announcements used up before the service
    // exists, so it hears nothing of them; the first sample then fills the model, and clearing
    // published at the end leaves each test with its own updates only. Back is opened last and so
    // lies in front of Front.
    RuntimeAnnouncementsTest() {
        desktop.setAnnouncesWindowChanges(true);
        mail = desktop.launch(app("Mail"));
        notes = desktop.launch(app("Notes"));
        front = desktop.openWindow({.pid = mail->pid(), .title = "Front", .bounds = {10, 10, 400, 300}});
        back = desktop.openWindow({.pid = notes->pid(), .title = "Back", .bounds = {300, 200, 400, 300}});
        scheduler.runPending();
        make();
        QObject::connect(service.get(), &RuntimeService::allWindowsChanged,
                         [this](const RuntimeService::Windows& windows) { published.push_back(windows); });
        service->setSurfacesVisible(true);
        scheduler.runPending();
        published.clear();
    }

    // Lists the titles in the model's own order, front to back, so a test can check stacking and
    // naming together.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& window : service->allWindows()) result.push_back(window.title);
        return result;
    }

    Application mail, notes;
    std::uint32_t front = 0, back = 0;
    // One copy of the window list for each allWindowsChanged signal since the constructor cleared
    // it; its size is the number of updates.
    std::vector<RuntimeService::Windows> published;
};

TEST_F(RuntimeAnnouncementsTest, ARaiseAndARetitlingAreTakenFromTheirWindowsAlone) {
    ASSERT_EQ(titles(), (std::vector<std::string>{"Back", "Front"}));
    const std::size_t reads = windowListReads();
    desktop.raise(front);
    scheduler.runPending();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Front", "Back"})) << "the new stacking order";
    EXPECT_EQ(service->visibleWindowPIDs(), (std::vector<std::int32_t>{mail->pid(), notes->pid()}));
    // Opacity is announced like any other change but must not be published: the single update
    // counted below is the one from the raise.
    desktop.setAlpha(back, 0.5);
    scheduler.runPending();
    EXPECT_EQ(published.size(), 1u) << "an opacity changes nothing the model holds";
    EXPECT_EQ(windowListReads(), reads);
}

// With a group of a display's windows shown, an announced move relays the Docks out only
// when the window reaches or leaves a display.
TEST_F(RuntimeAnnouncementsTest, AnAnnouncedMoveRelaysOutOnlyAcrossDisplays) {
    zavorovu::AppConfig config;
    zavorovu::DockConfig dock("Group", uuids);
    dock.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    dock.items.back().options = {{"displayOnly", "true"}};
    config.docks.push_back(dock);
    service->applyDockConfiguration(config);
    // Without a group that depends on windows no move would ask for a new layout, and the check
    // for an empty record below would prove nothing.
    ASSERT_TRUE(service->usesWindowScopedItems());
    take();
    desktop.setBounds(front, {60, 60, 400, 300});
    scheduler.runPending();
    // Front was opened before Back, so it is the last in the list.
    EXPECT_EQ(service->windows().back().bounds, (Rect{60, 60, 400, 300}));
    EXPECT_EQ(take(), std::vector<std::string>{}) << "within its display";
    // The window now spans x 4000 to 4400, beyond the display. It leaves that display, which can
    // change what the group shows, so the Docks are laid out again.
    desktop.setBounds(front, {4000, 60, 400, 300});
    scheduler.runPending();
    EXPECT_EQ(take(), std::vector<std::string>{"layout"}) << "off it";
}

// A storm of announcements (10,000 in one second of virtual time, a thousand passes of
// the event loop) never queues more than one update per pass, and ends on the last title.
TEST_F(RuntimeAnnouncementsTest, AStormOfChangesGivesAtMostOneUpdatePerPass) {
    // What waits in the scheduler at rest; the storm may add no more than one entry to it.
    const std::size_t idle = scheduler.pendingCount();
    const std::size_t reads = windowListReads();
    std::size_t passes = 0;
    for (int change = 0; change < 10'000; ++change) {
        desktop.setTitle(change % 2 ? front : back, "Title " + std::to_string(change));
        // Ten changes go into each pass of 1 ms, so 10,000 changes make 1000 passes and one second
        // in all. That is too short for a poll tick, so a tick can't account for an update here.
        if (change % 10 == 9) {
            EXPECT_LE(scheduler.pendingCount(), idle + 1) << "one delivery waits, whatever came";
            scheduler.advance(0.001);
            ++passes;
        }
    }
    scheduler.runPending();
    EXPECT_EQ(passes, 1000u);
    EXPECT_LE(published.size(), passes) << "at most one update each pass";
    // The lower bound rules out holding everything back until the storm is over: at least 500
    // updates must arrive along the way.
    EXPECT_GE(published.size(), passes / 2);
    // Odd numbers go to front and even ones to back. Back still lies on top, so 9998 comes before
    // 9999.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Title 9998", "Title 9999"}));
    EXPECT_EQ(windowListReads(), reads) << "a title never needs the whole list";
}

// A window that goes between the announcement of its change and the update that reads
// it back leaves the model; nothing is made of the announcement alone.
TEST_F(RuntimeAnnouncementsTest, AChangeOfAWindowAlreadyGoneIsDroppedQuietly) {
    bool closed = false;
    std::optional<std::vector<std::string>> afterUpdate;
    // After the model's own handler, in the same delivery: the model has heard of the
    // change and posted its update; the window goes before that runs, and the desktop
    // tells of it only after.
    platform::ScopedCancellable closing = desktop.windowServer().observeChanges([&](const platform::WindowChanges&) {
        // Acts on the first announcement only, since closing the window is itself a change that
        // comes back to this observer.
        if (std::exchange(closed, true)) return;
        // Posted before the window is closed, so it runs behind the model's update but ahead of
        // the announcement of the closing. It sees what the update alone has made of the window.
        scheduler.post("look after the update", [&] { afterUpdate = titles(); });
        desktop.closeWindow(front);
    });
    desktop.setTitle(front, "Renamed");
    scheduler.runPending();
    ASSERT_TRUE(closed);
    EXPECT_EQ(afterUpdate, std::vector<std::string>{"Back"}) << "the update found it gone and dropped it";
    for (const auto& windows : published)
        for (const auto& window : windows)
            EXPECT_NE(window.id, front) << "no record of the window that went, titled " << window.title;
    EXPECT_EQ(titles(), std::vector<std::string>{"Back"});
}

TEST_F(RuntimeAnnouncementsTest, ASpaceScopedGroupReadsTheSpacesOfAllWindowsAtOnce) {
    const std::uint64_t space = desktop.addSpace("A");
    for (const auto number : desktop.stackingOrder()) desktop.moveToSpace(number, space);
    // The Spaces of the windows are consulted once accessibility is granted; without it the group
    // goes by the windows on screen.
    desktop.permissions().grant(platform::Permission::accessibility);
    for (int more = 0; more < 8; ++more) desktop.openWindow({.pid = notes->pid(), .bounds = {50, 50, 300, 300}});
    scheduler.runPending();
    ASSERT_EQ(service->allWindows().size(), 10u);
    const std::size_t before = desktop.calls().callsTo("Spaces", "spacesOfEachWindow").size();
    const auto shown = service->apps(ItemKind::spaceApps, false, std::nullopt, {});
    // Ten windows belong to two applications, and the group lists applications.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(desktop.calls().callsTo("Spaces", "spacesOfEachWindow").size(), before + 1) << "one read for ten windows";
    EXPECT_TRUE(desktop.calls().callsTo("Spaces", "spacesForWindows").empty()) << "none per window";
}

// The window list of the scope tests: three applications, each with one window.
class RuntimeScopeTest : public RuntimeServiceTest {
protected:
    RuntimeScopeTest() {
        // Screen frames count y upward from the bottom of the first display, window bounds
        // downward from its top. With a first display 1080 high, this frame covers 1080 - 1024 =
        // 56 to 1080 in window coordinates.
        desktop.displays().addDisplay(platform::Screen{.frame = {1920, 0, 1280, 1024}});
        left = desktop.launch(app("Left"));
        edge = desktop.launch(app("Edge"));
        right = desktop.launch(app("Right"));
        hidden = desktop.launch(app("Hidden"));
        // Window-server space: the second display spans x 1920...3200, y 56...1080 there.
        desktop.openWindow({.pid = left->pid(), .bounds = {100, 100, 400, 300}});
        // Ends at x 1520 + 400 = 1920, exactly where the second display begins. It touches that
        // display without overlapping it, so Edge must not count there.
        desktop.openWindow({.pid = edge->pid(), .bounds = {1520, 100, 400, 300}});
        desktop.openWindow({.pid = right->pid(), .bounds = {2000, 200, 400, 300}});
        const auto window = desktop.openWindow({.pid = hidden->pid(), .bounds = {2100, 300, 400, 300}});
        // Hidden has no window on screen but still has one on the second display, which separates
        // the display scope from the Space scope.
        desktop.minimize(window);
        make();
        service->setSurfacesVisible(true);
        scheduler.runPending();
    }

    std::vector<std::string> shown(ItemKind kind, bool onlySpace, std::optional<Rect> screen,
                                   RuntimeService::Options options = {}) const {
        std::vector<std::string> result;
        // Keeps the order in which the service returns the applications, so the expectations check
        // sorting too. Each application must have a name, as it is read without a check.
        for (const auto& each : service->apps(kind, onlySpace, screen, options))
            result.push_back(*each->localizedName());
        return result;
    }

    // Both are screen frames, the form in which apps() takes its screen, not window-server bounds.
    const Rect first{0, 0, 1920, 1080};
    const Rect second{1920, 0, 1280, 1024};
    Application left, edge, right, hidden;
};

TEST_F(RuntimeScopeTest, Scopes) {
    struct Case {
        const char* name;
        ItemKind kind;
        bool onlySpace;
        std::optional<Rect> screen;
        RuntimeService::Options options;
        std::vector<std::string> expected;
    };
    // A display scope takes in minimized windows, so Hidden shows on the second display; a Space
    // scope, set by the item's kind, the Dock or the item's own option, leaves it out. Without a
    // screen the display scope is empty, while the Space scope covers all displays. In the last
    // case the excluded path takes out Edge, and Left remains.
    const std::vector<Case> cases = {
        {"all ignores the screen",
         ItemKind::runningApps,
         false,
         second,
         {{"displayOnly", "false"}},
         {"Edge", "Hidden", "Left", "Right"}},
        {"display without a screen", ItemKind::runningApps, false, std::nullopt, {{"displayOnly", "true"}}, {}},
        {"the first display: a window touching its edge does not count",
         ItemKind::runningApps,
         false,
         first,
         {{"displayOnly", "true"}},
         {"Edge", "Left"}},
        {"the second display counts minimized windows too",
         ItemKind::runningApps,
         false,
         second,
         {{"displayOnly", "true"}},
         {"Hidden", "Right"}},
        {"the Space on the first display", ItemKind::spaceApps, false, first, {}, {"Edge", "Left"}},
        {"the Space of a Space-only Dock", ItemKind::runningApps, true, second, {}, {"Right"}},
        {"the Space on any screen", ItemKind::spaceApps, false, std::nullopt, {}, {"Edge", "Left", "Right"}},
        {"an item limited to the Space",
         ItemKind::runningApps,
         false,
         second,
         {{"activeSpaceOnly", "true"}},
         {"Right"}},
        {"exclusions apply before the windows",
         ItemKind::runningApps,
         false,
         first,
         {{"displayOnly", "true"},
          {"excludedApps", "x"},
          {"excludedPaths", "/wharfline-test/applications/Edge.desktop"}},
         {"Left"}},
    };
    for (const auto& each : cases) {
        // Adds the name of the case to a failure message, which otherwise would show only the two
        // lists.
        SCOPED_TRACE(each.name);
        EXPECT_EQ(shown(each.kind, each.onlySpace, each.screen, each.options), each.expected);
    }
}

TEST_F(RuntimeScopeTest, TheSpaceTestUsesTheSpacesWithAccessibility) {
    const std::uint64_t one = desktop.addSpace("A");
    const std::uint64_t two = desktop.addSpace("A");
    // The window of Hidden was opened last and stays first in the stacking order even though it is
    // minimized; the assertion below confirms this before the test relies on it.
    const auto newest = desktop.stackingOrder().front();
    ASSERT_EQ(desktop.window(newest).pid, hidden->pid());
    desktop.moveToSpace(newest, two);
    const auto elsewhere = desktop.openWindow({.pid = left->pid(), .bounds = {2000, 600, 300, 300}, .space = two});
    desktop.moveToSpace(elsewhere, two);
    // Puts every window that has no Space yet on the first one, so that Right's is there and the
    // windows of Hidden and Left on the second display are not.
    for (const auto number : desktop.stackingOrder())
        if (number != elsewhere && desktop.window(number).spaces.empty()) desktop.moveToSpace(number, one);
    scheduler.runPending();
    service->refreshApps();
    EXPECT_EQ(shown(ItemKind::spaceApps, false, second), std::vector<std::string>{"Right"})
        << "without Accessibility, only the on-screen windows";
    desktop.permissions().grant(platform::Permission::accessibility);
    EXPECT_EQ(shown(ItemKind::spaceApps, false, second), std::vector<std::string>{"Right"});
    // The same windows give the opposite answer now: Right stays behind on the first Space, while
    // Hidden and Left have theirs on the current one. Edge is missing both times, as its window
    // lies on the first display.
    desktop.switchToSpace(two);
    service->refreshApps();
    scheduler.runPending();
    EXPECT_EQ(shown(ItemKind::spaceApps, false, second), (std::vector<std::string>{"Hidden", "Left"}))
        << "a minimized window on the current Space counts, one on another Space does not";
}

TEST_F(RuntimeScopeTest, ExcludedApplicationsComeFromThePreference) {
    zavorovu::AppConfig config;
    // The list is split at commas, the spaces around an entry are trimmed and the empty entry
    // after the last comma is dropped, which leaves one identifier.
    config.preferences["excludedApps"] = " org.example.Left ,";
    // Left is replaced by a process with the identifier that the preference names, so the
    // exclusion has something to match.
    desktop.quit(left);
    scheduler.runPending();
    left = desktop.launch(app("Left", "org.example.Left"));
    desktop.openWindow({.pid = left->pid(), .bounds = {100, 100, 400, 300}});
    scheduler.runPending();
    take();
    service->applyDockConfiguration(config);
    EXPECT_EQ(service->excludedApps(), std::set<std::string>{"org.example.Left"});
    EXPECT_EQ(take(), std::vector<std::string>{"layout"});
    // Applying an equal configuration again must not lay the Docks out a second time.
    service->applyDockConfiguration(config);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(shown(ItemKind::runningApps, false, first, {{"displayOnly", "true"}}), std::vector<std::string>{"Edge"});
}

TEST_F(RuntimeServiceTest, PresentedApplications) {
    const auto files = desktop.launch(app("Files", "org.example.Files"));
    const auto moreFiles = desktop.launch(app("Files", "org.example.Files"));
    const auto mail = desktop.launch(app("Mail"));
    make();
    zavorovu::DockItem fileManager;
    fileManager.kind = ItemKind::finder;
    zavorovu::DockItem mailItem;
    mailItem.kind = ItemKind::app;
    mailItem.target = "/wharfline-test/applications/Mail.desktop";
    zavorovu::DockItem folder;
    // Has the same target as the application item. A folder must not take on the application its
    // target points to, so the kind is decisive and not the path.
    folder.kind = ItemKind::folder;
    folder.target = "/wharfline-test/applications/Mail.desktop";

    EXPECT_EQ(service->presentedApplication(fileManager, nullptr, false), files) << "equal launch dates: the lower pid";
    desktop.activate(moreFiles);
    scheduler.runPending();
    EXPECT_EQ(service->presentedApplication(fileManager, nullptr, false), moreFiles) << "the active one";
    EXPECT_EQ(service->presentedApplication(mailItem, nullptr, false), mail);
    EXPECT_EQ(service->presentedApplication(folder, nullptr, false), nullptr);
    // This path leads to the same file but is spelled differently, and the comparison doesn't
    // resolve it.
    mailItem.target = "/wharfline-test/applications/../applications/Mail.desktop";
    EXPECT_EQ(service->presentedApplication(mailItem, nullptr, false), nullptr) << "the target is taken as stored";

    // An application handed in directly is used whatever the kind of the item, even for a folder
    // that finds none by itself.
    EXPECT_EQ(service->presentedApplication(folder, mail, false), mail) << "a bound entry";
    // The last argument suppresses the match through the target: Mail is running, yet the item
    // presents nothing.
    EXPECT_EQ(service->presentedApplication(mailItem, nullptr, true), nullptr);
    desktop.quit(mail);
    scheduler.runPending();
    // A bound application counts only while it is listed; after its quit the entry presents
    // nothing, although the caller still holds it.
    EXPECT_EQ(service->presentedApplication(folder, mail, false), nullptr);
}

}  // namespace
}  // namespace veskadock
