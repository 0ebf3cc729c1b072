/*
 * Follows one left press at a time through a small state machine. mouseDown picks the state:
 * resizing for a divider, standard for a press that can only click, own for one that may also
 * become a drag or a long press. Movement, the deadline, the release or a lost press then bring it
 * back to idle. Every trackingBegan is matched by one trackingEnded, whichever way the press ends,
 * so the strip can count presses. Callbacks are optional and are checked before each call.
 */
#include "VeskaDock/strip/StripClickTarget.h"

#include <cmath>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

using platform::Modifier;
using platform::PointerEventType;

StripClickTarget::StripClickTarget(platform::Scheduler& scheduler, PressModifiers& pressModifiers)
    : scheduler_(scheduler), pressModifiers_(pressModifiers) {}

StripClickTarget::~StripClickTarget() = default;

bool StripClickTarget::takesHit(PointerEventType type, platform::ModifierFlags modifiers) {
    return (type == PointerEventType::leftMouseDown || type == PointerEventType::leftMouseUp) &&
           !modifiers.contains(Modifier::control);
}

InteractionCursorShape StripClickTarget::dividerCursor(bool vertical) {
    return vertical ? InteractionCursorShape::resizeLeftRight : InteractionCursorShape::resizeUpDown;
}

bool StripClickTarget::inside(const StripPoint& p) const {
    // Right and bottom edges are excluded, so two targets that touch do not both claim a point on
    // their shared edge.
    return p.x >= bounds.x && p.x < bounds.right() && p.y >= bounds.y && p.y < bounds.bottom();
}

bool StripClickTarget::owns(const ClickEvent& event) const {
    if (inside(event.local)) return true;
    return hasWindow && reaches && reaches(event.screen);
}

void StripClickTarget::end() {
    // The deadline is dropped and the state is idle before the callback runs, so code called from
    // it sees no press in progress.
    deadline_ = {};
    state_ = State::idle;
    if (trackingEnded) trackingEnded();
}

void StripClickTarget::mouseDown(const ClickEvent& event) {
    // A press whose release never came is over now.
    if (state_ == State::resizing)
        cancelResize();
    else if (state_ != State::idle)
        end();

    if (resizeBegan) {
        if (!hasWindow) return;
        resizeStart_ = event.screen;
        // A refused resize leaves the state idle without having begun tracking, so the drags and
        // the release that follow are ignored.
        if (!resizeBegan(event.screen, event.modifiers)) return;
        state_ = State::resizing;
        if (trackingBegan) trackingBegan();
        if (resizeCursor && resizeCursorNeeded) resizeCursorNeeded();
        return;
    }
    pressModifiers_.value = event.modifiers;
    if (trackingBegan) trackingBegan();
    // Tracking has already begun here, so it is ended at once to keep the two calls paired.
    if (!hasWindow) {
        if (trackingEnded) trackingEnded();
        return;
    }
    press_ = event;
    dragOffered_ = moved_ = deadlinePassed_ = false;
    // A press inside the bounds with no drag handler takes the standard path, which sets no
    // long-press deadline and ignores movement. A press that arrived outside the bounds takes the
    // other path, whose release also accepts the magnified reach.
    if (!dragBegan && inside(event.local)) {
        state_ = State::standard;
        return;
    }
    state_ = State::own;
    if (longPressed) deadline_ = scheduler_.after(longPressDelay, "strip.long-press", [this] { deadlinePassed(); });
}

void StripClickTarget::deadlinePassed() {
    if (state_ != State::own || dragOffered_ || moved_ || deadlinePassed_) return;
    // When the handler takes the long press, the press is over and its release finds the idle
    // state, so no click follows. When it declines, the press goes on and can still click or drag.
    if (longPressed && longPressed(press_)) {
        end();
        return;
    }
    deadlinePassed_ = true;
}

void StripClickTarget::mouseDragged(const ClickEvent& event) {
    if (state_ == State::resizing) {
        if (resizeCursor && resizeCursorNeeded) resizeCursorNeeded();
        if (hasWindow && resizeMoved) resizeMoved(event.screen, event.modifiers);
        return;
    }
    if (state_ != State::own) return;
    // Measured from where the press began, not from the previous event. A move of (2, 2) is 2.83
    // and changes nothing, (3, 1) is 3.16 and only cancels the long press, and (3, 3) is 4.24 and
    // also offers the drag. If the drag is declined, it is not offered again during this press,
    // and the release may still click.
    const double d = std::hypot(event.window.x - press_.window.x, event.window.y - press_.window.y);
    if (!(d > longPressSlop)) return;
    moved_ = true;
    deadline_ = {};
    if (!dragOffered_ && d >= dragDistance) {
        dragOffered_ = true;
        if (dragBegan && dragBegan(event)) end();
    }
}

void StripClickTarget::mouseUp(const ClickEvent& event) {
    switch (state_) {
        case State::idle: return;
        case State::resizing:
            state_ = State::idle;
            // The final point is delivered before the commit, so the size matches where the
            // pointer was released. A release exactly at the start sends no move but still ends as
            // committed.
            if (hasWindow && !(event.screen == resizeStart_) && resizeMoved) resizeMoved(event.screen, event.modifiers);
            if (resizeEnded) resizeEnded(true);
            if (trackingEnded) trackingEnded();
            return;
        case State::standard: {
            state_ = State::idle;
            if (inside(event.local) && onPress) onPress();
            end();
            return;
        }
        case State::own: {
            state_ = State::idle;
            // The state is already idle when the click runs, and trackingEnded follows only after
            // it, so the strip still counts the press while it handles the click.
            if (owns(event) && onPress) onPress();
            end();
            return;
        }
    }
}

void StripClickTarget::pressLost() {
    if (state_ == State::resizing)
        cancelResize();
    else if (state_ != State::idle)
        end();
}

void StripClickTarget::cancelResize() {
    // The state changes before the callbacks, so a call back into this method from resizeEnded
    // returns here and the drag is not ended twice.
    if (state_ != State::resizing) return;
    state_ = State::idle;
    if (resizeEnded) resizeEnded(false);
    if (trackingEnded) trackingEnded();
}

void connectClickTarget(StripClickTarget& target, StripModel& strip, const StripCellPtr& cell) {
    // The callbacks hold the cell weakly: the target does not keep it alive, and a click after it
    // is gone does nothing. The strip is captured by reference.
    const std::weak_ptr<StripCell> weak = cell;
    target.trackingBegan = [&strip] { strip.trackingBegan(); };
    target.trackingEnded = [&strip] { strip.trackingEnded(); };
    target.onPress = [&strip, weak] {
        if (const auto c = weak.lock()) strip.press(*c);
    };
    target.reaches = [weak](zavorovu::Point point) {
        const auto c = weak.lock();
        return c && c->reaches && c->reaches(point);
    };
    // Cleared first so that a target connected again to an ordinary cell loses its divider cursor.
    // The shape is read from the wiring now, so a later change of the wiring needs another
    // connect.
    target.resizeCursor.reset();
    if (cell && cell->wiring.resizeMode && cell->wiring.resizeCursorVertical)
        target.resizeCursor = StripClickTarget::dividerCursor(*cell->wiring.resizeCursorVertical);
    target.resizeCursorNeeded = [&strip] {
        if (strip.hooks().mouseLocation) strip.refreshDividerCursor(strip.hooks().mouseLocation());
    };
}

}  // namespace veskadock
