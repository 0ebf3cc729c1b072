#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "Platform/WindowReservation.h"
#include "Platform/WindowServer.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/docks/ReservationEngine.h"

namespace veskadock {

class DockStore;
class PanelWindow;
class PermissionService;

// Hands the strips that shown, reserving Docks keep from other windows to the platform's
// reservation (which the window manager honours for the windows it constrains) and the
// reserved work areas to the engine (which moves the others out of the strips): soon
// after a layout (one update for a burst), at the end of every
// visibility pass, and while something is reserved, again for other windows: once a pass
// when the window server announces that one came, moved or changed its state, and every
// 10 s as a safety net, which does nothing where the window server announces its changes
// and none came. Nothing changes while an icon-size drag runs, asleep, or after shutdown;
// the overview and the display review hold the updates back and make the next one count
// as new. Where the window server announces its changes the announcements alone are
// followed and no timer runs. Main thread only.
class DockReservation final : public ScreenReservation {
public:
    static constexpr double debounce = 0.03;
    static constexpr double rescanInterval = 10;

    struct Environment {
        platform::Scheduler& scheduler;
        platform::WindowReservation& reservation;
        DockStore& store;
        PermissionService& permissions;
        // The native window of a panel; 0 while it has none.
        std::function<std::uint64_t(PanelWindow&)> nativeWindow;
        bool backgroundTest = false;
        bool displayReview = false;
        // The other windows the strips are kept from; where it announces its changes, they
        // start a rescan. None: the timer alone.
        platform::WindowServer* windowServer = nullptr;
        // Moves the windows the window manager leaves in the strips; none: only the
        // platform's reservation. Outlives this part.
        ReservationEngine* engine = nullptr;
    };

    explicit DockReservation(Environment environment);
    ~DockReservation() override;

    void attach(DockCoordinator& coordinator) override { coordinator_ = &coordinator; }
    void schedule() override;
    void cancelScheduled() override { work_.cancel(); }
    void sync(const zavorovu::DesktopPresentation& presentation) override;
    void clear() override;
    void forgetLastRequest() override { environment_.reservation.forgetLastLayoutRequest(); }
    void suspend() override;
    void retryRefusedWindows() override;
    void shutdown() override;

    // The strips of the reserving entries, from the coordinator's reserved work areas.
    std::vector<platform::ReservedStrip> strips(const std::optional<zavorovu::DesktopPresentation>& presentation);
    bool isScheduled() const { return work_.isPending(); }
    // Whether other windows are followed: something is reserved.
    bool isRescanning() const { return reserving_; }
    // Whether the ten-second safety net runs, only where the window server does not
    // announce its changes.
    bool isPollingWindows() const { return rescan_.isPending(); }

private:
    bool held() const;
    void engineChanged(const ReservationEngine::Ids& ids);
    void rescan();
    void windowsChanged(const platform::WindowChanges& changes);

    Environment environment_;
    DockCoordinator* coordinator_ = nullptr;
    platform::ScopedCancellable work_;
    platform::ScopedCancellable rescan_;
    platform::ScopedCancellable windowChanges_;
    // Another window changed since the last rescan, and a rescan for it is posted.
    bool windowsChanged_ = true;
    bool rescanPosted_ = false;
    bool reserving_ = false;
    std::shared_ptr<DockReservation*> self_ = std::make_shared<DockReservation*>(this);
};

}  // namespace veskadock
