#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SerialQueue.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/shell/ApplicationEnvironment.h"
#include "VeskaDock/shell/ApplicationExitGate.h"
#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/AutomationService.h"
#include "VeskaDock/shell/DirectUninstall.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/shell/URLCommand.h"

namespace platform {
class Platform;
}

namespace veskadock {

class BadgeSource;
class CommandSurfaces;
class DisplayDockProvisioning;
class DisplayService;
class DockStore;
class GlobalHotKeyController;
class FirstRunDesktop;
class NativeWindowScreens;
class OpenPanel;
class PermissionService;
class ReleaseShell;
class RuntimeService;
class SpaceBridge;

// Owner of every long-lived service of the running application: builds them at launch
// in a fixed order, and stops them in order through the exit gate. In a background test
// every step that touches the live system is left out; a check run runs only its checks.
// Main thread only.
class AppDelegate final {
public:
    // The label of the queue that file work runs on.
    static constexpr const char* fileQueueLabel = "zidiv.edadadova.folder-copy";
    static constexpr std::size_t queuedURLLimit = URLQueue::limit;

    struct Environment {
        const ApplicationEnvironment& application;
        platform::Platform& platform;
        ShellHost& host;
        ShellServices& services;
        DockCoordinatorFactory& coordinators;
        // A serial queue of its own for each label.
        std::function<std::shared_ptr<platform::SerialQueue>(const std::string& label)> makeQueue;
        // The panel the store shows to pick files; not asked for in a background test.
        std::function<std::shared_ptr<OpenPanel>()> makeOpenPanel;
        // Where badges come from; not asked for in a background test. None: no badges.
        std::function<std::shared_ptr<BadgeSource>()> makeBadgeSource;
        // The local time of day, for the display service's stamp.
        std::function<std::string()> timeOfDay;
        // The bundle's data folder name and URL scheme.
        std::optional<std::string> dataFolderName;
        std::string urlScheme = "wharfline";
        // Lines for the system log.
        std::function<void(const std::string& line)> log;
        // Told the name of each step of start-up and shutdown as it runs.
        std::function<void(std::string_view step)> trace;
        // The bundle's information values (names, version); empty: the defaults.
        ProductIdentity::BundleInfo bundleInfo;
        // Where automations reach the application; empty or none: nowhere. Not asked for
        // in a background test.
        std::function<std::optional<AutomationBus>()> automationBus;
        // The product's display name, for the shell window.
        std::string displayName = "Wharfline";
        // Whether the first run reads this desktop's default applications and writes
        // its login item; tests of the delegate leave the machine alone.
        bool firstRunTouchesDesktop = false;
        // The platform's permissions never change while the process runs (the X server
        // gates none): they are read once, never polled.
        bool permissionsFixed = false;
        // The runtime model's readers that later subsystems replace; each empty one keeps
        // the model's own.
        RuntimeInjections runtimeInjections = {};
        // The bundle identifier of the desktop's file manager, as running applications
        // report theirs; not asked for in a background test. None: the desktop names none.
        std::function<std::optional<std::string>()> fileManager = {};
    };

    explicit AppDelegate(Environment environment);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The start-up, once the event loop runs.
    void applicationDidFinishLaunching();

    // URLs the platform hands over, carried out in order; those of another scheme are
    // skipped. Before the store exists the first four are kept for the end of start-up,
    // the rest dropped.
    void open(const std::vector<std::string>& urls);

    // Asks to quit on the next turn of the main loop, through the exit gate. A repeated
    // signal while the gate waits for file transfers stops that wait.
    void requestTermination(bool fromSignal);

    enum class TerminateReply { now, later };
    // Whether the application may end now; `later` holds it until the gate is done,
    // which then ends it through `applicationWillTerminate` and the host.
    TerminateReply applicationShouldTerminate(bool force = false);
    // Stops the services in order; once.
    void applicationWillTerminate();

    // Shows the shell window (the welcome flow while setup is pending), building it first.
    void showManager();
    // What every road to the settings window asks: the store's page request, whose change
    // shows the window on its Docks page; on the given display when it opens, else on the
    // pointer's.
    void requestManager(std::optional<std::string> display = std::nullopt);
    ReleaseShell* shell() const { return shell_.get(); }
    // Set by the uninstall command before it quits; run as the last step of termination.
    std::optional<DirectUninstall> pendingDirectUninstall;
    // Whether the uninstall may also take the settings away (the direct build on its own
    // data folder).
    bool directUninstallAvailable() const;
    // The About pane's uninstall: the Docks stop hiding the system Dock, which is given
    // back; the login item goes; the application quits, removing its settings at the end
    // when `removeSettings` holds true.
    void uninstall(std::optional<bool> removeSettings);
    // The About pane's relaunch: a helper starts the application again once this
    // process has ended, and it quits the usual way; false when the helper did not start.
    bool relaunch();
    FirstRunDesktop* firstRunDesktop() const { return firstRunDesktop_.get(); }

    DockStore* store() const { return store_.get(); }
    DisplayService* displays() const { return displays_.get(); }
    RuntimeService* runtime() const { return runtime_.get(); }
    PermissionService* permissions() const { return permissions_.get(); }
    DockCoordination* coordinator() const { return coordinator_.get(); }
    DisplayDockProvisioning* provisioning() const { return provisioning_.get(); }
    const AutomationBridge& automation() const { return automation_; }
    CommandSurfaces* commands() const { return commands_.get(); }
    GlobalHotKeyController* hotKeys() const { return hotKeys_.get(); }
    const ApplicationExitGate& exitGate() const { return exitGate_; }
    const std::vector<std::string>& queuedURLs() const { return incomingURLs_.waiting(); }

private:
    void step(std::string_view name) const;
    void runSelfChecks();
    void finishTermination();
    void runURLs(const std::vector<std::string>& urls);
    void installReleaseShell();
    // The display the next opening of the settings window asks for.
    std::optional<std::string> managerDisplay_;
    std::optional<CoachMark::Anchor> switcherCoachAnchor() const;
    // Until the notices have a place of their own, the store's messages go to the log
    // and show in the shell window; its Dock edit hints go to the log.
    void followStoreMessages();
    // A message of the store: logged, and outside a background test shown in the shell
    // window, unless `besideDock` and a notice beside a Dock shows it.
    void tell(const std::string& text, bool besideDock);

    Environment environment_;
    const ExecutionMode mode_;
    std::unique_ptr<NativeWindowScreens> identities_;
    std::unique_ptr<SpaceBridge> spaces_;
    std::unique_ptr<DockStore> store_;
    // Goes before the store: its running job finishes while the store still exists.
    std::shared_ptr<platform::SerialQueue> fileQueue_;
    std::unique_ptr<DisplayService> displays_;
    std::shared_ptr<BadgeSource> badges_;
    std::unique_ptr<RuntimeService> runtime_;
    std::unique_ptr<PermissionService> permissions_;
    std::unique_ptr<DockCoordination> coordinator_;
    std::unique_ptr<DisplayDockProvisioning> provisioning_;
    std::unique_ptr<GlobalHotKeyController> hotKeys_;
    std::unique_ptr<FirstRunDesktop> firstRunDesktop_;
    std::unique_ptr<ReleaseShell> shell_;
    AutomationBridge automation_;
    std::unique_ptr<CommandSurfaces> commands_;
    URLQueue incomingURLs_;
    bool terminationRequested_ = false;
    bool terminated_ = false;
    ApplicationExitGate exitGate_;
    std::shared_ptr<AppDelegate*> self_ = std::make_shared<AppDelegate*>(this);
};

}  // namespace veskadock
