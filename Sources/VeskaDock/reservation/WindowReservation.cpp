#include "VeskaDock/reservation/WindowReservation.h"

#include <algorithm>
#include <utility>

#include "VeskaDock/reservation/ReservationFrameTransactions.h"

namespace veskadock {

using zavorovu::Rect;
using zavorovu::ScreenWorkArea;

namespace {

bool near(const Rect& a, const Rect& b) { return zavorovu::DockWorkArea::approximatelyEqual(a, b, 1); }

}  // namespace

void ReservationChangeScheduler::request(const std::optional<std::string>& id) {
    if (id)
        ids_.insert(*id);
    else
        fullScan_ = true;
    if (pending_.isPending()) return;
    pending_ = scheduler_.after(delay, "reservation.changes", [this] {
        ReservationBackend::Ids taken;
        if (!fullScan_) taken = std::move(ids_);
        ids_.clear();
        fullScan_ = false;
        if (onChange) onChange(taken);
    });
}

void ReservationChangeScheduler::cancel() {
    pending_.cancel();
    ids_.clear();
    fullScan_ = false;
}

WindowReservation::WindowReservation(platform::Scheduler& scheduler, ReservationBackend& backend,
                                     std::function<bool()> live)
    : scheduler_(scheduler), backend_(backend), live_(std::move(live)) {
    std::weak_ptr<WindowReservation*> weak = self_;
    backend_.onChange = [weak](const Ids& ids) {
        auto self = weak.lock();
        if (!self) return;
        WindowReservation& engine = **self;
        // After shutdown only restoring runs, and nobody outside asks for it any more.
        if (engine.closing_)
            engine.update({}, ids);
        else if (engine.onChange)
            engine.onChange(ids);
    };
}

WindowReservation::~WindowReservation() {
    self_.reset();
    backend_.onChange = nullptr;
}

bool WindowReservation::hasPendingFrameWrites() const { return backend_.frameTransactions().hasPending(); }

void WindowReservation::clearQueue() {
    snapshotQueued_ = false;
    queuedFullScan_ = false;
    queuedIDs_.clear();
}

void WindowReservation::update(const std::vector<ScreenWorkArea>& areas, const Ids& ids) {
    if (closing_ && !areas.empty()) return;
    ReservationFrameTransactions& transactions = backend_.frameTransactions();
    if (!previousAreas_ || *previousAreas_ != areas) {
        ++snapshotEpoch_;
        transactions.cancelAll(false);
        previousAreas_ = areas;
    }
    backend_.setPointerTracking(!areas.empty());
    if (areas.empty() && changes_.empty()) {
        clearQueue();
        backend_.stopObserving(!closing_);
        refusals_.clear();
        return;
    }
    if (!live_()) {
        backend_.stopObserving(!closing_);
        return;
    }
    if (ids) {
        if (ids->empty()) return;
        if (snapshotInFlight_) {
            snapshotQueued_ = true;
            queuedIDs_.insert(ids->begin(), ids->end());
            return;
        }
    } else if (snapshotInFlight_) {
        snapshotQueued_ = true;
        queuedFullScan_ = true;
        return;
    }
    snapshotInFlight_ = true;
    const int epoch = snapshotEpoch_;
    std::weak_ptr<WindowReservation*> weak = self_;
    backend_.requestSnapshot(ids, [weak, epoch, areas](std::vector<ReservableWindow> windows) {
        auto self = weak.lock();
        if (!self) return;
        WindowReservation& engine = **self;
        engine.snapshotInFlight_ = false;
        if (epoch == engine.snapshotEpoch_ && engine.previousAreas_ == areas && engine.live_())
            engine.apply(windows, areas);
        if (engine.snapshotQueued_) {
            Ids next;
            if (!engine.queuedFullScan_) next = engine.queuedIDs_;
            engine.clearQueue();
            engine.update(engine.previousAreas_.value_or(std::vector<ScreenWorkArea>{}), next);
        }
    });
}

void WindowReservation::apply(const std::vector<ReservableWindow>& windows, const std::vector<ScreenWorkArea>& areas) {
    std::erase_if(changes_, [this](const auto& entry) { return !backend_.containsReference(entry.first); });
    std::erase_if(refusals_, [this](const auto& entry) { return !backend_.containsReference(entry.first); });
    for (const ReservableWindow& window : windows)
        if (window.eligible && !window.suspended) applyWindow(window, areas);
    tellRecorded();
    if (areas.empty() && changes_.empty() && !backend_.frameTransactions().hasPending())
        backend_.stopObserving(!closing_);
}

void WindowReservation::applyWindow(const ReservableWindow& window, const std::vector<ScreenWorkArea>& areas) {
    ReservationFrameTransactions& transactions = backend_.frameTransactions();
    const std::string& id = window.id;
    const Rect& frame = window.frame;
    const auto pending = [&] { return transactions.pendingTarget(id).has_value(); };

    Rect base = frame;
    const auto change = changes_.find(id);
    // Maximized elsewhere than at the frame to give back, it was not our write that put it
    // there: read on its way into that state, it had a frame that was nobody's wish.
    const bool maximizedByOthers =
        change != changes_.end() && window.maximized && !near(frame, change->second.original);
    if (change != changes_.end() && !maximizedByOthers &&
        (near(frame, change->second.last) || transactions.owns(id, frame))) {
        // Where the engine put it, or on its way there. A window server that answers a
        // write later than the read after it is seen there only now: that frame is ours too,
        // even once the transactions forget what they owned.
        base = change->second.original;
        change->second.last = frame;
    } else {
        // Moved by someone else, or never touched: the user's frame from now on.
        if (change != changes_.end()) changes_.erase(change);
        if (!zavorovu::DockWorkArea::fillsTowardDock(frame, areas, fillTolerance)) {
            refusals_.erase(id);
            return;
        }
    }

    std::optional<Rect> target = zavorovu::DockWorkArea::fitting(base, areas, minimumWidth, minimumHeight);
    if (!target) {
        // Too small to shrink any further.
        if (zavorovu::DockWorkArea::requiresAdjustment(base, areas)) return;
        target = base;
    }
    if (near(*target, frame)) {
        if (transactions.pendingTarget(id) != target) transactions.cancel(id, false);
        // Given back, unless an ended write of ours may still move it away again.
        if (near(*target, base) && !transactions.mayStillMove(id)) changes_.erase(id);
        refusals_.erase(id);
        return;
    }
    if (const auto refused = refusals_.find(id);
        refused != refusals_.end() && refused->second.frame == frame && refused->second.areas == areas)
        return;
    if (backend_.menuSuspends(id)) return;

    // The frame to give back is on record before the window leaves it.
    if (!near(*target, base)) {
        const Recorded entry{base, *target};
        if (const auto known = recorded_.find(id); known == recorded_.end() || known->second != entry) {
            recorded_[id] = entry;
            if (record) record(recorded_);
        }
    }
    const std::optional<Rect> result = backend_.write(id, *target, frame);
    if (!result) {
        if (!backend_.menuSuspends(id)) refusals_[id] = {frame, areas};
        return;
    }
    if (backend_.menuSuspends(id) && !pending()) return;
    // A window server that answers later than the read after the write still shows the
    // old frame: while the write is followed, the frame to expect is the one asked for.
    if (!(near(*result, frame) && !pending())) changes_[id] = {base, pending() ? *target : *result};
    if (pending()) {
        refusals_.erase(id);
    } else if (near(*result, *target)) {
        refusals_.erase(id);
        if (near(*result, base)) changes_.erase(id);
    } else {
        // Stopped short, at its own minimum size perhaps.
        refusals_[id] = {*result, areas};
    }
}

void WindowReservation::tellRecorded() {
    // What was given back or forgotten leaves the record.
    const std::size_t before = recorded_.size();
    std::erase_if(recorded_, [this](const auto& entry) { return !changes_.contains(entry.first); });
    if (recorded_.size() != before && record) record(recorded_);
}

void WindowReservation::updateForLayout(const std::vector<ScreenWorkArea>& areas, bool accessible) {
    LayoutRequest request{areas, accessible};
    if (lastLayoutRequest_ == request) return;
    lastLayoutRequest_ = std::move(request);
    update(areas, std::nullopt);
}

void WindowReservation::suspend() {
    lastLayoutRequest_.reset();
    ++snapshotEpoch_;
    clearQueue();
    backend_.frameTransactions().cancelAll(true);
    backend_.stopObserving(false);
}

void WindowReservation::retryRefusedWindows() {
    refusals_.clear();
    backend_.frameTransactions().clearFailures();
}

void WindowReservation::shutdown() {
    closing_ = true;
    update({}, std::nullopt);
    if (changes_.empty() && !snapshotInFlight_ && !hasPendingFrameWrites()) backend_.stopObserving(false);
}

platform::Task<void> WindowReservation::restoreForTermination(double timeout) {
    std::weak_ptr<WindowReservation*> weak = self_;
    platform::Scheduler& scheduler = scheduler_;
    shutdown();
    const double start = scheduler.uptime();
    const double limit = std::clamp(timeout, shortestRestore, longestRestore);
    while (true) {
        auto self = weak.lock();
        if (!self) co_return;
        if (!(*self)->snapshotInFlight_ && !(*self)->hasPendingFrameWrites()) break;
        if (scheduler.uptime() >= start + limit) break;
        self.reset();
        if (!co_await scheduler.sleep(0.01)) break;
    }
    auto self = weak.lock();
    if (!self) co_return;
    WindowReservation& engine = **self;
    const bool idle = !engine.snapshotInFlight_ && !engine.hasPendingFrameWrites();
    engine.backend_.frameTransactions().cancelAll(true);
    if (idle) engine.update({}, std::nullopt);
    ++engine.snapshotEpoch_;
    engine.snapshotQueued_ = false;
    engine.backend_.stopObserving(false);
}

}  // namespace veskadock
