/*
 * Builds the bar's three motion controllers (icon bounces, the departure of a quitting item and
 * the icon size preview) and feeds them through hooks that read the view, panel, state and
 * services at call time. All three work on the same strip model and draw their ticks from
 * `frames`. Departure and preview ask each other whether they are running. The hooks capture this
 * object, so the destructor detaches it from the view and the runtime service before stopping the
 * controllers. `releasePanel` must run before the panel or its state goes away.
 */
#include "VeskaDock/bar/BarMotionWiring.h"

#include <QWidget>

#include "Platform/Scheduler.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/QtOverlaySurface.h"

namespace veskadock {

namespace {

constexpr double frameInterval = 1.0 / 60;

}  // namespace

// The returned handle controls the repetition; the controller that asked for frames receives it
// and can cancel them.
platform::Cancellable BarMotionWiring::frames(std::function<void()> block) {
    return services_.scheduler.every(frameInterval, "bar.frames", std::move(block));
}

// Empty once the view is closed or before the strip has input, so callers need to handle having no
// layout. The items come from the strip's present cells and not from the dock's configuration, so
// they match what is drawn, in cell order.
std::optional<BarRestingLayout::Inputs> BarMotionWiring::layoutInputs() const {
    const DockStripInput* input = view_.strip()->model().input();
    if (view_.closed() || !input) return std::nullopt;
    BarRestingLayout::Inputs in;
    in.dock = view_.inputs().dock;
    in.displayID = view_.inputs().displayID;
    in.screen = view_.inputs().screen;
    in.systemDock = view_.inputs().systemDock;
    for (const auto& cell : view_.strip()->model().cells()) in.items.push_back(cell->entry.item);
    in.fit = input->fit;
    return in;
}

// The order of construction matters. The preview's hooks use `departure_` unchecked, so it is
// built first; the departure's hook tests `preview_` for null because it can be asked before the
// preview exists.
BarMotionWiring::BarMotionWiring(Services services, zavorovu::Uuid dock, DockBarView& view, DockPanel& panel,
                                 PanelState& state)
    : services_(services), dock_(dock), view_(view), panel_(&panel), state_(&state) {
    StripModel& strip = view_.strip()->model();

    BounceOverlays::Hooks b;
    b.now = [this] { return services_.scheduler.uptime(); };
    // No span means no hop: the panel state is released, the configuration or reduced motion
    // forbids it, the entry has no bounce path, or the runtime service knows no bounce for that
    // path.
    b.span = [this](const StripCell& cell) -> std::optional<BounceOverlays::Span> {
        if (!state_ || !BounceOverlays::hopsAllowed(services_.store.config(), state_->reduceMotion()))
            return std::nullopt;
        const auto path = BounceOverlays::bouncePath(cell.entry);
        if (!path) return std::nullopt;
        const auto bounce = services_.runtime.bounce(path);
        if (!bounce) return std::nullopt;
        return BounceOverlays::Span{bounce->start, bounce->end};
    };
    b.anyBounce = [this] { return !services_.runtime.bounces().empty(); };
    // A widget without a parent is its own `window()`, so the comparison rules out a view not yet
    // placed in a window.
    b.hasWindow = [this] { return !view_.closed() && view_.window() != &view_ && view_.isVisible() && view_.panel(); };
    b.backingScale = [this] { return std::max(1.0, view_.devicePixelRatioF()); };
    b.dockLevel = [] { return 0; };
    // Qt measures downwards from the top, the screen frame upwards, so the rectangle's bottom edge
    // becomes its y. With a frame at minX 100 and maxY 80, a strip at (10, 5) and a rectangle at x
    // 20 whose bottom is 48, the result starts at x 130 and y 27.
    b.stripToScreen = [this](const ViewRect& rect) -> std::optional<zavorovu::Rect> {
        if (!view_.panel()) return std::nullopt;
        const zavorovu::Rect& frame = view_.panel()->view;
        const QPoint at = view_.strip()->pos();
        return zavorovu::Rect{frame.minX() + at.x() + rect.x, frame.maxY() - (at.y() + rect.bottom()), rect.w, rect.h};
    };
    // Without screens the factory stays unset.
    if (services_.screens) b.makeOverlay = QtOverlaySurface::factory(*services_.screens);
    b.startFrames = [this](std::function<void()> block) { return frames(std::move(block)); };
    b.repaint = [this] {
        view_.strip()->repaintChanged();
        if (view_.hopsChanged) view_.hopsChanged();
    };
    b.backgroundTest = services_.backgroundTest;
    bounces_ = std::make_unique<BounceOverlays>(strip, std::move(b));
    view_.refreshBounces = [this] { bounces_->refresh(); };
    view_.hasBounceOverlays = [this] { return bounces_->hasOverlays(); };
    view_.hasBounceOverlay = [this](const std::string& id) { return bounces_->hasOverlay(id); };
    view_.followBounces = [this] { bounces_->follow(); };

    QuitDeparture::Hooks d;
    d.now = [this] { return services_.scheduler.uptime(); };
    d.log = services_.log;
    // `viewHidden` is filled in before the early return; the other facts keep their defaults once
    // the panel is released. Editing counts only when the session belongs to this dock.
    d.facts = [this] {
        QuitDeparture::Facts facts;
        facts.viewHidden = !view_.isVisible();
        if (!panel_ || !state_) {
            facts.panel = false;
            return facts;
        }
        facts.panel = panel_->window().isVisible();
        facts.screen = view_.inputs().screen.has_value();
        facts.backgroundTest = services_.backgroundTest;
        facts.iconResizing = services_.store.iconResize().dockIconResize().has_value();
        const auto& session = services_.store.editing().dockEditSession();
        facts.explicitEditing = session && session->dock == dock_;
        facts.panelVisible = state_->panelVisible();
        facts.surfaceClipped = state_->automaticSurfaceClipped;
        facts.revealed = state_->revealed();
        facts.contextMenus = state_->contextMenuCount();
        return facts;
    };
    d.layout = [this] { return layoutInputs(); };
    d.hover.pose = [this] { return view_.pose(); };
    // With magnification off the style's scale is ignored and 1 is used.
    d.hover.maximumScale = [this] {
        const auto& style = view_.inputs().dock.style;
        return style.magnification ? style.magnificationScale : 1.0;
    };
    d.hover.pointer = [this] { return pointer_; };
    d.hover.animating = [this] { return hoverEasing && hoverEasing(); };
    // The flag is kept here even when no `holdHover` callback is set.
    d.hover.freeze = [this](bool frozen) {
        frozen_ = frozen;
        if (holdHover) holdHover(frozen);
    };
    d.hover.settle = [this](bool snapNext) {
        if (settleHover) settleHover(snapNext);
    };
    d.startFrames = [this](std::function<void()> block) { return frames(std::move(block)); };
    d.setHoverContentFrame = [this](const zavorovu::Rect& frame) {
        if (panel_) panel_->setHoverContentFrame(frame, true);
    };
    // Acts only while a hover envelope is in place and a requested frame is known; otherwise the
    // panel keeps its present frame.
    d.restoreRequestedFrame = [this] {
        if (panel_ && panel_->hoverEnvelope() && panel_->requestedLogicalFrame())
            panel_->setFrame(*panel_->requestedLogicalFrame(), false);
    };
    d.resizePreviewRunning = [this] { return preview_ && preview_->running(); };
    d.closed = [this] { return view_.closed(); };
    departure_ = std::make_unique<QuitDeparture>(strip, std::move(d));

    ResizePreview::Hooks r;
    r.dockIconResize = [this] { return services_.store.iconResize().dockIconResize(); };
    r.pendingIconResize = [this] { return services_.store.iconResize().pendingIconResize(); };
    r.setDrawnByLayers = [this](bool on) { services_.store.iconResize().setIconResizeDrawnByLayers(on); };
    r.layout = [this] { return layoutInputs(); };
    r.sharedItems = [this] { return services_.store.config().itemsMode == zavorovu::ItemsMode::shared; };
    r.panel = [this] { return panel_ && panel_->window().isVisible(); };
    r.departureRunning = [this] { return departure_->running(); };
    r.closed = [this] { return view_.closed(); };
    r.backgroundTest = services_.backgroundTest;
    r.startFrames = [this](std::function<void()> block) { return frames(std::move(block)); };
    r.setHoverContentFrame = [this](const zavorovu::Rect& frame) {
        if (panel_) panel_->setHoverContentFrame(frame, true);
    };
    r.present = [this](std::optional<double> iconSize, const zavorovu::MagnifiedStrip& pose) {
        view_.presentIconSizePreview(iconSize, pose);
    };
    preview_ = std::make_unique<ResizePreview>(strip, std::move(r));
    // Registered last, so the runtime service cannot reach the departure before the preview its
    // hooks ask about exists.
    departure_->registerWith(&services_.runtime);
}

// The view's callbacks go first, since they dereference `bounces_`. The departure is unregistered
// before it is stopped, so the runtime service cannot start it again in between.
BarMotionWiring::~BarMotionWiring() {
    view_.refreshBounces = nullptr;
    view_.hasBounceOverlays = nullptr;
    view_.hasBounceOverlay = nullptr;
    view_.followBounces = nullptr;
    departure_->registerWith(nullptr);
    departure_->stop();
    preview_->stop();
    bounces_->close();
}

// The hooks test these pointers on each call, so afterwards they report no panel and no bounce
// spans and skip frame changes. The controllers themselves are not stopped here.
void BarMotionWiring::releasePanel() {
    panel_ = nullptr;
    state_ = nullptr;
}

// A departure whose cell has left the strip has nothing to animate and is stopped. This comes
// before the preview's update because the preview can ask whether a departure is running.
// `departingID` is dereferenced only while one runs.
void BarMotionWiring::configured() {
    if (departure_->running()) {
        const auto& id = *departure_->departingID();
        const auto& cells = view_.strip()->model().cells();
        if (std::none_of(cells.begin(), cells.end(), [&](const StripCellPtr& cell) { return cell->entry.id == id; }))
            departure_->stop();
    }
    preview_->update();
}

}  // namespace veskadock
