#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Writes of window frames (window-server space) that are followed until the window shows
// them: the size first, then the position once the size has settled (or the other way
// round when only the position is off), each again when it settled wrong, at most twice
// each. A write ends when the frame has stayed within 1 point of the wish for the quiet
// interval, at the time-out, on a refused follow-up write, or when the frame leaves the
// range between where it started and the wish (someone else moved it). Failed writes are
// remembered, so the same wish from the same frame is not tried again. Main thread; the
// polls run on the scheduler.
class ReservationFrameTransactions {
public:
    enum class Attribute { size, position };

    struct Timing {
        double timeout = 1.0;
        double quietInterval = 0.08;
        double pollInterval = 0.02;
    };

    using Suspended = std::function<bool(const std::string& id)>;
    using Read = std::function<std::optional<zavorovu::Rect>(const std::string& id)>;
    using Apply = std::function<bool(const std::string& id, Attribute attribute, const zavorovu::Rect& desired)>;
    using Changed = std::function<void(const std::string& id)>;

    struct Pending {
        zavorovu::Rect desired;
        zavorovu::Rect original;
        double started = 0;
        zavorovu::Rect last;
        double lastChange = 0;
        int sizeWrites = 0;
        int positionWrites = 0;
        bool paused = false;
    };

    struct Failure {
        zavorovu::Rect desired;
        zavorovu::Rect frame;
    };

    ReservationFrameTransactions(platform::Scheduler& scheduler, Timing timing, Suspended suspended, Read read,
                                 Apply apply, Changed changed);
    ReservationFrameTransactions(const ReservationFrameTransactions&) = delete;
    ReservationFrameTransactions& operator=(const ReservationFrameTransactions&) = delete;

    // Starts moving window `id` to `desired`; the frame read back, or none when the window
    // could not be read or the first write was refused. Returns the frame without writing
    // when the window is suspended, the same wish is pending, the same wish failed before
    // from within 1 point of this frame, or the window is already there.
    std::optional<zavorovu::Rect> write(const std::string& id, const zavorovu::Rect& desired);

    const std::map<std::string, Pending>& pending() const { return pending_; }
    // The frames these transactions brought windows to.
    const std::map<std::string, zavorovu::Rect>& owned() const { return owned_; }
    bool hasFailure(const std::string& id) const { return failures_.contains(id); }

    bool hasPending() const { return !pending_.empty(); }
    // The wish of the window's pending write.
    std::optional<zavorovu::Rect> pendingTarget(const std::string& id) const;
    // The frame is one these writes produced: on the way of the pending one (any size up
    // to the larger of the start's and the wish's), else within 1 point of the owned one.
    bool owns(const std::string& id, const zavorovu::Rect& frame) const;
    bool isPaused(const std::string& id) const;
    // A write ended before the window showed it, which a window server that answers late
    // may still carry out: for up to the time-out from its start the window may yet move
    // to its wish, and that frame counts as owned.
    bool mayStillMove(const std::string& id) const;

    // Ends the window's pending write; with `forgetOwned` also forgets what it owned and
    // its failure.
    void cancel(const std::string& id, bool forgetOwned);
    // Ends every pending write (paused ones stay unless `forgetOwned`); with `forgetOwned`
    // also forgets what they owned and their failures.
    void cancelAll(bool forgetOwned);
    // Holds these windows' pending writes where they are, polled no more.
    void pause(const std::set<std::string>& ids);
    // Ends these windows' writes, keeping the frame they reached as owned, and tells each
    // one changed: the caller decides anew.
    void resume(const std::set<std::string>& ids);
    // The failed writes may be tried again.
    void clearFailures() { failures_.clear(); }

private:
    void poll(const std::string& id);
    void end(const std::string& id);
    void forget(const std::string& id);
    bool applyAndCount(const std::string& id, Pending& entry, Attribute attribute);

    platform::Scheduler& scheduler_;
    Timing timing_;
    Suspended suspended_;
    Read read_;
    Apply apply_;
    Changed changed_;
    std::map<std::string, Pending> pending_;
    std::map<std::string, platform::ScopedCancellable> polls_;
    std::map<std::string, zavorovu::Rect> owned_;
    std::map<std::string, Failure> failures_;
    struct Unsettled {
        zavorovu::Rect desired;
        double started = 0;
    };
    std::map<std::string, Unsettled> unsettled_;
    void unsettle(const std::string& id, const Pending& entry);
};

}  // namespace veskadock
