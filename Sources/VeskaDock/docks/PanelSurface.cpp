/*
 * Lets the animator drive a Dock panel or a bare window through one interface. Frame and ordering
 * calls take the panel's route when panel_ is set and fall back to window_ otherwise, while alpha,
 * mouse and visibility calls go to window_ in both cases.
 */
#include "VeskaDock/docks/PanelSurface.h"

#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {

using zavorovu::Rect;

NativePanelSurface::NativePanelSurface(DockPanel& panel, bool backgroundTest)
    : panel_(&panel), window_(panel.window()), backgroundTest_(backgroundTest) {}

NativePanelSurface::NativePanelSurface(PanelWindow& window, bool backgroundTest)
    : window_(window), backgroundTest_(backgroundTest) {}

Rect NativePanelSurface::frame() const { return panel_ ? panel_->dockContentFrame() : window_.frame(); }

Rect NativePanelSurface::animationFrame() const {
    if (!panel_) return window_.frame();
    // A slide frame takes precedence, so a motion that interrupts a slide continues from it.
    if (panel_->slideFrame()) return *panel_->slideFrame();
    if (!panel_->hasViewport()) return window_.frame();
    const Rect origin = window_.frame();
    // The logical frame is shifted by the window's origin: with the window at (100, 50), one at
    // (10, 5) gives (110, 55).
    return panelGeometry::offset(panel_->logicalFrame(), origin.x, origin.y);
}

void NativePanelSurface::setFrame(const Rect& frame, bool display) {
    if (panel_)
        panel_->setFrame(frame, display);
    else
        window_.setFrame(frame);
}

void NativePanelSurface::setSlideFrame(const Rect& frame, const std::optional<Rect>& viewport) {
    if (panel_ && viewport)
        panel_->setSlideFrame(frame, *viewport);
    else
        setFrame(frame, false);
}

void NativePanelSurface::orderFrontRegardless() {
    if (backgroundTest_) return;
    if (panel_)
        panel_->orderFrontRegardless();
    else
        window_.orderFront();
}

void NativePanelSurface::orderOut() {
    if (panel_)
        panel_->orderOut();
    else
        window_.orderOut();
}

}  // namespace veskadock
