#include "VeskaDock/hover/DockNameSurface.h"

#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Rect;
namespace geo = panelGeometry;

DockNameSurface::DockNameSurface(std::unique_ptr<DockNameWindow> window) : window_(std::move(window)) {}

void DockNameSurface::prepareCanvas(const DockPanel* parent, Edge edge, const Rect& label) {
    // Only a Dock in its enlarged hover state keeps a canvas: elsewhere the label's own
    // window is smaller than any canvas and moves rarely.
    if (!parent || !parent->hoverEnvelope()) {
        anchor_.reset();
        if (!canvas_) return;
        canvas_.reset();
        if (!geo::isEmpty(frame_) && window_->frame() != frame_) window_->setFrame(frame_);
        placeLabel();
        return;
    }
    const Rect dock = parent->window().frame();
    const CanvasAnchor anchor{parent, dock, edge};
    if (canvas_ && anchor_ == anchor) return;
    // The Dock's window and the area beside it, towards the screen's interior, where its
    // labels can appear.
    Rect shift{0, 0, 0, 0};
    switch (edge) {
        case Edge::bottom:
        case Edge::floating: shift.y = 100; break;
        case Edge::top: shift.y = -100; break;
        case Edge::left: shift.x = 296; break;
        case Edge::right: shift.x = -296; break;
    }
    const Rect moved{dock.x + shift.x, dock.y + shift.y, dock.w, dock.h};
    const bool across = edge == Edge::left || edge == Edge::right;
    Rect area = geo::integral(geo::insetBy(geo::united(dock, moved), across ? -12 : -152, across ? -64 : -12));
    area = geo::integral(geo::united(area, geo::insetBy(label, -12, -12)));
    // Kept to the Dock's display: beyond its edge the window would lie over the next one.
    if (const auto& display = parent->presentationDisplay()) {
        const Rect onDisplay = geo::intersection(area, display->frame);
        if (!geo::isEmpty(onDisplay)) area = onDisplay;
    }
    anchor_ = anchor;
    setCanvas(area);
}

void DockNameSurface::setCanvas(const std::optional<Rect>& canvas) {
    if (canvas == canvas_) return;
    canvas_ = canvas;
    if (canvas_) {
        if (window_->frame() != *canvas_) window_->setFrame(*canvas_);
    } else if (!geo::isEmpty(frame_) && window_->frame() != frame_) {
        window_->setFrame(frame_);
    }
    placeLabel();
}

void DockNameSurface::resetCanvas() {
    anchor_.reset();
    setCanvas(std::nullopt);
}

void DockNameSurface::placeLabel() {
    if (geo::isEmpty(frame_) || !label_) return;
    const Rect origin = canvas_ ? *canvas_ : window_->frame();
    const Rect local{frame_.x - origin.x, frame_.y - origin.y, frame_.w, frame_.h};
    if (placed_ && placed_->first == *label_ && placed_->second == local) return;
    placed_.emplace(*label_, local);
    window_->setBubble(*label_, local);
}

void DockNameSurface::setFrame(const Rect& frame, bool) {
    frame_ = frame;
    if (!canvas_ && window_->frame() != frame) window_->setFrame(frame);
    placeLabel();
}

void DockNameSurface::setSlideFrame(const Rect& frame, const std::optional<Rect>&) { setFrame(frame, false); }

}  // namespace veskadock
