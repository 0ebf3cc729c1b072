#include "VeskaDock/hover/DockPointerTracker.h"

#include <algorithm>
#include <cmath>

#include "Platform/Scheduler.h"

namespace veskadock {

using platform::Modifier;
using zavorovu::Point;

DockPointerTracker::DockPointerTracker(platform::Scheduler& scheduler)
    : scheduler_(scheduler), self_(std::make_shared<DockPointerTracker*>(this)) {}

DockPointerTracker::~DockPointerTracker() {
    *self_ = nullptr;
    stopMonitor();
}

bool DockPointerTracker::invertsMagnification(platform::ModifierFlags modifiers) {
    return modifiers.contains(Modifier::shift) && modifiers.contains(Modifier::control);
}

void DockPointerTracker::setVertical(bool vertical) {
    if (vertical == vertical_) return;
    vertical_ = vertical;
    lastDelivered_.reset();
    refresh();
}

bool DockPointerTracker::permits(Point point) const { return !permitsPoint || permitsPoint(point); }

void DockPointerTracker::track(Point screenPoint, platform::ModifierFlags modifiers) {
    if (closed_) return;
    leaveCheck_.cancel();
    lastScreenPoint_ = screenPoint;
    if (!permits(screenPoint)) return leave();
    if (modifiersChanged) modifiersChanged(invertsMagnification(modifiers));
    startMonitor();
    evaluate(false, true);
}

void DockPointerTracker::trackScreenPoint(Point screenPoint, platform::ModifierFlags modifiers) {
    if (closed_) return;
    lastScreenPoint_ = screenPoint;
    evaluate(true, false);
    if (!lastDelivered_) return;
    if (modifiersChanged) modifiersChanged(invertsMagnification(modifiers));
    startMonitor();
}

void DockPointerTracker::left() {
    if (closed_) return;
    leaveCheck_.cancel();
    // The window changing its frame or input shape under a still pointer tells of a leave
    // that did not happen. The pointer's known place can lag behind a real leave, though,
    // and no event follows a pointer that stopped outside: the leave is looked at again.
    if (knownPointer && holdsPointer) {
        // The window's events come on another connection than the pointer's known place,
        // which may not have caught up with them yet.
        if (askPointer) askPointer();
        if (const auto known = knownPointer(); known && holdsPointer(*known)) {
            if (lastDelivered_) recheckLeave(leaveRechecks);
            return;
        }
    }
    if (!lastScreenPoint_ && !lastDelivered_) return;
    leave();
}

void DockPointerTracker::recheckLeave(int remaining) {
    leaveCheck_ = scheduler_.after(leaveRecheckDelay, "hover.leave-check", [weak = std::weak_ptr(self_), remaining] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        DockPointerTracker& tracker = **self;
        if (tracker.closed_ || !tracker.lastDelivered_ || !tracker.knownPointer || !tracker.holdsPointer) return;
        const auto known = tracker.knownPointer();
        if (known && tracker.holdsPointer(*known)) {
            if (remaining > 1) tracker.recheckLeave(remaining - 1);
            return;
        }
        tracker.leave();
    });
}

void DockPointerTracker::observe(Point screenPoint) {
    if (closed_ || !lastDelivered_) return;
    if (lastScreenPoint_ && *lastScreenPoint_ == screenPoint) return;
    // The monitor reads the server on a connection of its own: a move it reports may be
    // older than the window's last event. One that takes the pointer away is believed
    // once the pointer's known place agrees.
    if (region && !region(screenPoint) && knownPointer && holdsPointer && (!enabled || enabled())) {
        if (!leaveCheck_.isPending()) recheckLeave(leaveRechecks);
        return;
    }
    lastScreenPoint_ = screenPoint;
    evaluate(false, false);
}

void DockPointerTracker::trackModifiers(platform::ModifierFlags modifiers) {
    if (closed_ || !lastScreenPoint_) return;
    if (!permits(*lastScreenPoint_)) return leave();
    if (modifiersChanged) modifiersChanged(invertsMagnification(modifiers));
    refresh();
}

void DockPointerTracker::refresh() {
    if (scheduled_ || closed_ || !lastScreenPoint_) return;
    scheduled_ = true;
    scheduler_.post("hover.refresh", [weak = std::weak_ptr(self_)] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        DockPointerTracker& tracker = **self;
        tracker.scheduled_ = false;
        if (!tracker.closed_) tracker.evaluate(true, false);
    });
}

void DockPointerTracker::evaluate(bool geometryOnly, bool alreadyAllowed) {
    if (closed_ || !lastScreenPoint_) return;
    const Point point = *lastScreenPoint_;
    if ((enabled && !enabled()) || (!alreadyAllowed && !permits(point))) return leave();
    const std::optional<double> value = region ? region(point) : std::nullopt;
    if (!value) {
        stopMonitor();
        if (modifiersChanged) modifiersChanged(false);
        return deliver(std::nullopt);
    }
    if (geometryOnly && lastDelivered_) {
        const double scale = std::max(backingScale ? backingScale() : 1.0, 1.0);
        if (std::abs(*value - *lastDelivered_) <= 2 / scale + 0.000001) return;
    }
    deliver(value);
}

void DockPointerTracker::deliver(std::optional<double> value) {
    lastDelivered_ = value;
    if (moved) moved(value);
}

void DockPointerTracker::leave() {
    leaveCheck_.cancel();
    lastScreenPoint_.reset();
    lastDelivered_.reset();
    stopMonitor();
    if (modifiersChanged) modifiersChanged(false);
    if (moved) moved(std::nullopt);
}

void DockPointerTracker::startMonitor() {
    if (monitoring_ || !installMonitor) return;
    monitor_ = installMonitor(*this);
    monitoring_ = true;
}

void DockPointerTracker::stopMonitor() {
    monitor_.cancel();
    monitoring_ = false;
}

void DockPointerTracker::close() {
    if (closed_) return;
    closed_ = true;
    lastScreenPoint_.reset();
    lastDelivered_.reset();
    stopMonitor();
    leaveCheck_.cancel();
    region = nullptr;
    moved = nullptr;
    modifiersChanged = nullptr;
    installMonitor = nullptr;
}

}  // namespace veskadock
