#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Cancellable.h"

namespace platform {
class Scheduler;
class SleepWake;
}  // namespace platform

namespace veskadock {

// The Dock windows' sleep and wake sequencing. At the will-sleep notice it suspends
// the Docks once; at a wake it recovers them at once, then again after each settle delay
// (at most three), as displays and windows come back in stages. A sleep, another wake or
// shutdown cancels the settle phases still to come. Work that moves or provisions Docks
// holds back while the machine sleeps, after shutdown, and while settle phases are
// pending. Main thread only.
class WakeRecovery final {
public:
    // Which recovery step runs: the one at the wake, or a settle step counted from 1.
    struct Phase {
        int settled = 0;  // 0: the immediate step
        static Phase immediate() { return {}; }
        static Phase settledStep(int step) { return {step}; }
        bool isImmediate() const { return settled == 0; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };
    static constexpr std::size_t maximumDelays = 3;

    // Observes nothing and runs nothing: only the gates, as a headless run reads them.
    WakeRecovery();
    // With a center it follows its will-sleep and did-wake notices; without one (the
    // background test mode) neither hook ever runs from a notice. Only the first three
    // delays count; a negative one waits nothing.
    WakeRecovery(platform::Scheduler& scheduler, platform::SleepWake* center, std::vector<double> delays,
                 std::function<void(Phase)> perform, std::function<void()> suspend);
    ~WakeRecovery();
    WakeRecovery(WakeRecovery&&) noexcept;
    WakeRecovery& operator=(WakeRecovery&&) noexcept;

    // From the will-sleep notice until the immediate recovery step after a wake.
    bool isSleeping() const;
    // Once shut down (at quit); never cleared.
    bool isStopped() const;
    // Settle phases after a wake are still to run.
    bool hasPending() const;
    const std::vector<double>& delays() const;

    // The notices, also callable directly.
    void willSleep();
    void didWake();
    // A new generation: the settle phases still to come are dropped.
    void invalidate();
    // Once only: stops for good and removes the observers.
    void shutdown();

    // For tests of the gates that readers hold back on.
    void setSleeping(bool sleeping);
    void setPending(bool pending);

private:
    struct State;
    // The state outlives a hook that is running: it holds its own reference meanwhile.
    static void sleepNotice(std::shared_ptr<State> state);
    static void wakeNotice(std::shared_ptr<State> state);
    static void invalidate(State& state);
    static void settle(const std::shared_ptr<State>& state, std::uint64_t generation, std::size_t step);

    std::shared_ptr<State> state_;
};

}  // namespace veskadock
