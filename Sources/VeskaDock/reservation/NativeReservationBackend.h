#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ReservableWindows.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/reservation/ReservationBackend.h"
#include "VeskaDock/reservation/ReservationFrameTransactions.h"

namespace veskadock {

// The reservation's reach into other applications' windows over the platform's reservable
// windows: snapshots, writes through frame transactions that follow each one until the
// window shows it, and the platform's announcements coalesced into change notices. A
// desktop switch or a drag of the user's ends every write in flight; a process's first
// open menu holds its windows' writes, its last closed one ends them. Main thread only.
class NativeReservationBackend final : public ReservationBackend {
public:
    // `live`: other applications' windows may be read and written.
    NativeReservationBackend(platform::Scheduler& scheduler, platform::ReservableWindows& windows,
                             std::function<bool()> live);
    ~NativeReservationBackend() override;
    NativeReservationBackend(const NativeReservationBackend&) = delete;
    NativeReservationBackend& operator=(const NativeReservationBackend&) = delete;

    ReservationFrameTransactions& frameTransactions() override { return transactions_; }
    bool menuSuspends(const std::string& id) override;
    void setPointerTracking(bool enabled) override;
    void stopObserving(bool keepOwnMenuTracking) override;
    void requestSnapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) override;
    bool containsReference(const std::string& id) override { return windows_.contains(id); }
    std::optional<zavorovu::Rect> write(const std::string& id, const zavorovu::Rect& frame,
                                        const zavorovu::Rect& expected) override;

    bool isObserving() const { return observing_; }
    const ReservationChangeScheduler& changeScheduler() const { return changes_; }

private:
    void scheduleID(const std::optional<std::string>& id);

    platform::Scheduler& scheduler_;
    platform::ReservableWindows& windows_;
    std::function<bool()> live_;
    ReservationChangeScheduler changes_;
    ReservationFrameTransactions transactions_;
    bool observing_ = false;
    bool pointerTracking_ = false;
    // Changes whenever observing stops: a snapshot asked for before is dropped.
    unsigned generation_ = 0;
    std::shared_ptr<NativeReservationBackend*> self_ = std::make_shared<NativeReservationBackend*>(this);
};

}  // namespace veskadock
