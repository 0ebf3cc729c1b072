#pragma once

#include <memory>

#include "VeskaDock/bar/QuitDeparture.h"
#include "VeskaDock/bar/ResizePreview.h"
#include "VeskaDock/strip/BounceOverlays.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
class Displays;
class Scheduler;
}  // namespace platform

namespace veskadock {

class DockBarView;
class DockPanel;
class DockStore;
class PanelState;
class RuntimeService;

// Connects a bar view's frame-driven motion to the runtime model, the store and the
// panel: the launch hop of its items in overlays, the departure of a quitting
// application's icon, and the icon-size preview. The panel and its state may go before
// it: once released, nothing it runs reaches them. Main thread.
class BarMotionWiring {
public:
    struct Services {
        platform::Scheduler& scheduler;
        DockStore& store;
        RuntimeService& runtime;
        // For the overlays' screen coordinates; none: no overlays are made.
        platform::Displays* screens = nullptr;
        bool backgroundTest = false;
        // The departure's activation lines; none: not logged.
        std::function<void(const ActivationLogMessage&)> log = {};
    };

    BarMotionWiring(Services services, zavorovu::Uuid dock, DockBarView& view, DockPanel& panel, PanelState& state);
    ~BarMotionWiring();
    BarMotionWiring(const BarMotionWiring&) = delete;
    BarMotionWiring& operator=(const BarMotionWiring&) = delete;

    // After each configuration of the bar.
    void configured();
    // The panel and its state are gone, or about to go: what still runs (a departure
    // ending at teardown) draws on the bar alone.
    void releasePanel();
    // The hover may not move the pose while a departure draws.
    bool hoverFrozen() const { return frozen_; }
    void setPointer(std::optional<double> pointer) { pointer_ = pointer; }
    // The hover's side of a departure, installed by the bar: held while the icon leaves,
    // then settled (snapping at the next configuration when asked); whether it eases.
    std::function<void(bool held)> holdHover;
    std::function<void(bool snapNext)> settleHover;
    std::function<bool()> hoverEasing;

    BounceOverlays& bounces() { return *bounces_; }
    QuitDeparture& departure() { return *departure_; }
    ResizePreview& resizePreview() { return *preview_; }

private:
    std::optional<BarRestingLayout::Inputs> layoutInputs() const;
    platform::Cancellable frames(std::function<void()> block);

    Services services_;
    zavorovu::Uuid dock_;
    DockBarView& view_;
    // None once released.
    DockPanel* panel_;
    PanelState* state_;
    bool frozen_ = false;
    std::optional<double> pointer_;
    std::unique_ptr<BounceOverlays> bounces_;
    std::unique_ptr<QuitDeparture> departure_;
    std::unique_ptr<ResizePreview> preview_;
};

}  // namespace veskadock
