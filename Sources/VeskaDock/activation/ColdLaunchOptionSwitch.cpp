/*
 * Two polling coroutines wait for a newly activated application to reach the front and then hide
 * what was in front or around it. Both run the same loop: stop on cancellation or a terminated
 * application, look at the frontmost one, then hide, give up, or sleep and look again. They share
 * no state, and they return nothing, so a caller cannot tell hiding from giving up.
 */
#include "VeskaDock/activation/ColdLaunchOptionSwitch.h"

#include "Platform/Scheduler.h"

namespace veskadock::ColdLaunchOptionSwitch {

using platform::Task;

Task<void> hidePrevious(Services s, platform::RunningApplicationPtr previous,
                        platform::RunningApplicationPtr activated) {
    // A headless run must never hide the user's own front application.
    if (s.backgroundTest || !previous || !activated) co_return;
    // The first look comes before any sleep. With 40 checks 0.05 seconds apart, the wait ends
    // after about two seconds.
    for (int check = 1;; ++check) {
        const platform::CancellationToken token = co_await platform::currentCancellation();
        if (token.isCancelled() || previous->isTerminated() || activated->isTerminated()) co_return;
        // Pids are compared because two pointers may stand for one process. Without this test the
        // activated application or the dock itself could be hidden.
        if (previous->pid() == activated->pid() || previous->pid() == s.workspace.ownProcessIdentifier()) co_return;
        const platform::RunningApplicationPtr front = s.workspace.frontmostApplication();
        if (front && front->pid() == activated->pid()) {
            s.workspace.hide(*previous);
            co_return;
        }
        // A third application in front: the user moved on.
        if (front && front->pid() != previous->pid()) co_return;
        // A cancelled sleep ends nothing by itself; the next check sees the cancellation.
        [[maybe_unused]] const bool slept = co_await s.scheduler.sleep(checkInterval);
        if (check == checks) co_return;
    }
}

Task<void> hideOthers(Services s, std::optional<std::int32_t> previous, platform::RunningApplicationPtr activated) {
    if (s.backgroundTest || !activated) co_return;
    for (int check = 1;; ++check) {
        const platform::CancellationToken token = co_await platform::currentCancellation();
        if (token.isCancelled() || activated->isTerminated()) co_return;
        const platform::RunningApplicationPtr front = s.workspace.frontmostApplication();
        if (front && front->pid() == activated->pid()) {
            for (const platform::RunningApplicationPtr& other : s.workspace.runningApplications()) {
                // Applications already hidden are passed over, as are the activated one and this
                // process.
                if (!other || other->pid() == activated->pid() || other->pid() == s.workspace.ownProcessIdentifier() ||
                    other->isTerminated() || other->isHidden())
                    continue;
                // Accessory and background processes are left alone.
                if (other->activationPolicy() != platform::ActivationPolicy::regular) continue;
                s.workspace.hide(*other);
            }
            co_return;
        }
        // With previous 7, a front pid of 7 keeps waiting and 9 ends the wait. Without a previous
        // pid, any other front application ends it; no front application at all keeps waiting.
        if (front && (!previous || front->pid() != *previous)) co_return;
        [[maybe_unused]] const bool slept = co_await s.scheduler.sleep(checkInterval);
        if (check == checks) co_return;
    }
}

}  // namespace veskadock::ColdLaunchOptionSwitch
