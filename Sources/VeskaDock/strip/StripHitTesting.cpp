/*
 * Answers what the pointer is over in a magnified strip: the cell hit, the cells whose names are
 * active, the item a file would drop on, and whether the divider cursor shows. The free functions
 * work on plain geometry, and the StripModel methods feed them the presentedRect of the cells and
 * the presentedScreenFrame. Screen points are turned into strip points by presentedPosition before
 * they meet those rects. The divider cursor is remembered in dividerCursor, which nameDecision
 * reads and the refresh and release methods write.
 */
#include "VeskaDock/strip/StripHitTesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

namespace StripHitTesting {

using platform::PointerEventType;

// Screen y grows upwards and strip y downwards: with minX = 100 and maxY = 80, the screen point
// (130, 60) becomes (30, 20).
StripPoint presentedPosition(const zavorovu::Rect& f, zavorovu::Point p) { return {p.x - f.minX(), f.maxY() - p.y}; }

// The right and bottom edges are excluded, so two cells that touch do not both claim the shared
// edge.
bool contains(const ViewRect& r, StripPoint p) {
    return p.x >= r.x && p.x < r.right() && p.y >= r.y && p.y < r.bottom();
}

std::optional<std::size_t> nearestIcon(zavorovu::Point p, const std::vector<std::optional<zavorovu::Rect>>& frames) {
    std::optional<std::size_t> best;
    double bestScore = std::numeric_limits<double>::infinity(), bestCentre = bestScore;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i] || frames[i]->w <= 1 || frames[i]->h <= 1) continue;
        const zavorovu::Rect& f = *frames[i];
        // Distance outside the frame on this axis, 0 within it. Overlapping frames that hold the
        // point therefore all score 0, and the centre distance decides.
        const double dx = std::max({f.minX() - p.x, p.x - f.maxX(), 0.0});
        const double dy = std::max({f.minY() - p.y, p.y - f.maxY(), 0.0});
        // A 64 point icon tolerates 7.68 points; a 20 point one would get 2.4 and is raised to 4.
        const double tolerance = std::max(0.12 * std::min(f.w, f.h), 4.0);
        if (dx > tolerance || dy > tolerance) continue;
        const double score = std::hypot(dx, dy);
        const double centre = std::hypot(p.x - f.midX(), p.y - f.midY());
        // Strict comparisons keep the earlier frame when score and centre distance are both equal.
        if (!best || score < bestScore || (score == bestScore && centre < bestCentre)) {
            best = i;
            bestScore = score;
            bestCentre = centre;
        }
    }
    return best;
}

bool interactionEventActive(const EventFacts& f) {
    if (!f.backgroundTest && f.pressedButtons != 0) return true;
    // Written as a negated "less than" so that a timestamp that is not a number is turned down as
    // well.
    if (!f.currentType || !(std::abs(f.uptime - f.currentTimestamp) < 0.1)) return false;
    switch (*f.currentType) {
        case PointerEventType::leftMouseDown:
        case PointerEventType::leftMouseUp:
        case PointerEventType::leftMouseDragged:
        case PointerEventType::rightMouseDown:
        case PointerEventType::rightMouseUp:
        case PointerEventType::rightMouseDragged:
        case PointerEventType::otherMouseDown:
        case PointerEventType::otherMouseUp:
        case PointerEventType::otherMouseDragged: return true;
        default: return false;
    }
}

}  // namespace StripHitTesting

// Returns views when ordinary view hit testing should decide, cell for a hit on the presented
// picture, and nothing for a miss. Presented rects matter while the strip is presented directly
// and at least one cell uses its layer pose.
StripHit StripModel::hitTest(StripPoint stripPoint, std::optional<zavorovu::Point> screenPoint, bool interactionEvent) {
    const bool layered = std::ranges::any_of(cells_, [](const StripCellPtr& c) { return c->usesLayerPose; });
    if (!directPresentation || !layered) return {StripHit::Kind::views, nullptr};
    const StripPoint at = presentedScreenFrame && screenPoint
                              ? StripHitTesting::presentedPosition(*presentedScreenFrame, *screenPoint)
                              : stripPoint;
    // Walked from the back, so the later cell wins where magnified rects overlap.
    for (auto cell = cells_.rbegin(); cell != cells_.rend(); ++cell) {
        if (!StripHitTesting::contains((*cell)->presentedRect, at)) continue;
        if (!interactionEvent) return {StripHit::Kind::cell, *cell};
        // A press goes to the real views: the click target under the point.
        materializeForInteraction();
        return {StripHit::Kind::views, nullptr};
    }
    return {StripHit::Kind::nothing, nullptr};
}

// Fills one flag per cell, in the order of cells_. Without a pointer no name is active, but the
// divider check still runs and can notice a resize in progress.
std::optional<NameDecision> StripModel::nameDecision(std::optional<zavorovu::Point> pointer) const {
    if (!poseGeometry_ || !directPresentation) return std::nullopt;
    NameDecision decision;
    decision.active.assign(cells_.size(), false);
    StripCellPtr reached;
    std::optional<StripPoint> local;
    if (pointer) {
        const std::optional<StripPoint> presented =
            presentedScreenFrame ? std::optional(StripHitTesting::presentedPosition(*presentedScreenFrame, *pointer))
                                 : std::nullopt;
        const auto& f = presentedScreenFrame;
        const bool insideFrame =
            f && pointer->x >= f->minX() && pointer->x < f->maxX() && pointer->y >= f->minY() && pointer->y < f->maxY();
        const bool overIcon = insideFrame && std::ranges::any_of(cells_, [&](const StripCellPtr& c) {
                                  return !c->hidden && StripHitTesting::contains(c->presentedRect, *presented);
                              });
        // reachedCell is asked when the pointer is on no visible icon, so a direct hit takes
        // precedence over a neighbour's extended reach.
        if (!overIcon) reached = reachedCell(*pointer);
        local = presented ? presented : (hooks_.screenToStrip ? hooks_.screenToStrip(*pointer) : std::nullopt);
    }
    // A cursor already shown is enough to defer; otherwise a resize cell that is being dragged or
    // lies under the pointer turns it on in the loop.
    decision.deferDividerCursor = dividerCursor.has_value();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const StripCell& cell = *cells_[i];
        const bool under = local && StripHitTesting::contains(cell.presentedRect, *local);
        if (!decision.deferDividerCursor && cell.wiring.resizeMode &&
            ((hooks_.cellResizing && hooks_.cellResizing(cell)) || under))
            decision.deferDividerCursor = true;
        decision.active[i] = cells_[i] == reached || under;
    }
    return decision;
}

std::optional<DockRenderedItem> StripModel::fileDropItem(zavorovu::Point point) const {
    if (hooks_.hidden && hooks_.hidden()) return std::nullopt;
    // The later cell wins an overlap, as in hitTest. A cell without a frame is skipped here,
    // whereas fileInsertion gives up.
    for (auto cell = cells_.rbegin(); cell != cells_.rend(); ++cell) {
        if ((*cell)->entry.isRecentAppsDivider() || (*cell)->hidden) continue;
        const auto frame = anchorScreenFrame(**cell);
        if (!frame) continue;
        if (point.x >= frame->minX() && point.x < frame->maxX() && point.y >= frame->minY() && point.y < frame->maxY())
            return (*cell)->entry;
    }
    return std::nullopt;
}

std::string StripModel::dropOwner(const StripCell& cell) const {
    // The Dock's id is part of the key, so the same entry id in two Docks gives two owners.
    return (input_ ? input_->dock.id.text() : std::string()) + "/" + cell.entry.id;
}

// Brings the cells in line with the hover target; an empty target restores them. Unchanged cells
// are left alone, so it can be called repeatedly, as rebuild does through its hook to mark new
// cells.
void StripModel::applyFileDropHover(const std::optional<FileDropHoverTarget>& target) {
    if (!input_) return;
    const auto face = [this](StripCell& cell, bool ejecting) {
        cell.dropEjecting = ejecting;
        // The other face may measure differently, so calibration and layout are done again.
        cell.needsCalibration = true;
        cell.hostNeedsLayout = true;
        if (hooks_.ejectingFace) hooks_.ejectingFace(cell, ejecting);
        scheduleVisuals(false);
    };
    bool redim = false;
    const auto dim = [&redim](StripCell& cell, bool dimmed) {
        if (cell.dropDimmed == dimmed) return;
        cell.dropDimmed = dimmed;
        cell.updateDimming();
        redim = true;
    };
    for (const StripCellPtr& cell : cells_) {
        if (target && target->owner == dropOwner(*cell)) {
            const bool eject = target->action == DropPreviewAction::eject;
            if (eject != cell->dropEjecting) face(*cell, eject);
            // Pinning leaves the icon bright and ejecting has its own face; other actions dim it.
            dim(*cell, target->action != DropPreviewAction::pin && !eject);
        } else if (cell->dropEjecting) {
            face(*cell, false);
            dim(*cell, false);
        } else {
            dim(*cell, false);
        }
    }
    // A file held still moves nothing that would repaint them: the faces drawn anew.
    if (redim) scheduleVisuals(false);
    if (target && hooks_.dismissNames) hooks_.dismissNames();
}

void StripModel::refreshDividerCursor(zavorovu::Point point) {
    if (hooks_.backgroundTest || !input_) return;
    std::optional<InteractionCursorShape> wanted;
    const InteractionCursorShape shape = StripClickTarget::dividerCursor(input_->vertical);
    // A resize in progress keeps the cursor even when the pointer has run off the strip, so it is
    // checked before position and window state.
    for (const StripCellPtr& cell : cells_)
        if (cell->wiring.resizeMode && hooks_.cellResizing && hooks_.cellResizing(*cell)) {
            wanted = shape;
            break;
        }
    const auto& f = presentedScreenFrame;
    if (!wanted && hooks_.windowAcceptsMouse && hooks_.windowAcceptsMouse() && hooks_.acceptsIconPointer &&
        hooks_.acceptsIconPointer() && f && point.x >= f->minX() && point.x < f->maxX() && point.y >= f->minY() &&
        point.y < f->maxY()) {
        const StripPoint local = StripHitTesting::presentedPosition(*f, point);
        for (const StripCellPtr& cell : cells_)
            if (cell->wiring.resizeMode && StripHitTesting::contains(cell->presentedRect, local)) {
                wanted = shape;
                break;
            }
    }
    if (hooks_.cursor) {
        if (wanted)
            hooks_.cursor->set(*wanted, this, DockInteractionCursor::Use::divider);
        else if (dividerCursor)
            hooks_.cursor->clear(this, DockInteractionCursor::Use::divider);
    }
    // Recorded last, since the branch above needs the previous value to know whether there is a
    // cursor to clear.
    dividerCursor = wanted;
}

// Several requests before the posted call runs lead to one refresh, which reads the mouse location
// at that time, not at the time of the request.
void StripModel::deferDividerCursorUpdate() {
    if (hooks_.backgroundTest || dividerCursorUpdatePending_ || !hooks_.post) return;
    dividerCursorUpdatePending_ = true;
    hooks_.post([this, life = std::weak_ptr<int>(life_)] {
        if (life.expired()) return;
        // Lowered before the refresh, so a request made during it can post again.
        dividerCursorUpdatePending_ = false;
        if (hooks_.mouseLocation) refreshDividerCursor(hooks_.mouseLocation());
    });
}

void StripModel::releaseDividerCursor() {
    if (dividerCursor && hooks_.cursor) hooks_.cursor->clear(this, DockInteractionCursor::Use::divider);
    dividerCursor.reset();
}

}  // namespace veskadock
