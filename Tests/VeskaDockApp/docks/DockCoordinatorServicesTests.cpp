/*
 * Runs a whole coordinator on the simulated desktop and checks its dealings with the services
 * around it: the order in which shutdown stops them, what the system dock service is told at
 * launch, which changes lead to a reconcile, and how pending drops end. A test shapes a config,
 * calls start, and lets virtual time run with settle or runPending; where the launch itself would
 * add noise, it clears the log before the act under test. The logging parts share one log, so
 * order can be compared across services. The log entry "trail configuration" is taken as the sign
 * that a reconcile ran.
 */
#include "DockCoordinatorTestSupport.h"

#include <QWidget>

#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/bar/DockDropReads.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/editing/DockEditPresentation.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/bar/FakeDropCatalog.h"
#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::Edge;

TEST_F(DockCoordinatorTest, ShutdownStopsEveryServiceInOrderAndClosesEveryPanel) {
    // The star puts the one Dock on both displays, so shutdown has two entries to close, A and B.
    start(configWith({[](DockConfig& d) { d.displayIDs = {"*"}; }}));
    settle();
    // An open edit session gives shutdown something to end; the check after the log comparison
    // expects it to be gone.
    store->editing().setDockEditSession(DockEditSession{store->config().docks[0].id, "A", false, {}});
    scheduler.runPending();
    // Start and settle write to both logs too, so they are emptied here and the comparisons below
    // see shutdown alone.
    log.calls.clear();
    windowLog.clear();
    coordinator->shutdown();
    // The whole list is compared, so a call that is missing, repeated or out of place fails. Drops
    // are cancelled before the edit presentation closes, and the mouse monitors stop last. A new
    // part that logs its stop needs its place in this list.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"drops cancel", "edit close", "window opening close", "application drop close",
                                        "conflict stop", "performance stop", "overlap stop", "trail flush",
                                        "presentation shutdown", "system dock shutdown", "reservation shutdown",
                                        "mouse monitors stop"}));
    EXPECT_FALSE(store->editing().dockEditSession());
    EXPECT_FALSE(permissions->isObserving());
    EXPECT_TRUE(keys().empty());
    // An empty prefix matches every line, so this compares the entire window log: one close for A,
    // then one for B, and no order change in between.
    EXPECT_EQ(only(windowLog, ""), (std::vector<std::string>{key(0, "A") + " close", key(0, "B") + " close"}));
    EXPECT_TRUE(coordinator->wakeRecovery().isStopped());

    // Nothing makes entries afterwards.
    log.calls.clear();
    // Three different triggers follow: a direct call, a store edit and a change of displays. None
    // may bring back an entry once shutdown has run.
    coordinator->reconcile();
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.alignment = 0.2; });
    // The display service reads this list through a lambda, so the loss of B is noticed at the
    // refresh, not at the assignment.
    shown = {displayA()};
    displays->refresh();
    settle();
    EXPECT_TRUE(keys().empty());
    // Even the direct reconcile call above must return before it records a configuration.
    EXPECT_EQ(log.count("trail configuration"), 0u);
}

// A secondary press that another application got inside a visible Dock panel (the panel
// let it through) is logged once for each panel there; a primary press without Control,
// or one outside the panels, is not.
TEST_F(DockCoordinatorTest, ASecondaryPressThatMissedAVisiblePanelIsLogged) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    RecordingPanelWindow& panel = window(key(0, "A"));
    ASSERT_TRUE(panel.isVisible());
    const zavorovu::Rect frame = panel.frame();
    platform::sim::SimPointer& pointer = desktop.pointer();
    // Answers no for every point, so a press over the panel counts as one that another application
    // got.
    pointer.setOwnWindowTest([](zavorovu::Point) { return false; });
    const zavorovu::Point inside{frame.midX(), frame.midY()};
    pointer.moveTo(inside);
    // Lines written during the launch would shift the indexes used below.
    activationLines.clear();
    // Four presses follow: right inside, plain left inside, Control with left inside, right
    // outside. The first and third count as secondary presses over the panel, which gives the two
    // expected lines.
    pointer.click(platform::rightMouseButton);
    pointer.click(platform::leftMouseButton);
    pointer.setModifiers(platform::Modifier::control);
    pointer.click(platform::leftMouseButton);
    // With Control released again, the last press differs from the first one in position alone.
    pointer.setModifiers({});
    // 40 points beyond the frame's corner on both axes, clear of the panel.
    pointer.moveTo({frame.minX() - 40, frame.minY() - 40});
    pointer.click(platform::rightMouseButton);
    scheduler.runPending();
    // An ASSERT, because the lines below index the vector and must not run when it is shorter.
    ASSERT_EQ(activationLines.size(), 2u) << "the right press and the Control press inside";
    const std::string at = zavorovu::diagnosticText::point(inside.x, inside.y);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the line begins with this text.
    EXPECT_EQ(activationLines[0].rfind("dock-secondary-missed at=" + at + " panel={{", 0), 0u) << activationLines[0];
    EXPECT_NE(activationLines[0].find(" ignores=false alpha="), std::string::npos) << activationLines[0];
    EXPECT_NE(activationLines[0].find(" revealed=true frontIsSelf=false"), std::string::npos) << activationLines[0];
    // The line does not tell which button was used: a right press and a Control press at the same
    // point give the same text.
    EXPECT_EQ(activationLines[1], activationLines[0]);
}

TEST_F(DockCoordinatorTest, ASecondShutdownStopsNothingAgain) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    coordinator->shutdown();
    // Drops the calls of the first shutdown, so anything the second one stops again would show up
    // here.
    log.calls.clear();
    coordinator->shutdown();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(coordinator->isShutDown());
}

TEST_F(DockCoordinatorTest, ShutdownWithoutEntriesStillStopsEveryService) {
    // A disabled Dock gets no entry. The services must be stopped all the same, so their shutdown
    // may not depend on there being a panel to close.
    start(configWith({[](DockConfig& d) { d.enabled = false; }}));
    settle();
    EXPECT_TRUE(keys().empty());
    log.calls.clear();
    coordinator->shutdown();
    EXPECT_EQ(log.count("system dock shutdown"), 1u);
    EXPECT_EQ(log.count("presentation shutdown"), 1u);
    EXPECT_FALSE(permissions->isObserving());
}

TEST_F(DockCoordinatorTest, PermissionServiceShutdownTwiceIsHarmless) {
    // No Docks at all; this test needs just the permission service that start creates.
    start(configWith({}));
    desktop.permissions().grant(platform::Permission::accessibility);
    // The grant is noticed by polling, so one interval has to pass before the service reports it.
    scheduler.advance(PermissionService::interval);
    EXPECT_TRUE(permissions->accessibility());
    permissions->shutdown();
    permissions->shutdown();
    EXPECT_FALSE(permissions->isObserving());
    desktop.permissions().refuse(platform::Permission::accessibility);
    scheduler.advance(3 * PermissionService::interval);
    // The service keeps its last answer after shutdown. Three intervals pass with the permission
    // refused, and it still says true until refresh asks the system again.
    EXPECT_TRUE(permissions->accessibility()) << "no longer polled";
    // Still read when someone asks.
    permissions->refresh();
    EXPECT_FALSE(permissions->accessibility());
}

TEST_F(DockCoordinatorTest, ANormalLaunchSetsTheEdgeBeforeTheWishToHideTheSystemDock) {
    AppConfig config = configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.placement.edge = Edge::left;
    }});
    // Preferences are strings, and the value has to be in the config before start writes it to
    // disk.
    config.preferences["deepHideNativeDock"] = "true";
    start(config);
    // The first edge reported is already the configured one; no default edge goes out before it.
    EXPECT_EQ(only(log.calls, "edge").front(), "edge left");
    const auto edge = std::find(log.calls.begin(), log.calls.end(), "edge left");
    const auto desired = std::find(log.calls.begin(), log.calls.end(), "desired true");
    ASSERT_NE(desired, log.calls.end());
    // If "edge left" were missing, its iterator would be the end of the log and this comparison
    // would fail as well.
    EXPECT_LT(edge, desired);
    // Later edits tell the service only what changed.
    settle();
    // The alignment plays no part in what the service is told, so both counts must still be 1
    // afterwards.
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.alignment = 0.3; });
    settle();
    EXPECT_EQ(only(log.calls, "edge").size(), 1u);
    EXPECT_EQ(only(log.calls, "desired").size(), 1u);
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.placement.edge = Edge::bottom; });
    settle();
    EXPECT_EQ(only(log.calls, "edge"), (std::vector<std::string>{"edge left", "edge bottom"}));
}

TEST_F(DockCoordinatorTest, ALaunchAfterACrashWhileHiddenTurnsTheOptionOffAndSavesAtOnce) {
    AppConfig config = configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }});
    config.preferences["deepHideNativeDock"] = "true";
    // Set before start, because the coordinator is built there and the leftover state matters at
    // launch.
    systemDock->recovery = true;
    start(config);
    EXPECT_FALSE(store->hidesMacOSDock());
    // Checked before the test lets any time pass, so a save that merely waits for its delay would
    // fail here.
    EXPECT_FALSE(store->hasPendingSave());
    // The key is removed from the saved file, not stored as "false".
    EXPECT_EQ(decoded(read("config.json")).preferences.count("deepHideNativeDock"), 0u);
    settle();
    // The log was not cleared since the launch, so this covers the launch as well as the two
    // seconds after it.
    EXPECT_EQ(log.count("desired true"), 0u);
}

TEST_F(DockCoordinatorTest, RepeatedStoreValuesDoNotReconcileAgain) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    // Kept in a variable so that the second call passes an equal value, which must cause no
    // reconcile; the change to no session must cause exactly one.
    const DockEditSession session{store->config().docks[0].id, "A", false, {}};
    store->editing().setDockEditSession(session);
    scheduler.runPending();
    log.calls.clear();
    store->editing().setDockEditSession(session);
    scheduler.runPending();
    EXPECT_EQ(log.count("trail configuration"), 0u);
    store->editing().setDockEditSession(std::nullopt);
    scheduler.runPending();
    EXPECT_EQ(log.count("trail configuration"), 1u);
}

// A hover whose pose is magnified, and a bar view that knows nothing.
class MagnifiedHover final : public DockEntryHover {
public:
    DockHoverPose pose() const override {
        // The layout test below uses the differences: 140 - 100 = 40 more along the bar, and 72 -
        // 48 = 24 more across it.
        return {.length = 140, .restingLength = 100, .crossSize = 72, .iconSize = 48};
    }
};
class PlainContent final : public DockPanelContent {
public:
    bool containsHoverInput(zavorovu::Point) const override { return false; }
    // Hands the resting frame back, so this content asks for no room beyond it.
    zavorovu::Rect maximumWindowFrame(const zavorovu::Rect& resting) const override { return resting; }
    void layoutNow() override {}
    void synchronizeGeometry() override {}
};

TEST_F(DockCoordinatorTest, EntryPartsGiveThePanelItsContentAndTheLayoutItsHoverPose) {
    std::vector<std::string> made;
    // Set before start, since the coordinator's parts copy this function when they are put
    // together.
    entryParts = [&made](const std::string& key, DockPanel&, PanelState&) {
        made.push_back(key);
        return DockEntryParts{std::make_unique<MagnifiedHover>(), nullptr, std::make_unique<PlainContent>()};
    };
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    // One call for the one entry: settling afterwards must not make the parts again.
    EXPECT_EQ(made, (std::vector<std::string>{k}));
    // The entry owns the content, and the panel points at that same object.
    EXPECT_EQ(entry(k).panel->content(), entry(k).content.get());
    ASSERT_NE(entry(k).grip, nullptr);
    // Grown by the pose: 40 along the bar, centred, and 24 up from the bottom edge.
    const zavorovu::Rect resting = entry(k).state->restingFrame;
    const zavorovu::Rect target = entry(k).animation->targetFrame();
    EXPECT_EQ(target.w, resting.w + 40);
    EXPECT_EQ(target.x, resting.x - 20);
    EXPECT_EQ(target.h, resting.h + 24);
    EXPECT_EQ(target.y, resting.y);
}

TEST_F(DockCoordinatorTest, ApplicationChangesReconcileAtOnce) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    log.calls.clear();
    platform::sim::Desktop::ApplicationSetup mail;
    mail.bundlePath = "/wharfline-test/applications/Mail.desktop";
    mail.name = "Mail";
    desktop.launch(mail);
    // No virtual time is advanced by hand here, so a reconcile that waited for a delay would not
    // be counted. The count may exceed one, as a launch can be announced more than once.
    scheduler.runPending();
    EXPECT_GE(log.count("trail configuration"), 1u);
}

// The coordinator sweeps drop work whenever the running applications change: a drop on
// a running instance that quit meanwhile ends with nothing done; one whose instance
// still runs goes on. Shutting down ends every drop.
TEST_F(DockCoordinatorTest, AChangeOfTheRunningApplicationsEndsTheDropsOfAnInstanceThatWent) {
    // Puts the real editing part in place of the logging one, with empty widgets for its panels.
    // The store is still null at this point, so the lambda may dereference it only when construct
    // calls it.
    makeEditing = [this] {
        DockEditPresentation::Panels panels;
        panels.make = [](const DockEditPresentation::Panel&, const zavorovu::Rect&) {
            return std::make_unique<QWidget>();
        };
        panels.place = [](QWidget&, const zavorovu::Rect&) {};
        return std::make_shared<DockEditingPart>(*store, scheduler, panels);
    };
    start(configWith({[this](DockConfig& d) {
        d.displayIDs = {"A"};
        // The order matters: the running applications item goes last, and the drops below find it
        // as the back of the list.
        d.items.emplace_back(zavorovu::ItemKind::app, "Mail", "/wharfline-test/applications/Mail.desktop",
                             zavorovu::ItemsMode::separate, uuids);
        d.items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    }}));
    settle();
    const auto windows = test::windowActions(scheduler, platform, fileSystem, directory);
    NativeCellActivation activation(scheduler, platform.workspace(), platform.windowServer(), fileSystem, directory,
                                    *windows);
    StoreDockDrops drops(*store, activation, fileSystem, StoreDockDrops::FileWork{scheduler, nullptr, {}});
    const auto instance = [&](const char* name) {
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = std::string("/wharfline-test/applications/") + name + ".desktop";
        setup.name = name;
        return desktop.launch(setup);
    };
    const platform::RunningApplicationPtr mail = instance("Mail"), notes = instance("Notes");
    scheduler.runPending();
    // A drop on each instance, its files not yet read.
    const auto catalog = std::make_shared<veskadock::testing::FakeDropCatalog>();
    std::vector<std::string> answers;
    // Starts one drop: it lists the instance in the catalog, has the drop admitted, and registers
    // a read for the ticket. The answer, when it comes, is stored as the name with "performed" or
    // "ended".
    const auto read = [&](const platform::RunningApplicationPtr& application, std::string name) {
        DockDropAdmission admission;
        admission.dock = store->config().docks[0].id;
        admission.dynamicApplication = application;
        admission.dynamicSource = store->config().docks[0].items.back().id;
        const zavorovu::DockItem receiver(zavorovu::ItemKind::app, name, application->bundlePath().value_or(""),
                                          zavorovu::ItemsMode::separate, uuids);
        catalog->shown.push_back({*admission.dynamicSource, receiver, application, true});
        admission.before = receiver.id;
        admission.dynamicReceiver = receiver;
        admission.catalog = catalog;
        const auto admitted = drops.admitDockDrop(admission);
        // A failed ASSERT leaves just this lambda, not the test; the count of two reads after both
        // calls catches that.
        ASSERT_TRUE(admitted);
        const DockDropTicket ticket = *admitted;
        ASSERT_TRUE(drops.acceptsDockDrop(ticket));
        // One file is announced, and the reading function ignores the report it is given, so the
        // drop stays open until something else ends it.
        ASSERT_TRUE(drops.reads(scheduler).receive(
            1, [](std::size_t, DockDropReads::Report) {}, ticket,
            [&answers, name](bool performed) { answers.push_back(name + (performed ? " performed" : " ended")); }));
    };
    read(mail, "mail");
    read(notes, "notes");
    ASSERT_EQ(store->drops().dockDropReads().size(), 2u);

    desktop.quit(mail);
    scheduler.runPending();
    // The drop on Mail is answered with false, hence "ended", and Notes has no answer yet.
    EXPECT_EQ(answers, std::vector<std::string>{"mail ended"});
    EXPECT_EQ(store->drops().dockDropReads().size(), 1u) << "the drop on Notes goes on";

    coordinator->shutdown();
    EXPECT_EQ(answers, (std::vector<std::string>{"mail ended", "notes ended"}));
    EXPECT_TRUE(store->drops().dockDropReads().empty());
    // Destroyed here, while the local drops and activation objects still exist; left to the
    // fixture, the coordinator would outlive them.
    coordinator.reset();
}

}  // namespace
}  // namespace veskadock::test
