#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/BarRestingLayout.h"
#include "VeskaDock/store/DockIconResize.h"

namespace veskadock {

class StripModel;

// While the user drags a Dock's icon size, the bar redraws itself at the dragged size
// on every display frame through the strip's pose override and resizes its panel with
// it. The store learns that the bar draws the preview only once a frame has been drawn,
// so a bar that cannot draw leaves the store publishing every size. Main thread.
class ResizePreview {
public:
    struct Hooks {
        std::function<std::optional<DockIconResize>()> dockIconResize;
        std::function<std::optional<DockIconResize>()> pendingIconResize;
        std::function<void(bool)> setDrawnByLayers;
        // The bar's resting layout inputs; none without contents.
        std::function<std::optional<BarRestingLayout::Inputs>()> layout;
        std::function<bool()> sharedItems;  // the configuration's items mode is shared
        std::function<bool()> panel;        // the bar has a panel
        std::function<bool()> departureRunning;
        std::function<bool()> closed;
        bool backgroundTest = false;
        std::function<platform::Cancellable(std::function<void()>)> startFrames;
        // Draws the bar at the preview's icon size in its pose; none: as configured.
        std::function<void(std::optional<double> iconSize, const zavorovu::MagnifiedStrip&)> present;
        // Sets the panel's content frame inside its hover envelope, making the envelope
        // when there is none.
        std::function<void(const zavorovu::Rect&)> setHoverContentFrame;
    };

    ResizePreview(StripModel& strip, Hooks hooks);
    ~ResizePreview();
    ResizePreview(const ResizePreview&) = delete;
    ResizePreview& operator=(const ResizePreview&) = delete;

    // Starts or stops the frames after each configuration of the bar.
    void update();
    void stop();
    // One display frame.
    void frame();

    bool running() const { return link_.isPending(); }
    const std::optional<double>& drawnSize() const { return size_; }

private:
    bool qualifies(const BarRestingLayout::Inputs& inputs) const;

    StripModel& strip_;
    Hooks hooks_;
    platform::ScopedCancellable link_;
    std::optional<double> size_;
    bool drawnByLayers_ = false;
    bool presented_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
