/*
 * Tracks which applications are fully minimized and reads that state window by window.
 * `synchronize` removes entries that new inputs contradict, and `refresh` does the same before it
 * starts a load. The load's answer is taken over only if its task number and generation still
 * match the shared state, so an answer overtaken by a change is dropped. Changes to the set go
 * through `assign`, which publishes them. The reader at the end does the slow Accessibility
 * queries and leaves out an application whenever it can't be sure.
 */
#include "VeskaDock/runtime/ApplicationMinimizedState.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace veskadock {

ApplicationMinimizedState::ApplicationMinimizedState(Loader loader, Publish publish)
    : state_(std::make_shared<State>()) {
    state_->loader = std::move(loader);
    state_->publish = std::move(publish);
}

ApplicationMinimizedState::~ApplicationMinimizedState() {
    // A load still running publishes nothing.
    ++state_->generation;
    state_->task.reset();
}

void ApplicationMinimizedState::assign(PIDs pids) {
    // Publishing happens only on a real change. The new set is stored first, so a handler that
    // asks `minimizedPIDs()` already sees it.
    if (pids == state_->minimizedPIDs) return;
    state_->minimizedPIDs = std::move(pids);
    if (state_->publish) state_->publish(state_->minimizedPIDs);
}

void ApplicationMinimizedState::synchronize(const std::vector<Identity>& applications, const PIDs& visible,
                                            bool enabled) {
    if (!enabled) {
        stop();
        return;
    }
    State& state = *state_;
    // Turning the list into a set means that a different order or a duplicate does not count as a
    // change and does not cancel a running load.
    Identities now(applications.begin(), applications.end());
    if (now != state.applications) {
        // The new generation makes the running load's answer void, and clearing the task lets
        // `refresh` start another without waiting for it.
        ++state.generation;
        state.task.reset();
        // A pid keeps its mark only if the same identity was known before, so a new process under
        // an old pid starts unmarked. This needs the old `applications`, which is why they are
        // replaced last.
        PIDs kept;
        for (const Identity& identity : now)
            if (state.applications.contains(identity) && state.minimizedPIDs.contains(identity.pid))
                kept.insert(identity.pid);
        assign(std::move(kept));
        state.applications = std::move(now);
    }
    // A change of visibility alone does not cancel a load. The callback checks its answer against
    // the set stored here, which may be newer than the one the load started with.
    state.visiblePIDs = visible;
    // Anything on screen cannot be fully minimized: with 4, 7 and 9 marked and 7 visible, 4 and 9
    // remain.
    PIDs remaining;
    std::ranges::set_difference(state.minimizedPIDs, visible, std::inserter(remaining, remaining.end()));
    assign(std::move(remaining));
}

std::optional<std::uint64_t> ApplicationMinimizedState::refresh(const std::vector<Identity>& applications,
                                                                const PIDs& visible, bool enabled) {
    synchronize(applications, visible, enabled);
    State& state = *state_;
    // When disabled, `synchronize` has already gone through `stop`, so the task is empty and the
    // answer is none.
    if (!enabled || state.task) return state.task;
    std::vector<Identity> candidates;
    for (const Identity& identity : state.applications)
        if (!state.visiblePIDs.contains(identity.pid)) candidates.push_back(identity);
    if (candidates.empty()) return std::nullopt;
    // Sorting by pid gives the cursor a steady order to step through between refreshes.
    std::ranges::stable_sort(candidates, {}, &Identity::pid);
    // The list may have shrunk since the cursor was set, hence the modulo. With pids 3, 5 and 8
    // and a cursor of 4, the start is 1, the order becomes 5, 8, 3 and the next cursor is 2.
    const std::size_t start = state.cursor % candidates.size();
    std::ranges::rotate(candidates, candidates.begin() + static_cast<std::ptrdiff_t>(start));
    state.cursor = (start + 1) % candidates.size();

    const std::uint64_t task = state.nextTask++;
    // Must be set before the loader runs. An immediate answer would otherwise fail the task check
    // and be thrown away.
    state.task = task;
    const std::uint64_t generation = state.generation;
    // The callback holds the state weakly, so after the destructor the lock fails and the callback
    // returns before it uses `this`.
    std::weak_ptr<State> weak = state_;
    // A copy: the loader may answer at once.
    Loader loader = state.loader;
    loader(std::move(candidates), [this, weak, generation, task](Identities found) {
        const auto state = weak.lock();
        if (!state || state->task != task || state->generation != generation) return;
        PIDs pids;
        for (const Identity& identity : found)
            if (state->applications.contains(identity) && !state->visiblePIDs.contains(identity.pid))
                pids.insert(identity.pid);
        // Cleared before publishing, so a handler that calls `refresh` can start the next load.
        // The answer then replaces the whole set and is not merged into it.
        state->task.reset();
        assign(std::move(pids));
    });
    // Read from the state again, not from the local number: if the loader answered at once, no
    // load is in flight any more.
    return state_->task;
}

// `nextTask` is not reset, so task numbers are not reused after a stop. The set is emptied last,
// when the handler can already see the rest cleared.
void ApplicationMinimizedState::stop() {
    State& state = *state_;
    ++state.generation;
    state.task.reset();
    state.applications.clear();
    state.visiblePIDs.clear();
    state.cursor = 0;
    assign({});
}

// ---- The reader ---------------------------------------------------------------------

NativeApplicationMinimizedReader::NativeApplicationMinimizedReader(platform::Accessibility& accessibility,
                                                                   platform::Workspace& workspace,
                                                                   std::function<double()> now)
    : accessibility_(accessibility), workspace_(workspace), now_(std::move(now)) {}

bool NativeApplicationMinimizedReader::stillRuns(const Identity& identity) {
    const auto application = workspace_.runningApplication(identity.pid);
    // The identity is built anew from the process that holds the pid now, so a reused pid does not
    // pass for the application asked about.
    return application && !application->isTerminated() && Identity(*application) == identity;
}

bool acceptsDialogWindow(platform::Accessibility& accessibility, const platform::ax::Element& window, bool minimized,
                         bool writable, double timeout) {
    // These checks cost no query, so the document is requested only for dialogs that can still
    // qualify.
    if (!minimized || !writable) return false;
    const auto document = accessibility.attribute(window, platform::ax::attribute::document, timeout);
    return document.ok() && platform::ax::as<std::string>(document.value());
}

std::set<NativeApplicationMinimizedReader::Identity> NativeApplicationMinimizedReader::read(
    const std::vector<Identity>& applications) {
    namespace ax = platform::ax;
    std::set<Identity> result;
    if (!accessibility_.isProcessTrusted()) return result;
    // The deadline covers all applications together. Starting at 10.0 it lies at 10.35, and
    // reaching it exactly counts as too late.
    const double deadline = now_() + budget;
    for (const Identity& identity : applications) {
        if (!(now_() < deadline)) break;
        if (!stillRuns(identity)) continue;
        const ax::Element application = accessibility_.applicationElement(identity.pid);
        const auto list = accessibility_.attribute(application, ax::attribute::windows, messagingTimeout);
        if (!list.ok()) continue;
        const auto* windows = ax::as<std::vector<ax::Element>>(list.value());
        if (!windows || windows->size() > maximumWindows) continue;

        std::vector<std::optional<bool>> recorded;
        bool abandoned = false;
        for (const ax::Element& window : *windows) {
            if (!(now_() < deadline)) {
                // With one window unread the application can't be judged, so it is left out
                // altogether.
                abandoned = true;
                break;
            }
            const auto subrole = accessibility_.attribute(window, ax::attribute::subrole, messagingTimeout);
            const auto* text = subrole.ok() ? ax::as<std::string>(subrole.value()) : nullptr;
            if (!text) {
                abandoned = true;
                break;
            }
            const bool standard = *text == ax::subrole::standardWindow;
            if (!standard && *text != ax::subrole::dialog) continue;
            const auto state = accessibility_.attribute(window, ax::attribute::minimized, messagingTimeout);
            const bool* flag = state.ok() ? ax::as<bool>(state.value()) : nullptr;
            if (standard) {
                // A standard window is always recorded. If its state can't be read, the empty
                // entry later rules the application out.
                recorded.push_back(flag ? std::optional(*flag) : std::nullopt);
                continue;
            }
            if (!state.ok()) continue;
            const auto settable =
                accessibility_.isAttributeSettable(window, ax::attribute::minimized, messagingTimeout);
            const bool writable = settable.ok() && settable.value();
            // Dialogs that fail the test are not recorded, so an open dialog does not stop the
            // application from counting as fully minimized.
            if (acceptsDialogWindow(accessibility_, window, flag && *flag, writable, messagingTimeout))
                recorded.push_back(flag ? std::optional(*flag) : std::nullopt);
        }
        // The last query may itself have run past the deadline, so the time is checked once more.
        if (abandoned || !(now_() < deadline)) continue;
        // `all_of` is true for an empty list, so an application with nothing recorded needs its
        // own check. Two minimized windows pass, while one minimized and one unknown do not.
        const bool fully = !recorded.empty() &&
                           std::ranges::all_of(recorded, [](const auto& each) { return each.has_value() && *each; });
        // Reading the windows takes time, in which the process may have ended or its pid changed
        // hands.
        if (fully && stillRuns(identity)) result.insert(identity);
    }
    // If the permission was lost along the way, the results gathered so far are discarded too.
    if (!accessibility_.isProcessTrusted()) return {};
    return result;
}

}  // namespace veskadock
