/*
 * Offers a drag grip beside a floating Dock after a delay and keeps it in step with the Dock until
 * it is withdrawn. The pointer drives it: a pass either withdraws the grip, starts the offer timer
 * or lays the grip out again, and a move of the parent window leads to the same layout.
 * Withdrawing takes back timer, offer, placement and drag together, so no half-finished state is
 * left for the next pass. Panel, tile and animator are made at the first placement and reused
 * until the grip is closed.
 */
#include "VeskaDock/hover/DockHoverGrip.h"

#include "VeskaDock/docks/PanelGeometry.h"

#include <utility>

namespace veskadock {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;
namespace geo = panelGeometry;

namespace {

// Grows on all four sides: a 20 by 20 rect at (10, 10) grown by 6 becomes 32 by 32 at (4, 4).
Rect grown(const Rect& rect, double by) { return {rect.x - by, rect.y - by, rect.w + 2 * by, rect.h + 2 * by}; }

// A placement stored for this display wins over the Dock's general one. The result refers into
// `dock`, which must outlive its use.
const zavorovu::Placement& placementOn(const DockConfig& dock, const std::string& displayID) {
    auto found = dock.screenPlacements.find(displayID);
    return found != dock.screenPlacements.end() ? found->second : dock.placement;
}

}  // namespace

DockHoverGrip::DockHoverGrip(Environment environment, std::unique_ptr<DockEntryGrip> handle)
    : environment_(std::move(environment)), handle_(std::move(handle)) {
    // The bar's handle reports through the callbacks the coordinator installs here.
    if (handle_) {
        // The handle is a member, so its callbacks may capture `this`. The outer callbacks are
        // tested at each call and can therefore be installed after construction.
        handle_->moved = [this](const Rect& frame, const Point& pointer) {
            if (moved) moved(frame, pointer);
        };
        handle_->dragged = [this](const Rect& frame, const Point& pointer) {
            if (dragged) dragged(frame, pointer);
        };
    }
    // The observer, the timer and the tile hold only a weak pointer to self_, which dies with the
    // grip; a late call then finds nothing to lock.
    std::weak_ptr<DockHoverGrip*> weak = self_;
    parentMoves_ = environment_.parent.window().addMoveObserver([weak] {
        if (auto self = weak.lock()) (*self)->refreshGeometry();
    });
}

DockHoverGrip::~DockHoverGrip() {
    // Nothing is told any more: what would hear it goes with the entry.
    invalidating_ = true;
    // Timer and observer stop first, then the window leaves its parent before it is closed.
    pending_.cancel();
    parentMoves_.cancel();
    if (paint_) paint_->stop();
    detach();
    if (panel_.window) panel_.window->close();
}

// Only the id is taken from the stored context. The configuration is read anew, so an edit made
// since the last update counts at once.
std::optional<DockConfig> DockHoverGrip::liveDock() const {
    if (!context_ || !environment_.dock) return std::nullopt;
    return environment_.dock(context_->dock.id);
}

Rect DockHoverGrip::dockRect() const { return environment_.parent.dockContentFrame(); }

bool DockHoverGrip::near(Point point) const {
    return offered_ && placement_ && geo::contains(grown(placement_->frame, margin), point);
}

std::optional<bool> DockHoverGrip::atEnd() const {
    return placement_ ? std::optional(placement_->atEnd) : std::nullopt;
}

// Checked again at each update, offer and layout, since any of these conditions can change in
// between. A missing owner or Dock means no; a missing displayAllowed callback forbids nothing.
bool DockHoverGrip::eligible() const {
    if (!context_) return false;
    const std::optional<HoverGripOwner> owner = environment_.owner ? environment_.owner() : std::nullopt;
    if (!owner) return false;
    const std::optional<DockConfig> dock = liveDock();
    if (!dock) return false;
    if (!context_->allowed) return false;
    if (environment_.displayAllowed && !environment_.displayAllowed(*dock)) return false;
    if (placementOn(*dock, environment_.displayID).edge != Edge::floating) return false;
    if (dock->style.notch) return false;
    // A permanent handle needs no hover grip; a locked Dock is not moved.
    if (dock->behavior.floatingHandleVisible || dock->behavior.positionLocked) return false;
    if (!owner->presentationAllowed || owner->overviewActive || !owner->panelVisible || !owner->revealed ||
        owner->desktopPointerBlocked || owner->windowOccluded || owner->editing || owner->repositioning ||
        owner->popovers > 0 || owner->contextMenus > 0)
        return false;
    // A Dock that collapses gets a grip only while it is expanded.
    return !dock->behavior.collapse || owner->expanded;
}

// Returns true while the grip claims the pointer: during a drag, or when the pointer is on an
// offered grip. A pass that only starts the timer returns false.
bool DockHoverGrip::update(const DockGripContext& context, Point pointer) {
    // A different Dock or position ends the old grip before the new context replaces it. A change
    // of screen does so only outside a drag, so a drag can cross displays.
    if (context_ && (context_->dock.id != context.dock.id || context_->position != context.position ||
                     (!dragging_ && context_->screen != context.screen)))
        withdraw(false);
    context_ = context;
    if (!eligible()) {
        withdraw(false);
        return false;
    }
    if (!geo::containsPointer(dockRect(), pointer)) {
        if (dragging_) {
            refreshGeometry();
            return true;
        }
        // near() is false until the grip is offered, so leaving the Dock during the delay also
        // ends here; the timer is cancelled and the next visit waits the full delay.
        if (!near(pointer)) {
            withdraw(true);
            return false;
        }
    } else if (dragging_) {
        refreshGeometry();
        return true;
    }
    if (offered_) {
        refreshGeometry();
    } else if (!pending_.isPending()) {
        // Counted from the first pass over the Dock, however the pointer moves about it.
        const std::uint64_t ticket = ++ticket_;
        std::weak_ptr<DockHoverGrip*> weak = self_;
        pending_ = environment_.scheduler.after(environment_.delay, "dock.hover-grip", [weak, ticket] {
            if (auto self = weak.lock()) (*self)->offer(ticket);
        });
    }
    return near(pointer);
}

void DockHoverGrip::offer(std::uint64_t ticket) {
    // withdraw() raises ticket_, so a timer that belongs to an earlier visit is ignored.
    if (ticket != ticket_) return;
    pending_.release();
    if (!eligible()) return;
    const Point pointer = environment_.pointer ? environment_.pointer() : Point{};
    // The pointer is read again because it may have left the Dock without an update since the
    // timer began.
    if (!geo::containsPointer(dockRect(), pointer) && !near(pointer)) return;
    // Set before the layout, which returns at once when the grip is neither offered nor dragged,
    // and taken back when no placement came out of it.
    offered_ = true;
    refreshGeometry();
    if (!placement_) offered_ = false;
}

void DockHoverGrip::refreshGeometry() {
    if (!offered_ && !dragging_) return;
    const std::optional<HoverGripOwner> owner = environment_.owner ? environment_.owner() : std::nullopt;
    const std::optional<DockConfig> dock = liveDock();
    if (!eligible() || !owner || !dock) {
        withdraw(false);
        return;
    }
    const Rect rect = dockRect();
    const std::string& side = dock->behavior.floatingHandleSide;
    // While the pointer rests on it the grip stays put, whatever the Dock's magnification
    // does beneath it.
    if (!dragging_ && placement_ && offered_ && environment_.pointer && near(environment_.pointer()) && rendered_ &&
        rendered_->style == dock->style && displayedSide_ == side &&
        geo::contains(context_->screen, placement_->frame) &&
        geo::isEmpty(geo::intersection(placement_->frame, rect))) {
        if (panel_.window && panel_.window->frame() != placement_->frame) panel_.window->setFrame(placement_->frame);
        syncPresentation();
        return;
    }
    const bool vertical = dock->style.vertical;
    const Rect& rest = owner->restingFrame;
    // The bar has the Dock's current origin and length but its resting thickness: a horizontal
    // Dock now 600 by 120 that rests 70 high gives 600 by 70. The full rect is passed along as
    // well.
    const Rect bar = vertical ? Rect{rect.x, rect.y, rest.w, rect.h} : Rect{rect.x, rect.y, rect.w, rest.h};
    // A drag keeps the side the grip had when it began.
    const std::string mode = dragging_ ? ((placement_ && placement_->atEnd) ? "end" : "start") : side;
    const std::optional<zavorovu::HoverHandlePlacement> placed =
        zavorovu::DockHandleGeometry::hover(mode, bar, context_->screen, vertical, rect);
    if (!placed) {
        withdraw(false);
        return;
    }
    placement_ = placed;
    displayedSide_ = side;
    if (!panel_.window && environment_.makePanel) {
        std::weak_ptr<DockHoverGrip*> weak = self_;
        HoverGripTile::Callbacks callbacks;
        callbacks.moving = [weak](bool moving) {
            if (auto self = weak.lock()) (*self)->tileMoving(moving);
        };
        callbacks.moved = [weak](const Rect& frame, const Point& pointer) {
            if (auto self = weak.lock(); self && (*self)->moved) (*self)->moved(frame, pointer);
        };
        callbacks.dragged = [weak](const Rect& frame, const Point& pointer) {
            if (auto self = weak.lock(); self && (*self)->dragged) (*self)->dragged(frame, pointer);
        };
        panel_ = environment_.makePanel(std::move(callbacks));
        if (panel_.window) {
            // Starts transparent, so that the first showing can fade in.
            panel_.window->setAlpha(0);
            paint_ = std::make_unique<PanelAnimator>(
                std::make_unique<NativePanelSurface>(*panel_.window, !environment_.orderingAllowed),
                environment_.scheduler, PanelAnimator::Options::hoverGrip(environment_.orderingAllowed));
            // After an animated withdrawal the window stays a child of the Dock's panel until the
            // fade has ended, and is detached here.
            paint_->completed = [weak](bool visible) {
                if (auto self = weak.lock(); self && !visible) (*self)->detach();
            };
        }
    }
    // Without a window the placement still stands, and near() and atEnd() answer from it.
    if (!panel_.window) return;
    // The tile is not drawn again during a drag, and otherwise only when its style, direction or
    // end differs from what it last drew.
    if (!dragging_ && panel_.tile) {
        const HoverGripTile::Render render{dock->style, vertical, placement_->atEnd};
        if (!rendered_ || *rendered_ != render) {
            panel_.tile->render(render);
            rendered_ = render;
        }
    }
    // A frame asked again would cut a running fade short.
    if (paint_->targetFrame() != placement_->frame)
        paint_->setFrame(placement_->frame, Edge::floating, false, 0.24, std::nullopt, false);
    if (panel_.window->frame() != placement_->frame) panel_.window->setFrame(placement_->frame);
    syncPresentation();
}

void DockHoverGrip::tileMoving(bool moving) {
    if (invalidating_) return;
    dragging_ = moving;
    if (this->moving) this->moving(moving);
    // dragging_ is already false here, so withdraw() does not report the end of the drag a second
    // time.
    if (!moving) withdraw(false);
}

void DockHoverGrip::syncPresentation() {
    const std::optional<HoverGripOwner> owner = environment_.owner ? environment_.owner() : std::nullopt;
    if (!panel_.window || !paint_ || !owner) return;
    PanelWindow& parent = environment_.parent.window();
    // Level and behavior are copied at each pass, so the grip follows changes made to the Dock's
    // own panel.
    panel_.window->setLevel(parent.level());
    panel_.window->setBehavior(parent.behavior());
    const bool visible = parent.isVisible() && environment_.orderingAllowed;
    if (visible && !attached_) {
        parent.addChild(panel_.window.get());
        attached_ = true;
    }
    paint_->setVisible(visible, !owner->reduceMotion, false);
}

void DockHoverGrip::detach() {
    if (!attached_ || !panel_.window) return;
    environment_.parent.window().removeChild(panel_.window.get());
    attached_ = false;
}

void DockHoverGrip::withdraw(bool animated) {
    // Listeners told below may call back into the grip; a nested withdrawal returns here instead
    // of running twice.
    if (invalidating_) return;
    invalidating_ = true;
    ++ticket_;
    pending_.cancel();
    offered_ = false;
    if (dragging_) {
        dragging_ = false;
        // The tile's own end of the drag comes back while this runs and is not heard: the
        // coordinator hears the end once, here.
        if (panel_.tile) panel_.tile->cancelDrag();
        if (moving) moving(false);
    }
    placement_.reset();
    displayedSide_.reset();
    // Skipped when the animator has already been told to hide, so a fade-out under way is not
    // restarted.
    if (paint_ && (paint_->wantsVisible() || !paint_->hasVisibility())) {
        const std::optional<HoverGripOwner> owner = environment_.owner ? environment_.owner() : std::nullopt;
        paint_->setVisible(false, animated && owner && !owner->reduceMotion, false);
    }
    if (!animated) detach();
    invalidating_ = false;
}

void DockHoverGrip::cancel(bool animated) {
    withdraw(animated);
    if (handle_) handle_->cancel(animated);
}

void DockHoverGrip::close() {
    // Runs before anything is torn down, so a drag in progress still reports its end; the
    // destructor stays silent instead.
    withdraw(false);
    parentMoves_.cancel();
    if (paint_) paint_->stop();
    detach();
    if (panel_.window) panel_.window->close();
    // The animator's surface was built on a reference to the window, so it must go before panel_
    // is emptied.
    paint_.reset();
    panel_ = {};
    rendered_.reset();
    context_.reset();
    if (handle_) handle_->close();
}

}  // namespace veskadock
