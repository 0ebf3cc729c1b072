/*
 * Turns a click action into one operation on a window or on the whole application. run takes a
 * lease for the backend's key, reads a snapshot, brings the remembered window order in line with
 * it, picks a target and then minimizes, restores or raises that window. The order in cycles_
 * outlives a run and is shared by runs with the same key, so it is looked up again after a wait
 * instead of being held by reference.
 */
#include "VeskaDock/activation/FrontWindowActionDriver.h"

#include <algorithm>

#include "VeskaDock/activation/WindowActionLease.h"

namespace veskadock {

using platform::Task;

namespace {

// Finishes the lease on every way out.
struct LeaseGuard {
    WindowActionLease& lease;
    ~LeaseGuard() { lease.finish(); }
};

}  // namespace

Task<WindowActionResult> FrontWindowActionDriver::run(std::string action, std::shared_ptr<FrontWindowBackend> backend) {
    using F = WindowActionFailure;
    const platform::CancellationToken token = co_await platform::currentCancellation();
    const std::string key = backend->key();
    WindowActionLease lease(context_, key, token);
    // Declared after the lease, so it is destroyed first and finish runs while the lease still
    // exists.
    const LeaseGuard guard{lease};
    if (!lease.current()) co_return WindowActionResult::suppressed();

    if (action == "nothing") co_return WindowActionResult::performed();
    // Hiding needs neither the accessibility permission nor a window list, so it is settled before
    // both.
    if (action == "hide")
        co_return backend->hide() ? WindowActionResult::performed() : WindowActionResult::failed(F::rejected);
    if (action != "minimize" && action != "cycle") co_return WindowActionResult::failed(F::unsupported);
    if (!backend->trusted()) co_return WindowActionResult::failed(F::permission);

    const FrontWindowRead read = backend->snapshot();
    if (!read.ok()) co_return WindowActionResult::failed(F::unavailable);
    const FrontWindowSnapshot snapshot = read.snapshot();
    std::vector<std::string> ids;
    for (const FrontActionWindow& window : snapshot.windows) ids.push_back(window.id);
    // Sorting a copy puts equal ids side by side for adjacent_find, while `ids` keeps the
    // backend's order for reconcile.
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // A list the order cannot be kept for is refused before the order is touched.
    if (ids.size() > zavorovu::WindowCycle::maximumWindows ||
        std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        co_return WindowActionResult::failed(F::unavailable);
    // Tested before the empty list: an application whose focused window was left out may list no
    // windows, and that is reported as unsupported, not as having none.
    if (snapshot.focusedUnsupported) co_return WindowActionResult::failed(F::unsupported);
    if (snapshot.windows.empty()) co_return WindowActionResult::failed(F::noWindow);

    // A key seen for the first time starts with a default order. The reconciled order is stored
    // even if the action fails later.
    zavorovu::WindowCycle cycle = cycles_[key];
    cycle.reconcile(ids);
    cycles_[key] = cycle;
    const std::optional<std::string> target = action == "cycle" ? cycle.next(snapshot.focused, snapshot.main)
                                                                : cycle.preferred(snapshot.focused, snapshot.main);
    if (!target) co_return WindowActionResult::failed(F::unavailable);
    const auto window = std::find_if(snapshot.windows.begin(), snapshot.windows.end(),
                                     [&target](const FrontActionWindow& each) { return each.id == *target; });
    // The minimized state decides between restoring, minimizing and raising, so a window whose
    // state is unknown is refused.
    if (window == snapshot.windows.end() || !window->minimized) co_return WindowActionResult::failed(F::unavailable);
    const std::string id = *target;
    const bool wasMinimized = *window->minimized;
    const bool canMinimize = window->canMinimize;

    // Records the window as the one last brought forward or minimized; the order may
    // have been pruned or replaced while the click waited.
    const auto select = [this, &key, &id] {
        if (const auto found = cycles_.find(key); found != cycles_.end()) found->second.selected(id);
    };

    // "minimize" on a shown window minimizes it and on a minimized one restores it; "cycle" comes
    // here only when the next window is minimized and has to be restored first.
    if (action == "minimize" || wasMinimized) {
        if (!canMinimize) co_return WindowActionResult::failed(F::unsupported);
        const bool minimizing = action == "minimize" && !wasMinimized;
        // Named first: gcc 12 mishandles temporaries inside a co_await expression.
        std::string asked = id;
        const WindowActionResult result = co_await backend->setMinimized(std::move(asked), minimizing);
        // The lease may have been lost during the wait. The window is then not raised and the
        // order stays as it is.
        if (!lease.current()) co_return WindowActionResult::suppressed();
        if (result != WindowActionResult::performed()) co_return result;
        if (minimizing) {
            // Recorded after success only, so a refused action does not count as a visit to the
            // window.
            select();
            co_return WindowActionResult::performed();
        }
        // The window is already restored here, so this failure is kept apart from a plain
        // rejection.
        if (!backend->raise(id)) co_return WindowActionResult::failed(F::restoredNotRaised);
        select();
        co_return WindowActionResult::performed();
    }
    // The next window is already shown, so raising it is enough. Nothing was awaited since the
    // lease was checked.
    if (!backend->raise(id)) co_return WindowActionResult::failed(F::rejected);
    select();
    co_return WindowActionResult::performed();
}

void FrontWindowActionDriver::prune(const std::set<std::string>& keys) {
    // An instance whose key is dropped starts a new order at its next click.
    std::erase_if(cycles_, [&keys](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace veskadock
