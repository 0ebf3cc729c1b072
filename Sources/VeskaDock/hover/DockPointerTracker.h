#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Cancellable.h"
#include "Platform/Modifiers.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// Follows the pointer over one Dock and reports its offset along the strip (none when it
// left) and whether Shift and Control are both held over it. Pointer events are real
// evaluations and always report; a change of layout under a resting pointer is a geometry
// evaluation, which keeps quiet about moves of up to two device pixels. The global monitors
// run only while the pointer is inside. Main thread.
class DockPointerTracker {
public:
    explicit DockPointerTracker(platform::Scheduler& scheduler);
    ~DockPointerTracker();
    DockPointerTracker(const DockPointerTracker&) = delete;
    DockPointerTracker& operator=(const DockPointerTracker&) = delete;

    // Receives each offset; none when the pointer left.
    std::function<void(std::optional<double>)> moved;
    // True while Shift and Control are both held with the pointer inside.
    std::function<void(bool)> modifiersChanged;
    // A screen point to an offset, or none; without it nothing counts as inside.
    std::function<std::optional<double>(zavorovu::Point)> region;
    // False makes every evaluation a leave; none: enabled.
    std::function<bool()> enabled;
    // Whether icon hover may count at a screen point; none: everywhere.
    std::function<bool(zavorovu::Point)> permitsPoint;
    // The window's device pixels per point; none: 1.
    std::function<double()> backingScale;
    // The global monitor of pointer moves and modifier changes, installed while the
    // pointer is inside: it hands each move to `observe` and each change to `trackModifiers`.
    std::function<platform::Cancellable(DockPointerTracker&)> installMonitor;
    // Where the pointer is known to be now and whether that place still holds the hover:
    // a leave the window reports is looked at again while they contradict it.
    std::function<std::optional<zavorovu::Point>()> knownPointer;
    std::function<bool(zavorovu::Point)> holdsPointer;
    // Asks where the pointer is now (a bounded round trip), so that a leave the window
    // reports is judged by the pointer's present place; none: the known place as it is.
    std::function<void()> askPointer;

    // A strip that runs top to bottom; a change forgets the last delivered offset.
    void setVertical(bool vertical);
    bool vertical() const { return vertical_; }

    // A pointer event over the Dock (entered, moved), screen space.
    void track(zavorovu::Point screenPoint, platform::ModifierFlags modifiers);
    // The window saw the pointer leave.
    void left();
    // A pointer position the Dock's owners observed themselves (layout, reconcile).
    void trackScreenPoint(zavorovu::Point screenPoint, platform::ModifierFlags modifiers);
    // The monitor's handlers.
    void observe(zavorovu::Point screenPoint);
    void trackModifiers(platform::ModifierFlags modifiers);
    // One coalesced re-evaluation of the last point on the next turn.
    void refresh();
    // Dismantled: nothing is reported ever again.
    void close();

    bool closed() const { return closed_; }
    bool inside() const { return lastDelivered_.has_value(); }
    bool monitoring() const { return monitoring_; }
    const std::optional<zavorovu::Point>& lastScreenPoint() const { return lastScreenPoint_; }
    const std::optional<double>& lastDelivered() const { return lastDelivered_; }
    bool refreshScheduled() const { return scheduled_; }

    // How soon a leave that the pointer's known place contradicts is looked at again, and
    // how many times, while that place lags behind (a loaded desktop delivers it late).
    static constexpr double leaveRecheckDelay = 0.15;
    static constexpr int leaveRechecks = 8;

    static bool invertsMagnification(platform::ModifierFlags modifiers);

private:
    void evaluate(bool geometryOnly, bool alreadyAllowed);
    void deliver(std::optional<double> value);
    void leave();
    void startMonitor();
    void stopMonitor();
    void recheckLeave(int remaining);
    bool permits(zavorovu::Point point) const;

    platform::Scheduler& scheduler_;
    bool vertical_ = false;
    std::optional<zavorovu::Point> lastScreenPoint_;
    std::optional<double> lastDelivered_;
    platform::ScopedCancellable monitor_;
    bool monitoring_ = false;
    platform::ScopedCancellable leaveCheck_;
    bool scheduled_ = false;
    bool closed_ = false;
    // Queued work holds the tracker through this and does nothing once it is gone.
    std::shared_ptr<DockPointerTracker*> self_;
};

}  // namespace veskadock
