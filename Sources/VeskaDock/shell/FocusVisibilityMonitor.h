#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "Platform/SleepWake.h"
#include "VeskaDock/shell/FocusFilter.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Reads the Focus filter in force every few seconds while the machine is awake and
// applies what it reads, one read at a time with at most one more queued. A reading
// applies only while the read it came from is current (sleep, wake and stop make every
// read under way stale) and while no Focus selection came in by other means meanwhile
// (the focus revision did not move). A reading equal to the last one seen is not applied
// again, so a selection set over the bus holds until the filter read here changes.
// Main thread only.
class FocusVisibilityMonitor {
public:
    // Hands `done` one reading (none: the read failed), now or later, on the main thread.
    using Read = std::function<void(std::function<void(std::optional<FocusReading>)> done)>;
    // Runs `changed` on the main thread whenever the filter may have changed, until the
    // answer is cancelled.
    using Watch = std::function<platform::Cancellable(std::function<void()> changed)>;

    struct Environment {
        platform::Scheduler& scheduler;
        // None: no sleep and wake notices.
        platform::SleepWake* sleepWake;
        Read read;
        // `AutomationBridge::setFocusSelection`; what it throws is ignored.
        std::function<void(const std::optional<zavorovu::FocusDockSelection>&)> apply;
        // `AutomationBridge::focusRevision`; none: no revision to compare.
        std::function<std::optional<zavorovu::Uuid>()> revision;
        double interval = 5;
        // False: `start` never starts it (the background test).
        bool mayStart = true;
        // Where the platform tells of changes: read when it tells, never every `interval`.
        Watch watch;
    };

    explicit FocusVisibilityMonitor(Environment environment);
    ~FocusVisibilityMonitor();
    FocusVisibilityMonitor(const FocusVisibilityMonitor&) = delete;
    FocusVisibilityMonitor& operator=(const FocusVisibilityMonitor&) = delete;

    void start();
    void stop();
    // Reads now, or once more after the read under way.
    void refresh();

    bool isRunning() const { return running_; }
    bool isSleeping() const { return sleeping_; }
    bool isReading() const { return reading_; }
    int refreshRequests() const { return refreshRequests_; }

private:
    void schedule();
    void invalidate();
    void finished(std::uint64_t generation);
    void willSleep();
    void didWake();

    Environment environment_;
    platform::ScopedCancellable timer_;
    platform::ScopedCancellable watching_;
    platform::ScopedCancellable sleepObserver_;
    platform::ScopedCancellable wakeObserver_;
    std::uint64_t generation_ = 0;
    bool reading_ = false;
    bool refreshQueued_ = false;
    bool running_ = false;
    bool sleeping_ = false;
    int refreshRequests_ = 0;
    std::optional<std::string> lastStamp_;
    std::shared_ptr<FocusVisibilityMonitor*> self_ = std::make_shared<FocusVisibilityMonitor*>(this);
};

}  // namespace veskadock
