/*
 * Drives AppDelegate from launch to termination on a simulated desktop and compares the order of
 * what it does. The delegate's step callback and the recording fakes append to one shared list, so
 * a step and the call it causes appear side by side. A test sets up the fixture's members, calls
 * launch to build the delegate, then applicationDidFinishLaunching to start it; the arguments
 * choose between a normal run, a background launch, a background test and a check run. Deferred
 * work waits in the scheduler until the test runs it.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDockApp/runtime/PrivateSessionBus.h"

#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayDockProvisioning.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/settings/SettingsSelection.h"
#include "VeskaDock/shell/AppDelegate.h"
#include "VeskaDock/shell/CommandSurfaces.h"
#include "VeskaDock/shell/FocusVisibilityMonitor.h"
#include "VeskaDock/shell/GlobalHotKeyController.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDock/shell/ShellMenus.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/store/OpenPanel.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using Steps = std::vector<std::string>;

// Gives no identifier for any path, so no result depends on the volumes of the machine running the
// tests.
class NoVolumes final : public zavorovu::VolumeIdentifier {
public:
    std::optional<std::string> volumeID(const std::string&) override { return std::nullopt; }
};

// Takes the place of the process: exiting is noted as a step and the test goes on, and lines meant
// for output are kept for comparison. The step list is held by reference and must outlive the
// host.
class RecordingHost final : public ShellHost {
public:
    explicit RecordingHost(Steps& steps) : steps_(steps) {}
    // Keeps the delegate's handler so that a test can call signal() as if a termination signal had
    // come, without raising one in the test process.
    void installTerminationSignals(std::function<void()> terminate) override { signal = std::move(terminate); }
    void exit(int status) override { steps_.push_back("exit " + std::to_string(status)); }
    void writeLine(const std::string& line) override { lines.push_back(line); }

    std::function<void()> signal;
    std::vector<std::string> lines;

private:
    Steps& steps_;
};

// Later services that note their calls.
ShellServices recordingServices(Steps& steps, ShellServices::CheckResults& checks) {
    ShellServices services;
    // The results are read through the reference when the checks run, so a test may change them up
    // to that moment.
    services.runSelfChecks = [&checks] { return checks; };
    services.startSwitcher = [&steps](DockStore&, RuntimeService&, WindowActions*) {
        steps.push_back("services.startSwitcher");
    };
    return services;
}

// Notes the calls whose order matters and answers the rest from public members that a test sets.
// Its steps carry the prefix "coordinator.", which keeps them apart from the delegate's own step
// names.
class RecordingCoordination final : public DockCoordination {
public:
    explicit RecordingCoordination(Steps& steps) : steps_(steps) {}
    void reconcile() override { steps_.push_back("coordinator.reconcile"); }
    void visibilityPass() override { steps_.push_back("coordinator.visibility"); }
    const WakeRecovery& wakeRecovery() const override { return wake_; }
    void setOnManage(std::function<void(const std::string&)> onManage) override { manage = std::move(onManage); }
    void shutdown() override { steps_.push_back("coordinator.shutdown"); }
    // A Dock missing from the map counts as not on screen and gives no anchor.
    std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid& dockID) override {
        const auto found = shown.find(dockID.text());
        if (found == shown.end()) return std::nullopt;
        return found->second;
    }

    bool showsNoticeBesideDock() const override { return notice; }

    // Filled by the delegate; calling it plays the part of a Dock's menu asking for the settings.
    std::function<void(const std::string&)> manage;
    // The Docks on screen, by id.
    std::map<std::string, CoachMark::Anchor> shown;
    // Whether a notice beside a Dock shows.
    bool notice = false;

private:
    Steps& steps_;
    WakeRecovery wake_;
};

class RecordingFactory final : public DockCoordinatorFactory {
public:
    explicit RecordingFactory(Steps& steps) : steps_(steps) {}
    std::unique_ptr<DockCoordination> make(const Services& services) override {
        backgroundTest = services.backgroundTest;
        auto made = std::make_unique<RecordingCoordination>(steps_);
        // A borrowed pointer taken before ownership passes to the caller. It is good for as long
        // as that caller keeps the coordination.
        last = made.get();
        return made;
    }
    bool backgroundTest = false;
    RecordingCoordination* last = nullptr;

private:
    Steps& steps_;
};

class AppDelegateTest : public DockStoreTest {
protected:
    // The desktop member is already built when this body runs, so every test starts with one
    // display of 1920 by 1080 at the origin.
    AppDelegateTest() {
        desktop.displays().addDisplay(platform::Screen{
            .uuid = zavorovu::Uuid::parse("0E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B"), .frame = {0, 0, 1920, 1080}});
    }

    // Builds the delegate without starting it, so a test can still queue URLs, change the
    // environment or quit before the start. The members handed over below have to be set by the
    // test before this call. The data directory always points at the test's own folder, which
    // keeps the user's configuration out of reach.
    AppDelegate& launch(std::vector<std::string> arguments) {
        launchEnvironment = LaunchEnvironment{std::move(arguments), {{"VESKADOCK_DATA_DIR", directory}}};
        application.emplace(ApplicationEnvironment{launchEnvironment, fileSystem, ids, volumes, scheduler, clock});
        delegate.emplace(
            AppDelegate::Environment{*application,
                                     platform,
                                     host,
                                     services,
                                     coordinators,
                                     [this](const std::string& label) -> std::shared_ptr<platform::SerialQueue> {
                                         // The inline queue works on the test's scheduler instead
                                         // of a thread, so file work stays in a fixed order with
                                         // everything else. The label is kept to show which queues
                                         // were asked for.
                                         queueLabels.push_back(label);
                                         return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
                                     },
                                     [this] {
                                         // Being asked is what counts here: the step is noted and
                                         // no panel is made, so no dialog can open during a test.
                                         steps.push_back("openPanel");
                                         return std::shared_ptr<OpenPanel>();
                                     },
                                     [this] {
                                         steps.push_back("badges");
                                         return std::shared_ptr<BadgeSource>();
                                     },
                                     [] { return std::string("12:00"); },
                                     std::nullopt,
                                     "wharfline",
                                     [this](const std::string& line) { logged.push_back(line); },
                                     [this](std::string_view step) { steps.push_back(std::string(step)); },
                                     ProductIdentity::BundleInfo(),
                                     automationBus,
                                     "Wharfline",
                                     false,
                                     permissionsFixed,
                                     {},
                                     fileManager});
        return *delegate;
    }

    // The steps after the one named, up to the end.
    Steps after(const std::string& step) const {
        // Cuts at the first occurrence of the step. An empty result can mean that the step came
        // last or that it never happened, so callers compare with a list that is not empty.
        const auto found = std::find(steps.begin(), steps.end(), step);
        return found == steps.end() ? Steps{} : Steps(std::next(found), steps.end());
    }

    // Declared ahead of the host, the services and the coordinator factory, which hold references
    // to it. Members are destroyed in reverse order, so the delegate at the end goes first, while
    // all that it was given still exists.
    Steps steps;
    platform::sim::Desktop desktop{scheduler};
    platform::Platform platform{desktop.platformServices()};
    // Identifiers come from a counter, so runs repeat exactly.
    zavorovu::SequentialUuidGenerator ids{500};
    NoVolumes volumes;
    // The running application reads this object itself, so a variable set after launch but before
    // the start still takes effect.
    LaunchEnvironment launchEnvironment;
    std::optional<ApplicationEnvironment> application;
    RecordingHost host{steps};
    // Must come before the services, whose check function refers to it.
    ShellServices::CheckResults checks;
    ShellServices services = recordingServices(steps, checks);
    RecordingFactory coordinators{steps};
    std::vector<std::string> queueLabels;
    std::vector<std::string> logged;
    // Left empty, there is no bus to ask for; a test that wants the automation service supplies a
    // private one.
    std::function<std::optional<AutomationBus>()> automationBus;
    bool permissionsFixed = false;
    std::function<std::optional<std::string>()> fileManager;
    std::optional<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, StartsInOrder) {
    AppDelegate& app = launch({"app"});
    app.applicationDidFinishLaunching();
    // The undotted names come from the delegate's step callback and the two factories in launch.
    // Each dotted name is a fake's own note and follows the step that led to the call: "switcher"
    // before "services.startSwitcher", "reconcile" before "coordinator.reconcile".
    EXPECT_EQ(steps, (Steps{"signals",
                            "store",
                            "openPanel",
                            "displayIdentities",
                            "displays",
                            "runtime",
                            "badges",
                            "permissions",
                            "fileRecovery",
                            "windowPreviews",
                            "coordinator",
                            "switcher",
                            "services.startSwitcher",
                            "provisioning",
                            "automation",
                            "shortcutsRegistration",
                            "shellWindow",
                            "mainMenu",
                            "statusItem",
                            "hotKeys",
                            "reconcile",
                            "coordinator.reconcile",
                            "siteIcons",
                            "focusPolling",
                            "welcome"}));
    ASSERT_NE(app.shell(), nullptr);
    EXPECT_TRUE(app.shell()->window()->isVisible()) << "the welcome window shows";
    ASSERT_NE(app.store(), nullptr);
    EXPECT_EQ(app.store()->directory(), directory);
    // The data directory held no configuration, so setup is still to be done, which is why the
    // start ends with the welcome.
    EXPECT_TRUE(app.store()->setupPending());
    EXPECT_EQ(queueLabels, (std::vector<std::string>{"zidiv.edadadova.folder-copy"}));
    EXPECT_EQ(app.displays()->displays().size(), 1u);
    ASSERT_NE(app.provisioning(), nullptr);
    EXPECT_EQ(app.automation().store(), app.store());
    EXPECT_FALSE(coordinators.backgroundTest);
    EXPECT_TRUE(app.permissions()->interactive());
    EXPECT_TRUE(app.permissions()->isObserving());
}

// The switcher's tip points at the Dock of the display under the pointer, else at the
// primary display's, else at the first Dock; none while that Dock is not on screen.
TEST_F(AppDelegateTest, TheSwitchersTipPointsAtTheDockOfThePointersDisplay) {
    // Placed to the right of the first display, it covers x from 1920 up to 3200.
    desktop.displays().addDisplay(platform::Screen{
        .uuid = zavorovu::Uuid::parse("5A1D6C3E-7B2F-4D8A-9E0C-1F2A3B4C5D6E"), .frame = {1920, 0, 1280, 800}});
    std::function<std::optional<CoachMark::Anchor>()> anchor;
    // Installed before launch so that the delegate finds it when it starts its services. The
    // function it receives is kept and asked again for each pointer position below.
    services.switcherCoachAnchor = [&anchor](std::function<std::optional<CoachMark::Anchor>()> given) {
        anchor = std::move(given);
    };
    AppDelegate& app = launch({"app"});
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(anchor) << "handed over before the switcher starts";
    const std::vector<DisplayInfo> displays = app.displays()->displays();
    ASSERT_EQ(displays.size(), 2u);
    const DisplayInfo& primary = displays[0].primary ? displays[0] : displays[1];
    const DisplayInfo& side = displays[0].primary ? displays[1] : displays[0];
    app.store()->mutate([&](zavorovu::AppConfig& config) {
        // Cuts the Docks down to one, then doubles it, giving two alike but for what is set next.
        // The copy needs an id of its own, since the map of Docks on screen is keyed by id, and
        // its items are dropped so that none appears in both.
        config.docks.resize(1);
        config.docks.push_back(config.docks.front());
        config.docks[0].displayIDs = {primary.id};
        config.docks[1].id = zavorovu::Uuid::parse("11111111-2222-4333-8444-555555555555").value();
        config.docks[1].displayIDs = {side.id};
        config.docks[1].items.clear();
    });
    const zavorovu::AppConfig& config = app.store()->config();
    ASSERT_EQ(config.docks.size(), 2u);
    const CoachMark::Anchor onPrimary{{800, 1000, 320, 70}, zavorovu::Edge::bottom};
    const CoachMark::Anchor onSide{{2400, 720, 320, 70}, zavorovu::Edge::bottom};
    coordinators.last->shown = {{config.docks[0].id.text(), onPrimary}, {config.docks[1].id.text(), onSide}};
    const struct {
        zavorovu::Point pointer;
        std::optional<CoachMark::Anchor> expected;
    } cases[] = {
        {{2000, 300}, onSide},
        {{300, 300}, onPrimary},
        // Off every display: the primary display's Dock.
        {{-500, -500}, onPrimary},
    };
    for (const auto& c : cases) {
        // The point at x 2000 lies on the side display and the one at x 300 on the primary. The
        // anchor is worked out when asked for, so moving the pointer is enough to change the
        // answer.
        desktop.pointer().moveTo(c.pointer);
        EXPECT_EQ(anchor(), c.expected) << c.pointer.x;
    }
    // The side display's Dock not on screen: no tip, and the primary's is not taken instead.
    coordinators.last->shown.erase(config.docks[1].id.text());
    desktop.pointer().moveTo({2000, 300});
    EXPECT_EQ(anchor(), std::nullopt);
}

// Where the platform's permissions never change, nothing wakes to read them again.
TEST_F(AppDelegateTest, FixedPermissionsAreReadOnceAndNeverPolled) {
    permissionsFixed = true;
    AppDelegate& app = launch({"app"});
    app.applicationDidFinishLaunching();
    EXPECT_FALSE(app.permissions()->isObserving());
    const double checked = app.permissions()->checkedAt();
    // Three polling intervals pass, time enough for an observing service to read again and move
    // the time of its last check.
    scheduler.advance(3 * PermissionService::interval);
    EXPECT_EQ(app.permissions()->checkedAt(), checked);
}

// The file-manager item presents the running application the desktop opens folders with;
// a background test reads nothing of the desktop, so it has none.
TEST_F(AppDelegateTest, TheFileManagerItemPresentsTheDesktopsFileManagerOutsideABackgroundTest) {
    // Running before the application starts. The second program, Mail, shows that the match goes
    // by identifier and not by whichever program happens to run.
    const auto files = desktop.launch({.bundlePath = "/wharfline-test/applications/org.example.Files.desktop",
                                       .bundleIdentifier = "org.example.Files.desktop",
                                       .name = "Files"});
    desktop.launch({.bundlePath = "/wharfline-test/applications/org.example.Mail.desktop",
                    .bundleIdentifier = "org.example.Mail.desktop",
                    .name = "Mail"});
    int asked = 0;
    fileManager = [&asked] {
        ++asked;
        return std::optional<std::string>("org.example.Files.desktop");
    };
    zavorovu::DockItem item;
    item.kind = zavorovu::ItemKind::finder;

    AppDelegate& app = launch({"app"});
    app.applicationDidFinishLaunching();
    scheduler.runPending();
    ASSERT_NE(app.runtime(), nullptr);
    EXPECT_EQ(app.runtime()->presentedApplication(item, nullptr, false), files);
    // The desktop is asked a single time, and the presented application comes from that answer.
    EXPECT_EQ(asked, 1);

    // The first delegate is ended before launch puts a new environment in place for the second
    // run.
    delegate.reset();
    AppDelegate& test = launch({"app", "--background-test"});
    test.applicationDidFinishLaunching();
    scheduler.runPending();
    EXPECT_EQ(test.runtime()->presentedApplication(item, nullptr, false), nullptr);
    EXPECT_EQ(asked, 1) << "not asked in a background test";
}

TEST_F(AppDelegateTest, ABackgroundLaunchShowsNoWelcome) {
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    // The same tail as a normal start except for the last step, "welcome", although setup is
    // pending here too.
    EXPECT_EQ(after("reconcile"), (Steps{"coordinator.reconcile", "siteIcons", "focusPolling"}));
    ASSERT_NE(app.shell(), nullptr) << "the shell window is built";
    EXPECT_FALSE(app.shell()->window()->isVisible()) << "but not shown";
}

TEST_F(AppDelegateTest, ABackgroundTestLeavesOutWhatTouchesTheSystem) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    // Against the normal start this leaves out the open panel, display identities, badges,
    // switcher, provisioning, status item, hot keys, site icons, focus polling and welcome. The
    // shell window and main menu are still built, so a test can look at them unseen.
    EXPECT_EQ(steps, (Steps{"signals", "store", "displays", "runtime", "permissions", "fileRecovery", "windowPreviews",
                            "coordinator", "automation", "shortcutsRegistration", "shellWindow", "mainMenu",
                            "reconcile", "coordinator.reconcile"}));
    EXPECT_EQ(app.provisioning(), nullptr);
    EXPECT_EQ(app.store()->openPanel(), nullptr);
    EXPECT_TRUE(coordinators.backgroundTest);
    EXPECT_FALSE(app.permissions()->interactive());
    EXPECT_TRUE(app.permissions()->isObserving()) << "it still polls";
}

TEST_F(AppDelegateTest, ACheckRunPrintsItsChecksSortedAndMakesNoStore) {
    struct Case {
        ShellServices::CheckResults checks;
        std::vector<std::string> lines;
        std::string exit;
    };
    // The system Dock's override checks are merged in, in their sorted places.
    const std::string throttled = "PASS nativeDockShortcutChecksAreThrottled";
    const std::string duringReload = "PASS nativeDockShortcutDuringReloadCancelsSuppression";
    const std::string receipt = "PASS nativeDockShortcutRecoveryReceiptSurvivesFailedRestoreAndRestart";
    const std::string keepsOff = "PASS nativeDockShortcutRestoresOriginalDelayAndKeepsAutohideOff";
    // Each case lists the given results, the lines expected and the exit status. Lines sort by
    // check name and not by PASS or FAIL, so "activation" comes before the four fixed checks and
    // "store" after them. One failure anywhere makes the status 1; with nothing given, the four
    // alone still pass with 0.
    const Case cases[] = {
        {{{"store", true}, {"activation", true}},
         {"PASS activation", throttled, duringReload, receipt, keepsOff, "PASS store"},
         "exit 0"},
        {{{"b", true}, {"a", false}}, {"FAIL a", "PASS b", throttled, duringReload, receipt, keepsOff}, "exit 1"},
        {{}, {throttled, duringReload, receipt, keepsOff}, "exit 0"},
        // A name in both sets passes only when both pass: no failure is hidden.
        {{{"nativeDockShortcutChecksAreThrottled", false}},
         {"FAIL nativeDockShortcutChecksAreThrottled", duringReload, receipt, keepsOff},
         "exit 1"},
    };
    for (const Case& c : cases) {
        steps.clear();
        host.lines.clear();
        // The check function refers to this member, so assigning it sets what the next run
        // reports.
        checks = c.checks;
        AppDelegate& app = launch({"app", "--background-test", "--display-dock-backend-check"});
        app.applicationDidFinishLaunching();
        // The start stops after the checks: no store, displays or coordinator follow. The lines
        // and the exit come on the next turn of the main loop, hence the run of pending work
        // before they are compared.
        EXPECT_EQ(steps, (Steps{"signals", "selfChecks"}));
        scheduler.runPending();
        EXPECT_EQ(host.lines, c.lines);
        EXPECT_EQ(steps.back(), c.exit);
        EXPECT_EQ(app.store(), nullptr);
        EXPECT_FALSE(exists("config.json"));
        EXPECT_EQ(names(""), std::vector<std::string>{}) << "the checks' folder is gone";
    }
}

TEST_F(AppDelegateTest, TheMenusComeInEveryRunTheAutomationServiceOnlyOutsideABackgroundTest) {
    testing::PrivateSessionBus bus;
    // The service half needs a real message bus. Where the daemon cannot run, the test is skipped
    // instead of failing.
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    int asked = 0;
    // The running number goes into the connection name, "delegate-1" for the first, so each
    // request gets a connection of its own. It also counts how often the delegate asks.
    automationBus = [&]() -> std::optional<AutomationBus> {
        ++asked;
        return AutomationBus{bus.connect(QStringLiteral("delegate-") + QString::number(asked)),
                             QStringLiteral("app.wharfline.Delegate")};
    };
    AppDelegate& tested = launch({"app", "--background-test"});
    tested.applicationDidFinishLaunching();
    ASSERT_NE(tested.commands(), nullptr);
    EXPECT_NE(tested.commands()->menus(), nullptr);
    EXPECT_EQ(tested.commands()->automation(), nullptr);
    EXPECT_EQ(tested.commands()->focusMonitor(), nullptr);
    // A background test does not even ask for a bus, so it cannot take the service name from an
    // application that is running.
    EXPECT_EQ(asked, 0);

    delegate.reset();
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.commands()->automation(), nullptr);
    EXPECT_TRUE(app.commands()->automation()->ownsServiceName());
    ASSERT_NE(app.commands()->focusMonitor(), nullptr);
    EXPECT_TRUE(app.commands()->focusMonitor()->isRunning());
    EXPECT_EQ(asked, 1);
    // The Focus filter is read from the data directory at once.
    write("focus-filter.json", "{\"docks\": []}");
    scheduler.runPending();
    // An empty list of Docks in the file is a selection of no Docks, which differs from having no
    // filter at all.
    EXPECT_EQ(app.store()->focusSelection(), zavorovu::FocusDockSelection(std::set<zavorovu::Uuid>{}, {}, {}));

    app.applicationWillTerminate();
    EXPECT_FALSE(app.commands()->focusMonitor()->isRunning());
}

TEST_F(AppDelegateTest, URLsThatCameEarlyRunAfterTheFirstReconcile) {
    AppDelegate& app = launch({"app", "--background-launch"});
    // Seven URLs arrive before the start. The one with a foreign scheme is dropped, and of the
    // other six the queue keeps the first four, so the last two are lost. Order is kept because
    // the commands build on each other.
    app.open({"wharfline://show", "other://hide", "Wharfline://toggle", "wharfline://hide?dock=A", "wharfline://1",
              "wharfline://2", "wharfline://3"});
    // The scheme is the application's whatever its case.
    EXPECT_EQ(app.queuedURLs(), (std::vector<std::string>{"wharfline://show", "Wharfline://toggle",
                                                          "wharfline://hide?dock=A", "wharfline://1"}));
    app.applicationDidFinishLaunching();
    // The queue runs after the rest of the start, when the store and the coordinator exist to act
    // on it. The whole batch leads to a single visibility pass.
    EXPECT_EQ(after("coordinator.reconcile"),
              (Steps{"siteIcons", "focusPolling", "queuedURLs", "coordinator.visibility"}));
    EXPECT_TRUE(app.store()->globallyHidden()) << "shown, then toggled";
    EXPECT_EQ(app.store()->globalHiddenSource(), DockVisibilitySource::url);
    EXPECT_TRUE(app.queuedURLs().empty());
    // Setup is pending: the shell is built, and a background launch leaves it hidden.
    ASSERT_NE(app.shell(), nullptr);
    ASSERT_NE(app.shell()->window(), nullptr);
    EXPECT_FALSE(app.shell()->window()->isVisible());
    // Once the start is over a URL acts at once, without passing through the queue.
    app.open({"wharfline://manager"});
    EXPECT_TRUE(app.shell()->window()->isVisible());
    EXPECT_TRUE(app.shell()->welcoming()) << "the same window, still in the welcome flow";
}

// What the user chooses to see the settings gives the one shell window, built the first
// time it is asked for.
TEST_F(AppDelegateTest, TheMenusAndTheManagerURLShowTheShellWindow) {
    // A configuration with setup already done: no welcome is due, so no shell is built during the
    // start.
    writeSettled(settledConfig(1));
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.commands(), nullptr);
    ASSERT_NE(app.commands()->menus(), nullptr);
    EXPECT_EQ(app.shell(), nullptr) << "no window before it is asked for";
    // Finds the item by the title the user sees and triggers the first match. The result tells a
    // missing item apart from one that did nothing.
    const auto choose = [](const QList<QAction*>& actions, const std::string& title) {
        for (QAction* action : actions)
            if (action->text().toStdString() == title) {
                action->trigger();
                return true;
            }
        return false;
    };
    ShellMenus& menus = *app.commands()->menus();
    struct Case {
        std::string road;
        std::function<bool()> ask;
    };
    const Case cases[] = {
        {"status menu", [&] { return choose(menus.statusMenu()->actions(), zavorovu::L("Dock Settings…")); }},
        {"main menu",
         [&] {
             // Once an item has been triggered, the short circuit keeps later menus from being
             // searched, so the settings are asked for only once.
             bool chosen = false;
             for (const QMenu* menu : menus.mainMenuBar()->findChildren<QMenu*>())
                 chosen = chosen || choose(menu->actions(), zavorovu::L("Settings…"));
             return chosen;
         }},
        {"URL",
         [&] {
             app.open({"wharfline://manager"});
             return true;
         }},
    };
    QWidget* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        // Left on another pane, the window comes back on the Docks pane.
        if (app.shell() && app.shell()->selection()) app.shell()->selection()->select(SettingsPane::about);
        // Closed first, so that being visible afterwards proves the request brought the window
        // back.
        if (app.shell() && app.shell()->window()) app.shell()->window()->close();
        const std::int64_t requests = app.store()->settingsRequests().managerPageRequest();
        ASSERT_TRUE(c.ask()) << "the item is in its menu";
        EXPECT_EQ(app.store()->settingsRequests().managerPageRequest(), requests + 1) << "every road asks the same";
        ASSERT_NE(app.shell(), nullptr);
        QWidget* window = app.shell()->window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(app.shell()->welcoming());
        ASSERT_NE(app.shell()->selection(), nullptr);
        EXPECT_EQ(app.shell()->selection()->pane(), SettingsPane::docks);
        // Remembers the window of the first road; the later ones must bring back that very object.
        if (!first) first = window;
        EXPECT_EQ(window, first) << "never a second window";
    }

    // The main menu is the window's menu bar, and its Undo and Redo are the only owners of
    // their keys there: a second binding would make either key do nothing.
    ASSERT_NE(app.shell()->menuBar(), nullptr);
    EXPECT_EQ(app.shell()->menuBar(), menus.mainMenuBar());
    EXPECT_EQ(menus.mainMenuBar()->window(), app.shell()->window());
    // Keys can be bound by an action or by a separate shortcut object, so both kinds are gathered
    // from the window and everything below it. Qt runs neither of two enabled bindings that clash
    // on the same key, hence the exact count of one.
    std::vector<QKeySequence> bound;
    for (const QAction* action : app.shell()->window()->findChildren<QAction*>())
        if (!action->shortcut().isEmpty()) bound.push_back(action->shortcut());
    for (const QShortcut* shortcut : app.shell()->window()->findChildren<QShortcut*>())
        bound.push_back(shortcut->key());
    for (const QKeySequence& keys : {QKeySequence(Qt::ControlModifier | Qt::Key_Z),
                                    QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z)})
        EXPECT_EQ(std::count(bound.begin(), bound.end(), keys), 1) << keys.toString().toStdString();
}

// The text of the shell window's message line; none while it shows no message.
std::optional<std::string> messageLine(const AppDelegate& app) {
    // No shell, no window, no label and a hidden label all give the same answer: no message.
    if (!app.shell() || !app.shell()->window()) return std::nullopt;
    const auto* line = app.shell()->window()->findChild<QLabel*>("shellMessage");
    // For a label inside a window, isHidden tells whether the label itself was hidden. It stays
    // false while only the window is closed, so the text can be read even when the window is not
    // on screen.
    if (!line || line->isHidden()) return std::nullopt;
    return line->text().toStdString();
}

// Returns every line containing the text, repeats included, so the size of the result shows
// whether something was logged twice.
std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

// Until the notices have a place of their own, a message of the store shows in the shell
// window, which comes up for it, and goes to the log; each once.
TEST_F(AppDelegateTest, AStoreMessageShowsInTheShellWindowAndTheLog) {
    writeSettled(settledConfig(1));
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    scheduler.runPending();
    ASSERT_EQ(app.shell(), nullptr);
    const std::string failed = zavorovu::L("有些文件没能移到废纸篓。");
    app.store()->setMessage(failed);
    // Showing the window is left to the next turn of the main loop, so pending work has to run
    // before the window is looked at.
    scheduler.runPending();
    ASSERT_NE(app.shell(), nullptr) << "built for the message";
    QWidget* window = app.shell()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messageLine(app), failed);
    EXPECT_EQ(linesWith(logged, failed).size(), 1u);

    // Told again while the user has closed the window: nothing new to see or log.
    window->close();
    // The same text as the message already standing: it neither reopens the window nor adds a line
    // to the log.
    app.store()->setMessage(failed);
    scheduler.runPending();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(linesWith(logged, failed).size(), 1u);
    // No message leaves the last one standing.
    app.store()->setMessage("");
    scheduler.runPending();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messageLine(app), failed);

    // A different text counts as news again. The label changes at once, while the closed window
    // returns only after pending work has run.
    const std::string conflict = zavorovu::LF("快捷键冲突：%@", "Main");
    app.store()->setMessage(conflict);
    EXPECT_EQ(messageLine(app), conflict) << "the newest at once";
    scheduler.runPending();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.shell()->window(), window);
    EXPECT_EQ(linesWith(logged, conflict).size(), 1u);
}

// A message a notice beside a Dock tells leaves the shell window away; where no Dock shows
// the notice, and for any other message, the window comes up, never taking the keyboard.
TEST_F(AppDelegateTest, AMessageANoticeBesideADockTellsLeavesTheShellWindowAway) {
    writeSettled(settledConfig(1));
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    scheduler.runPending();
    ASSERT_NE(coordinators.last, nullptr);
    // Makes the coordinator answer that a notice beside a Dock is showing, which is what lets the
    // shell window stay away.
    coordinators.last->notice = true;
    app.store()->setMessageBesideDock("The new window did not open");
    scheduler.runPending();
    // Either outcome will do: a shell that was not built, or one whose window is not visible.
    EXPECT_TRUE(app.shell() == nullptr || !app.shell()->window()->isVisible());
    EXPECT_EQ(linesWith(logged, "The new window did not open").size(), 1u) << "logged all the same";

    coordinators.last->notice = false;
    app.store()->setMessageBesideDock("No Dock shows this one");
    scheduler.runPending();
    ASSERT_NE(app.shell(), nullptr);
    QWidget* window = app.shell()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messageLine(app), "No Dock shows this one");
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating)) << "off the keyboard";

    window->close();
    // The notice is showing again, but this message is set the ordinary way and not as one beside
    // a Dock, so the window must come up all the same.
    coordinators.last->notice = true;
    app.store()->setMessage("Shortcut conflict");
    scheduler.runPending();
    EXPECT_TRUE(window->isVisible()) << "a message of no Dock";
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // Asked for by the user, it takes the keyboard.
    app.showManager();
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
}

// A configuration the store could not read is told of on the start that found it: what
// happened and where the unreadable file went, in the log and the shell window.
TEST_F(AppDelegateTest, AnUnreadableConfigurationIsToldOfOnTheStartThatFoundIt) {
    writeSettled(settledConfig(1));
    // Cuts the settled file off in the middle of its JSON, so it exists but cannot be parsed.
    write("config.json", "{\"version\": ");
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    scheduler.runPending();
    // The name of the kept file ends in a part the test does not know, so it is found by its
    // prefix. The full path is then what both the log and the message line must contain.
    std::string kept;
    for (const std::string& name : names(""))
        if (name.starts_with("config.json.damaged-")) kept = path(name);
    ASSERT_FALSE(kept.empty()) << "the unreadable file is kept aside";
    const auto told = linesWith(logged, kept);
    ASSERT_EQ(told.size(), 1u) << "logged once, with where it went";
    ASSERT_NE(app.shell(), nullptr);
    EXPECT_TRUE(app.shell()->window()->isVisible());
    ASSERT_TRUE(messageLine(app));
    EXPECT_NE(messageLine(app)->find(kept), std::string::npos) << *messageLine(app);
}

TEST_F(AppDelegateTest, DockEditHintsGoToTheLogOnce) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    const zavorovu::Uuid dock = ids.next();
    DockEditState& hints = app.store()->editing();
    // Four hints in a row lead to one line: the second repeats the first, the third clears it and
    // the last has no text.
    hints.setDockEditHint(DockEditHint{dock, "Unlock the Dock to move its items", {}});
    hints.setDockEditHint(DockEditHint{dock, "Unlock the Dock to move its items", {}});
    hints.setDockEditHint(std::nullopt);
    hints.setDockEditHint(DockEditHint{dock, "", {}});
    EXPECT_EQ(linesWith(logged, "Unlock the Dock"),
              std::vector<std::string>{"Dock edit hint for " + dock.text() + ": Unlock the Dock to move its items"});
    // A hint that repeats the message it came with is logged as that message only.
    app.store()->setMessage("This Dock is locked");
    // The count of one is the message's own line; the hint with the same text adds none.
    hints.setDockEditHint(DockEditHint{dock, "This Dock is locked", {}});
    EXPECT_EQ(linesWith(logged, "This Dock is locked").size(), 1u);
}

TEST_F(AppDelegateTest, ABackgroundTestShowsAMessageInItsHiddenShellOnly) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.shell(), nullptr);
    app.store()->setMessage("Shortcut conflict");
    scheduler.runPending();
    EXPECT_EQ(linesWith(logged, "Shortcut conflict").size(), 1u);
    // The text reaches the label although the window stays hidden, so a background test can read
    // messages without showing anything.
    EXPECT_EQ(messageLine(app), "Shortcut conflict");
    EXPECT_FALSE(app.shell()->window()->isVisible());
}

TEST_F(AppDelegateTest, AURLTooLongForACommandIsNotQueued) {
    AppDelegate& app = launch({"app", "--background-launch"});
    // The part before the filler is 22 characters, so the first URL is 22 over the limit. Refusing
    // it does not stop the shorter one behind it from being queued.
    app.open({"wharfline://hide?dock=" + std::string(URLGrammar::maximumLength, 'x'), "wharfline://hide"});
    EXPECT_EQ(app.queuedURLs(), (std::vector<std::string>{"wharfline://hide"}));
}

TEST_F(AppDelegateTest, ASignalQuitsThroughTheGateAndStopsInOrder) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    // Drops the steps of the start so that the list below holds the shutdown alone.
    steps.clear();
    ASSERT_TRUE(host.signal);
    host.signal();
    EXPECT_TRUE(steps.empty()) << "on the next turn of the main loop";
    scheduler.runPending();
    // What starts work stops first: switcher, runtime, hot keys, registration and polling. The
    // store is flushed before the coordinator shuts down, and the exit comes after all else, since
    // in a real run nothing would follow it.
    EXPECT_EQ(steps,
              (Steps{"stopSwitcher", "stopRuntime", "closeHotKeys", "stopShortcutsRegistration", "stopFocusPolling",
                     "flushStore", "stopCoordinator", "coordinator.shutdown", "flushDiagnostics", "exit 0"}));
    EXPECT_TRUE(app.store()->fileOperations().fileOperationsClosing());
    EXPECT_FALSE(app.permissions()->isObserving());
    // Once only.
    const Steps stopped = steps;
    // A second signal and a direct call to terminate both reach a delegate that has already
    // stopped, and neither may repeat a step.
    host.signal();
    scheduler.runPending();
    app.applicationWillTerminate();
    EXPECT_EQ(steps, stopped);
}

TEST_F(AppDelegateTest, ASecondSignalEndsTheWaitForAHungTransfer) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    scheduler.runPending();
    // One transfer is reported as running and never finishes, so the exit gate has something to
    // wait for.
    app.store()->fileOperations().setFileTransfers(1);
    steps.clear();
    host.signal();
    // A full second passes without a shutdown step: the gate keeps waiting for the transfer after
    // the first signal. The second one gets through within a tenth of a second.
    scheduler.advance(1);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(app.exitGate().state(), ApplicationExitGate::State::waitingForTransfers);
    host.signal();
    scheduler.advance(0.1);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "exit 0");
}

TEST_F(AppDelegateTest, TheHotKeysOfTheSettingsAreHeldFromStartUpToTermination) {
    const platform::HotKey global{
        2, platform::Modifier::command | platform::Modifier::option | platform::Modifier::control};
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.hotKeys(), nullptr);
    // Exactly one key is held, under the application's own signature and number 1.
    EXPECT_EQ(desktop.hotKeys().registered(),
              (std::map<platform::HotKeyID, platform::HotKey>{{{platform::hotKeySignature("VSKD"), 1}, global}}));
    steps.clear();
    // The press goes through the simulated desktop, so the whole way is covered: registration,
    // handler, the store's hidden state and one visibility pass of the coordinator.
    ASSERT_TRUE(desktop.hotKeys().press(global));
    EXPECT_TRUE(app.store()->globallyHidden());
    EXPECT_EQ(steps, (Steps{"coordinator.visibility"}));

    app.applicationWillTerminate();
    // A key left registered would stay taken on the desktop, so termination has to give it back.
    EXPECT_TRUE(desktop.hotKeys().registered().empty());
}

TEST_F(AppDelegateTest, ABackgroundTestHoldsNoHotKey) {
    AppDelegate& app = launch({"app", "--background-test"});
    app.applicationDidFinishLaunching();
    // There is no controller at all, so a background test cannot take the keys of an application
    // in use.
    EXPECT_EQ(app.hotKeys(), nullptr);
    EXPECT_TRUE(desktop.hotKeys().registered().empty());
}

TEST_F(AppDelegateTest, QuittingBeforeTheStoreExistsEndsAtOnce) {
    AppDelegate& app = launch({"app"});
    // Launched but not started, so there is neither a store to flush nor a transfer to wait for.
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateReply::now);
}

TEST_F(AppDelegateTest, ADockMenuAsksForTheSettingsWindow) {
    AppDelegate& app = launch({"app", "--background-launch"});
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(coordinators.last && coordinators.last->manage);
    // Calls what the delegate installed through setOnManage. The count of settings requests goes
    // from 0 to 1 and the window is built and shown for it.
    coordinators.last->manage("display-1");
    EXPECT_EQ(app.store()->settingsRequests().managerPageRequest(), 1);
    ASSERT_NE(app.shell(), nullptr);
    EXPECT_TRUE(app.shell()->window()->isVisible()) << "the settings window shows";
}

}  // namespace
}  // namespace veskadock::test

namespace veskadock::test {
namespace {

TEST_F(AppDelegateTest, APendingUninstallMovesTheDataFolderToTheTrashLast) {
    AppDelegate& app = launch({"app", "--background-test"});
    QTemporaryDir trashHome;
    // Sets the home of the trash to a temporary folder before the start. On a freedesktop system
    // the trash lies in the Trash folder below XDG_DATA_HOME, so the user's real trash is left
    // alone.
    launchEnvironment.variables["XDG_DATA_HOME"] = trashHome.path().toStdString();
    app.applicationDidFinishLaunching();
    // Puts the configuration on disk now, so the folder holds a file that can be looked for in the
    // trash.
    app.store()->flush();
    ASSERT_TRUE(exists("config.json"));
    app.pendingDirectUninstall = DirectUninstall{true};
    steps.clear();
    app.applicationWillTerminate();
    // The move comes after the store and the coordinator have stopped. A store still writing could
    // create the data folder again once it had been moved.
    EXPECT_EQ(steps.back(), "directUninstall");
    EXPECT_FALSE(std::filesystem::exists(directory));
    const std::string name = std::filesystem::path(directory).filename().string();
    // The trash keeps the folder under its own name in "files" and its record under the same name
    // plus ".trashinfo" in "info"; both must be there for the folder to be restorable.
    EXPECT_TRUE(std::filesystem::exists(trashHome.path().toStdString() + "/Trash/files/" + name + "/config.json"));
    EXPECT_TRUE(std::filesystem::exists(trashHome.path().toStdString() + "/Trash/info/" + name + ".trashinfo"));
    // The request is cleared once it has been carried out, so it cannot run a second time.
    EXPECT_FALSE(app.pendingDirectUninstall);
}

}  // namespace
}  // namespace veskadock::test
