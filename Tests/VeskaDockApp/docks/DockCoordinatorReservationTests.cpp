/*
 * Follows reserved screen space from the coordinator, which computes usable areas from the Docks
 * now shown, to DockReservation, which hands them to the simulated platform as strips tied to
 * window numbers. The first tests ask the coordinator for areas directly. The rest use a fixture
 * that installs a real DockReservation before start and count how often the platform applies
 * strips. That count is the main measure: syncs are debounced, repeats are skipped, and a rescan
 * applies the same strips again. Scheduler advances are therefore chosen around the debounce and
 * rescan intervals.
 */
#include "DockCoordinatorTestSupport.h"
#include "VeskaDock/docks/DockReservation.h"
#include "VeskaDock/store/DockIconResizeState.h"

namespace veskadock::test {
namespace {

using zavorovu::DesktopPresentation;
using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Rect;
using zavorovu::ScreenWorkArea;

DesktopPresentation fullscreenOn(const std::string& display) {
    DesktopPresentation presentation;
    presentation.fullscreenDisplays = {display};
    return presentation;
}

// Display A's visible frame (0, 0, 1440 × 875) and B's (1440, 0, 1920 × 1080), flipped on
// A's top at 900, with a bottom Dock's strip taken off A.
ScreenWorkArea areaA(const Rect& resting) {
    // Dock frames count upwards from A's bottom at y 0, so the Dock's top plus the clearance is
    // the height taken away. With 75 taken, the usable area is {0, 25, 1440, 800}; in flipped
    // coordinates the origin stays and just the height shrinks.
    const double top = resting.maxY() + DockCoordinator::reservationClearance;
    return {"A", {0, 25, 1440, 875}, {0, 25, 1440, 875 - top}};
}
// B is 1080 high and flipped on the same 900, so its top lies at 900 - 1080 = -180. Usable equals
// bounds because no Dock reserves there.
ScreenWorkArea areaB() { return {"B", {1440, -180, 1920, 1080}, {1440, -180, 1920, 1080}}; }

// Each case alters either the configuration before the start or the running state after it, then
// asks for the areas. Reserving depends on the Dock being shown, so full screen on its display, a
// hide request, a missing snapshot and sleep all empty the result.
TEST_F(DockCoordinatorTest, ReservedWorkAreasComeFromTheShownDocksThatReserveSpace) {
    using Change = std::function<void(DockConfig&)>;
    using Script = std::function<void(DockCoordinatorTest&, const std::string& key)>;
    const Change nothing = [](DockConfig&) {};
    const Script unchanged = [](DockCoordinatorTest&, const std::string&) {};
    struct Case {
        const char* name;
        Change change;
        Script script;
        bool reserves;
        // A presentation handed to the call. When it is absent, the monitor's current state
        // decides.
        std::optional<DesktopPresentation> passed = std::nullopt;
    };
    const std::vector<Case> cases{
        {"a bottom Dock", nothing, unchanged, true},
        {"no space reserved", [](DockConfig& d) { d.behavior.reserveSpace = false; }, unchanged, false},
        {"auto-hiding", [](DockConfig& d) { d.behavior.autoHide = true; }, unchanged, false},
        {"full screen in the monitor's state", nothing,
         [](DockCoordinatorTest& t, const std::string&) { t.presentation->current = fullscreenOn("A"); }, false},
        {"full screen in the passed presentation", nothing, unchanged, false, fullscreenOn("A")},
        {"full screen elsewhere", nothing, unchanged, true, fullscreenOn("B")},
        {"hidden by request", nothing,
         [](DockCoordinatorTest& t, const std::string&) {
             t.store->hideDock(t.store->config().docks[0].id, DockVisibilitySource::manual);
         },
         false},
        {"no snapshot yet", nothing,
         [](DockCoordinatorTest& t, const std::string&) { t.presentation->snapshot = false; }, false},
        {"asleep", nothing,
         [](DockCoordinatorTest& t, const std::string&) { t.coordinator->wakeRecovery().setSleeping(true); }, false},
        // Overlap is not part of the check: the strip stays reserved.
        {"hidden by an overlapping window", nothing,
         [](DockCoordinatorTest& t, const std::string& k) { t.overlap->covered.insert(k); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new coordinator for each case, so that sleep set by one does not carry over. The
        // monitor state, snapshot flag and covered keys live outside it and are put back by hand.
        coordinator.reset();
        presentation->current = {};
        presentation->snapshot = true;
        overlap->covered.clear();
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            c.change(d);
        }}));
        settle();
        const std::string k = key(0, "A");
        ASSERT_TRUE(coordinator->entry(k));
        // Read before the script runs, so the expected area rests on the frame from before the
        // state was changed.
        const Rect resting = entry(k).state->restingFrame;
        c.script(*this, k);
        const auto reserved = coordinator->workAreaReservations(c.passed);
        if (c.reserves) {
            // B appears with its full area though no Dock is on it: once something reserves, the
            // connected displays are all listed, while reservers names just the Dock on A.
            EXPECT_EQ(reserved.areas, (std::vector<ScreenWorkArea>{areaA(resting), areaB()}));
            ASSERT_EQ(reserved.reservers.size(), 1u);
            EXPECT_EQ(reserved.reservers.front(),
                      (DockCoordinator::WorkAreaReservations::Reserver{k, Edge::bottom, "A"}));
        } else {
            // With nothing reserving, the list is empty rather than holding full areas for both
            // displays.
            EXPECT_TRUE(reserved.areas.empty());
            EXPECT_TRUE(reserved.reservers.empty());
        }
    }
}

TEST_F(DockCoordinatorTest, ReservedWorkAreasAreSortedByDisplayIdWhateverTheDisplayOrder) {
    // B comes first both in the display list and in the Dock order, so a result starting with A
    // can come from neither.
    shown = {displayB(), displayA()};
    start(configWith({[](DockConfig& d) { d.displayIDs = {"B"}; },
                      [](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.placement.edge = Edge::left;
                      }}));
    settle();
    const Rect onB = entry(key(0, "B")).state->restingFrame;
    const Rect onA = entry(key(1, "A")).state->restingFrame;
    const auto areas = coordinator->reservedWorkAreas(std::nullopt);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].id, "A");
    // A left Dock takes width instead: A starts at x 0, so with 80 taken the area is {80, 25,
    // 1360, 875}, moved right and narrowed while its height stays.
    const double left = onA.maxX() + DockCoordinator::reservationClearance;
    EXPECT_EQ(areas[0].usable, (Rect{left, 25, 1440 - left, 875}));
    EXPECT_EQ(areas[1].id, "B");
    // B's own bottom is at y 0 as well, so the Dock's top is directly the height to take from
    // 1080.
    const double bottom = onB.maxY() + DockCoordinator::reservationClearance;
    EXPECT_EQ(areas[1].usable, (Rect{1440, -180, 1920, 1080 - bottom}));
}

// The coordinator with the reservation part over the simulated platform reservation,
// and numbered native windows.
class DockReservationTest : public DockCoordinatorTest {
public:
    // Installs the factory before any start, so the coordinator a test starts gets a
    // DockReservation built on the simulated platform. The test keeps a shared pointer to it in
    // made, which is null until the factory has run.
    DockReservationTest() {
        makeReservation = [this] {
            made = std::make_shared<DockReservation>(DockReservation::Environment{
                scheduler, desktop.windowReservation(), *store, *permissions, [this](PanelWindow& window) {
                    // Numbers windows from 1 in the order they are first asked for. try_emplace
                    // leaves a known window's number alone, so repeated lookups agree.
                    auto [found, added] = native.try_emplace(&window, native.size() + 1);
                    return found->second;
                }});
            return made;
        };
    }
    std::size_t applied() { return desktop.windowReservation().applied(); }

    std::shared_ptr<DockReservation> made;
    std::map<PanelWindow*, std::uint64_t> native;
};

TEST_F(DockReservationTest, AReservingDockHandsItsStripToThePlatformAndTakesItBackWhenItStops) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    const Rect resting = entry(k).state->restingFrame;
    const ScreenWorkArea area = areaA(resting);
    // native.at throws for a window that was never numbered, so this also requires that the
    // reservation asked for the panel's number.
    EXPECT_EQ(desktop.windowReservation().strips(),
              (std::vector<platform::ReservedStrip>{{native.at(&window(k)), Edge::bottom, area.bounds, area.usable}}));

    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.behavior.autoHide = true; });
    settle();
    EXPECT_TRUE(desktop.windowReservation().strips().empty());
    EXPECT_FALSE(made->isRescanning());
}

// In units of the debounce, the layouts come at 0 and 0.5. The check just after 1 finds no sync,
// because the second layout moved it to 1.5; advancing one more unit passes that and gives exactly
// one.
TEST_F(DockReservationTest, TwoLayoutsWithinTheDebounceGiveOneSync) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    const zavorovu::Uuid id = store->config().docks[0].id;
    const std::size_t before = applied();

    store->edit(id, [](DockConfig& d) { d.style.iconSize = 40; });
    coordinator->layout(k, false, false);
    EXPECT_TRUE(made->isScheduled());
    scheduler.advance(DockReservation::debounce / 2);
    EXPECT_EQ(applied(), before);
    store->edit(id, [](DockConfig& d) { d.style.iconSize = 64; });
    coordinator->layout(k, false, false);
    scheduler.advance(DockReservation::debounce / 2 + 0.001);
    EXPECT_EQ(applied(), before) << "the second layout put the sync off";
    scheduler.advance(DockReservation::debounce);
    ASSERT_EQ(applied(), before + 1);
    const ScreenWorkArea area = areaA(entry(k).state->restingFrame);
    ASSERT_EQ(desktop.windowReservation().strips().size(), 1u);
    EXPECT_EQ(desktop.windowReservation().strips().front().usable, area.usable) << "the strip of the last layout";
}

// An unchanged request is not applied twice. Mission Control makes the reservation forget its last
// layout request, so identical strips are applied again afterwards; forgetLastRequest() has the
// same effect when called directly.
TEST_F(DockReservationTest, RepeatsAreIgnoredUntilTheOverviewOrTheApplicationsMakeTheNextCountAsNew) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::size_t before = applied();
    coordinator->visibility();
    EXPECT_EQ(applied(), before);

    DesktopPresentation overview;
    overview.missionControl = true;
    presentation->current = overview;
    coordinator->visibility();
    EXPECT_FALSE(desktop.windowReservation().lastLayoutRequest());
    presentation->current = {};
    coordinator->visibility();
    EXPECT_EQ(applied(), before + 1) << "the same strips, applied again after the overview";

    made->forgetLastRequest();
    coordinator->visibility();
    EXPECT_EQ(applied(), before + 2);
}

TEST_F(DockReservationTest, WithAccessibilityAReservationIsScannedAgainEveryTenSeconds) {
    // Granted before the start, since the rescan asserted below goes with the accessibility
    // permission.
    desktop.permissions().grant(platform::Permission::accessibility);
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    coordinator->visibility();
    ASSERT_TRUE(permissions->accessibility());
    EXPECT_TRUE(made->isRescanning());
    EXPECT_TRUE(made->isPollingWindows()) << "this window server does not announce its changes";
    const std::size_t before = applied();
    scheduler.advance(DockReservation::rescanInterval);
    EXPECT_EQ(applied(), before + 1) << "a rescan applies even a repeat";

    // While an icon-size drag runs nothing changes.
    store->iconResize().setDockIconResize([&] {
        DockIconResize resize;
        resize.dock = store->config().docks[0].id;
        return resize;
    }());
    scheduler.advance(DockReservation::rescanInterval);
    EXPECT_EQ(applied(), before + 1);
    store->iconResize().setDockIconResize(std::nullopt);

    // Before sleep the rescan stops and nothing is pending.
    desktop.sleepWake().sleep();
    EXPECT_FALSE(made->isRescanning());
    EXPECT_FALSE(made->isScheduled());
    EXPECT_FALSE(desktop.windowReservation().lastLayoutRequest());
    const std::size_t asleep = applied();
    // Three whole intervals with no new application show that the timer is stopped and not merely
    // late.
    scheduler.advance(3 * DockReservation::rescanInterval);
    EXPECT_EQ(applied(), asleep);
}

// Where the window server announces its changes, another window that comes or moves has
// the strips handed over again at once, and no timer runs for the rest.
TEST_F(DockReservationTest, WhereTheWindowServerAnnouncesChangesTheRescanFollowsThem) {
    desktop.setAnnouncesWindowChanges(true);
    // Replaces the fixture's factory before the start, this time passing the window server so that
    // its announcements reach the reservation. The numbering of windows is the same as before.
    makeReservation = [this] {
        made = std::make_shared<DockReservation>(
            DockReservation::Environment{scheduler, desktop.windowReservation(), *store, *permissions,
                                         [this](PanelWindow& window) {
                                             auto [found, added] = native.try_emplace(&window, native.size() + 1);
                                             return found->second;
                                         },
                                         false, false, &desktop.windowServer()});
        return made;
    };
    desktop.permissions().grant(platform::Permission::accessibility);
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    // Launched now: a launch makes the next layout's strips count as new.
    const auto other = desktop.launch({.bundlePath = "/other.desktop", .name = "Other"});
    settle();
    coordinator->visibility();
    ASSERT_TRUE(made->isRescanning());
    EXPECT_FALSE(made->isPollingWindows());
    // Lets the work left from the launch and the layout finish, so that quiet is a stable
    // baseline.
    scheduler.advance(DockReservation::rescanInterval);
    const std::size_t quiet = applied();
    scheduler.advance(3 * DockReservation::rescanInterval);
    EXPECT_EQ(applied(), quiet) << "no window changed: nothing is done";

    const auto window = desktop.openWindow({.pid = other->pid(), .bounds = {100, 600, 800, 400}});
    // Time does not move here, so the new application can only come from the window server's
    // announcement and not from an interval.
    scheduler.runPending();
    EXPECT_EQ(applied(), quiet + 1) << "a window came: at once";
    // All 20 changes are made before the scheduler runs, so they fall into one pass and must add
    // one application, not 20.
    for (int step = 0; step < 20; ++step) desktop.setBounds(window, {100, 600 + double(step), 800, 400});
    scheduler.runPending();
    EXPECT_EQ(applied(), quiet + 2) << "the moves of one pass: once";
    desktop.setTitle(window, "Retitled");
    // A full interval is allowed for the retitling, so neither an immediate nor a timed
    // application may follow it.
    scheduler.advance(DockReservation::rescanInterval);
    EXPECT_EQ(applied(), quiet + 2) << "a title puts no window in a strip";
}

// The usable area alone cannot tell the two requests apart. The window number has to count as
// well, or the strip would stay tied to a panel that is closed.
TEST_F(DockReservationTest, AnotherPanelTakingTheSameStripIsNoRepeat) {
    // Two Docks alike but for their names, one shown at a time.
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; },
                      [](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.enabled = false;
                      }}));
    settle();
    const std::string first = key(0, "A");
    // Noted while the first panel still exists; after the switch its entry is gone.
    const std::uint64_t before = native.at(&window(first));
    ASSERT_EQ(desktop.windowReservation().strips().size(), 1u);
    const auto usable = desktop.windowReservation().strips().front().usable;

    const zavorovu::Uuid two = store->config().docks[1].id;
    // One mutation turns the first Dock off and the second on, so there is no state in between
    // with both or neither enabled.
    store->mutate([&](zavorovu::AppConfig& config) {
        for (DockConfig& dock : config.docks) dock.enabled = dock.id == two;
    });
    settle();
    ASSERT_TRUE(coordinator->entry(key(1, "A")));
    ASSERT_FALSE(coordinator->entry(key(0, "A")));
    const auto strips = desktop.windowReservation().strips();
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips.front().usable, usable) << "the same strip";
    EXPECT_NE(strips.front().window, before) << "held by the panel now shown";
    EXPECT_EQ(strips.front().window, native.at(&window(key(1, "A"))));
}

// A Dock on "*" holds a strip on both displays. Shutdown must withdraw the two and leave the
// platform reservation marked as shut down.
TEST_F(DockReservationTest, ShutdownWithdrawsEveryStripForGood) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; }}));
    settle();
    EXPECT_EQ(desktop.windowReservation().strips().size(), 2u);
    coordinator->shutdown();
    EXPECT_TRUE(desktop.windowReservation().strips().empty());
    EXPECT_TRUE(desktop.windowReservation().isShutDown());
}

TEST_F(DockReservationTest, TheBackgroundTestModeReservesNothing) {
    // The last argument turns on the background test mode. The reservation part is still made, as
    // the check on made needs, but it must neither hold strips nor have a sync scheduled.
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}), false, true);
    settle();
    EXPECT_TRUE(desktop.windowReservation().strips().empty());
    EXPECT_FALSE(made->isScheduled());
}

}  // namespace
}  // namespace veskadock::test
