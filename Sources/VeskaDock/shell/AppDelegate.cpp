/*
 * Builds the application's services in order of dependency, carries requests between them and
 * takes them down at exit. Callbacks that may come late hold a weak pointer to self_, which the
 * destructor resets first, so they find nothing once the delegate is going. Requests for the
 * settings window raise a counter in the store, and its signal shows the window. Termination
 * passes through a scheduler turn and the exit gate before finishTermination, and terminated_
 * keeps the teardown from running twice.
 */
#include "VeskaDock/shell/AppDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

#include "Platform/Permissions.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/linux/BoundedFiles.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/InstalledApplicationIdentity.h"
#include "Platform/linux/XdgBaseDirectories.h"
#include "VeskaDock/docks/DisplayDockProvisioning.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/runtime/BadgeSampling.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/settings/DocksPaneRules.h"
#include "VeskaDock/shell/CommandSurfaces.h"
#include "VeskaDock/shell/DiagnosticsReport.h"
#include "VeskaDock/shell/DisplayDockBackendChecks.h"
#include "VeskaDock/shell/FirstRunDesktop.h"
#include "VeskaDock/shell/GlobalHotKeyController.h"
#include "VeskaDock/shell/LinuxUninstall.h"
#include "VeskaDock/shell/Relaunch.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDock/shell/ShellMenus.h"
#include "VeskaDock/shell/URLCommands.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/OpenPanel.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDock/systemdock/SystemDockOverrideChecks.h"

namespace veskadock {

namespace {

// What a desktop entry calls its application in the user's language.
DockStore::ApplicationNames desktopEntryNames() {
    // The locale is worked out once and captured by the returned function, so later lookups do not
    // read the environment again.
    const std::string locale = platform::x11::XdgBaseDirectories::fromEnvironment([](const char* name) {
                                   const char* value = std::getenv(name);
                                   return value ? std::optional<std::string>(value) : std::nullopt;
                               }).locale;
    // A file that can't be read within the size limit or parsed, a hidden entry and an entry
    // without a name all give no name.
    return [locale](const std::string& entry) -> std::optional<std::string> {
        const auto read = platform::x11::readBoundedFile(entry, platform::x11::installedEntryLimit);
        if (read.kind != platform::x11::BoundedRead::Kind::ok) return std::nullopt;
        const auto parsed = platform::x11::parseDesktopEntry(read.bytes, locale);
        if (!parsed || parsed->hidden || parsed->name.empty()) return std::nullopt;
        return parsed->name;
    };
}

}  // namespace

AppDelegate::AppDelegate(Environment environment)
    : environment_(std::move(environment)),
      mode_(environment_.application.mode()),
      automation_(environment_.application.uuids),
      exitGate_(environment_.application.scheduler) {}

AppDelegate::~AppDelegate() {
    // Goes first: from here on weak.lock() fails in the callbacks, so none of them reaches a
    // member that is being destroyed below.
    self_.reset();
    // The shell window reads the store, the displays and the Dock windows.
    shell_.reset();
    // The command surfaces and the hot keys were both given *store_, so they go while it still
    // exists.
    commands_.reset();
    hotKeys_.reset();
    // The provisioning reads the Dock windows' wake recovery; the Dock windows go before
    // the services they were built on.
    provisioning_.reset();
    coordinator_.reset();
}

// Reports the stage about to begin; without a trace callback it does nothing.
void AppDelegate::step(std::string_view name) const {
    if (environment_.trace) environment_.trace(name);
}

void AppDelegate::applicationDidFinishLaunching() {
    const ApplicationEnvironment& application = environment_.application;
    platform::Scheduler& scheduler = application.scheduler;
    // A background test builds the same core services but goes without the switcher, provisioning,
    // status item, hot keys, site icons and focus polling.
    const bool testing = mode_.backgroundTest();
    const std::weak_ptr<AppDelegate*> weak = self_;

    if (environment_.log)
        environment_.log(ProductIdentity::displayName(environment_.bundleInfo) + " " +
                         ProductIdentity::version(environment_.bundleInfo) + " starting");

    step("signals");
    // Installed before the store exists, so a signal during start-up has a handler. The handler
    // posts its work, and the teardown therefore does not cut into a half-finished launch step.
    environment_.host.installTerminationSignals([weak] {
        if (auto self = weak.lock()) (*self)->requestTermination(true);
    });

    // The check run needs both test mode and the argument. It returns before store_ is made, so a
    // termination request in that run is answered at once, with nothing to wait for.
    if (testing && application.launch.hasArgument("--display-dock-backend-check")) {
        step("selfChecks");
        runSelfChecks();
        return;
    }
    step("store");
    // store_ also marks how far start-up has come: while it is null, open queues URLs, the manager
    // requests return and termination does not wait for the gate.
    store_ = std::make_unique<DockStore>(application.storeEnvironment(),
                                         application.dataDirectory(environment_.dataFolderName));
    if (!testing && environment_.makeOpenPanel) store_->setOpenPanel(environment_.makeOpenPanel());
    if (!testing) store_->setApplicationNames(desktopEntryNames());
    // Connected as soon as the store exists, so that messages raised by the later steps are heard.
    followStoreMessages();

    identities_ = std::make_unique<NativeWindowScreens>(application.storageFiles(), environment_.log);
    if (!testing) {
        step("displayIdentities");
        // Loaded from the store's directory, so the store comes first, and before DisplayService
        // is built on these identities.
        identities_->load(store_->directory());
    }
    if (environment_.services.diagnosticsDirectory) environment_.services.diagnosticsDirectory(store_->directory());

    step("displays");
    spaces_ = std::make_unique<SpaceBridge>(environment_.platform.spaces(), testing);
    displays_ = std::make_unique<DisplayService>(DisplayServiceEnvironment{
        scheduler, environment_.platform.displays(), environment_.platform.workspace(),
        environment_.platform.sleepWake(), *spaces_, *identities_,
        // No system Dock takes room on this desktop.
        [] { return SystemDockReservation::State::unknown; },
        environment_.timeOfDay ? environment_.timeOfDay : [] { return std::string(); }, testing});

    step("runtime");
    if (!testing && environment_.makeBadgeSource) badges_ = environment_.makeBadgeSource();
    // Asked once here and handed to the runtime as a value; a test passes none.
    const std::optional<std::string> fileManager =
        !testing && environment_.fileManager ? environment_.fileManager() : std::nullopt;
    // The clock function keeps the clock's address, so the clock has to outlive the runtime.
    runtime_ = std::make_unique<RuntimeService>(
        RuntimeEnvironment{scheduler, environment_.platform, environment_.makeQueue, application.uuids,
                           application.fileSystem, [clock = &application.clock] { return clock->now(); }, testing,
                           fileManager, badges_},
        environment_.runtimeInjections);

    step("permissions");
    permissions_ = std::make_unique<PermissionService>(
        PermissionService::Environment{scheduler, environment_.platform.permissions(),
                                       &environment_.platform.workspace(), environment_.log},
        !testing, !environment_.permissionsFixed);
    // The new value is announced before it is held: the runtime reads it a turn later.
    QObject::connect(permissions_.get(), &PermissionService::accessibilityChanged, runtime_.get(),
                     [runtime = QPointer<RuntimeService>(runtime_.get()), &scheduler](const bool&) {
                         // The posted job is no longer tied to the connection, so it checks a
                         // QPointer: if the runtime was destroyed before that turn, the job does
                         // nothing.
                         scheduler.post("permissions.runtime", [runtime] {
                             if (runtime) runtime->accessibilityPermissionChanged();
                         });
                     });

    step("fileRecovery");
    // Made before the coordinator, which is handed the same queue. Recovery of interrupted file
    // operations is therefore requested before the coordinator exists to use it.
    fileQueue_ = environment_.makeQueue(fileQueueLabel);
    store_->recoverInterruptedFileOperations(*fileQueue_);

    step("windowPreviews");
    if (environment_.services.refreshWindowPreviews)
        environment_.services.refreshWindowPreviews(store_->config().preferences);

    step("coordinator");
    // The services above are passed by reference, which is why this step follows them and why the
    // destructor lets the coordinator go ahead of them.
    coordinator_ = environment_.coordinators.make(
        DockCoordinatorFactory::Services{*store_, *displays_, *runtime_, *permissions_, environment_.platform,
                                         scheduler, testing, fileQueue_.get(), spaces_.get()});

    if (!testing) {
        step("switcher");
        if (environment_.services.switcherCoachAnchor)
            environment_.services.switcherCoachAnchor([weak]() -> std::optional<CoachMark::Anchor> {
                // The anchor is worked out when it is asked for, so it follows the pointer and the
                // Docks as they are then.
                auto self = weak.lock();
                return self ? (*self)->switcherCoachAnchor() : std::nullopt;
            });
        // Needs the coordinator's window actions and so cannot start earlier.
        if (environment_.services.startSwitcher)
            environment_.services.startSwitcher(*store_, *runtime_, coordinator_->windowActions());
        step("provisioning");
        provisioning_ =
            std::make_unique<DisplayDockProvisioning>(*store_, *displays_, coordinator_->wakeRecovery(), scheduler);
        provisioning_->follow(scheduler);
    }

    step("automation");
    // The two callbacks use coordinator_ without a check: it has been built by now, and the
    // destructor resets self_ before it.
    automation_.connect(store_.get(), AutomationBridge::Coordinator{[weak] {
                                                                        if (auto self = weak.lock())
                                                                            (*self)->coordinator_->reconcile();
                                                                    },
                                                                    [weak] {
                                                                        if (auto self = weak.lock())
                                                                            (*self)->coordinator_->visibilityPass();
                                                                    }});
    // Receives automation_ after it has been connected to the store and the coordinator, so that
    // publishing it below offers a working bridge.
    commands_ = std::make_unique<CommandSurfaces>(CommandSurfaces::Environment{
        scheduler, environment_.platform.sleepWake(), application.storageFiles(), *store_, automation_, testing,
        environment_.bundleInfo, environment_.automationBus, environment_.log,
        [weak] {
            if (auto self = weak.lock()) (*self)->coordinator_->visibilityPass();
        },
        [weak] {
            // Opening the manager from here names no display, unlike the Dock's own request below,
            // which passes its display id on.
            if (auto self = weak.lock()) (*self)->requestManager();
        },
        [weak] {
            // A quit asked for here is not a signal, so repeating it does not force the exit past
            // a waiting gate.
            if (auto self = weak.lock()) (*self)->requestTermination(false);
        }});
    commands_->publishAutomation();
    step("shortcutsRegistration");
    commands_->startShortcutsRegistration();
    coordinator_->setOnManage([weak](const std::string& display) {
        if (auto self = weak.lock()) (*self)->requestManager(display);
    });
    // Every request for the settings window after the store's first value shows it: a
    // Dock menu's settings row, an item's editor.
    QObject::connect(&store_->settingsRequests(), &SettingsRequestState::managerPageRequestChanged, store_.get(),
                     [weak](const std::int64_t&) {
                         // With terminated_ set, a request raised during the teardown does not
                         // bring the window back.
                         if (auto self = weak.lock(); self && !(*self)->terminated_) (*self)->showManager();
                     });

    // Built now if setup is pending or in a test; otherwise the first showManager or message that
    // needs the window builds it.
    if (store_->setupPending() || testing) {
        step("shellWindow");
        installReleaseShell();
    }
    step("mainMenu");
    commands_->installMainMenu();
    if (!testing) {
        step("statusItem");
        commands_->installStatusItem();
        step("hotKeys");
        // Comes after the shell window may have been installed, so the shell's recording callback
        // has to cope with hotKeys_ still being null.
        hotKeys_ = std::make_unique<GlobalHotKeyController>(
            GlobalHotKeyController::Environment{environment_.platform.globalHotKeys(), scheduler, *store_, [weak] {
                                                    if (auto self = weak.lock())
                                                        (*self)->coordinator_->visibilityPass();
                                                }});
        hotKeys_->install();
    }

    step("reconcile");
    // The first full pass runs once the callbacks, menus and hot keys are in place, in tests as
    // well.
    coordinator_->reconcile();

    if (!testing) {
        step("siteIcons");
        if (environment_.services.startSiteIconRefresh) environment_.services.startSiteIconRefresh(*store_);
        step("focusPolling");
        commands_->startFocusPolling();
    }
    // URLs that arrived before store_ existed run after the first reconcile, in one batch taken
    // out of the queue.
    if (!incomingURLs_.waiting().empty()) {
        step("queuedURLs");
        runURLs(incomingURLs_.take());
    }
    // The window opens by itself only for a pending setup. A launch in the background leaves it
    // closed even then.
    if (!testing && !mode_.backgroundLaunch() && store_->setupPending()) {
        step("welcome");
        showManager();
    }
}

std::optional<CoachMark::Anchor> AppDelegate::switcherCoachAnchor() const {
    // The Dock of the display under the pointer (else the primary one), else the first Dock.
    const zavorovu::AppConfig& config = store_->config();
    // The pointer is compared with the display frames half-open: the left and top edges count, the
    // right and bottom ones do not. With displays spanning 0 to 1920 and 1920 to 3840, x = 1920
    // belongs to the second alone, so neighbours never both match.
    const zavorovu::Point pointer = environment_.platform.pointerInput().location();
    const std::vector<DisplayInfo>& displays = displays_->displays();
    const DisplayInfo* display = nullptr;
    for (const DisplayInfo& each : displays)
        if (pointer.x >= each.frame.minX() && pointer.x < each.frame.maxX() && pointer.y >= each.frame.minY() &&
            pointer.y < each.frame.maxY()) {
            display = &each;
            break;
        }
    if (!display)
        for (const DisplayInfo& each : displays)
            if (each.primary) {
                display = &each;
                break;
            }
    const zavorovu::DockConfig* dock = display ? DocksPaneRules::displayDock(config, *display) : nullptr;
    // A display without a Dock, or no matching display at all, falls back to the first Dock of the
    // configuration. With no Docks there is no anchor.
    if (!dock && !config.docks.empty()) dock = &config.docks.front();
    if (!dock || !coordinator_) return std::nullopt;
    return coordinator_->dockFrame(dock->id);
}

void AppDelegate::installReleaseShell() {
    // Callers need not know whether the shell exists; a second call changes nothing.
    if (shell_) return;
    const ApplicationEnvironment& application = environment_.application;
    const bool testing = mode_.backgroundTest();
    // Kept in a member because the shell gets a raw pointer to its login item: firstRunDesktop_
    // has to live as long as shell_.
    firstRunDesktop_ =
        std::make_unique<FirstRunDesktop>(application, environment_.platform.displays(), testing,
                                          environment_.firstRunTouchesDesktop, environment_.dataFolderName);
    FirstRunDesktop& desktop = *firstRunDesktop_;
    // The callbacks below capture this directly, unlike the weak ones elsewhere: the shell that
    // receives them is owned here and is reset in the destructor.
    shell_ = std::make_unique<ReleaseShell>(ReleaseShell::Environment{
        application.scheduler,
        environment_.platform.displays(),
        *store_,
        *displays_,
        *coordinator_,
        desktop.policy,
        desktop.coachMarks,
        environment_.displayName,
        testing,
        desktop.systemItems,
        desktop.starterApplications,
        desktop.homeFolder,
        desktop.loginItem.get(),
        application.uuids,
        permissions_.get(),
        WelcomeFlow::Desktop{desktop.systemDock,
                             environment_.platform.permissions().gates(platform::Permission::accessibility)},
        testing ? nullptr : &environment_.platform.desktopPictures(),
        &environment_.platform.workspace(),
        ProductIdentity::version(environment_.bundleInfo),
        environment_.services.switcherStatus,
        environment_.services.chooseSwitcher,
        environment_.services.minimizeToApplication,
        [this](bool recording) {
            // Looked up at each call, since the hot keys are built after the shell may be, and not
            // at all in a test.
            if (hotKeys_) hotKeys_->setRecording(recording);
        },
        diagnosticsReporter(
            *store_, *displays_, *coordinator_, environment_.platform.permissions(),
            ProductIdentity::version(environment_.bundleInfo),
            (environment_.bundleInfo ? environment_.bundleInfo("CFBundleVersion") : std::nullopt).value_or("213")),
        [this] { return directUninstallAvailable(); },
        [this](std::optional<bool> removeSettings) { uninstall(removeSettings); },
        [this] { return relaunch(); },
        [this]() -> QMenuBar* {
            // The main menu is installed again before its bar is read, so the shell gets the bar
            // as it stands after that.
            commands_->installMainMenu();
            return commands_->menus()->mainMenuBar();
        }});
    shell_->install();
}

void AppDelegate::followStoreMessages() {
    const std::weak_ptr<AppDelegate*> weak = self_;
    // The store announces a value before it holds it, and announces a value equal to
    // the one it holds too (a hot-key conflict comes again with each registration): a
    // message is new when it is not the one held.
    QObject::connect(store_.get(), &DockStore::messageChanged, store_.get(), [weak](const std::string& text) {
        auto self = weak.lock();
        // Relies on the signal coming before the store's own change: message() is still the
        // previous text here. If the store held "A" and announces "B", it is told; another "A" is
        // dropped.
        if (!self || text.empty() || text == (*self)->store_->message()) return;
        (*self)->tell(text, (*self)->store_->messageBesideDock());
    });
    // What the store found as it loaded (a configuration it could not read, say) was
    // held before anyone listened.
    if (!store_->message().empty()) tell(store_->message(), false);
    QObject::connect(&store_->editing(), &DockEditState::dockEditHintChanged, store_.get(),
                     [weak](const std::optional<DockEditHint>& hint) {
                         auto self = weak.lock();
                         if (!self || !hint || hint->text.empty()) return;
                         // The same order holds for hints, so the hint in editing() is the
                         // previous one and an equal hint is a repeat.
                         const DockStore& store = *(*self)->store_;
                         // A hint that says what the message just said is in the log already.
                         if (hint == store.editing().dockEditHint() || hint->text == store.message()) return;
                         if ((*self)->environment_.log)
                             (*self)->environment_.log("Dock edit hint for " + hint->dock.text() + ": " + hint->text);
                     });
}

// The log gets the text at once; showing it waits for a later turn. In a background test the log
// line is all that happens.
void AppDelegate::tell(const std::string& text, bool besideDock) {
    if (environment_.log) environment_.log("Message: " + text);
    if (mode_.backgroundTest()) return;
    // On a later turn: the store holds it by then, start-up has built what the window
    // reads, and a notice beside a Dock that tells it is up.
    const std::weak_ptr<AppDelegate*> weak = self_;
    environment_.application.scheduler.post("shell.message", [weak, besideDock] {
        auto self = weak.lock();
        // Much can happen before this turn: the delegate may be gone, the coordinator may not have
        // been built, or the teardown may have run. Each of these drops the message, which is in
        // the log already.
        if (!self || !(*self)->coordinator_ || (*self)->terminated_) return;
        AppDelegate& delegate = **self;
        // A notice beside a Dock tells it without covering anything; only where no Dock
        // shows one does the window come up.
        if (besideDock && delegate.coordinator_->showsNoticeBesideDock()) return;
        // An open stack browser shows the messages of its file verbs itself; raising
        // the manager would take the focus from it and close it.
        const QWidgetList shown = QApplication::topLevelWidgets();
        if (std::any_of(shown.begin(), shown.end(), [](const QWidget* widget) {
                return widget->isVisible() && widget->objectName() == QLatin1String("StackBrowser");
            }))
            return;
        // It comes up without the keyboard: the user may be typing elsewhere.
        if (!delegate.store_) return;
        // The shell may not exist yet, as a normal start without pending setup does not build it.
        // Calling the shell directly, not this class's showManager, also leaves managerDisplay_
        // for the request it belongs to.
        delegate.installReleaseShell();
        delegate.shell_->showManager(false);
    });
}

void AppDelegate::showManager() {
    if (!store_) return;
    installReleaseShell();
    // The display is taken out as it is used, so it serves one opening: a later request from the
    // menu does not land on the display of an earlier Dock request.
    shell_->showManager(true, std::exchange(managerDisplay_, std::nullopt));
}

void AppDelegate::requestManager(std::optional<std::string> display) {
    if (!store_) return;
    // Stored before the counter changes, because the handler of that change calls showManager,
    // which reads it. A request without a display clears one left from before.
    managerDisplay_ = std::move(display);
    SettingsRequestState& requests = store_->settingsRequests();
    const std::int64_t current = requests.managerPageRequest();
    // A counter at its end can change no more; the window still comes.
    if (current == std::numeric_limits<std::int64_t>::max()) return showManager();
    // The number itself carries no meaning here; going from 4 to 5 is what makes the signal fire
    // and the window show.
    requests.setManagerPageRequest(current + 1);
}

void AppDelegate::runSelfChecks() {
    const std::weak_ptr<AppDelegate*> weak = self_;
    // Posted so that the launch call returns before the checks run and end the process.
    environment_.application.scheduler.post("shell.self-checks", [weak] {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        // Sorted by name, as the map keeps them.
        const ShellServices& services = delegate.environment_.services;
        ShellServices::CheckResults results =
            services.runSelfChecks ? services.runSelfChecks() : ShellServices::CheckResults{};
        const ApplicationEnvironment& application = delegate.environment_.application;
        // Adds the results of the override checks, run on the data directory, to those of the
        // services, so that one list decides the exit code.
        results = DisplayDockBackendChecks::merged(
            results,
            SystemDockOverrideChecks::run(application.storageFiles(),
                                          application.dataDirectory(delegate.environment_.dataFolderName)),
            {});
        // No results at all count as a failure, so a run that checked nothing exits with 1.
        bool passed = !results.empty();
        for (const auto& [name, result] : results) {
            delegate.environment_.host.writeLine(std::string(result ? "PASS" : "FAIL") + " " + name);
            // One failure keeps passed false while the loop goes on, so every result still gets
            // its line. PASS, FAIL, PASS exits with 1.
            passed = passed && result;
        }
        delegate.environment_.host.exit(passed ? 0 : 1);
    });
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    // After start-up URLs run straight away. Before it they are filtered and queued, and
    // applicationDidFinishLaunching takes them out at its end.
    if (store_) {
        runURLs(urls);
        return;
    }
    for (const std::string& url : urls) {
        // A URL too long to be a command is not worth a place in the queue.
        if (!URLGrammar::hasScheme(url, environment_.urlScheme) || url.size() > URLGrammar::maximumLength) continue;
        // A refused offer means the queue is full: the URL is dropped with a log line, and those
        // already waiting keep their places.
        if (!incomingURLs_.offer(url) && environment_.log)
            environment_.log("URL dropped: " + std::to_string(URLQueue::limit) + " already wait for start-up");
    }
}

void AppDelegate::runURLs(const std::vector<std::string>& urls) {
    const std::weak_ptr<AppDelegate*> weak = self_;
    // The scheme is passed along because URLs coming straight from open have not been filtered by
    // it.
    URLCommands::open(urls, environment_.urlScheme,
                      URLCommands::Targets{*store_, automation_,
                                           [weak] {
                                               if (auto self = weak.lock()) (*self)->coordinator_->visibilityPass();
                                           },
                                           [weak] {
                                               if (auto self = weak.lock()) (*self)->requestManager();
                                           },
                                           environment_.log});
}

// Decided from three things: the bundle identifier, which may be missing, whether the launch
// overrides the data directory, and whether this is a background test.
bool AppDelegate::directUninstallAvailable() const {
    const auto identifier =
        environment_.bundleInfo ? environment_.bundleInfo("CFBundleIdentifier") : std::optional<std::string>{};
    return DirectUninstall::isAvailable(
        identifier, ProductIdentity::dataDirectoryOverride(environment_.application.launch).has_value(),
        mode_.backgroundTest());
}

// removeSettings has three states. No value quits without a direct uninstall; true or false
// schedules one and tells it what to do with the settings.
void AppDelegate::uninstall(std::optional<bool> removeSettings) {
    if (terminated_ || mode_.backgroundTest()) return;
    // A refused change is told by the store as usual; the uninstall goes on.
    if (store_) store_->mutate([](zavorovu::AppConfig& config) { config.preferences.erase("deepHideNativeDock"); });
    if (coordinator_)
        if (const auto giveBack = coordinator_->systemDockMenuItem(); giveBack && giveBack->action) giveBack->action();
    if (firstRunDesktop_ && firstRunDesktop_->loginItem) (void)firstRunDesktop_->loginItem->disable();
    // Only noted here. applicationWillTerminate runs it after the store has been flushed and the
    // coordinator stopped.
    if (removeSettings) pendingDirectUninstall = DirectUninstall{*removeSettings};
    requestTermination(false);
}

bool AppDelegate::relaunch() {
    if (terminated_ || mode_.backgroundTest()) return false;
    // The new process is started before this one begins to quit. If that fails, nothing has been
    // torn down yet and the application runs on.
    if (!Relaunch::start(::getpid(), QCoreApplication::applicationFilePath().toStdString(),
                         environment_.application.launch.arguments))
        return false;
    requestTermination(false);
    return true;
}

// Posted, so the menu, window or signal callback that asked has returned before the teardown
// starts.
void AppDelegate::requestTermination(bool fromSignal) {
    const std::weak_ptr<AppDelegate*> weak = self_;
    environment_.application.scheduler.post("shell.terminate", [weak, fromSignal] {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        // A signal repeated while the gate waits means the user will not wait longer.
        const bool force = fromSignal && delegate.exitGate_.isWaiting();
        if (delegate.applicationShouldTerminate(force) == TerminateReply::now) delegate.finishTermination();
    });
}

// The reply says who finishes: on now the caller goes on to finishTermination, on later the gate's
// callback does, or the teardown has already run.
AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(bool force) {
    if (!store_) return TerminateReply::now;
    if (terminated_) return TerminateReply::later;
    if (environment_.services.stopIconDownloads) environment_.services.stopIconDownloads(*store_);
    const std::weak_ptr<AppDelegate*> weak = self_;
    // Without a coordinator the gate gets null for both the system Dock and the reservation.
    const bool waits = exitGate_.request(
        *store_, coordinator_ ? coordinator_->systemDock() : nullptr,
        coordinator_ ? coordinator_->reservation() : nullptr,
        [weak] {
            if (auto self = weak.lock()) (*self)->finishTermination();
        },
        force);
    return waits ? TerminateReply::later : TerminateReply::now;
}

void AppDelegate::finishTermination() {
    // The gate's callback and requestTermination can both arrive here; the first one does the work
    // and the second returns.
    if (terminated_) return;
    applicationWillTerminate();
    environment_.host.exit(0);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    // Set before the steps below, so that settings requests and posted messages that come during
    // them are ignored and a nested call returns.
    terminated_ = true;
    ShellServices& services = environment_.services;
    step("stopSwitcher");
    // Stopped ahead of the runtime and the coordinator, whose window actions it was started with.
    if (services.stopSwitcher) services.stopSwitcher();
    if (runtime_) {
        step("stopRuntime");
        runtime_->shutdownObservation();
        if (permissions_) permissions_->shutdown();
    }
    step("closeHotKeys");
    if (hotKeys_) hotKeys_->close();
    step("stopShortcutsRegistration");
    if (commands_) commands_->stopShortcutsRegistration();
    step("stopFocusPolling");
    if (commands_) commands_->stopFocusPolling();
    if (store_) {
        step("flushStore");
        // Pending changes are written before the direct uninstall below gets to work on the same
        // directory.
        store_->flush();
    }
    if (coordinator_) {
        step("stopCoordinator");
        // Shut down but not destroyed: its system Dock and reservation are still asked about
        // recovery below.
        coordinator_->shutdown();
    }
    step("flushDiagnostics");
    if (services.flushDiagnostics) services.flushDiagnostics();
    if (pendingDirectUninstall) {
        step("directUninstall");
        // The recovery record in the data folder is what a later launch restores from.
        SystemDockTermination* systemDock = coordinator_ ? coordinator_->systemDock() : nullptr;
        ReservationTermination* reservation = coordinator_ ? coordinator_->reservation() : nullptr;
        // One reason is enough: a recovery record, a restore under way or a reservation still to
        // be restored. With a record but no restore running, recoveryPending is already true.
        const bool recoveryPending = (systemDock && (systemDock->hasRecoveryRecord() || systemDock->isRestoring())) ||
                                     (reservation && reservation->needsRestore());
        DirectUninstall::Locations locations =
            DirectUninstall::linuxLocations(environment_.application.launch, environment_.dataFolderName);
        // The directory the store really uses takes the place of the one derived from the launch.
        if (store_) locations.dataDirectory = store_->directory();
        // Taken out of the member before it runs, so the uninstall cannot run a second time.
        std::exchange(pendingDirectUninstall, std::nullopt)
            ->run(recoveryPending, locations, linuxUninstallOperations(environment_.application, environment_.log));
    }
}

}  // namespace veskadock
