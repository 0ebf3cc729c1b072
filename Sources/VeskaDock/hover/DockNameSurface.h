#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/docks/PanelSurface.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

class DockPanel;
class PanelWindow;

// What a name label shows: the bubble, its tip and its texts.
struct DockNameBubble {
    std::string name;                       // as shown: one line
    std::string detail;                     // as shown; empty: no second line
    zavorovu::Rect frame;                   // the label with its tip, screen space (y up)
    zavorovu::Rect body;                    // the bubble inside the frame, frame-local (y up)
    std::optional<zavorovu::Edge> tipEdge;  // the Dock's side; none: no tip
    double tip = 0;                         // the tip's centre along the bubble
    friend bool operator==(const DockNameBubble&, const DockNameBubble&) = default;
};

// The window that carries a name label. It never takes the pointer or the focus. Frames
// are in screen space. Main thread.
class DockNameWindow {
public:
    virtual ~DockNameWindow() = default;
    virtual zavorovu::Rect frame() const = 0;
    virtual void setFrame(const zavorovu::Rect& frame) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual bool isVisible() const = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // The bubble to draw, and where it lies in the window: window-local, y up from the
    // window's bottom-left corner.
    virtual void setBubble(const DockNameBubble& bubble, const zavorovu::Rect& local) = 0;
    // The Dock window the label belongs to (the window manager keeps it with that one);
    // none: on its own.
    virtual void setParent(const PanelWindow* parent) = 0;
    virtual const PanelWindow* parent() const = 0;
};

// The name label's window as the fade animator drives it. While the Dock below holds its
// enlarged hover window, the window is made once into a transparent canvas over the Dock
// and the area where labels appear, and the label moves inside it: hovering along the
// Dock moves no window. Otherwise the window has the label's own frame. Main thread.
class DockNameSurface final : public PanelSurface {
public:
    static constexpr double showDuration = 0.1;
    static constexpr double hideDuration = 0.08;
    using Label = DockNameBubble;

    explicit DockNameSurface(std::unique_ptr<DockNameWindow> window);

    DockNameWindow& window() { return *window_; }
    const DockNameWindow& window() const { return *window_; }
    const std::optional<zavorovu::Rect>& canvas() const { return canvas_; }

    // The bubble the next placement draws.
    void setLabel(const Label& label) { label_ = label; }
    // Chooses the canvas, or the label's own frame, before the label is placed there.
    void prepareCanvas(const DockPanel* parent, zavorovu::Edge edge, const zavorovu::Rect& label);
    // The window takes the canvas frame, or (none) the label's frame.
    void setCanvas(const std::optional<zavorovu::Rect>& canvas);
    // No canvas until the next one is prepared.
    void resetCanvas();
    // Draws the bubble where the label's frame says, inside the window.
    void placeLabel();

    // PanelSurface: the frames are the label's own, never the canvas.
    zavorovu::Rect frame() const override { return frame_; }
    zavorovu::Rect animationFrame() const override { return frame_; }
    double alphaValue() const override { return window_->alpha(); }
    void setAlphaValue(double alpha) override { window_->setAlpha(alpha); }
    // The label never takes the pointer.
    bool ignoresMouseEvents() const override { return true; }
    void setIgnoresMouseEvents(bool) override {}
    bool isVisible() const override { return window_->isVisible(); }
    void setFrame(const zavorovu::Rect& frame, bool display) override;
    // The label never slides: the viewport is not used.
    void setSlideFrame(const zavorovu::Rect& frame, const std::optional<zavorovu::Rect>& viewport) override;
    void orderFrontRegardless() override { window_->orderFront(); }
    void orderOut() override { window_->orderOut(); }

private:
    struct CanvasAnchor {
        const DockPanel* parent = nullptr;
        zavorovu::Rect frame;
        zavorovu::Edge edge = zavorovu::Edge::bottom;
        friend bool operator==(const CanvasAnchor&, const CanvasAnchor&) = default;
    };

    std::unique_ptr<DockNameWindow> window_;
    std::optional<zavorovu::Rect> canvas_;
    std::optional<CanvasAnchor> anchor_;
    zavorovu::Rect frame_{};
    std::optional<Label> label_;
    // What the window was last given to draw, and where.
    std::optional<std::pair<Label, zavorovu::Rect>> placed_;
};

}  // namespace veskadock
