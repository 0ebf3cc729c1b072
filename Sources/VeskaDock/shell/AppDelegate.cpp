#include "VeskaDock/shell/AppDelegate.h"

#include <algorithm>

#include <QPointer>

#include "Platform/Platform.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/runtime/BadgeSampling.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/settings/SettingsRequestState.h"
#include "VeskaDock/shell/CommandSurfaces.h"
#include "VeskaDock/shell/FirstRunDesktop.h"
#include "VeskaDock/shell/GlobalHotKeyController.h"
#include "VeskaDock/shell/LinuxUninstall.h"
#include "VeskaDock/shell/PermissionService.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDock/shell/URLCommands.h"
#include "VeskaDock/store/DisplayDockProvisioning.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/OpenPanel.h"
#include "VeskaDock/systemdock/SystemDockOverrideChecks.h"

namespace veskadock {

AppDelegate::AppDelegate(Environment environment)
    : environment_(std::move(environment)),
      mode_(environment_.application.mode()),
      automation_(environment_.application.uuids),
      exitGate_(environment_.application.scheduler) {}

AppDelegate::~AppDelegate() {
    self_.reset();
    // The shell window reads the store, the displays and the Dock windows.
    shell_.reset();
    commands_.reset();
    hotKeys_.reset();
    // The provisioning reads the Dock windows' wake recovery; the Dock windows go before
    // the services they were built on.
    provisioning_.reset();
    coordinator_.reset();
}

void AppDelegate::step(std::string_view name) const {
    if (environment_.trace) environment_.trace(name);
}

void AppDelegate::applicationDidFinishLaunching() {
    const ApplicationEnvironment& application = environment_.application;
    platform::Scheduler& scheduler = application.scheduler;
    const bool testing = mode_.backgroundTest();
    const std::weak_ptr<AppDelegate*> weak = self_;

    if (environment_.log)
        environment_.log(ProductIdentity::displayName(environment_.bundleInfo) + " " +
                         ProductIdentity::version(environment_.bundleInfo) + " starting");

    step("signals");
    environment_.host.installTerminationSignals([weak] {
        if (auto self = weak.lock()) (*self)->requestTermination(true);
    });

    if (testing && application.launch.hasArgument("--display-dock-backend-check")) {
        step("selfChecks");
        runSelfChecks();
        return;
    }
    if (testing) {
        step("regressionWork");
        environment_.services.beginRegressionWork();
        regressionWork_ = true;
    }

    step("store");
    store_ = std::make_unique<DockStore>(application.storeEnvironment(),
                                         application.dataDirectory(environment_.dataFolderName));
    if (!testing && environment_.makeOpenPanel) store_->setOpenPanel(environment_.makeOpenPanel());

    identities_ = std::make_unique<NativeWindowScreens>(application.storageFiles(), environment_.log);
    if (!testing) {
        step("displayIdentities");
        identities_->load(store_->directory());
    }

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
    const std::optional<std::string> fileManager =
        !testing && environment_.fileManager ? environment_.fileManager() : std::nullopt;
    runtime_ = std::make_unique<RuntimeService>(RuntimeEnvironment{
        scheduler, environment_.platform, environment_.makeQueue, application.uuids, application.fileSystem,
        [clock = &application.clock] { return clock->now(); }, testing, fileManager, badges_});

    step("permissions");
    permissions_ = std::make_unique<PermissionService>(
        PermissionService::Environment{scheduler, environment_.platform.permissions(),
                                       &environment_.platform.workspace(), environment_.log},
        !testing, !environment_.permissionsFixed);
    // The new value is announced before it is held: the runtime reads it a turn later.
    QObject::connect(permissions_.get(), &PermissionService::accessibilityChanged, runtime_.get(),
                     [runtime = QPointer<RuntimeService>(runtime_.get()), &scheduler](const bool&) {
                         scheduler.post("permissions.runtime", [runtime] {
                             if (runtime) runtime->accessibilityPermissionChanged();
                         });
                     });

    step("fileRecovery");
    fileQueue_ = environment_.makeQueue(fileQueueLabel);
    store_->recoverInterruptedFileOperations(*fileQueue_);

    step("windowPreviews");
    environment_.services.refreshWindowPreviews(store_->config().preferences);

    step("coordinator");
    coordinator_ = environment_.coordinators.make(
        DockCoordinatorFactory::Services{*store_, *displays_, *runtime_, *permissions_, environment_.platform,
                                         scheduler, testing, fileQueue_.get(), spaces_.get()});

    if (!testing) {
        step("systemDockLock");
        environment_.services.startSystemDockLock();
        step("switcher");
        environment_.services.startSwitcher();
        step("provisioning");
        provisioning_ =
            std::make_unique<DisplayDockProvisioning>(*store_, *displays_, coordinator_->wakeRecovery(), scheduler);
        provisioning_->follow(scheduler);
    }

    step("automation");
    automation_.connect(store_.get(), AutomationBridge::Coordinator{[weak] {
                                                                        if (auto self = weak.lock())
                                                                            (*self)->coordinator_->reconcile();
                                                                    },
                                                                    [weak] {
                                                                        if (auto self = weak.lock())
                                                                            (*self)->coordinator_->visibilityPass();
                                                                    }});
    commands_ = std::make_unique<CommandSurfaces>(CommandSurfaces::Environment{
        scheduler, environment_.platform.sleepWake(), application.storageFiles(), *store_, automation_, testing,
        environment_.bundleInfo, environment_.automationBus, environment_.log,
        [weak] {
            if (auto self = weak.lock()) (*self)->coordinator_->visibilityPass();
        },
        [weak] {
            if (auto self = weak.lock()) (*self)->environment_.services.showManager();
        },
        [weak] {
            if (auto self = weak.lock()) (*self)->requestTermination(false);
        }});
    commands_->publishAutomation();
    step("shortcutsRegistration");
    environment_.services.startShortcutsRegistration(*store_);
    commands_->startShortcutsRegistration();
    coordinator_->setOnManage([weak] {
        auto self = weak.lock();
        if (!self) return;
        SettingsRequestState& requests = (*self)->store_->managerPageRequest();
        requests.setManagerPageRequest(requests.managerPageRequest() + 1);
        (*self)->showManager();
    });

    if (!testing) {
        step("updater");
        environment_.services.startUpdater();
    }
    if (store_->setupPending() || testing) {
        step("shellWindow");
        environment_.services.createShellWindow();
        installReleaseShell();
    }
    step("mainMenu");
    environment_.services.installMainMenu();
    commands_->installMainMenu();
    if (!testing) {
        step("statusItem");
        environment_.services.installStatusItem();
        commands_->installStatusItem();
        step("hotKeys");
        hotKeys_ = std::make_unique<GlobalHotKeyController>(
            GlobalHotKeyController::Environment{environment_.platform.globalHotKeys(), scheduler, *store_, [weak] {
                                                    if (auto self = weak.lock())
                                                        (*self)->coordinator_->visibilityPass();
                                                }});
        hotKeys_->install();
    }

    step("reconcile");
    coordinator_->reconcile();

    if (!testing) {
        step("siteIcons");
        environment_.services.startSiteIconRefresh(*store_);
        step("focusPolling");
        environment_.services.startFocusPolling();
        commands_->startFocusPolling();
    }
    if (!incomingURLs_.waiting().empty()) {
        step("queuedURLs");
        runURLs(incomingURLs_.take());
    }
    if (!testing && !mode_.backgroundLaunch() && store_->setupPending()) {
        step("welcome");
        showManager();
    }
}

void AppDelegate::installReleaseShell() {
    if (shell_) return;
    const ApplicationEnvironment& application = environment_.application;
    const bool testing = mode_.backgroundTest();
    firstRunDesktop_ = std::make_unique<FirstRunDesktop>(application, environment_.platform.displays(), testing,
                                                         environment_.firstRunTouchesDesktop);
    FirstRunDesktop& desktop = *firstRunDesktop_;
    shell_ = std::make_unique<ReleaseShell>(ReleaseShell::Environment{
        application.scheduler, environment_.platform.displays(), *store_, *displays_, *coordinator_, desktop.policy,
        desktop.coachMarks, environment_.displayName, testing, desktop.systemItems, desktop.starterApplications,
        desktop.homeFolder, desktop.loginItem.get(), application.uuids, permissions_.get()});
    shell_->install();
}

void AppDelegate::showManager() {
    if (!store_) return;
    installReleaseShell();
    shell_->showManager();
    environment_.services.showManager();
}

void AppDelegate::runSelfChecks() {
    const std::weak_ptr<AppDelegate*> weak = self_;
    environment_.application.scheduler.post("shell.self-checks", [weak] {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        // Sorted by name, as the map keeps them.
        ShellServices::CheckResults results = delegate.environment_.services.runSelfChecks();
        const ApplicationEnvironment& application = delegate.environment_.application;
        for (const auto& [name, result] : SystemDockOverrideChecks::run(
                 application.storageFiles(), application.dataDirectory(delegate.environment_.dataFolderName))) {
            // A name in both sets passes only when both pass.
            auto [slot, added] = results.try_emplace(name, result);
            if (!added) slot->second = slot->second && result;
        }
        bool passed = !results.empty();
        for (const auto& [name, result] : results) {
            delegate.environment_.host.writeLine(std::string(result ? "PASS" : "FAIL") + " " + name);
            passed = passed && result;
        }
        delegate.environment_.host.exit(passed ? 0 : 1);
    });
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    if (store_) {
        runURLs(urls);
        return;
    }
    for (const std::string& url : urls) {
        // A URL too long to be a command is not worth a place in the queue.
        if (!URLGrammar::hasScheme(url, environment_.urlScheme) || url.size() > URLGrammar::maximumLength) continue;
        if (!incomingURLs_.offer(url) && environment_.log)
            environment_.log("URL dropped: " + std::to_string(URLQueue::limit) + " already wait for start-up");
    }
}

void AppDelegate::runURLs(const std::vector<std::string>& urls) {
    const std::weak_ptr<AppDelegate*> weak = self_;
    URLCommands::open(urls, environment_.urlScheme,
                      URLCommands::Targets{*store_, automation_,
                                           [weak] {
                                               if (auto self = weak.lock()) (*self)->coordinator_->visibilityPass();
                                           },
                                           [this] { environment_.services.showManager(); }, environment_.log});
}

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

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(bool force) {
    if (!store_) return TerminateReply::now;
    if (terminated_) return TerminateReply::later;
    environment_.services.stopIconDownloads(*store_);
    const std::weak_ptr<AppDelegate*> weak = self_;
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
    if (terminated_) return;
    applicationWillTerminate();
    environment_.host.exit(0);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    ShellServices& services = environment_.services;
    if (coordinator_) {
        step("stopSystemDockLock");
        services.stopSystemDockLock();
    }
    step("stopSwitcher");
    services.stopSwitcher();
    if (regressionWork_) {
        step("endRegressionWork");
        services.endRegressionWork();
        regressionWork_ = false;
    }
    if (runtime_) {
        step("stopRuntime");
        runtime_->shutdownObservation();
        if (permissions_) permissions_->shutdown();
    }
    step("closeHotKeys");
    if (hotKeys_) hotKeys_->close();
    step("stopShortcutsRegistration");
    services.stopShortcutsRegistration();
    if (commands_) commands_->stopShortcutsRegistration();
    step("stopFocusPolling");
    services.stopFocusPolling();
    if (commands_) commands_->stopFocusPolling();
    if (store_) {
        step("flushStore");
        store_->flush();
    }
    if (coordinator_) {
        step("stopCoordinator");
        coordinator_->shutdown();
    }
    if (pendingDirectUninstall) {
        step("directUninstall");
        // The recovery record in the data folder is what a later launch restores from.
        SystemDockTermination* systemDock = coordinator_ ? coordinator_->systemDock() : nullptr;
        ReservationTermination* reservation = coordinator_ ? coordinator_->reservation() : nullptr;
        const bool recoveryPending = (systemDock && (systemDock->hasRecoveryRecord() || systemDock->isRestoring())) ||
                                     (reservation && reservation->needsRestore());
        DirectUninstall::Locations locations =
            DirectUninstall::linuxLocations(environment_.application.launch, environment_.dataFolderName);
        if (store_) locations.dataDirectory = store_->directory();
        std::exchange(pendingDirectUninstall, std::nullopt)
            ->run(recoveryPending, locations, linuxUninstallOperations(environment_.application, environment_.log));
    }
}

}  // namespace veskadock
