#pragma once

#include <optional>

#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelWindow.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A window surface the animator moves, shows and hides. Frames are in screen space.
class PanelSurface {
public:
    virtual ~PanelSurface() = default;
    // The current visible frame.
    virtual zavorovu::Rect frame() const = 0;
    // The frame a new motion starts from.
    virtual zavorovu::Rect animationFrame() const = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool isVisible() const = 0;
    virtual void setFrame(const zavorovu::Rect& frame, bool display) = 0;
    // A frame during a slide, clipped to the viewport when one is given.
    virtual void setSlideFrame(const zavorovu::Rect& frame, const std::optional<zavorovu::Rect>& viewport) = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    // The Dock panel behind the surface, when it is one.
    virtual DockPanel* dockPanel() { return nullptr; }
};

// The surface of a Dock panel, or of a plain panel window (the hover grip's).
class NativePanelSurface final : public PanelSurface {
public:
    // In the background test mode the surface never goes on screen.
    NativePanelSurface(DockPanel& panel, bool backgroundTest);
    NativePanelSurface(PanelWindow& window, bool backgroundTest);

    zavorovu::Rect frame() const override;
    zavorovu::Rect animationFrame() const override;
    double alphaValue() const override { return window_.alpha(); }
    void setAlphaValue(double alpha) override { window_.setAlpha(alpha); }
    bool ignoresMouseEvents() const override { return window_.ignoresMouseEvents(); }
    void setIgnoresMouseEvents(bool ignores) override { window_.setIgnoresMouseEvents(ignores); }
    bool isVisible() const override { return window_.isVisible(); }
    void setFrame(const zavorovu::Rect& frame, bool display) override;
    void setSlideFrame(const zavorovu::Rect& frame, const std::optional<zavorovu::Rect>& viewport) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    DockPanel* dockPanel() override { return panel_; }

private:
    DockPanel* panel_ = nullptr;
    PanelWindow& window_;
    bool backgroundTest_;
};

}  // namespace veskadock
