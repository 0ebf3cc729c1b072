/*
 * Each pass reads the window list, then asks Accessibility for minimized windows only where
 * something suggests a change. The pass compares the new list and context with those of the
 * previous pass, which decides who is read at once and who merely waits in pending_. Reads then
 * run under one shared deadline, and an application not reached stays pending for a later pass.
 * The resulting snapshot also carries the earliest instant at which a confirmation or a retry is
 * wanted. Without trust, everything learned is dropped.
 */
#include "VeskaDock/runtime/NativeWindowCatalogReader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veskadock {

NativeWindowCatalogReader::NativeWindowCatalogReader(Now now, Trusted trusted, ReadWindows readWindows,
                                                     ReadMinimized readMinimized)
    : now_(std::move(now)),
      trusted_(std::move(trusted)),
      readWindows_(std::move(readWindows)),
      readMinimized_(std::move(readMinimized)) {}

// With input_ empty, the next trusted pass finds no previous owner, so every owner becomes pending
// again, and no old back-off delays it.
void NativeWindowCatalogReader::forget() {
    input_.reset();
    presence_.clear();
    minimized_.clear();
    confirmationTimes_.clear();
    pending_.clear();
    retries_.clear();
}

WindowCatalogSnapshot NativeWindowCatalogReader::read(const WindowCatalogContext& context) {
    WindowCatalogSnapshot snapshot;
    snapshot.all = readWindows_(context);
    if (trusted_())
        synchronizeMinimized(snapshot.all, context);
    else
        forget();
    for (const WindowInfo& window : snapshot.all)
        if (window.onScreen) snapshot.onScreen.push_back(window);
    // Lists come out by ascending pid, each sorted by window id, so unchanged windows keep their
    // order from pass to pass.
    for (const auto& [pid, list] : minimized_)
        snapshot.minimized.insert(snapshot.minimized.end(), list.begin(), list.end());
    // Times are stored in ascending order and an emptied list is erased at once, so front() exists
    // and is the earliest.
    for (const auto& [pid, times] : confirmationTimes_)
        if (!snapshot.nextMinimizationRead || times.front() < *snapshot.nextMinimizationRead)
            snapshot.nextMinimizationRead = times.front();
    for (const auto& [pid, retry] : retries_)
        if (pending_.contains(pid) &&
            (!snapshot.nextMinimizationRead || retry.notBefore < *snapshot.nextMinimizationRead))
            snapshot.nextMinimizationRead = retry.notBefore;
    return snapshot;
}

void NativeWindowCatalogReader::synchronizeMinimized(const std::vector<WindowInfo>& windows,
                                                     const WindowCatalogContext& context) {
    std::map<std::int32_t, std::vector<WindowInfo>> tracked;
    std::map<std::int32_t, std::map<std::uint32_t, bool>> presence;
    for (const WindowInfo& window : windows) {
        if (!context.owners.contains(window.pid)) continue;
        tracked[window.pid].push_back(window);
        presence[window.pid][window.id] = window.onScreen;
    }

    const auto previousOwner = [&](std::int32_t pid) -> const Owner* {
        if (!input_) return nullptr;
        const auto found = input_->owners.find(pid);
        return found == input_->owners.end() ? nullptr : &found->second;
    };
    // A pid counts as the same application only while its identity matches. After a relaunch under
    // the same pid, the old minimized windows, confirmations and back-off must not carry over.
    std::set<std::int32_t> retained;
    for (const auto& [pid, owner] : context.owners)
        if (const Owner* before = previousOwner(pid); before && before->identity == owner.identity)
            retained.insert(pid);
    std::erase_if(pending_, [&](std::int32_t pid) { return !retained.contains(pid); });
    std::erase_if(minimized_, [&](const auto& entry) { return !retained.contains(entry.first); });
    std::erase_if(confirmationTimes_, [&](const auto& entry) { return !retained.contains(entry.first); });
    std::erase_if(retries_, [&](const auto& entry) { return !retained.contains(entry.first); });

    const double t = now_();
    std::set<std::int32_t> due;
    static const std::map<std::uint32_t, bool> none;
    for (const auto& [pid, owner] : context.owners) {
        const auto oldEntry = presence_.find(pid);
        const auto& old = oldEntry == presence_.end() ? none : oldEntry->second;
        const auto newEntry = presence.find(pid);
        const auto& now = newEntry == presence.end() ? none : newEntry->second;

        const auto revision = [pid](const WindowCatalogContext& each) -> std::optional<std::int64_t> {
            const auto found = each.minimizationRevisions.find(pid);
            return found == each.minimizationRevisions.end() ? std::nullopt : std::optional(found->second);
        };
        const bool revisionChanged = revision(context) != (input_ ? revision(*input_) : std::nullopt);
        const bool isRetained = retained.contains(pid);
        const Owner* before = previousOwner(pid);
        // Hiding or showing an application changes the presence of its windows without minimizing
        // them, so such a pass takes no sign from presence. A pid seen for the first time has no
        // earlier hidden state to differ from.
        const bool hiddenUnchanged = (isRetained && before->hidden == owner.hidden) || !before;

        bool sign = false;
        if (hiddenUnchanged && old != now) {
            // A vanished window counts as well as one that changed sides, in either direction. A
            // new window counts only when it is off screen.
            for (const auto& [id, onScreen] : old) {
                const auto found = now.find(id);
                if (found == now.end() || found->second != onScreen) sign = true;
            }
            for (const auto& [id, onScreen] : now)
                if (!onScreen && !old.contains(id)) sign = true;
        }
        if (sign || revisionChanged) {
            due.insert(pid);
            // A new sign replaces confirmations still outstanding. A sign at 10.0 plans reads at
            // 10.33 and 10.73; a pass at 10.5 uses up the first and keeps the second, while a pass
            // at 11.0 uses up both with one read.
            if (isRetained) confirmationTimes_[pid] = {t + firstConfirmation, t + secondConfirmation};
        } else if (const auto times = confirmationTimes_.find(pid);
                   times != confirmationTimes_.end() && times->second.front() <= t) {
            due.insert(pid);
            std::erase_if(times->second, [t](double each) { return !(each > t); });
            if (times->second.empty()) confirmationTimes_.erase(times);
        }
        // These applications need a read but show no sign, so they come after the due ones and may
        // wait for a later pass.
        if (!isRetained || !input_ || context.observationGeneration != input_->observationGeneration)
            pending_.insert(pid);
        // The kept windows are copies, so their hidden flag is updated here and needs no new
        // Accessibility read.
        if (!before || before->hidden != owner.hidden)
            if (const auto known = minimized_.find(pid); known != minimized_.end())
                for (WindowInfo& window : known->second) window.hidden = owner.hidden;
    }
    // Replaced only after the loop above, which compares against the old presence and holds
    // pointers into the old input_.
    presence_ = std::move(presence);
    input_ = context;
    pending_.insert(due.begin(), due.end());

    const double start = now_();
    const double deadline = start + passBudget;
    std::vector<std::int32_t> order(due.begin(), due.end());
    std::vector<std::int32_t> rest;
    for (const std::int32_t pid : pending_) {
        if (due.contains(pid)) continue;
        // A failed application waits for its back-off unless a sign made it due.
        if (const auto retry = retries_.find(pid); retry != retries_.end() && retry->second.notBefore > t) continue;
        rest.push_back(pid);
    }
    const auto hasOffScreen = [&](std::int32_t pid) {
        const auto found = tracked.find(pid);
        return found != tracked.end() &&
               std::ranges::any_of(found->second, [](const WindowInfo& window) { return !window.onScreen; });
    };
    // Applications with an off-screen window go first, since only those can hold a minimized one;
    // ties keep ascending pid order.
    std::ranges::stable_sort(rest, [&](std::int32_t a, std::int32_t b) { return hasOffScreen(a) > hasOffScreen(b); });
    order.insert(order.end(), rest.begin(), rest.end());

    static const std::vector<WindowInfo> noWindows;
    for (const std::int32_t pid : order) {
        const double current = now_();
        if (!(current < deadline)) break;
        // Removed only once its turn has come, so applications cut off by the deadline remain
        // pending.
        pending_.erase(pid);
        const auto retry = retries_.find(pid);
        const int failures = retry == retries_.end() ? 0 : retry->second.failures;
        // The allowance grows with failures: 0.05, 0.1, then 0.2, where the pass budget caps it.
        // The pass deadline can still shorten it.
        const double allowance = std::min(applicationBudget * std::pow(2.0, failures), passBudget);
        const auto found = tracked.find(pid);
        const auto answer = readMinimized_(found == tracked.end() ? noWindows : found->second, context.owners.at(pid),
                                           std::min(current + allowance, deadline));
        // The minimized windows known from the last successful read stay in place after a failure.
        if (!answer) {
            // Kept pending, so a slow application is read again with more time.
            Retry& next = retries_[pid];
            ++next.failures;
            // Counted from the end of the failed read: 0.33, 0.66, 1.32 and 2.64 after the first
            // four failures, then 5.
            next.notBefore = now_() + std::min(firstRetry * std::pow(2.0, next.failures - 1), longestRetry);
            pending_.insert(pid);
            continue;
        }
        retries_.erase(pid);
        if (answer->empty()) {
            minimized_.erase(pid);
            continue;
        }
        std::vector<WindowInfo> sorted = *answer;
        std::ranges::stable_sort(sorted, {}, &WindowInfo::id);
        minimized_[pid] = std::move(sorted);
    }
}

}  // namespace veskadock
