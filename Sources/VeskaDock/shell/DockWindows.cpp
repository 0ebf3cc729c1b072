#include "VeskaDock/shell/DockWindows.h"

#include "Platform/Platform.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

namespace {

class CoordinatedDockWindows final : public DockCoordination {
public:
    CoordinatedDockWindows(const DockCoordinatorFactory::Services& services, bool displayReview,
                           const DockWindowsFactory::BundleInfo& bundleInfo)
        : store_(services.store),
          coordinator_(DockCoordinatorEnvironment{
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
              bundleInfo}) {}

    void reconcile() override { coordinator_.reconcile(); }
    void visibilityPass() override { coordinator_.visibility(); }
    const WakeRecovery& wakeRecovery() const override { return coordinator_.wakeRecovery(); }
    void setOnManage(std::function<void()> onManage) override { coordinator_.onManage = std::move(onManage); }
    void shutdown() override { coordinator_.shutdown(); }
    std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid& dockID) override {
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (entry.dockID != dockID || !entry.panel || !entry.panel->window().isVisible()) continue;
            const DockPanel& panel = *entry.panel;
            const zavorovu::DockConfig* dock = findDock(store_.config(), dockID);
            return CoachMark::Anchor{
                CoachMark::anchorFrame(panel.window().frame(),
                                       panel.hasViewport() ? std::optional(panel.logicalFrame()) : std::nullopt,
                                       panel.slideFrame()),
                dock ? dock->placement.edge : zavorovu::Edge::bottom};
        }
        return std::nullopt;
    }

private:
    DockStore& store_;
    DockCoordinator coordinator_;
};

}  // namespace

std::unique_ptr<DockCoordination> DockWindowsFactory::make(const Services& services) {
    return std::make_unique<CoordinatedDockWindows>(services, displayReview_, bundleInfo_);
}

}  // namespace veskadock
