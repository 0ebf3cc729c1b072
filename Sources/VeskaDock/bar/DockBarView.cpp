/*
 * Draws one Dock's bar as a Qt widget, places its controls and icon strip, and turns mouse and
 * drag events into callbacks for its owner. recompute derives placement, axis, handle side, fit,
 * content and controls from the stored inputs; relayout then turns these and the current pose into
 * child geometry, strip frames, blur and repaint regions. New inputs take the whole path, while a
 * new panel frame or hover pose needs relayout alone. Screen rectangles count y upward and widget
 * rectangles downward, so conversions go through the panel's view rectangle. Once closed_ is set,
 * recompute and relayout return at once.
 */
#include "VeskaDock/bar/DockBarView.h"

#include <cmath>
#include <limits>
#include <utility>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWindow>

#include "Platform/Scheduler.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DockBarGeometry.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/StripClickTarget.h"
#include "VeskaDock/strip/StripPose.h"
#include "VeskaDock/view/SquirclePath.h"
#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"

namespace veskadock {

using namespace DockBarRules;

DockBarView::DockBarView(platform::Scheduler& scheduler, platform::Appearance& appearance, ExpansionControls& controls,
                         QWidget* parent)
    : QWidget(parent), scheduler_(scheduler), appearance_(appearance), controls_(controls) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    // The callbacks below are stored in other objects, so those that reach the bar hold a
    // QPointer, which turns null when the widget is destroyed, and test it first.
    const QPointer<DockBarView> self(this);
    StripHooks hooks;
    // Presented frames are screen rectangles; the strip covers the whole view then.
    hooks.presentedOrigin = [self](const zavorovu::Rect& frame) -> std::optional<StripPoint> {
        if (!self || !self->panel_) return std::nullopt;
        const zavorovu::Rect& view = self->panel_->view;
        // Flips y from screen to widget: with a view whose minX is 100 and maxY is 90, a frame
        // with minX 130 and maxY 70 starts at x 30, y 20.
        return StripPoint{frame.minX() - view.minX(), view.maxY() - frame.maxY()};
    };
    hooks.layerPoseFacts = [self] {
        LayerPoseFacts facts;
        if (!self || !self->panel_) return facts;
        facts.hoverEnvelope = self->panel_->envelope.has_value();
        facts.pointerPresent = self->panel_->pointerPresent && self->panel_->pointerPresent();
        return facts;
    };
    hooks.refreshBounces = [self] {
        if (self && self->refreshBounces) self->refreshBounces();
    };
    hooks.hasBounceOverlays = [self] { return self && self->hasBounceOverlays && self->hasBounceOverlays(); };
    hooks.posed = [self] {
        if (self && self->followBounces) self->followBounces();
    };
    hooks.hasBounceOverlay = [self](const std::string& id) {
        return self && self->hasBounceOverlay && self->hasBounceOverlay(id);
    };
    hooks.surfaceContains = [self](zavorovu::Point point) {
        if (!self || !self->panel_) return false;
        if (self->plateScreenFrame_) {
            const zavorovu::Rect& p = *self->plateScreenFrame_;
            // The plate is half open, so a point on its right or upper border is not taken here.
            // The panel's own test may still accept it.
            if (point.x >= p.minX() && point.x < p.maxX() && point.y >= p.minY() && point.y < p.maxY()) return true;
        }
        return self->panel_->surfaceContains && self->panel_->surfaceContains(point);
    };
    hooks.activatePrimary = [self](const DockRenderedItem& entry, PrimaryActivation activation) {
        if (!self || !self->activatePrimary) return;
        // The keys come from the stored press and not from the release, so letting go of a
        // modifier in between does not change the activation. Without a press, as when something
        // else activates the icon, no modifier counts.
        const platform::ModifierFlags modifiers = self->press_ ? self->press_->modifiers : platform::ModifierFlags{};
        self->activatePrimary(entry, activation, modifiers);
    };
    hooks.hasWindow = [self] { return self && self->panel_.has_value(); };
    hooks.startFrames = [&scheduler](std::function<void()> block) {
        return scheduler.every(1.0 / 60, "strip.drag-frames", std::move(block));
    };
    hooks.cellScreenRect = [self](const StripCell& cell) -> std::optional<zavorovu::Rect> {
        return self ? self->presentedCellScreenFrame(cell) : std::nullopt;
    };
    strip_ = new DockStripView(scheduler_, std::move(hooks), this);
    clickTarget_ = std::make_shared<StripClickTarget>(scheduler_, pressModifiers_);
    // The press's own icon decides where a release still clicks; the target has no bounds.
    clickTarget_->reaches = [self](zavorovu::Point at) {
        if (!self || !self->press_) return false;
        const auto entry = self->entryAt(at);
        return entry && entry->id == self->press_->entry;
    };
    clickTarget_->onPress = [self] {
        if (self) self->pressClicked();
    };
    // Gone during the drag, the bar's press is over as well.
    clickTarget_->dragBegan = [self](const ClickEvent&) { return !self || self->beginPressDrag(); };
    clickTarget_->longPressed = [self](const ClickEvent&) { return self && self->pressHeld(); };
    setAcceptDrops(true);
    grip_ = new DragGripView(this);
    collapse_ = new CollapseControlView(controls_, false, this);
    folded_ = new CollapseControlView(controls_, true, this);
    overflow_ = new OverflowButton(this);
    connect(collapse_, &QAbstractButton::clicked, this, [this] {
        if (actions_.setExpanded) actions_.setExpanded(false);
    });
    connect(folded_, &QAbstractButton::clicked, this, [this] {
        if (actions_.setExpanded) actions_.setExpanded(true);
    });
    // The action runs first, and the flag then flips from whatever value it holds by that time, so
    // a change made inside the action is taken into account.
    connect(overflow_, &QAbstractButton::clicked, this, [this] {
        if (actions_.overflowPressed) actions_.overflowPressed();
        setOverflowShown(!overflowShown_);
    });
    appearanceObserver_ = appearance_.observe([this](const platform::AppearanceState&) { applyAppearance(); });
    // Needs all the children built, because it reaches the grip and, through recompute, places the
    // controls and the strip. restingPose reads the strip's input, so it follows this first pass,
    // and a second recompute lays out with its result.
    setActions({});
    pose_ = restingPose();
    recompute();
    applyAppearance();
}

DockBarView::~DockBarView() = default;

// Takes new panel frames, or none, and lays out again. Fit, content and controls stay as they are,
// since none of them depends on the panel.
void DockBarView::setPanel(std::optional<DockBarPanelFrames> panel) {
    if (closed_) return;
    panel_ = std::move(panel);
    relayout();
}

// Lays out the magnification with no pointer over it, from the strip's input. Before the strip has
// one, an empty list without a length limit stands in; relayout sets a pose without items aside
// and uses the fitted lengths.
zavorovu::MagnifiedStrip DockBarView::restingPose() const {
    if (const DockStripInput* input = strip_ ? strip_->model().input() : nullptr) {
        const MagnificationInputs m = magnificationInputs(*input, false);
        return zavorovu::PreparedDockMagnification(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                   m.lengthLimit)
            .layout(std::nullopt);
    }
    return zavorovu::PreparedDockMagnification({}, {}, 0, 48, 1, std::numeric_limits<double>::infinity())
        .layout(std::nullopt);
}

// Stores the pose and raises the model's layout generation but moves nothing yet. The geometry
// follows in presentHoverPose or synchronizeGeometry, so several poses prepared between two frames
// cost one layout.
void DockBarView::prepareHoverPose(const zavorovu::MagnifiedStrip& pose) {
    if (closed_) return;
    // A hover pose is one of the configured size: the size preview's pose stands meanwhile.
    if (previewIconSize_) return;
    pose_ = pose;
    StripModel& model = strip_->model();
    if (!model.closed() && model.input()) {
        model.currentPose = pose;
        ++model.layoutGeneration;
    }
    hoverGeometryPending_ = true;
}

void DockBarView::presentHoverPose() {
    if (closed_) return;
    // The flag is already down if synchronizeGeometry ran since the pose was prepared, which saves
    // a second layout. The commit is counted either way.
    if (hoverGeometryPending_) synchronizeGeometry();
    ++poseCommits_;
}

void DockBarView::presentIconSizePreview(std::optional<double> iconSize, const zavorovu::MagnifiedStrip& pose) {
    // Ending a preview that is not running does nothing, so a repeated call with no size costs no
    // recompute.
    if (closed_ || (!iconSize && !previewIconSize_)) return;
    previewIconSize_ = iconSize;
    if (iconSize) {
        pose_ = pose;
        // The strip gets no new input while the preview lasts; fit, controls and plate follow the
        // preview size, and the icons follow the given pose.
        recompute(false);
        return;
    }
    // The preview's pose no longer suits the configured size, so the resting one replaces it
    // before the full recompute lays out and feeds the strip.
    pose_ = restingPose();
    recompute();
}

void DockBarView::synchronizeGeometry() {
    // relayout calls out, for instance to followBounces, and such a callback may ask for the
    // geometry again. The flag turns that nested call into a no-op instead of a recursion.
    if (closed_ || layingOut_) return;
    layingOut_ = true;
    relayout();
    layingOut_ = false;
    hoverGeometryPending_ = false;
}

void DockBarView::close() {
    if (closed_) return;
    // Set before anything below runs, so that callbacks which come back into the bar find it
    // closed, and a second close returns at once.
    closed_ = true;
    press_.reset();
    clickTarget_->pressLost();
    // The flag is cleared before the callback, so the resize cannot be ended twice. The argument
    // false marks an end without a release; mouseReleaseEvent passes true.
    if (std::exchange(resizing_, false) && resizeEnded) resizeEnded(false);
    animation_.cancel();
    // A file drag over a closing bar leaves no trace.
    if (std::exchange(fileDrag_, false) && fileDragLeft) fileDragLeft();
    dragZone_.reset();
    dragInfo_.reset();
    strip_->model().close();
    // With the panel and the stored frames gone, the queries for screen frames answer none instead
    // of places the bar has left.
    panel_.reset();
    plateScreenFrame_.reset();
    presentedStripScreenFrame_.reset();
    chromeScreenFrames_.clear();
    for (QWidget* child : std::initializer_list<QWidget*>{grip_, collapse_, folded_, overflow_, strip_}) child->hide();
    hide();
}

// The Dock's own rectangle within a widget that may be larger than it. A view at 0, 0 of 500 by
// 200 holding a logical frame at x 50, y 0 of 400 by 80 gives x 50, y 200 - 80 = 120, with the
// size unchanged. Without a logical frame the whole widget counts.
ViewRect DockBarView::logicalRect() const {
    const ViewRect bounds{0, 0, double(width()), double(height())};
    if (!panel_ || !panel_->logical) return bounds;
    const zavorovu::Rect& v = panel_->view;
    const zavorovu::Rect& l = *panel_->logical;
    return {l.minX() - v.minX(), v.maxY() - l.maxY(), l.w, l.h};
}

namespace {

std::optional<zavorovu::Rect> controlFrame(const QWidget* view, const QWidget* control,
                                           const std::function<zavorovu::Rect(const ViewRect&)>& toScreen) {
    // isVisibleTo asks whether the control would show if the bar did, so a control placed in a bar
    // that is itself hidden still has a frame.
    if (!control->isVisibleTo(view)) return std::nullopt;
    const QRect g = control->geometry();
    return toScreen(ViewRect{double(g.x()), double(g.y()), double(g.width()), double(g.height())});
}

}  // namespace

std::optional<zavorovu::Rect> DockBarView::gripScreenFrame() const {
    if (closed_ || !panel_) return std::nullopt;
    return controlFrame(this, grip_, [this](const ViewRect& r) { return toScreen(r); });
}

std::optional<zavorovu::Rect> DockBarView::overflowScreenFrame() const {
    if (closed_ || !panel_) return std::nullopt;
    return controlFrame(this, overflow_, [this](const ViewRect& r) { return toScreen(r); });
}

std::optional<zavorovu::Rect> DockBarView::collapseControlScreenFrame() const {
    if (closed_ || !panel_) return std::nullopt;
    return controlFrame(this, collapse_, [this](const ViewRect& r) { return toScreen(r); });
}

// Callers must have checked panel_, which is read here without a test. The local bottom edge
// becomes the lower screen y: with the view's maxY at 200, a rectangle at y 120 and 80 high starts
// at screen y 0.
zavorovu::Rect DockBarView::toScreen(const ViewRect& local) const {
    const zavorovu::Rect& v = panel_->view;
    return {v.minX() + local.x, v.maxY() - local.bottom(), local.w, local.h};
}

// The strip as the pose presents it: along, the slot the layout gave the posed length;
// across, resting against the side that faces the screen edge, so that magnified icons
// grow away from the edge.
ViewRect DockBarView::presentedStripRect() const {
    zavorovu::MagnifiedStrip along = pose_;
    along.offset = 0;  // the panel's frame is already shifted by it
    const double icon = fit_.style.iconSize;
    // A pose thinner than an icon, such as one without items, is raised to the icon size, so the
    // strip has at least an icon's thickness.
    if (along.crossSize < icon) along.crossSize = icon;
    // The length comes from the slot and not from the pose: when relayout set the pose aside, the
    // slot holds the resting length and the pose's own would not match it.
    along.length = vertical_ ? layout_.strip.h : layout_.strip.w;
    return StripPose::presentedStripFrame(layout_.strip, icon, along, vertical_, contentEdge_);
}

std::optional<zavorovu::Rect> DockBarView::presentedCellScreenFrame(const StripCell& cell) const {
    if (!presentedStripScreenFrame_) return std::nullopt;
    return StripCellGeometry::toScreen(*presentedStripScreenFrame_, cell.presentedRect);
}

std::optional<double> DockBarView::restingStripCenter() const {
    if (!presentedStripScreenFrame_) return std::nullopt;
    const zavorovu::Rect& rest = inputs_.restingFrame;
    // An empty resting frame means that none has been set yet; the presented strip then has to
    // serve.
    if (rest.w > 0 && rest.h > 0) {
        // The slot keeps its place from the middle of the Dock's frame in every pose, and
        // the resting frame does not move with the pixel alignment of a magnified one.
        const ViewRect l = logicalRect();
        const ViewRect& slot = layout_.strip;
        // Carries the slot's distance from the middle of the logical rectangle over to the resting
        // frame. In a row, a slot centred at 260 in a rectangle centred at 250 lies 10 right of
        // the frame's middle, so a midX of 500 gives 510. A column subtracts, because widget y
        // runs down and screen y up.
        return vertical_ ? rest.midY() - ((slot.y + slot.h / 2) - (l.y + l.h / 2))
                         : rest.midX() + ((slot.x + slot.w / 2) - (l.x + l.w / 2));
    }
    const zavorovu::Rect& f = *presentedStripScreenFrame_;
    // Items run down a column: the offset moves its centre down the screen.
    return vertical_ ? f.midY() + pose_.offset : f.midX() - pose_.offset;
}

void DockBarView::setArtwork(IconCache* cache) {
    // Faces are rendered only for a strip its own window presents.
    strip_->model().directPresentation = cache != nullptr;
    strip_->setArtwork(cache);
}

void DockBarView::setInputs(DockBarInputs inputs) {
    if (closed_) return;
    ++configurations_;
    // Both old values are read before the new inputs replace them, since closesOverflow looks at
    // the change and not at the state.
    const ContentDecision before = decision_;
    const bool wasVisible = inputs_.panelVisible;
    inputs_ = std::move(inputs);
    recompute();
    if (closesOverflow(before, decision_, wasVisible, inputs_.panelVisible)) setOverflowShown(false);
}

// A new resting frame can alter just one result of recompute, the handle's side, so the pass is
// skipped unless that side changes. The strip needs no new input for it.
void DockBarView::setRestingFrame(const zavorovu::Rect& frame) {
    if (closed_ || frame == inputs_.restingFrame) return;
    inputs_.restingFrame = frame;
    zavorovu::DockConfig dock = inputs_.dock;
    if (previewIconSize_) dock.style.iconSize = *previewIconSize_;
    // A floating Dock takes its handle to the side where it rests.
    if (handleEnd(dock) != handleAtEnd_) recompute(false);
}

// Reads placement_ and vertical_ as they stand, so recompute has to set both before calling it.
// Without a screen the usable area stays empty, and permanentHandleEnd assumes one around the bar.
bool DockBarView::handleEnd(const zavorovu::DockConfig& dock) const {
    std::optional<zavorovu::Rect> usable;
    if (inputs_.screen)
        usable = SystemDockReservation::usable(inputs_.screen->visibleFrame, inputs_.screen->frame, inputs_.systemDock);
    return permanentHandleEnd(dock, placement_, vertical_,
                              {moving_.isMoving, moving_.dragHandleAtEnd, inputs_.restingFrame, usable});
}

void DockBarView::setOverflowShown(bool shown) {
    if (overflowShown_ == shown) return;
    // Stored before the callback, so that a call coming back with the same value ends at the test
    // above.
    overflowShown_ = shown;
    if (actions_.overflowShownChanged) actions_.overflowShownChanged(shown);
}

void DockBarView::setActions(DockBarActions actions) {
    actions_ = std::move(actions);
    grip_->setOwner(actions_.gripOwner);
    // The grip and the other controls receive their callbacks and settings while being placed, so
    // new actions need a pass to take effect.
    recompute();
}

// Each step feeds the next: placement, axis, handle, fit, content, controls. Their order has to
// stay, since handleEnd and the later calls read the members set just above them. With toStrip
// false the strip keeps its last input, as for a size preview or a handle that changes ends.
void DockBarView::recompute(bool toStrip) {
    if (closed_) return;
    zavorovu::DockConfig dock = inputs_.dock;
    // The preview size goes into a copy, so inputs_ keeps the configured size for when the preview
    // ends.
    if (previewIconSize_) dock.style.iconSize = *previewIconSize_;
    placement_ = effectivePlacement(dock, inputs_.displayID);
    vertical_ = isVertical(dock, placement_);
    contentEdge_ = DockBarRules::contentEdge(placement_.edge, vertical_);
    showsHandle_ = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, placement_);
    handleAtEnd_ = handleEnd(dock);
    fit_ =
        DockBarRules::fit(dock, placement_, inputs_.items, vertical_, showsHandle_, inputs_.screen, inputs_.systemDock);
    decision_ = decideContent(dock, placement_,
                              {inputs_.nativePresentation, inputs_.revealed, inputs_.expanded, inputs_.collapsed});
    chrome_ = chrome(dock, fit_, vertical_, showsHandle_, handleAtEnd_);
    if (toStrip) updateStrip();
    relayout();
    repaintAll();
    // Comes after the decision, because effectVisible reads it to tell whether the ambient effect
    // runs.
    updateAnimation();
}

// The geometry alone: a new panel frame or pose moves plate, controls and icons and hands
// the strip no new input.
void DockBarView::relayout() {
    if (closed_) return;
    std::optional<double> posedLength;
    // A pose counts only with one item for each fitted length. After items come or go, an older
    // pose no longer matches, and the slot takes the resting length.
    if (pose_.items.size() == fit_.lengths.size() && !pose_.items.empty()) posedLength = pose_.length;
    layout_ = DockBarRules::layout(logicalRect(), fit_, chrome_, vertical_, contentEdge_,
                                   fullAlignmentFraction(placement_.alignment), posedLength);
    // The controls repaint where they were and where they go.
    QWidget* const controls[] = {grip_, collapse_, folded_, overflow_};
    QRect before[std::size(controls)];
    // Has to be read before placeChildren, which overwrites the geometry it is compared with.
    for (std::size_t i = 0; i < std::size(controls); ++i)
        before[i] = controls[i]->isVisibleTo(this) ? controls[i]->geometry() : QRect();
    placeChildren();
    QRegion moved;
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        // A hidden control counts as an empty rectangle, so one that appears or vanishes differs
        // from before and gets repainted even where its geometry stayed the same.
        const QRect after = controls[i]->isVisibleTo(this) ? controls[i]->geometry() : QRect();
        if (after != before[i]) moved += QRegion(before[i]) + after;
    }
    if (!moved.isEmpty()) request(moved);
    placeStrip();
    updateBlur();
    repaintPlateChange();
}

// The strip keeps its region in its own coordinates, so it is shifted by the strip's position
// before the two are joined.
QRegion DockBarView::pendingRepaint() const { return pending_ + strip_->pendingRepaint().translated(strip_->pos()); }

void DockBarView::request(const QRegion& region) {
    // Clipped to the widget, because paintEvent takes off just what it was asked to paint; a part
    // outside would stay in pending_.
    const QRegion inside = region & rect();
    pending_ += inside;
    update(inside);
}

void DockBarView::repaintAll() {
    const auto shape = plateShape();
    shownPlate_.reset();
    if (shape) {
        const ViewRect plate = shape->plate(logicalRect());
        // Remembers the plate this repaint will show, so that the next repaintPlateChange compares
        // with it and not with an older one.
        shownPlate_ = std::pair{plate, shape->resolvedRadius(plate)};
    }
    request(rect());
}

// A plate that keeps its band and corners but moves its ends repaints only the ends: its
// middle is the same along the band. Anything else repaints the whole view.
void DockBarView::repaintPlateChange() {
    const auto shape = plateShape();
    std::optional<std::pair<ViewRect, double>> now;
    if (shape) {
        const ViewRect plate = shape->plate(logicalRect());
        now = std::pair{plate, shape->resolvedRadius(plate)};
    }
    if (now == shownPlate_) return;
    // With an ambient effect, a masked rim or the snap outline, the plate's middle may differ too,
    // so repainting the ends would not be enough.
    const bool plain = !effectVisible() && !rim_.masked() && !(inputs_.snapEdge && moving_.isMoving);
    if (!plain || !now || !shownPlate_ || now->second != shownPlate_->second) return repaintAll();
    const ViewRect& a = shownPlate_->first;
    const ViewRect& b = now->first;
    // The corner's eased curve reaches 1.53 radii along the side; the edge light's margin
    // and the antialiasing go past it.
    const double reach = 1.53 * now->second + DockGlassRim::margin + 2;
    QRegion ends;
    if (!vertical_) {
        if (a.y != b.y || a.h != b.h) return repaintAll();
        const double top = a.y - reach, height = a.h + 2 * reach;
        // Looks at the two ends separately and skips one that stayed. If the left end holds at 100
        // and the right one goes from 500 to 520, a single area is added, from 500 - reach to 520
        // + reach, which covers both the old and the new corner.
        for (const auto& [p, q] : {std::pair{a.x, b.x}, std::pair{a.right(), b.right()}})
            if (p != q)
                ends += QRectF(std::min(p, q) - reach, top, std::abs(p - q) + 2 * reach, height).toAlignedRect();
    } else {
        if (a.x != b.x || a.w != b.w) return repaintAll();
        const double left = a.x - reach, width = a.w + 2 * reach;
        for (const auto& [p, q] : {std::pair{a.y, b.y}, std::pair{a.bottom(), b.bottom()}})
            if (p != q)
                ends += QRectF(left, std::min(p, q) - reach, width, std::abs(p - q) + 2 * reach).toAlignedRect();
    }
    shownPlate_ = now;
    request(ends);
}

void DockBarView::placeChildren() {
    const auto& dock = inputs_.dock;
    // Folded and empty contents have no controls beside the strip, so the loop below is skipped
    // and all three hide.
    const bool bar = decision_.content == Content::nativeSurface || decision_.content == Content::stack;
    const CrossMeasures measures = crossMeasures(fit_.style, vertical_);

    // The start and end of a move go through onMoving, which keeps the bar's own state in step;
    // the moves in between go straight to the owner's actions.
    grip_->configure({[this](bool m) { onMoving(m); }, actions_.moved, actions_.dragged}, vertical_, true,
                     handleAtEnd_);
    grip_->setPositionLocked(dock.behavior.positionLocked);
    const double length = collapseLength(fit_.style, dock.behavior.collapseText);
    collapse_->configure(dock.behavior, length, collapseFallbackSymbol(vertical_), vertical_, dock.name);
    collapse_->setLabelInsets(measures.controlInset, vertical_);
    folded_->configure(dock.behavior, length, expansionSymbol(dock.behavior, vertical_), vertical_, dock.name);
    overflow_->configure(inputs_.items.size(), fit_.visibleCount);

    // Each control hides unless the layout placed it, so one dropped from the list vanishes even
    // though its last geometry remains.
    bool gripShown = false, collapseShown = false, overflowShown = false;
    if (bar) {
        for (const auto& placed : layout_.chrome) {
            // Grows outward to whole pixels so that the fractional frame is covered: x 10.4 with
            // width 28 runs from 10 to 39.
            const QRect frame = toQt(placed.frame).toAlignedRect();
            switch (placed.role) {
                case Chrome::Role::leadingGrip:
                case Chrome::Role::trailingGrip:
                    grip_->setGeometry(frame);
                    gripShown = true;
                    break;
                case Chrome::Role::collapse:
                    collapse_->setGeometry(frame);
                    collapseShown = true;
                    break;
                case Chrome::Role::overflow:
                    overflow_->setGeometry(frame);
                    overflowShown = true;
                    break;
            }
        }
    }
    grip_->setVisible(gripShown);
    collapse_->setVisible(collapseShown);
    overflow_->setVisible(overflowShown);
    // Stack content shows the bar's controls without the strip; the strip belongs to the native
    // surface.
    strip_->setVisible(decision_.content == Content::nativeSurface);
    // The folded control fills the Dock's whole logical rectangle instead of taking a slot in the
    // layout.
    folded_->setGeometry(toQt(logicalRect()).toAlignedRect());
    folded_->setVisible(decision_.foldedShown());
}

// Each pass hands the strip a new input; the strip keeps its cells while the entries
// and the context stay the same.
void DockBarView::updateStrip() {
    // For any other content the strip keeps its last input and is merely hidden by placeChildren.
    if (decision_.content != Content::nativeSurface) return;
    DockStripInput input;
    input.dock = inputs_.dock;
    input.displayID = inputs_.displayID;
    input.vertical = vertical_;
    input.edge = contentEdge_;
    if (inputs_.screen) input.screenFrame = inputs_.screen->frame;
    input.visible = inputs_.panelVisible;
    input.reduceMotion = inputs_.reduceMotion;
    input.fit = fit_;
    // Equal counts are taken to mean that entries and items match by index. Otherwise each item is
    // rendered from its configuration, so that no index runs past a shorter list of entries.
    const bool matching = inputs_.entries.size() == inputs_.items.size();
    // The fit can hold fewer lengths than there are items, the rest being left to the overflow
    // control: 12 items with 9 lengths hand over the first 9.
    const std::size_t shown = std::min(fit_.lengths.size(), inputs_.items.size());
    input.items.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        input.items.push_back(matching ? inputs_.entries[i] : DockRenderedItem::configured(inputs_.items[i]));
    const auto contents = std::make_shared<const DockStripContents>(std::move(input));
    // Reads from the shared contents, because input has been moved from by now.
    const MagnificationInputs m = magnificationInputs(contents->input, false);
    const zavorovu::PreparedDockMagnification prepared(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                       m.lengthLimit);
    // A hover pose for other entries no longer fits: the strip rests until the next one.
    if (pose_.items.size() != contents->input.items.size()) pose_ = prepared.layout(std::nullopt);
    strip_->update(contents, pose_);
}

// Without a panel the strip sits in its slot and lays itself out; in a panel it covers
// the view and presents the pose at the strip's screen frame, so that faces may leave
// the plate.
void DockBarView::placeStrip() {
    StripModel& model = strip_->model();
    // Cleared on each pass, so without a panel the queries answer none and do not repeat the
    // frames of a panel that is gone.
    plateScreenFrame_.reset();
    presentedStripScreenFrame_.reset();
    chromeScreenFrames_.clear();
    if (!panel_) {
        strip_->setGeometry(toQt(layout_.strip).toAlignedRect());
        model.presentedScreenFrame.reset();
        model.presentedPlateScreenFrame.reset();
        return;
    }
    plateScreenFrame_ = toScreen(layout_.plate);
    for (const auto& placed : layout_.chrome) chromeScreenFrames_.push_back(toScreen(placed.frame));
    const ViewRect presented = presentedStripRect();
    presentedStripScreenFrame_ = toScreen(presented);
    // Both frames go into the model before the pose is applied, so that the pass places the icons
    // by the new frames.
    model.presentedPlateScreenFrame = plateScreenFrame_;
    model.presentedScreenFrame = presentedStripScreenFrame_;
    const QRect whole = rect();
    // The strip covers the whole view, so its geometry changes with the view's size and not with
    // each pose; an unchanged one is left alone.
    if (strip_->geometry() != whole) strip_->setGeometry(whole);
    model.bounds = {0, 0, double(whole.width()), double(whole.height())};
    model.applyPresentationPose(false);
    // The presented frame may have moved with the window while the cells kept their places
    // in it, so that the pass had nothing to do.
    if (followBounces) followBounces();
    strip_->repaintChanged();
}

bool DockBarView::containsHoverInput(zavorovu::Point point) const {
    if (closed_) return false;
    DockBarGeometry::StripFacts facts;
    facts.presentedScreenFrame = presentedStripScreenFrame_;
    facts.presentedPlateScreenFrame = plateScreenFrame_;
    // Hidden cells are left out, so an icon that is not shown cannot hold the hover. The
    // rectangles are relative to the strip, which is why its screen frame goes along in the facts.
    for (const auto& cell : strip_->model().cells())
        if (!cell->hidden) facts.visibleIconRects.push_back(cell->presentedRect);
    const bool surface = panel_ && panel_->surfaceContains && panel_->surfaceContains(point);
    return DockBarGeometry::containsHoverInput(facts, point, surface);
}

std::string DockBarView::hitView(zavorovu::Point point) const {
    if (closed_ || !panel_) return {};
    // floor matters just outside the view: half a pixel left of it gives -1, where a plain cast to
    // int would give 0 and count as inside.
    const QPoint local(int(std::floor(point.x - panel_->view.minX())), int(std::floor(panel_->view.maxY() - point.y)));
    // childAt returns the deepest widget, so the walk climbs until it meets one of the bar's
    // controls. The strip is not among the names tested, so a point over it ends the walk without
    // a match and the icons are tested by their frames.
    for (const QWidget* child = childAt(local); child && child != this; child = child->parentWidget()) {
        if (child == grip_) return "DragGripView";
        if (child == collapse_ || child == folded_) return "CollapseControlView";
        if (child == overflow_) return "OverflowButton";
    }
    DockBarGeometry::StripFacts facts;
    facts.presentedScreenFrame = presentedStripScreenFrame_;
    for (const auto& cell : strip_->model().cells())
        if (!cell->hidden) facts.visibleIconRects.push_back(cell->presentedRect);
    return DockBarGeometry::overPresentedIcon(facts, point) ? "StripCell" : "";
}

std::optional<zavorovu::Rect> DockBarView::hoverInputBounds() const {
    if (closed_ || !plateScreenFrame_) return std::nullopt;
    zavorovu::Rect area = *plateScreenFrame_;
    if (presentedStripScreenFrame_) {
        const zavorovu::Rect& s = *presentedStripScreenFrame_;
        // Joins plate and strip, since magnified icons can reach past the plate: a plate from y 0
        // to 70 and a strip from 5 to 110 give 0 to 110.
        const double x = std::min(area.minX(), s.minX()), y = std::min(area.minY(), s.minY());
        area = {x, y, std::max(area.maxX(), s.maxX()) - x, std::max(area.maxY(), s.maxY()) - y};
    }
    return area;
}

StripCellPtr DockBarView::reachedControl(zavorovu::Point point) {
    DockBarGeometry::StripFacts facts;
    facts.presentedScreenFrame = presentedStripScreenFrame_;
    facts.chromeFrames = chromeScreenFrames_;
    for (const auto& cell : strip_->model().cells())
        if (!cell->hidden) facts.visibleIconRects.push_back(cell->presentedRect);
    // The test on frames comes first and spares the model a search when the point lies off the
    // icons, on a control, or the bar is closed.
    if (!DockBarGeometry::asksReachedCell(facts, point, closed_)) return nullptr;
    StripCellPtr cell = strip_->model().reachedCell(point);
    if (!cell || cell->wiring.hidden) return nullptr;
    // Done only once a usable cell is found, so a miss leaves the model as it was.
    strip_->model().materializeForInteraction();
    return cell;
}

// Takes a move that arrives outside the widget's own mouse events and says whether it was used. A
// refused move changes nothing, so the caller can pass it on.
bool DockBarView::trackCompositedHover(zavorovu::Point point, bool trackerEnabled, const std::function<void()>& track) {
    if (closed_ || !panel_) return false;
    DockBarGeometry::StripFacts facts;
    facts.presentedScreenFrame = presentedStripScreenFrame_;
    facts.chromeFrames = chromeScreenFrames_;
    // Only cells shown through a layer pose count here; the others do not make a point a hit.
    for (const auto& cell : strip_->model().cells())
        if (!cell->hidden && cell->usesLayerPose) facts.visibleIconRects.push_back(cell->presentedRect);
    if (!DockBarGeometry::tracksCompositedHover(facts, point, trackerEnabled)) return false;
    // Counted like a real mouse move, so that a report queued by enterEvent is dropped as out of
    // date.
    ++pointerMoves_;
    if (track) track();
    strip_->model().refreshDividerCursor(point);
    return true;
}

zavorovu::Rect DockBarView::maximumWindowFrame(const zavorovu::Rect& frame) const {
    std::optional<zavorovu::Rect> area;
    if (inputs_.screen)
        area = SystemDockReservation::usable(inputs_.screen->visibleFrame, inputs_.screen->frame, inputs_.systemDock);
    // Without a screen there are no bounds to grow within, so the given frame just passes through
    // integral.
    if (!area) return DockBarGeometry::integral(frame);
    const zavorovu::Rect bounds =
        zavorovu::DockGeometry::paddedBounds(inputs_.dock.presentedPlacement(placement_), *area);
    return DockBarGeometry::maximumWindowFrame(frame, inputs_.restingFrame, bounds, inputs_.dock.style,
                                               inputs_.dock.style.fullWidth, vertical_, placement_.edge);
}

// Worked out anew from the current appearance at each call, so paintEvent and updateBlur follow a
// change without a stored copy to refresh.
DockSurface::Material DockBarView::material() const {
    const platform::AppearanceState state = appearance_.current();
    const DockGlassComposition composition = DockGlassPolicy::composition(
        inputs_.dock.style.glassEffect, state.reduceTransparency, DockGlassPolicy::supportsLiquidGlass);
    return DockSurface::material(composition, state.compositing, state.blurBehind);
}

bool DockBarView::effectVisible() const {
    const bool shown = inputs_.dock.style.effect != "none" && !inputs_.reduceMotion && inputs_.panelVisible;
    switch (decision_.content) {
        // decideContent keeps the native surface as content while the Dock is tucked away, so the
        // effect also has to ask whether it is revealed.
        case Content::nativeSurface: return shown && inputs_.revealed;
        case Content::stack: return shown;
        case Content::folded:
        case Content::empty: break;
    }
    return false;
}

std::optional<DockGlassShape> DockBarView::plateShape() const {
    if (decision_.content == Content::empty) return std::nullopt;
    DockGlassShape shape;
    shape.radius = DockSurface::cornerRadius(inputs_.dock.style, std::nullopt);
    // A folded Dock leaves the thickness unset, so its plate is not held to the measure of an open
    // bar.
    if (!decision_.foldedShown()) shape.crossSize = crossMeasures(fit_.style, vertical_).content;
    shape.vertical = vertical_;
    shape.edge = contentEdge_;
    return shape;
}

void DockBarView::applyAppearance() {
    const bool isDark = dark();
    grip_->setDark(isDark);
    collapse_->setDark(isDark);
    folded_->setDark(isDark);
    overflow_->setDark(isDark);
    // The appearance decides both whether the plate blurs what lies behind it and every colour on
    // it, so the blur is settled again and the whole view repainted.
    updateBlur();
    repaintAll();
}

void DockBarView::updateAnimation() {
    if (!effectVisible()) {
        animation_.cancel();
        return;
    }
    // A running timer is left alone. recompute comes here with each new input, and starting over
    // would put off the next frame every time.
    if (animation_.isPending()) return;
    animation_ = scheduler_.every(1.0 / AmbientEffect::framesPerSecond, "bar.ambient", [this] { repaintAll(); });
}

void DockBarView::updateBlur() {
    QWidget* top = window();
    // Asking a window for winId before it exists would create the native window early. showEvent
    // calls this again once there is one.
    if (!top || !top->testAttribute(Qt::WA_WState_Created)) return;
    const auto shape = plateShape();
    const bool wanted = shape && material().blurBehind;
    // Lets one more call through after the blur is no longer wanted: its empty region takes the
    // blur away, blurRequested_ goes down, and later calls stop here.
    if (!wanted && !blurRequested_) return;
    std::vector<platform::WindowRegionRect> region;
    if (wanted) {
        const QRect plate = toQt(shape->plate(logicalRect())).toAlignedRect();
        // The region belongs to the top-level window, so the plate's corner is mapped from the bar
        // to that window first.
        const QPoint origin = mapTo(top, plate.topLeft());
        region.push_back({origin.x(), origin.y(), plate.width(), plate.height()});
    }
    appearance_.setBlurBehind(static_cast<std::uint64_t>(top->winId()), region);
    blurRequested_ = wanted;
}

void DockBarView::onMoving(bool moving) {
    // Gets the side the handle has now, before recompute can pick another, and keeps it for the
    // drag. At the end the kept side is dropped, and recompute chooses again from the resting
    // frame.
    applyMoving(moving, handleAtEnd_, moving_, actions_.moving);
    recompute();
}

void DockBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void DockBarView::mouseMoveEvent(QMouseEvent* event) {
    // Raised before the early returns, so a report that enterEvent queued is out of date after any
    // move.
    ++pointerMoves_;
    QWidget::mouseMoveEvent(event);
    if (closed_ || !panel_) return;
    // From where the pointer is on screen: a move the server sent before the window last
    // moved is relative to the old place.
    const QPointF at = mapFromGlobal(event->globalPosition());
    // While a resize runs, moves go to it alone; neither hover nor a press sees them.
    if (resizing_) {
        if (resizeMoved) resizeMoved(screenPoint(at), platform::modifierFlags(event->modifiers()));
        return;
    }
    if (pointerMoved) pointerMoved(zavorovu::Point{panel_->view.minX() + at.x(), panel_->view.maxY() - at.y()});
    // Tested after the hover callback, which may have ended the press or closed the bar.
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    // Held here: the drag's own event loop may end the bar, not the target.
    const std::shared_ptr<StripClickTarget> target = clickTarget_;
    target->mouseDragged(clickEvent(*event));
}

ClickEvent DockBarView::clickEvent(const QMouseEvent& event) const {
    const QPointF at = event.position();
    return ClickEvent{StripPoint{at.x(), at.y()}, StripPoint{at.x(), at.y()}, screenPoint(at),
                      platform::modifierFlags(event.modifiers())};
}

// Looks the pressed icon up by its id in the current cells. If the icon has left the strip since
// the press, none is found, and neither a drag nor a long press begins.
std::optional<DockRenderedItem> DockBarView::pressedEntry() const {
    if (!press_) return std::nullopt;
    for (const auto& cell : strip_->model().cells())
        if (cell->entry.id == press_->entry) return cell->entry;
    return std::nullopt;
}

bool DockBarView::beginPressDrag() {
    const auto entry = pressedEntry();
    if (!entry || !itemDragBegan) return false;
    // The drag runs its own event loop; the bar may be gone when it returns.
    const QPointer<DockBarView> self(this);
    // Copied, because the drag may clear press_ or end the bar while the callback still uses the
    // position and the keys.
    const Press press = *press_;
    // A refused drag leaves press_ in place, so the release can still be a click.
    if (!itemDragBegan(*entry, screenPoint(press.at), press.modifiers)) return false;
    if (self) press_.reset();
    return true;
}

bool DockBarView::pressHeld() {
    const auto entry = pressedEntry();
    if (!entry || !itemLongPressed) return false;
    const Press press = *press_;
    if (!itemLongPressed(*entry, screenPoint(press.at), press.modifiers)) return false;
    // An accepted hold uses the press up: the later release finds none and goes to the base class,
    // so it does not click as well. A refused hold returns above and keeps it.
    press_.reset();
    return true;
}

void DockBarView::pressClicked() {
    if (!press_) return;
    for (const auto& cell : strip_->model().cells())
        if (cell->entry.id == press_->entry) {
            // Holds the cell for the length of the call, since pressing it may change the model's
            // list. For the same reason the loop is left right after and does not go on to the
            // next cell.
            const StripCellPtr held = cell;
            strip_->model().press(*held);
            return;
        }
}

zavorovu::Point DockBarView::screenPoint(const QPointF& local) const {
    // Without a panel there is no screen position to give, and the answer is the origin.
    if (!panel_) return {};
    return zavorovu::Point{panel_->view.minX() + local.x(), panel_->view.maxY() - local.y()};
}

std::optional<DockRenderedItem> DockBarView::entryAt(zavorovu::Point point) const {
    if (closed_ || !panel_ || !presentedStripScreenFrame_) return std::nullopt;
    const zavorovu::Rect& frame = *presentedStripScreenFrame_;
    // Brings the point into the strip's coordinates, with y counted down from the strip's upper
    // edge: a frame whose maxY is 80 and a point at 65 give 15.
    const double x = point.x - frame.minX(), y = frame.maxY() - point.y;
    for (const auto& cell : strip_->model().cells()) {
        // The divider of the recent apps is no item to press, so a press on it counts as one
        // beside the icons.
        if (cell->hidden || cell->entry.isRecentAppsDivider()) continue;
        const ViewRect& r = cell->presentedRect;
        // Half open, so a point on the border of two adjoining icons belongs to just one. Where
        // enlarged icons overlap, the earlier cell wins.
        if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return cell->entry;
    }
    return std::nullopt;
}

void DockBarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && middleClicked) {
        const auto entry = entryAt(screenPoint(event->position()));
        // The id is kept for the release to compare. A middle press beside the icons clears it and
        // falls through to the base class.
        middlePress_ = entry ? std::optional(entry->id) : std::nullopt;
        if (entry) return event->accept();
    }
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const auto entry = entryAt(screenPoint(event->position()));
    if (!entry) {
        // A press beside the icons ends an earlier one, in the bar and in the click target alike,
        // so that its release cannot click.
        press_.reset();
        clickTarget_->pressLost();
        return QWidget::mousePressEvent(event);
    }
    if (resizeBegan)
        for (const auto& cell : strip_->model().cells())
            if (cell->entry.id == entry->id && cell->wiring.resizeMode) {
                // A cell in resize mode claims the press before it can become a click. If
                // resizeBegan declines, the loop ends and the press goes on as an ordinary one.
                press_.reset();
                clickTarget_->pressLost();
                resizing_ = resizeBegan(screenPoint(event->position()), platform::modifierFlags(event->modifiers()));
                if (resizing_) return event->accept();
                break;
            }
    // The modifiers held as the mouse went down on the icon decide the click.
    press_ = Press{entry->id, platform::modifierFlags(event->modifiers()), event->position()};
    event->accept();
    // Comes after press_ is set, because the target's callbacks read it to find the icon and the
    // keys.
    clickTarget_->mouseDown(clickEvent(*event));
}

void DockBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && middlePress_) {
        // Taken out before the callback, so that the middle press is over whatever the callback
        // does.
        const std::string pressed = *std::exchange(middlePress_, std::nullopt);
        const auto entry = entryAt(screenPoint(event->position()));
        event->accept();
        // Counts as a click only if the release is on the icon that was pressed; sliding to
        // another one does nothing.
        if (entry && entry->id == pressed && middleClicked) middleClicked(*entry);
        return;
    }
    if (event->button() == Qt::LeftButton && resizing_) {
        event->accept();
        resizing_ = false;
        // The place of the release goes out as a last move, so the size settles where the button
        // came up even when no move event was sent for it. The end follows with true, for a
        // finished resize.
        if (resizeMoved)
            resizeMoved(screenPoint(mapFromGlobal(event->globalPosition())),
                        platform::modifierFlags(event->modifiers()));
        if (resizeEnded) resizeEnded(true);
        return;
    }
    if (event->button() != Qt::LeftButton || !press_) return QWidget::mouseReleaseEvent(event);
    event->accept();
    // A click ends on the icon it began on.
    const std::shared_ptr<StripClickTarget> target = clickTarget_;
    target->mouseUp(clickEvent(*event));
    // Kept until mouseUp returns, since the click it reports still needs the pressed id and the
    // keys held then.
    press_.reset();
}

void DockBarView::dragEnterEvent(QDragEnterEvent* event) {
    // An entry begins from nothing, so what is left of an earlier drag cannot mix into this one.
    dragZone_.reset();
    dragInfo_.reset();
    fileDrag_ = false;
    if (closed_) return event->ignore();
    // Files go to the icon, the gap or nothing under the pointer; items dragged in the
    // application and their text go to the whole bar's zone.
    if (event->mimeData() && event->mimeData()->hasUrls() && !carriesDockItem(*event->mimeData()) && fileDragMoved) {
        fileDrag_ = true;
        // Taken, so that the drag's moves come here; each answer says what a drop would do.
        event->acceptProposedAction();
        if (!fileDragMoved(*event, true)) refuseHere(*event);
        return;
    }
    // Asked once on entry; the moves and the drop then use this same zone, even if the owner would
    // answer differently by then.
    dragZone_ = dropZone ? dropZone() : std::nullopt;
    if (!dragZone_) return event->ignore();
    dragEntered(*dragZone_, *event, dragInfo_);
}

void DockBarView::dragMoveEvent(QDragMoveEvent* event) {
    if (fileDrag_) {
        // The second argument is true for the entry and false for later moves. A bar that closed
        // during the drag refuses, as does one without a callback.
        if (closed_ || !fileDragMoved || !fileDragMoved(*event, false)) refuseHere(*event);
        return;
    }
    if (!dragZone_) return event->ignore();
    dragMoved(*dragZone_, *event, dragInfo_);
}

void DockBarView::dragLeaveEvent(QDragLeaveEvent*) {
    // A file drag and a zone drag exclude each other, and clearing the flag before the callback
    // keeps the leave from being reported twice.
    if (std::exchange(fileDrag_, false)) {
        if (fileDragLeft) fileDragLeft();
        return;
    }
    if (!dragZone_) return;
    dragLeft(*dragZone_);
    dragZone_.reset();
    dragInfo_.reset();
}

void DockBarView::dropEvent(QDropEvent* event) {
    if (std::exchange(fileDrag_, false)) {
        // An unhandled file drop is ignored, which tells the source that nothing was taken.
        if (closed_ || !fileDropped || !fileDropped(*event)) event->ignore();
        return;
    }
    if (!dragZone_) return event->ignore();
    // Zone and drag data are moved out before dropped runs, so the bar already counts the drag as
    // over while the drop is carried out.
    const ItemDrop zone = *std::exchange(dragZone_, std::nullopt);
    dropped(zone, *event, std::exchange(dragInfo_, std::nullopt));
}

// The pointer's arrival is a motion: the move that brought it may come as the enter alone,
// since a move to the place last seen before the pointer left counts as no move. Once the
// events that came with it are handled, unless a move or a leave came among them.
void DockBarView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (closed_ || !panel_ || !pointerMoved) return;
    const zavorovu::Point at = screenPoint(mapFromGlobal(event->globalPosition()));
    // The counter is copied when the report is queued. If it was 41 and a move or leave has made
    // it 42, the newer event has spoken and this one is dropped.
    scheduler_.post("bar.enter", [self = QPointer<DockBarView>(this), at, moves = pointerMoves_] {
        if (!self || self->closed_ || !self->panel_ || !self->pointerMoved || self->pointerMoves_ != moves) return;
        self->pointerMoved(at);
    });
}

void DockBarView::leaveEvent(QEvent* event) {
    // Raised before the callback, so an entry still waiting in the queue cannot bring the pointer
    // back after it has left.
    ++pointerMoves_;
    QWidget::leaveEvent(event);
    if (!closed_ && pointerMoved) pointerMoved(std::nullopt);
}

void DockBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists by now, so a blur that updateBlur had to skip before can be
    // requested.
    updateBlur();
}

void DockBarView::paintEvent(QPaintEvent* event) {
    // Taken off even when the bar is closed or has no plate, so that no area stays pending once Qt
    // has asked for it.
    pending_ -= event->region();
    if (closed_) return;
    QPainter painter(this);
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // A backing store without alpha is not cleared before a pass: a part repainted over
    // the last picture would keep what moved away.
    if (device && device->devType() == QInternal::Image && !static_cast<const QImage*>(device)->hasAlphaChannel()) {
        // Source mode replaces the pixels; drawing transparent in the usual SourceOver mode would
        // leave them unchanged. The usual mode returns for the plate itself.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& area : event->region()) painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const auto shape = plateShape();
    if (!shape) return;
    const bool isDark = dark();
    SurfacePaint paint;
    paint.bounds = logicalRect();
    paint.shape = *shape;
    paint.material = material();
    paint.dark = isDark;
    paint.borderWidth = inputs_.dock.style.borderWidth;
    paint.colours = SurfaceColours::forAppearance(isDark, palette().color(QPalette::Highlight));
    if (effectVisible()) {
        paint.effect = AmbientEffect::kind(inputs_.dock.style.effect);
        paint.seconds = scheduler_.uptime();
    }
    // Edge light of a glass plate; its own caches keep unchanged passes from redrawing it.
    const ViewRect plate = shape->plate(paint.bounds);
    // The radius is resolved against the actual plate, and hairline and rim share it, so their
    // curves follow the same corners.
    const double radius = shape->resolvedRadius(plate);
    const double scale = std::max(devicePixelRatioF(), 1.0);
    const DockGlassComposition composition = paint.material.composition;
    hairline_.configure(plate, radius, scale, DockSurface::showsHairline(composition, inputs_.dock.style, isDark));
    paint.hairline = &hairline_;
    if (DockSurface::showsGlassRim(composition, inputs_.dock.style)) {
        rim_.configure(plate, radius, scale, isDark, true, 0.3);
        paint.rim = &rim_;
    } else {
        rim_.detach();
    }
    // An effect looks different at each moment, so it is painted directly. A still plate goes
    // through surface_, which is given the pixel ratio of the device really painted on.
    if (paint.effect)
        paintSurface(painter, paint);
    else
        surface_.paint(painter, paint, device ? device->devicePixelRatioF() : scale);
    // Drawn last, so that the outline and its label lie on top of the plate.
    if (inputs_.snapEdge && moving_.isMoving) paintSnapIndicator(painter);
}

void DockBarView::paintSnapIndicator(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    DockGlassShape outline;
    // A notch has its fixed corner radius; for other Docks the radius stays unset and is left to
    // the shape.
    outline.radius = inputs_.dock.style.notch ? std::optional(DockSurface::notchCornerRadius) : std::nullopt;
    // As in plateShape, a folded Dock has no fixed thickness, so the outline matches the plate
    // shown.
    if (!decision_.foldedShown()) outline.crossSize = crossMeasures(fit_.style, vertical_).content;
    outline.vertical = vertical_;
    outline.edge = contentEdge_;
    QColor blue(0, 122, 255);
    blue.setAlphaF(0.85f);
    QPen pen(blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Inset by half the line, so that the side on the screen edge shows too.
    painter.strokePath(platePath(outline.inset(1), logicalRect()), pen);

    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QString text = QString::fromStdString(snapText(inputs_.snapEdge));
    // Leaves 10 on the left and right of the text and 5 above and below: text of 100 by 14 gets a
    // capsule of 120 by 24.
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text) + QSizeF(20, 10);
    // Centred in the whole widget and not in the logical rectangle that the outline follows.
    const QRectF capsule(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size);
    const SurfaceColours colours = SurfaceColours::forAppearance(dark(), palette().color(QPalette::Highlight));
    QColor fill = colours.window;
    fill.setAlphaF(0.92f);
    painter.fillPath(squirclePath(capsule, capsule.height() / 2), fill);
    painter.setPen(colours.primary);
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace veskadock
