#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"

namespace veskadock {

class DisplayService;
class DockStore;
class WakeRecovery;

// Gives newly connected displays a Dock of their own once the display list has
// settled: one check a second after the last change, skipped while first-run setup is
// pending, the machine sleeps, or the Dock windows are stopped or still recovering
// from a wake. One instance for the life of the process; main thread only. The store,
// the display service and the wake recovery outlive it.
class DisplayDockProvisioning final {
public:
    // Runs a check later and returns the handle that cancels it.
    using Schedule = std::function<platform::Cancellable(std::function<void()> check)>;

    static constexpr double settleDelay = 1.0;

    // Checks a second after each change, on `scheduler`.
    DisplayDockProvisioning(DockStore& store, DisplayService& displays, const WakeRecovery& wake,
                            platform::Scheduler& scheduler);
    DisplayDockProvisioning(DockStore& store, DisplayService& displays, const WakeRecovery& wake, Schedule schedule);
    ~DisplayDockProvisioning();

    DisplayDockProvisioning(const DisplayDockProvisioning&) = delete;
    DisplayDockProvisioning& operator=(const DisplayDockProvisioning&) = delete;

    // Called for every change of the display list or of whether setup is pending:
    // records the connected displays and replaces the waiting check by a new one.
    void observe();

    // Follows the display service's list and the store's setup flag: after every
    // assignment of either, once the new value is held, and once for the values of now,
    // `observe()` runs as posted work on `scheduler`. Until destroyed.
    void follow(platform::Scheduler& scheduler);

    bool hasPendingCheck() const { return pending_.isPending(); }

private:
    DockStore& store_;
    DisplayService& displays_;
    const WakeRecovery& wake_;
    Schedule schedule_;
    platform::ScopedCancellable pending_;
    std::vector<QMetaObject::Connection> followed_;
    // Checks handed to a schedule hold this weakly and do nothing once it is gone.
    std::shared_ptr<DisplayDockProvisioning*> self_ = std::make_shared<DisplayDockProvisioning*>(this);
};

}  // namespace veskadock
