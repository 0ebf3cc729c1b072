/*
 * Moves a window by its grip and reports the start, the steps and the end of the drag. A press
 * records the window, its frame, the pointer and the owner's epoch, and later events count only
 * while `valid` finds the same window and epoch. The drag proper starts once the pointer passes a
 * threshold, when a native panel may also shrink to its resting size. All session state is cleared
 * in `cancelDrag`.
 */
#include "VeskaDock/bar/DragGripSession.h"

#include <cmath>

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

namespace {

// Calls a copy: a receiver may configure the grip again, replacing the callback it runs in.
template <typename Callback, typename... Arguments>
void report(const Callback& callback, const Arguments&... arguments) {
    const Callback copy = callback;
    if (copy) copy(arguments...);
}

}  // namespace

// A horizontal Dock from x = 100 to 500 with its handle at the end, shrunk to 300 wide, starts at
// 500 - 300 = 200, so its right side stays put.
Point shrinkOrigin(const Rect& f, double w, double h, bool vertical, Edge edge, bool handleAtEnd) {
    double x = 0;
    double y = 0;
    if (vertical) {
        x = edge == Edge::right ? f.maxX() - w : f.minX();
        y = handleAtEnd ? f.minY() : f.maxY() - h;
    } else {
        x = handleAtEnd ? f.maxX() - w : f.minX();
        y = edge == Edge::top ? f.maxY() - h : f.minY();
    }
    return {x, y};
}

void DragGripSession::configure(Callbacks callbacks, bool vertical, bool native, bool handleAtEnd) {
    callbacks_ = std::move(callbacks);
    vertical_ = vertical;
    native_ = native;
    handleAtEnd_ = handleAtEnd;
}

std::shared_ptr<GripWindow> DragGripSession::currentTarget() const {
    // Once a target function is set, its answer is final: a null from it does not fall back to the
    // own window.
    if (environment_.target) return environment_.target();
    return environment_.ownWindow ? environment_.ownWindow() : nullptr;
}

std::optional<GripOwnerState> DragGripSession::ownerState() const {
    return environment_.owner ? environment_.owner() : std::nullopt;
}

bool DragGripSession::valid() const {
    if (!startPoint_) return false;
    const auto session = sessionWindow_.lock();
    if (!session) return false;
    if (currentTarget() != session) return false;
    if (const auto owner = ownerState()) {
        if (!owner->presentationAllowed || owner->overviewActive) return false;
        // A press without an owner stored no epoch, so an owner that appears later ends the
        // session. One that disappears does not.
        if (startEpoch_ != owner->presentationEpoch) return false;
    }
    return true;
}

void DragGripSession::cancelDrag(bool notify) {
    // Remembered before the reset, so that the state is already idle when the callback runs.
    const bool started = didDrag_;
    startPoint_.reset();
    startFrame_.reset();
    startEpoch_.reset();
    sessionWindow_.reset();
    didDrag_ = false;
    if (started && notify) report(callbacks_.moving, false);
}

// A drag that has begun always reports its end, even when the panel it moved was
// replaced or its presentation restarted: its owner hid the strip and stopped tracking
// for the drag and waits for the end to resume them. Only the move is not reported.
void DragGripSession::endInvalid() { cancelDrag(true); }

void DragGripSession::mouseDown(const Point& point) {
    cancelDrag(true);
    const auto own = environment_.ownWindow ? environment_.ownWindow() : nullptr;
    if (!own) return;
    const auto target = currentTarget();
    if (!target) return;
    const auto owner = ownerState();
    if (owner && (!owner->presentationAllowed || owner->overviewActive)) return;
    if (const auto logical = target->shrinkBackFrame()) target->setFrame(*logical);
    sessionWindow_ = target;
    startPoint_ = point;
    // Read after shrinking back, so the drag starts from the logical frame and not the enlarged
    // one.
    startFrame_ = target->frame();
    startEpoch_ = owner ? std::optional(owner->presentationEpoch) : std::nullopt;
}

void DragGripSession::mouseDragged(const Point& point) {
    if (!valid()) {
        endInvalid();
        return;
    }
    const auto own = environment_.ownWindow ? environment_.ownWindow() : nullptr;
    const auto window = sessionWindow_.lock();
    if (!own || !window || !startPoint_ || !startFrame_) return;

    const double dx = point.x - startPoint_->x;
    const double dy = point.y - startPoint_->y;
    if (!didDrag_) {
        // A move by (2, 2) is about 2.83 and still a click; (3, 0) starts the drag. Afterwards the
        // distance no longer matters.
        if (std::hypot(dx, dy) < dragThreshold) return;
        if (const auto logical = window->shrinkBackFrame()) window->setFrame(*logical);
        const auto owner = ownerState();
        if (native_ && owner && owner->restingFrame.w > 0 && owner->restingFrame.h > 0) {
            const Rect f = window->frame();
            const Rect& resting = owner->restingFrame;
            const bool provided = static_cast<bool>(environment_.target);
            const Point origin = shrinkOrigin(f, resting.w, resting.h, vertical_,
                                              owner->lastPlacementEdge.value_or(Edge::bottom), handleAtEnd_);
            // A provided target takes the whole resting frame, position included; the own window
            // takes only its size and stays anchored at the grip.
            window->setFrame(provided ? resting : Rect{origin.x, origin.y, resting.w, resting.h});
            // Taken again, as the offsets below would otherwise be added to the origin from before
            // the shrink.
            startFrame_ = window->frame();
        }
        didDrag_ = true;
        report(callbacks_.moving, true);
    }
    if (environment_.displayReview) return;
    const Rect current = window->frame();
    // Offsets count from the press, not from the last event, so skipped events add no error: a
    // press at 100 and a pointer at 110 put a window from 200 at 210. The current size is kept.
    window->setFrame({startFrame_->x + dx, startFrame_->y + dy, current.w, current.h});
    report(callbacks_.dragged, window->frame(), point);
}

void DragGripSession::mouseUp(const std::optional<Point>& point) {
    if (!valid()) {
        endInvalid();
        return;
    }
    const auto window = sessionWindow_.lock();
    const auto own = environment_.ownWindow ? environment_.ownWindow() : nullptr;
    // Read before the callbacks below, which may change the window.
    const Rect frame = window ? window->frame() : Rect{};
    const Point at = own && point ? *point : Point{};
    const bool started = didDrag_;
    // Clears silently, because the end is reported here: first `moving` with false, then `moved`.
    // A press that never became a drag reports neither.
    cancelDrag(false);
    if (!started) return;
    const auto moved = callbacks_.moved;  // the end of the drag may configure the grip anew
    report(callbacks_.moving, false);
    if (window && own) report(moved, frame, at);
}

void DragGripSession::removedFromWindow() { cancelDrag(true); }

}  // namespace veskadock
