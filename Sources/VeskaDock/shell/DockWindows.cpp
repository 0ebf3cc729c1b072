#include "VeskaDock/shell/DockWindows.h"

#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/QtPanelWindow.h"

namespace veskadock {

namespace {

// The pictures every bar shows: one provider, one queue, one cache.
struct BarArtwork {
    BarArtwork(const DockCoordinatorFactory::Services& services, const DockWindowsFactory::IconsMaker& makeIcons)
        : icons(makeIcons ? makeIcons(services.backgroundTest) : nullptr),
          queue(icons ? std::make_unique<platform::ThreadedSerialQueue>(services.scheduler,
                                                                        DockWindowsFactory::iconQueueLabel)
                      : nullptr),
          cache(icons ? std::make_unique<IconCache>(*icons, services.scheduler, *queue) : nullptr) {}

    std::unique_ptr<platform::IconProvider> icons;
    std::unique_ptr<platform::ThreadedSerialQueue> queue;
    std::unique_ptr<IconCache> cache;
};

// Each entry's bar view and its hover.
DockCoordinatorParts barParts(const DockCoordinatorFactory::Services& services, IconCache* icons) {
    platform::Platform& platform = services.platform;
    DockBarServices bars{services.scheduler,
                         platform.appearance(),
                         services.store,
                         services.runtime,
                         services.displays,
                         icons,
                         [&platform] { return platform.pointerInput().location(); }};
    DockCoordinatorParts parts;
    parts.makeEntryParts = [bars](const std::string& key, DockPanel& panel, PanelState& state) {
        return DockBarContent::makeParts(bars, key, panel, state);
    };
    parts.shownItems = [runtime = &services.runtime](const zavorovu::DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display.frame);
    };
    return parts;
}

class CoordinatedDockWindows final : public DockCoordination {
public:
    CoordinatedDockWindows(const DockCoordinatorFactory::Services& services, bool displayReview,
                           const DockWindowsFactory::BundleInfo& bundleInfo,
                           const DockWindowsFactory::IconsMaker& makeIcons)
        : artwork_(services, makeIcons),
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
              barParts(services, artwork_.cache.get())) {}

    void reconcile() override { coordinator_.reconcile(); }
    void visibilityPass() override { coordinator_.visibility(); }
    const WakeRecovery& wakeRecovery() const override { return coordinator_.wakeRecovery(); }
    void setOnManage(std::function<void()> onManage) override { coordinator_.onManage = std::move(onManage); }
    void shutdown() override { coordinator_.shutdown(); }

private:
    // Before the coordinator: its bars use the cache to the end.
    BarArtwork artwork_;
    DockCoordinator coordinator_;
};

}  // namespace

std::unique_ptr<DockCoordination> DockWindowsFactory::make(const Services& services) {
    return std::make_unique<CoordinatedDockWindows>(services, displayReview_, bundleInfo_, makeIcons_);
}

}  // namespace veskadock
