/*
 * Feeds the coordinator's reserved work areas to two receivers: the platform reservation gets them
 * as strips, the engine as areas. Layouts go through `schedule` and `sync`, which also decides
 * whether other windows are followed and records it in `reserving_`. While that is set, announced
 * window changes or the timer lead to `rescan`, which reads the areas afresh. Most delayed
 * callbacks hold a weak reference to `self_` and test the state again when they run, because
 * sleep, a drag or a suspension may have begun since.
 */
#include "VeskaDock/docks/DockReservation.h"

#include <algorithm>
#include <utility>

#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

DockReservation::DockReservation(Environment environment) : environment_(std::move(environment)) {
    if (environment_.engine) {
        std::weak_ptr<DockReservation*> weak = self_;
        environment_.engine->onChange = [weak](const ReservationEngine::Ids& ids) {
            if (auto self = weak.lock()) (*self)->engineChanged(ids);
        };
    }
    if (!environment_.windowServer || environment_.backgroundTest) return;
    std::weak_ptr<DockReservation*> weak = self_;
    windowChanges_ = environment_.windowServer->observeChanges([weak](const platform::WindowChanges& changes) {
        if (auto self = weak.lock()) (*self)->windowsChanged(changes);
    });
}

// Notes the change even while nothing is reserved, then posts at most one rescan. Of three
// announcements before the posted task runs, the first sets `rescanPosted_` and the other two
// return.
void DockReservation::windowsChanged(const platform::WindowChanges& changes) {
    using platform::WindowChange;
    // What can put another window in a strip: its coming, its frame, its state or level, or
    // its desktop.
    constexpr platform::WindowChangeKinds placing = WindowChange::appeared | WindowChange::frame | WindowChange::state |
                                                    WindowChange::level | WindowChange::desktop;
    if (!changes.desktops && !changes.any(placing)) return;
    windowsChanged_ = true;
    if (!reserving_ || std::exchange(rescanPosted_, true)) return;
    std::weak_ptr<DockReservation*> weak = self_;
    environment_.scheduler.post("docks.reservation window changes", [weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->rescanPosted_ = false;
        // A sync or suspension between posting and running may have ended the reservation.
        if ((*self)->reserving_) (*self)->rescan();
    });
}

// `self_` goes first so that callbacks still pending find their weak reference expired. The engine
// outlives this object, so its handler is cleared too.
DockReservation::~DockReservation() {
    self_.reset();
    if (environment_.engine) environment_.engine->onChange = nullptr;
}

void DockReservation::engineChanged(const ReservationEngine::Ids& ids) {
    if (!coordinator_ || held() || coordinator_->presentationState().missionControl || environment_.store.iconResize().dockIconResize())
        return;
    environment_.engine->update(coordinator_->workAreaReservations(std::nullopt).areas, ids);
}

// A missing coordinator counts as held, so callers that test this first may use `coordinator_`
// without another check.
bool DockReservation::held() const {
    if (!coordinator_) return true;
    const WakeRecovery& wake = coordinator_->wakeRecovery();
    return wake.isSleeping() || wake.isStopped();
}

std::vector<platform::ReservedStrip> DockReservation::strips(
    const std::optional<zavorovu::DesktopPresentation>& presentation) {
    std::vector<platform::ReservedStrip> result;
    if (!coordinator_) return result;
    const DockCoordinator::WorkAreaReservations reserved = coordinator_->workAreaReservations(presentation);
    for (const auto& reserver : reserved.reservers) {
        const auto area = std::find_if(reserved.areas.begin(), reserved.areas.end(),
                                       [&](const zavorovu::ScreenWorkArea& a) { return a.id == reserver.displayID; });
        DockCoordinator::Entry* entry = coordinator_->entry(reserver.key);
        // A reserver without a work area for its display, or without a coordinator entry, yields
        // no strip; neither does a panel whose native window is still 0.
        if (area == reserved.areas.end() || !entry) continue;
        const std::uint64_t window = environment_.nativeWindow ? environment_.nativeWindow(entry->panel->window()) : 0;
        if (window == 0) continue;
        result.push_back({window, reserver.edge, area->bounds, area->usable});
    }
    return result;
}

void DockReservation::schedule() {
    if (environment_.backgroundTest || environment_.store.iconResize().dockIconResize()) return;
    std::weak_ptr<DockReservation*> weak = self_;
    work_ = environment_.scheduler.after(debounce, "docks.reservation", [weak] {
        auto self = weak.lock();
        // Tested when the delay ends rather than when it starts, as sleep can begin in between. It
        // also guarantees the coordinator used next.
        if (!self || (*self)->held()) return;
        (*self)->sync((*self)->coordinator_->presentationState());
    });
}

// An icon-size drag leaves everything as it is, timer included, while the overview and the display
// review stop the following of windows.
void DockReservation::sync(const zavorovu::DesktopPresentation& presentation) {
    if (environment_.store.iconResize().dockIconResize()) return;
    if (environment_.displayReview || presentation.missionControl) {
        rescan_.cancel();
        reserving_ = false;
        forgetLastRequest();
        return;
    }
    const std::vector<platform::ReservedStrip> reserved = strips(presentation);
    const bool accessible = environment_.permissions.accessibility();
    environment_.reservation.updateForLayout(reserved);
    if (environment_.engine && coordinator_)
        environment_.engine->updateForLayout(coordinator_->workAreaReservations(presentation).areas, accessible);
    // The receivers already have this layout, even an empty one; only the repeated rescans depend
    // on the permission and on at least one strip.
    if (!accessible || reserved.empty()) {
        rescan_.cancel();
        reserving_ = false;
        return;
    }
    reserving_ = true;
    const auto* server = environment_.windowServer;
    if (server && server->announcesChanges()) {
        rescan_.cancel();
        return;
    }
    // A running timer is kept. Restarting it here would let layouts that come more often than
    // every ten seconds put off its tick for ever.
    if (rescan_.isPending()) return;
    std::weak_ptr<DockReservation*> weak = self_;
    rescan_ = environment_.scheduler.every(rescanInterval, "docks.reservation rescan", [weak] {
        auto self = weak.lock();
        if (!self) return;
        // A safety net where the window server announces its changes: after none, the
        // windows are where the last rescan found them.
        const auto* server = (*self)->environment_.windowServer;
        if (server && server->announcesChanges() && !(*self)->windowsChanged_) return;
        (*self)->rescan();
    });
}

void DockReservation::rescan() {
    if (held() || coordinator_->presentationState().missionControl || environment_.store.iconResize().dockIconResize())
        return;
    // Cleared only past the early return, so a change that arrives while held stays noted, and
    // before the updates, so one announced during them is noted again.
    windowsChanged_ = false;
    environment_.reservation.update(strips(std::nullopt));
    if (environment_.engine)
        environment_.engine->update(coordinator_->workAreaReservations(std::nullopt).areas, std::nullopt);
}

void DockReservation::clear() {
    environment_.reservation.updateForLayout({});
    if (environment_.engine) environment_.engine->updateForLayout({}, environment_.permissions.accessibility());
}

// With `reserving_` cleared, a rescan already posted does nothing when it runs. Following resumes
// once a later `sync` finds strips.
void DockReservation::suspend() {
    work_.cancel();
    rescan_.cancel();
    reserving_ = false;
    environment_.reservation.suspend();
    if (environment_.engine) environment_.engine->suspend();
}

void DockReservation::retryRefusedWindows() {
    environment_.reservation.retryRefusedWindows();
    if (environment_.engine) environment_.engine->retryRefusedWindows();
}

void DockReservation::shutdown() {
    work_.cancel();
    rescan_.cancel();
    reserving_ = false;
    environment_.reservation.shutdown();
    if (environment_.engine) environment_.engine->shutdown();
}

}  // namespace veskadock
