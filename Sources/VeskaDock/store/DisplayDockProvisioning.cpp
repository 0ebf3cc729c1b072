/*
 * Passes each observed display list to the store at once, but has Docks made for it only after a
 * delay, if the list still holds and no sleep or wake recovery is under way.
 */
#include "VeskaDock/store/DisplayDockProvisioning.h"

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

DisplayDockProvisioning::~DisplayDockProvisioning() = default;

void DisplayDockProvisioning::observe() {
    std::vector<DisplayInfo> list = displays_.displays();
    store_.updateConnectedDisplays(list);
    // Cancelled before the early return, so that an empty list also drops the check left from an
    // earlier one.
    pending_.cancel();
    if (store_.setupPending() || list.empty()) return;

    // The check holds only a weak handle, which lapses with this object, so one that fires later
    // returns without touching it.
    pending_ = schedule_([weak = std::weak_ptr(self_), list = std::move(list)] {
        const auto self = weak.lock();
        if (!self) return;
        DisplayDockProvisioning& provisioning = **self;
        // A list that changed again has scheduled its own check.
        if (provisioning.displays_.displays() != list) return;
        const WakeRecovery& wake = provisioning.wake_;
        // Nothing is scheduled again here; another call to observe is needed for a new check.
        if (wake.isSleeping() || wake.isStopped() || wake.hasPending()) return;
        provisioning.store_.ensureDisplayDocks(list);
    });
}

}  // namespace veskadock
