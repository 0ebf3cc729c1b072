/*
 * Creates the automation service, the catalog registration, the menus and the Focus monitor on
 * demand and wires them to one shared environment. A part that already exists is kept, so repeated
 * calls do not build a second one. Catalogs flow from the registration to the automation service,
 * and Focus readings from the filter file through the monitor to the bridge. Callbacks that may
 * run late hold a weak pointer to self_, which the destructor drops before it takes down the
 * parts.
 */
#include "VeskaDock/shell/CommandSurfaces.h"

#include <QApplication>

#include "Platform/Scheduler.h"
#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/FocusFileWatch.h"
#include "VeskaDock/shell/FocusVisibilityMonitor.h"
#include "VeskaDock/shell/ShellMenus.h"
#include "VeskaDock/shell/ShortcutsRegistration.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

CommandSurfaces::CommandSurfaces(Environment environment) : environment_(std::move(environment)) {
    // Reads the member, not the parameter, which has been moved from by now.
    environment_.bridge.setLog(environment_.log);
}

CommandSurfaces::~CommandSurfaces() {
    // Goes first, so that a callback run during the teardown below finds its weak pointer expired
    // and leaves the parts alone. The monitor follows while the filter file and its watch still
    // exist, since its callbacks use both; those two go with the members after this body.
    self_.reset();
    focusMonitor_.reset();
    menus_.reset();
    shortcuts_.reset();
    automation_.reset();
}

void CommandSurfaces::publishAutomation() {
    if (environment_.backgroundTest || automation_ || !environment_.automationBus) return;
    std::optional<AutomationBus> bus = environment_.automationBus();
    // Without a bus automation_ stays empty, so a later call asks again.
    if (!bus) return;
    automation_ = std::make_unique<AutomationService>(
        AutomationService::Environment{environment_.bridge, environment_.scheduler, environment_.log});
    automation_->publish(bus->connection, bus->serviceName);
}

void CommandSurfaces::startShortcutsRegistration() {
    if (!shortcuts_) {
        const std::weak_ptr<CommandSurfaces*> weak = self_;
        shortcuts_ = std::make_unique<ShortcutsRegistration>(
            environment_.scheduler, [testing = environment_.backgroundTest] { return !testing; },
            [weak](const DockCatalog& catalog) {
                // Looks for the service at the time of the announcement, so the registration may
                // start before the service is published; a catalog that arrives until then is not
                // announced.
                if (auto self = weak.lock(); self && (*self)->automation_)
                    (*self)->automation_->announceCatalog(catalog);
            });
    }
    shortcuts_->start(environment_.store);
}

void CommandSurfaces::installMainMenu() {
    if (menus_) return;
    menus_ = std::make_unique<ShellMenus>(
        ShellMenus::Environment{environment_.store,
                                ProductIdentity::displayName(environment_.bundleInfo),
                                ProductIdentity::version(environment_.bundleInfo),
                                environment_.visibilityPass,
                                environment_.showManager,
                                environment_.quit,
                                // No system Dock on this desktop; a transfer is cancelled through its control.
                                {},
                                {},
                                {},
                                [] { return QApplication::focusWidget(); }});
}

void CommandSurfaces::installStatusItem() {
    if (environment_.backgroundTest) return;
    // The status item is installed through menus_, so the menus are built here if no call has done
    // so yet.
    installMainMenu();
    if (!menus_->installStatusItem() && environment_.log)
        environment_.log("No system tray on this desktop: the status item is left out");
}

void CommandSurfaces::startFocusPolling() {
    if (!focusMonitor_) {
        const std::weak_ptr<CommandSurfaces*> weak = self_;
        // Made before the monitor, whose callbacks use focusFile_ without a null check.
        focusFile_ =
            std::make_unique<FocusFilterFile>(environment_.files, environment_.store.directory(), environment_.log);
        focusMonitor_ = std::make_unique<FocusVisibilityMonitor>(FocusVisibilityMonitor::Environment{
            environment_.scheduler, &environment_.sleepWake,
            [weak, scheduler = &environment_.scheduler](std::function<void(std::optional<FocusReading>)> done) {
                // Answered on a later turn, as a reading from elsewhere would be.
                scheduler->post("shell.focus-read", [weak, done = std::move(done)] {
                    // The object may have gone between the post and this turn. The answer is given
                    // either way, with no reading in that case, so the asker is not left waiting.
                    auto self = weak.lock();
                    done(self ? (*self)->focusFile_->read() : std::nullopt);
                });
            },
            [bridge = &environment_.bridge](const std::optional<zavorovu::FocusDockSelection>& selection) {
                bridge->setFocusSelection(selection);
            },
            [bridge = &environment_.bridge]() -> std::optional<zavorovu::Uuid> { return bridge->focusRevision(); }, 5,
            !environment_.backgroundTest,
            // The file's folder tells of its changes: nothing polls it.
            [this](std::function<void()> changed) {
                auto watch = std::make_shared<FocusFileWatch>(environment_.store.directory(), focusFile_->path(),
                                                              std::move(changed));
                // This member is the owner of the watch; the monitor gets a handle with only a
                // weak pointer, which does not keep the watch alive. A new subscription replaces
                // the watch held before.
                focusWatch_ = watch;
                return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(watch));
            }});
    }
    focusMonitor_->start();
}

void CommandSurfaces::stopShortcutsRegistration() {
    // The registration is kept, so a later start uses the same object; without an earlier start
    // this does nothing.
    if (shortcuts_) shortcuts_->stop();
}

void CommandSurfaces::stopFocusPolling() {
    if (focusMonitor_) focusMonitor_->stop();
}

}  // namespace veskadock
