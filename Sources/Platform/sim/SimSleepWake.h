#pragma once

#include <array>
#include <functional>
#include <string>

#include "Platform/SleepWake.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Sleep and wake of a simulated machine. Each notice is delivered inside the call that
// sends it, as the main thread's event loop would deliver it.
class SimSleepWake final : public SleepWake {
public:
    explicit SimSleepWake(CallLog& log);

    Cancellable observe(SleepWakeEvent event, std::function<void()> observer) override;

    // The displays go dark, then the machine sleeps.
    void sleep();
    // The machine wakes, then the displays light up.
    void wake();
    // One notice on its own (a wake without a sleep notice, displays that sleep alone).
    void send(SleepWakeEvent event);

    bool isAsleep() const { return asleep_; }
    std::size_t observerCount(SleepWakeEvent event) const;

private:
    using Observers = Subscribers<std::function<void()>>;

    CallLog& log_;
    bool asleep_ = false;
    std::array<Observers, 4> observers_;
};

}  // namespace platform::sim
