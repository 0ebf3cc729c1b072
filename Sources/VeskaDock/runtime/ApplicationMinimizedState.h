#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace veskadock {

// The running applications that are fully minimized: every ordinary window they have is
// minimized and none of their windows is on screen. Each refresh offers the reader
// every candidate, starting one application further along than the previous refresh, so
// that a budget too small for all of them still reaches each in turn. One load at a
// time; main thread only.
class ApplicationMinimizedState {
public:
    using Identity = MinimizedApplicationIdentity;
    using Identities = std::set<Identity>;
    using PIDs = std::set<std::int32_t>;
    // Reads which of the applications, in this order, are fully minimized, and hands the
    // answer to `done` on the main thread.
    using Loader = std::function<void(std::vector<Identity> order, std::function<void(Identities)> done)>;
    using Publish = std::function<void(const PIDs&)>;

    ApplicationMinimizedState(Loader loader, Publish publish);
    ApplicationMinimizedState(const ApplicationMinimizedState&) = delete;
    ApplicationMinimizedState& operator=(const ApplicationMinimizedState&) = delete;
    ~ApplicationMinimizedState();

    // Applies new inputs without loading anything.
    void synchronize(const std::vector<Identity>& applications, const PIDs& visible, bool enabled);
    // Applies the inputs and starts one load unless one runs; answers the load in flight.
    std::optional<std::uint64_t> refresh(const std::vector<Identity>& applications, const PIDs& visible, bool enabled);
    // Cancels everything; publishes the empty set if it was not empty.
    void stop();

    const PIDs& minimizedPIDs() const { return state_->minimizedPIDs; }

private:
    struct State {
        PIDs minimizedPIDs;
        Identities applications;
        PIDs visiblePIDs;
        std::uint64_t generation = 0;
        std::size_t cursor = 0;
        std::optional<std::uint64_t> task;
        std::uint64_t nextTask = 1;
        Loader loader;
        Publish publish;
    };

    void assign(PIDs pids);

    std::shared_ptr<State> state_;
};

// Reads the minimized state of applications through Accessibility, under a budget for
// the whole read. Blocking; for a background queue.
class NativeApplicationMinimizedReader {
public:
    using Identity = MinimizedApplicationIdentity;

    static constexpr double budget = 0.35;
    static constexpr double messagingTimeout = 0.02;
    static constexpr std::size_t maximumWindows = 30;

    NativeApplicationMinimizedReader(platform::Accessibility& accessibility, platform::Workspace& workspace,
                                     std::function<double()> now);

    std::set<Identity> read(const std::vector<Identity>& applications);

private:
    bool stillRuns(const Identity& identity);

    platform::Accessibility& accessibility_;
    platform::Workspace& workspace_;
    std::function<double()> now_;
};

// Whether a dialog counts as a minimized document window: only a minimized, restorable
// dialog that shows a document does.
bool acceptsDialogWindow(platform::Accessibility& accessibility, const platform::ax::Element& window, bool minimized,
                         bool writable, double timeout);

}  // namespace veskadock
