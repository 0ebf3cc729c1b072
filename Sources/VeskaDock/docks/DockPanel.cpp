/*
 * Places a Dock's content in a native window whose frame may be larger than the content: a
 * requested frame is snapped to pixels, the window is committed, and the content is kept relative
 * to the window's origin. Plain frames, hover envelopes and edge slides are modes of that
 * placement, and a plain frame ends the other two. Once the bound display is found lost, the
 * suppressed flag stops native frame changes and ordering front until a later bind finds a display
 * available. Pointer events pass from the window to the content for hover, menus and the divider
 * cursor.
 */
#include "VeskaDock/docks/DockPanel.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "VeskaDock/docks/PanelGeometry.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/rules/DockReveal.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;
namespace geo = panelGeometry;

namespace {

// A scale of zero, below zero or not finite would make every frame NaN or infinite.
double usableScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1; }

Point center(const Rect& rect) { return {rect.midX(), rect.midY()}; }

// Shortest text that reads back as the same double, independent of the locale: 2.0 gives "2". The
// longest such text fits the 32 bytes, so the result needs no error check.
std::string number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

DockPanel::DockPanel(std::unique_ptr<PanelWindow> window, Environment environment)
    : window_(std::move(window)), environment_(std::move(environment)) {
    // The handler holds a bare this, so it must not outlive the panel; the destructor takes it out
    // again.
    window_->setEventHandler([this](const platform::PointerEvent& event) { return sendEvent(event); });
}

DockPanel::~DockPanel() { window_->setEventHandler({}); }

// An empty name counts as missing, so the order is display name, bundle name, then the built-in
// one.
std::string DockPanel::title(const std::optional<std::string>& displayName,
                             const std::optional<std::string>& bundleName, const std::string& dockName) {
    const std::string product = displayName && !displayName->empty() ? *displayName
                                : bundleName && !bundleName->empty() ? *bundleName
                                                                     : std::string("Wharfline");
    return zavorovu::LF("%@ · %@", product, dockName);
}

std::string DockPanel::describe(Point point) { return "{" + number(point.x) + ", " + number(point.y) + "}"; }

Rect DockPanel::alignedDockFrame(const Rect& frame, Edge edge, double scale) {
    const double s = usableScale(scale);
    // An even number of device pixels lets a centred length split into two whole halves. At scale
    // 1 a width of 101 becomes 102, so a snapped centre at 300 puts the sides at 249 and 351, both
    // on pixels.
    const auto evenPixels = [s](double length) { return std::ceil(s * length / 2) * 2 / s; };
    const auto wholePixels = [s](double length) { return std::ceil(s * length) / s; };
    const auto snap = [s](double value) { return std::round(s * value) / s; };
    Rect aligned;
    switch (edge) {
        case Edge::bottom:
        case Edge::top:
            aligned.w = evenPixels(frame.w);
            aligned.h = wholePixels(frame.h);
            aligned.x = snap(frame.midX()) - aligned.w / 2;
            // The side at the screen edge is the one snapped; rounding the height up moves only
            // the far side, so the Dock does not drift off its edge.
            aligned.y = edge == Edge::bottom ? snap(frame.minY()) : snap(frame.maxY()) - aligned.h;
            break;
        case Edge::left:
        case Edge::right:
            aligned.w = wholePixels(frame.w);
            aligned.h = evenPixels(frame.h);
            aligned.x = edge == Edge::left ? snap(frame.minX()) : snap(frame.maxX()) - aligned.w;
            aligned.y = snap(frame.midY()) - aligned.h / 2;
            break;
        case Edge::floating:
            aligned.w = evenPixels(frame.w);
            aligned.h = evenPixels(frame.h);
            aligned.x = snap(frame.midX()) - aligned.w / 2;
            aligned.y = snap(frame.midY()) - aligned.h / 2;
            break;
    }
    return aligned;
}

// Stretches the window over the strip between the Dock and its screen edge, so that strip belongs
// to the window too. With the display at y 0, a bottom Dock at y 8 and 60 high becomes y 0 and 68
// high; its far side stays at 68.
Rect DockPanel::coveringEdgeGutter(const Rect& rect, Edge edge, const std::optional<DisplayInfo>& display) {
    if (!display) return rect;
    // A gap of zero or less needs no cover, and one above 24 is left open.
    const auto covers = [](double gap) { return gap > 0 && gap <= 24; };
    Rect covered = rect;
    switch (edge) {
        case Edge::bottom: {
            const double gap = rect.minY() - display->frame.minY();
            if (covers(gap)) {
                covered.y = display->frame.minY();
                covered.h += gap;
            }
            break;
        }
        case Edge::top: {
            // The top of the area below the menu bar.
            const double gap = display->visibleFrame.maxY() - rect.maxY();
            if (covers(gap)) covered.h += gap;
            break;
        }
        case Edge::left: {
            const double gap = rect.minX() - display->frame.minX();
            if (covers(gap)) {
                covered.x = display->frame.minX();
                covered.w += gap;
            }
            break;
        }
        case Edge::right: {
            const double gap = display->frame.maxX() - rect.maxX();
            if (covers(gap)) covered.w += gap;
            break;
        }
        case Edge::floating: break;
    }
    return covered;
}

// Returns true when a suppression was lifted or the display's frame, scale or number changed. The
// first bind returns false, having nothing to compare with. Lifting only clears the flag here;
// alpha and window order are not touched.
bool DockPanel::bindPresentationDisplay(const DisplayInfo& display, AvailabilityCheck isAvailable) {
    const auto previous = std::exchange(display_, display);
    displayIsAvailable_ = std::move(isAvailable);
    if (!previous) installMoveObservers();
    if (suppressed_ && displayIsAvailable_ && displayIsAvailable_(display.number, true)) {
        suppressed_ = false;
        return true;
    }
    if (!previous) return false;
    return previous->frame != display.frame || previous->scale != display.scale || previous->number != display.number;
}

// Two ways to notice a lost display: a move out of its frame, and a change of the window's screen.
// The second passes true for checkScreens, which goes on to the availability check. Both end in
// suppressIfDisplayLost, so leaving a display that is still available does nothing.
void DockPanel::installMoveObservers() {
    if (!moveObservers_.empty()) return;
    moveObservers_.emplace_back(window_->addMoveObserver([this] {
        if (suppressed_ || !display_) return;
        if (!geo::contains(display_->frame, window_->frame())) suppressIfDisplayLost(false);
    }));
    moveObservers_.emplace_back(window_->addScreenObserver([this] {
        if (!display_) return;
        const auto screen = window_->screenNumber();
        if (!screen || *screen != display_->number) suppressIfDisplayLost(true);
    }));
}

void DockPanel::suppressPresentation() {
    if (suppressed_) return;
    // Set before the window is hidden, so a move observer or a nested call arriving during the
    // hide returns early and the loss is reported once.
    suppressed_ = true;
    window_->setAlpha(0);
    orderOutForDisplayChange();
    if (onPresentationDisplayLost) onPresentationDisplayLost();
}

// True means the panel is suppressed, now or from before. Without a bound display or an
// availability check nothing counts as lost.
bool DockPanel::suppressIfDisplayLost(bool checkScreens) {
    if (suppressed_) return true;
    if (!display_ || !displayIsAvailable_) return false;
    if (displayIsAvailable_(display_->number, checkScreens)) return false;
    suppressed_ = true;
    window_->setAlpha(0);
    orderOutForDisplayChange();
    if (onPresentationDisplayLost) onPresentationDisplayLost();
    return true;
}

// Children go out before their parent. The panel's own window goes through orderOut() so the
// callback, the divider cursor and the suspended input are handled as in a normal hide.
void DockPanel::orderOutTree(PanelWindow& window) {
    for (auto* child : window.children())
        if (child) orderOutTree(*child);
    if (&window == window_.get())
        orderOut();
    else
        window.orderOut();
}

void DockPanel::orderOutForDisplayChange() { orderOutTree(*window_); }

Rect DockPanel::dockContentFrame() const {
    if (!hasViewport_) return window_->frame();
    const Rect frame = window_->frame();
    // The stored frame is relative to the window, so the window's origin brings it back to screen
    // coordinates. During a slide only the part inside the clipping window counts.
    const Rect content = geo::offset(logicalFrame_, frame.x, frame.y);
    if (slideFrame_) return geo::intersection(content, frame);
    return content;
}

// A sliding Dock contains no point. Otherwise the plate as presented is preferred over the logical
// frame, and the gutter towards the screen edge counts as part of the surface.
bool DockPanel::dockSurfaceContains(Point point) const {
    if (slideFrame_) return false;
    std::optional<Rect> plate = content_ ? content_->presentedPlateScreenFrame() : std::nullopt;
    const Rect surface = plate ? *plate : dockContentFrame();
    if (geo::contains(surface, point)) return true;
    if (!display_) return false;
    return zavorovu::DockReveal::containsEdgeGutter(point, geo::insetBy(surface, -0.01, -0.01), display_->frame,
                                                    contentEdge);
}

std::optional<double> DockPanel::windowScreenScale() const {
    const auto screen = window_->screenNumber();
    if (!screen || !environment_.displays) return std::nullopt;
    for (const auto& candidate : environment_.displays->screens())
        if (candidate.number == *screen) return candidate.backingScale;
    return std::nullopt;
}

// The middle of the request picks the scale: the bound display first, then whichever screen holds
// that point, then the window's current screen, then 1.
double DockPanel::backingScale(const Rect& request) const {
    const Point middle = center(request);
    if (display_ && geo::contains(display_->frame, middle)) return usableScale(display_->scale);
    if (environment_.displays) {
        for (const auto& screen : environment_.displays->screens())
            if (geo::contains(screen.frame, middle)) return usableScale(screen.backingScale);
    }
    return usableScale(windowScreenScale().value_or(1));
}

void DockPanel::commitWindowFrame(const Rect& frame, bool display) {
    if (suppressed_) return;
    // An unchanged frame is skipped unless display asks for the commit anyway; the counter
    // therefore counts frames really handed to the window.
    if (frame == window_->frame() && !display) return;
    ++nativeFrameCommits_;
    window_->setFrame(frame);
}

void DockPanel::placeHost(const Rect& hostInWindow) {
    // Counts changes of size only; a pure move still updates the content frame below.
    if (hostInWindow.w != hostFrame_.w || hostInWindow.h != hostFrame_.h) ++sizeCommits_;
    if (hostInWindow != hostFrame_) {
        hostFrame_ = hostInWindow;
        window_->setContentFrame(hostInWindow);
    }
}

void DockPanel::resumeMouseInput() {
    // Undoes only a suspension set by updateHoverInput; if the window ignores the pointer for
    // another reason, that stays as it is.
    if (!hoverInputSuspended_) return;
    hoverInputSuspended_ = false;
    window_->setIgnoresMouseEvents(false);
}

// Only a window with a hover envelope gets an input region, because it is larger than what it
// shows. Outside that mode the region is cleared.
void DockPanel::updateInputRegion() {
    std::optional<Rect> region;
    if (hoverEnvelope_) {
        const auto bounds = content_ ? content_->hoverInputBounds() : std::nullopt;
        region = bounds ? *bounds : dockContentFrame();
    }
    if (region != window_->inputRegion()) window_->setInputRegion(region);
}

void DockPanel::setFrame(const Rect& frame, bool display) {
    if (suppressed_) return;
    if (display_ && !geo::contains(display_->frame, frame) && suppressIfDisplayLost(false)) return;
    // Without a viewport the window takes the frame as given, with no snapping and no separate
    // content placement.
    if (!hasViewport_) {
        window_->setFrame(frame);
        return;
    }
    slideFrame_.reset();
    if (clipsSlide_) {
        clipsSlide_ = false;
        window_->setClipsContent(false);
    }
    const Rect aligned = alignedDockFrame(frame, contentEdge, backingScale(frame));
    requestedLogicalFrame_ = aligned;
    if (hoverEnvelope_) {
        // Must come before the envelope is dropped: updateHoverInput returns early without one, so
        // it could no longer end the suspension.
        resumeMouseInput();
        hoverEnvelope_.reset();
    }
    commitWindowFrame(coveringEdgeGutter(geo::integral(aligned), contentEdge, display_), display);
    // Read back from the window, since the commit covers whole units and perhaps the gutter. At
    // scale 2 an aligned x of 100.5 gives a window at 100 and a logical x of 0.5.
    const Rect origin = window_->frame();
    logicalFrame_ = geo::offset(aligned, -origin.x, -origin.y);
    placeHost(logicalFrame_);
    updateInputRegion();
    if (content_) content_->layoutNow();
}

// Keeps the window at an envelope large enough for the hover effect and moves the content inside
// it, so most frames need no native resize. Without retainingEnvelope or a viewport it is a plain
// setFrame.
void DockPanel::setHoverContentFrame(const Rect& frame, bool retainingEnvelope) {
    if (!retainingEnvelope || !hasViewport_) return setFrame(frame, false);
    const double scale = usableScale(content_ && content_->preferredBackingScale() ? *content_->preferredBackingScale()
                                                                                   : windowScreenScale().value_or(1));
    const Rect aligned = alignedDockFrame(frame, contentEdge, scale);
    requestedLogicalFrame_ = aligned;
    // Clips what the window gets, not the stored envelope. If nothing would be left, the unclipped
    // envelope is used, so the window never becomes empty.
    const auto onDisplay = [this](const Rect& envelope) {
        if (!display_) return envelope;
        const Rect clipped = geo::intersection(envelope, display_->frame);
        return geo::isEmpty(clipped) ? envelope : clipped;
    };
    if (!content_) {
        const Rect envelope = geo::united(hoverEnvelope_.value_or(window_->frame()), geo::integral(aligned));
        hoverEnvelope_ = envelope;
        commitWindowFrame(envelope);
    } else if (!hoverEnvelope_) {
        hoverEnvelope_ = coveringEdgeGutter(content_->maximumWindowFrame(aligned), contentEdge, display_);
        commitWindowFrame(onDisplay(*hoverEnvelope_));
    } else if (resizeEnvelope && !geo::contains(*hoverEnvelope_, aligned)) {
        // A quarter of the Dock's size is added on each side, so further small growth fits without
        // another commit: a width of 400 reserves 600.
        const Rect grown =
            geo::integral(geo::united(*hoverEnvelope_, geo::insetBy(aligned, -aligned.w / 4, -aligned.h / 4)));
        hoverEnvelope_ = coveringEdgeGutter(grown, contentEdge, display_);
        commitWindowFrame(onDisplay(grown));
    }
    const Rect origin = window_->frame();
    logicalFrame_ = geo::offset(aligned, -origin.x, -origin.y);
    // Each branch above leaves an envelope set or finds one, so the dereference holds. The offset
    // can be negative: an envelope at x -20 in a window clipped to x 0 puts the host at -20.
    placeHost(geo::offset(*hoverEnvelope_, -origin.x, -origin.y));
    // The content's hover bounds follow its geometry for this frame.
    if (content_) content_->synchronizeGeometry();
    updateInputRegion();
}

// The window stays at the viewport while the content moves through it, clipped. The lost-display
// check uses the viewport, because the frame itself is expected to leave the display.
void DockPanel::setSlideFrame(const Rect& frame, const Rect& viewport) {
    if (!hasViewport_ || geo::isEmpty(viewport) || suppressed_) return;
    if (display_ && !geo::contains(display_->frame, viewport) && suppressIfDisplayLost(false)) return;
    // Taken from the bound display rather than from the frame's middle, which may already lie on a
    // neighbouring screen during the slide.
    const double scale = usableScale(display_ ? display_->scale : windowScreenScale().value_or(1));
    const Rect aligned = alignedDockFrame(frame, contentEdge, scale);
    slideFrame_ = frame;
    requestedLogicalFrame_ = aligned;
    if (!clipsSlide_) {
        clipsSlide_ = true;
        window_->setClipsContent(true);
    }
    commitWindowFrame(viewport);
    const Rect origin = window_->frame();
    const double previousWidth = hostFrame_.w;
    const double previousHeight = hostFrame_.h;
    logicalFrame_ = geo::offset(aligned, -origin.x, -origin.y);
    placeHost(logicalFrame_);
    if (!content_) return;
    // A full layout is due only when the host's size changed; a pure move just brings the geometry
    // up to date.
    if (hostFrame_.w != previousWidth || hostFrame_.h != previousHeight)
        content_->layoutNow();
    else
        content_->synchronizeGeometry();
}

void DockPanel::setFrameOrigin(Point origin) {
    if (suppressed_) return;
    Rect moved = window_->frame();
    moved.x = origin.x;
    moved.y = origin.y;
    if (display_ && !geo::contains(display_->frame, moved) && suppressIfDisplayLost(false)) return;
    window_->setFrame(moved);
}

// Leaving the display is not blocked by itself, only when the display turns out to be lost. An
// unknown screen is not treated as a mismatch.
bool DockPanel::shouldBlockMove(const Rect& rect, std::optional<platform::DisplayNumber> screen) {
    if (suppressed_) return true;
    if (!display_) return false;
    if (!geo::contains(display_->frame, rect) || (screen && *screen != display_->number))
        return suppressIfDisplayLost(false);
    return false;
}

Rect DockPanel::constrainFrameRect(const Rect& proposed, std::optional<platform::DisplayNumber> screen) {
    if (suppressed_) return window_->frame();
    // Our windows are not constrained by the platform: the proposal stands unless the
    // display it leaves is gone.
    if (shouldBlockMove(proposed, screen)) return window_->frame();
    return proposed;
}

void DockPanel::orderFrontRegardless() {
    if (suppressed_) return;
    window_->orderFront();
}

void DockPanel::orderOut() {
    if (environment_.orderedOut) environment_.orderedOut();
    if (content_) content_->clearDividerCursor();
    // A window hidden while its input was suspended would otherwise still ignore the pointer when
    // shown again.
    resumeMouseInput();
    window_->orderOut();
}

void DockPanel::close() {
    // Observers go first and the content is dropped before the window closes, so callbacks during
    // the close cannot start a suppression or reach the content.
    moveObservers_.clear();
    hasViewport_ = false;
    resumeMouseInput();
    requestedLogicalFrame_.reset();
    hoverEnvelope_.reset();
    content_ = nullptr;
    window_->close();
}

// Lets the pointer through where the envelope is larger than the content. A window that ignores
// the pointer receives no pointer events, so ending the suspension depends on calls made with
// points from elsewhere.
void DockPanel::updateHoverInput(Point point) {
    if (environment_.backgroundTest || !hoverEnvelope_ || !window_->isVisible() || !content_) return;
    const bool inside = content_->containsHoverInput(point);
    // The two differ exactly when the state already fits: inside and not suspended, or outside and
    // suspended.
    if (inside != hoverInputSuspended_) return;  // no change is due
    // A drag or a held click keeps the window it started on.
    if (environment_.pointer && environment_.pointer->pressedButtons() != 0) return;
    if (!inside) {
        // Already ignored for another reason: the flag stays false, so resumeMouseInput will not
        // undo what this method did not set.
        if (window_->ignoresMouseEvents()) return;
        hoverInputSuspended_ = true;
        window_->setIgnoresMouseEvents(true);
    } else {
        hoverInputSuspended_ = false;
        window_->setIgnoresMouseEvents(false);
    }
}

// An item's own anchor wins; otherwise the hit test decides. The result is null when neither has
// one.
DockMenuAnchor* DockPanel::secondaryMenuAnchor(Point point) {
    if (!content_ || !hasViewport_) return nullptr;
    if (auto* anchor = content_->itemMenuAnchor(point)) {
        if (environment_.log) environment_.log(ActivationLogMessage::dockSecondaryRouted(point));
        return anchor;
    }
    const auto hit = content_->hitTest(point);
    if (environment_.log) environment_.log(ActivationLogMessage::dockSecondaryDown(point, hit.view));
    return hit.anchor;
}

// True means the event was consumed: tracked by the hover envelope or answered with a menu. A
// secondary click whose menu does not open falls through and is reported as not consumed.
bool DockPanel::sendEvent(const platform::PointerEvent& event) {
    using platform::PointerEventType;
    if (event.type == PointerEventType::mouseMoved && hoverEnvelope_ && content_ &&
        content_->trackCompositedHover(event))
        return true;
    const bool secondary =
        event.type == PointerEventType::rightMouseDown ||
        (event.type == PointerEventType::leftMouseDown && event.modifiers.contains(platform::Modifier::control));
    if (secondary) {
        if (auto* anchor = secondaryMenuAnchor(event.location); anchor && anchor->openMenu(event, event.location))
            return true;
    }
    if (content_ && (event.type == PointerEventType::leftMouseUp || event.type == PointerEventType::mouseMoved ||
                     event.type == PointerEventType::leftMouseDragged)) {
        // The pointer's current place is preferred, as the event's location may be older by the
        // time it is handled.
        content_->refreshDividerCursor(environment_.pointer ? environment_.pointer->location() : event.location);
    }
    return false;
}

}  // namespace veskadock
