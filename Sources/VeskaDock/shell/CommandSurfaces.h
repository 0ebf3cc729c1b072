#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/shell/AutomationService.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
class SleepWake;
}  // namespace platform

namespace veskadock {

class AutomationBridge;
class DockStore;
class FocusFilterFile;
class FocusVisibilityMonitor;
class ShellMenus;
class ShortcutsRegistration;

// What the application offers to be driven from outside its Docks: the main menu, the
// status item and its menu, the automation service on the session bus with its catalog of
// Docks, and the Focus filter read from the data directory. Start-up builds it once the
// store and the bridge exist and calls each part in its place. Main thread only.
class CommandSurfaces final {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        platform::SleepWake& sleepWake;
        zavorovu::StorageFiles files;
        DockStore& store;
        AutomationBridge& bridge;
        bool backgroundTest;
        ProductIdentity::BundleInfo bundleInfo;
        // Empty or none: no automation service.
        std::function<std::optional<AutomationBus>()> automationBus;
        std::function<void(const std::string& line)> log;
        std::function<void()> visibilityPass;
        std::function<void()> showManager;
        std::function<void()> quit;
    };

    explicit CommandSurfaces(Environment environment);
    ~CommandSurfaces();
    CommandSurfaces(const CommandSurfaces&) = delete;
    CommandSurfaces& operator=(const CommandSurfaces&) = delete;

    // Each of these outside the background test only, except the main menu and the
    // registration, which holds back there by itself.
    void publishAutomation();
    void startShortcutsRegistration();
    void installMainMenu();
    void installStatusItem();
    void startFocusPolling();
    void stopShortcutsRegistration();
    void stopFocusPolling();

    AutomationService* automation() const { return automation_.get(); }
    ShellMenus* menus() const { return menus_.get(); }
    FocusVisibilityMonitor* focusMonitor() const { return focusMonitor_.get(); }

private:
    Environment environment_;
    std::unique_ptr<AutomationService> automation_;
    std::unique_ptr<ShortcutsRegistration> shortcuts_;
    std::unique_ptr<ShellMenus> menus_;
    std::unique_ptr<FocusFilterFile> focusFile_;
    // What tells the monitor of changes to the filter file; the monitor goes first.
    std::shared_ptr<void> focusWatch_;
    std::unique_ptr<FocusVisibilityMonitor> focusMonitor_;
    std::shared_ptr<CommandSurfaces*> self_ = std::make_shared<CommandSurfaces*>(this);
};

}  // namespace veskadock
