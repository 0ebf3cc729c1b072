#include "VeskaDock/shell/DockWindows.h"

#include "Platform/Platform.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/systemdock/SystemDockController.h"

namespace veskadock {

namespace {

// The coordinator's parts that this application has so far.
DockCoordinatorParts parts(std::shared_ptr<SystemDockControl> systemDock) {
    DockCoordinatorParts parts;
    // This desktop has no system Dock: its service is built as not allowed.
    parts.systemDock = std::move(systemDock);
    return parts;
}

class CoordinatedDockWindows final : public DockCoordination {
public:
    CoordinatedDockWindows(const DockCoordinatorFactory::Services& services, bool displayReview,
                           const DockWindowsFactory::BundleInfo& bundleInfo, const zavorovu::StorageFiles& files)
        : systemDock_(std::make_shared<SystemDockController>(
              SystemDockController::Environment{services.store, services.scheduler, files, nullptr, nullptr,
                                                &services.displays, services.backgroundTest})),
          coordinator_(
              DockCoordinatorEnvironment{
                  services.scheduler,
                  services.platform,
                  services.store,
                  services.displays,
                  services.runtime,
                  services.permissions,
                  [displays = &services.platform.displays()](const std::string&,
                                                             const std::string& title) -> std::unique_ptr<PanelWindow> {
                      return std::make_unique<QtPanelWindow>(
                          *displays,
                          QtPanelWindow::Options{.title = QString::fromStdString(title), .compositorRunning = {}});
                  },
                  services.backgroundTest,
                  displayReview,
                  {},
                  bundleInfo},
              parts(systemDock_)) {}

    void reconcile() override { coordinator_.reconcile(); }
    void visibilityPass() override { coordinator_.visibility(); }
    const WakeRecovery& wakeRecovery() const override { return coordinator_.wakeRecovery(); }
    void setOnManage(std::function<void()> onManage) override { coordinator_.onManage = std::move(onManage); }
    void shutdown() override { coordinator_.shutdown(); }
    SystemDockTermination* systemDock() override { return systemDock_.get(); }
    std::optional<SystemDockMenuItem> systemDockMenuItem() const override { return systemDock_->statusMenuItem(); }

private:
    std::shared_ptr<SystemDockController> systemDock_;
    DockCoordinator coordinator_;
};

}  // namespace

std::unique_ptr<DockCoordination> DockWindowsFactory::make(const Services& services) {
    return std::make_unique<CoordinatedDockWindows>(services, displayReview_, bundleInfo_, files_);
}

}  // namespace veskadock
