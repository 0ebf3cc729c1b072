/*
 * Turns changes of the display list or of the setup flag into one delayed check that asks the
 * store for the missing Docks. Each observation records the displays and replaces the waiting
 * check, which acts only if its list is still the current one.
 */
#include "VeskaDock/docks/DisplayDockProvisioning.h"

#include <utility>
#include <vector>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/WakeRecovery.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

DisplayDockProvisioning::DisplayDockProvisioning(DockStore& store, DisplayService& displays, const WakeRecovery& wake,
                                                 platform::Scheduler& scheduler)
    : DisplayDockProvisioning(store, displays, wake, [&scheduler](std::function<void()> check) {
          return scheduler.after(settleDelay, std::move(check));
      }) {}

DisplayDockProvisioning::DisplayDockProvisioning(DockStore& store, DisplayService& displays, const WakeRecovery& wake,
                                                 Schedule schedule)
    : store_(store), displays_(displays), wake_(wake), schedule_(std::move(schedule)) {}

DisplayDockProvisioning::~DisplayDockProvisioning() {
    // The connections were made without a receiver object, so they do not end with this one by
    // themselves.
    for (const QMetaObject::Connection& connection : followed_) QObject::disconnect(connection);
}

void DisplayDockProvisioning::follow(platform::Scheduler& scheduler) {
    // The signals come before the new value is held; the posted check reads it after.
    const auto deliver = [weak = std::weak_ptr(self_), &scheduler] {
        scheduler.post("display provisioning", [weak] {
            if (const auto self = weak.lock()) (**self).observe();
        });
    };
    followed_.push_back(QObject::connect(&displays_, &DisplayService::displaysChanged, deliver));
    followed_.push_back(QObject::connect(&store_, &DockStore::setupPendingChanged, deliver));
    deliver();
}

void DisplayDockProvisioning::observe() {
    std::vector<DisplayInfo> list = displays_.displays();
    // Recorded before the early return, so the store knows the displays even during setup.
    store_.updateConnectedDisplays(list);
    // Cancelled before the return too: a check for an earlier list must not run once setup is
    // pending or no display is left.
    pending_.cancel();
    if (store_.setupPending() || list.empty()) return;

    pending_ = schedule_([weak = std::weak_ptr(self_), list = std::move(list)] {
        const auto self = weak.lock();
        if (!self) return;
        DisplayDockProvisioning& provisioning = **self;
        // A list that changed again has scheduled its own check.
        if (provisioning.displays_.displays() != list) return;
        const WakeRecovery& wake = provisioning.wake_;
        // Read when the check runs, not when it was scheduled, because sleep may begin during the
        // delay.
        if (wake.isSleeping() || wake.isStopped() || wake.hasPending()) return;
        provisioning.store_.ensureDisplayDocks(list);
    });
}

}  // namespace veskadock
