#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/ReservableWindows.h"
#include "Platform/Scheduler.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

class ReservationFrameTransactions;

using platform::ReservableWindow;

// What the reservation engine asks of the side that reaches other applications' windows.
class ReservationBackend {
public:
    using Ids = std::optional<std::set<std::string>>;

    virtual ~ReservationBackend() = default;

    virtual ReservationFrameTransactions& frameTransactions() = 0;
    // A menu is open that must not be disturbed for that window's application.
    virtual bool menuSuspends(const std::string& id) = 0;
    virtual void setPointerTracking(bool enabled) = 0;
    virtual void stopObserving(bool keepOwnMenuTracking) = 0;
    // Reads all windows (ids none) or those; `completion` runs once, on the main thread.
    virtual void requestSnapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) = 0;
    virtual bool containsReference(const std::string& id) = 0;
    // Moves the window to `frame` if it is still at `expected` (within 1 point) or on its
    // way to a frame of ours; the frame it has after the write, or nothing.
    virtual std::optional<zavorovu::Rect> write(const std::string& id, const zavorovu::Rect& frame,
                                                const zavorovu::Rect& expected) = 0;

    // Change notices, coalesced (none: rescan everything); set by the engine.
    std::function<void(const Ids& ids)> onChange;
};

// Coalesces change notices: the first request of a burst schedules one delivery 0.03 s
// later; a full rescan absorbs any ids.
class ReservationChangeScheduler {
public:
    static constexpr double delay = 0.03;

    explicit ReservationChangeScheduler(platform::Scheduler& scheduler) : scheduler_(scheduler) {}

    // One window, or with none a full rescan.
    void request(const std::optional<std::string>& id);
    void cancel();
    bool isPending() const { return pending_.isPending(); }

    std::function<void(const ReservationBackend::Ids& ids)> onChange;

private:
    platform::Scheduler& scheduler_;
    platform::ScopedCancellable pending_;
    std::set<std::string> ids_;
    bool fullScan_ = false;
};

}  // namespace veskadock
