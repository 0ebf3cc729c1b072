/*
 * Plays a machine's sleep and wake to observers kept in one list per event, indexed by the event's
 * numeric value. sleep() and wake() are fixed sequences of send(), which updates the asleep flag
 * before it runs the observers, so an observer that asks isAsleep() sees the new state. Each
 * subscription is logged, and carries a callback that logs its removal.
 */
#include "Platform/sim/SimSleepWake.h"

namespace platform::sim {

namespace {

const char* name(SleepWakeEvent event) {
    switch (event) {
        case SleepWakeEvent::willSleep: return "willSleep";
        case SleepWakeEvent::didWake: return "didWake";
        case SleepWakeEvent::screensDidSleep: return "screensDidSleep";
        case SleepWakeEvent::screensDidWake: return "screensDidWake";
    }
    return "unknown";
}

}  // namespace

SimSleepWake::SimSleepWake(CallLog& log) : log_(log) {}

Cancellable SimSleepWake::observe(SleepWakeEvent event, std::function<void()> observer) {
    log_.record("SleepWake", "observe", name(event));
    return observers_[static_cast<std::size_t>(event)].add(
        std::move(observer), [this, event] { log_.record("SleepWake", "removeObserver", name(event)); });
}

void SimSleepWake::sleep() {
    send(SleepWakeEvent::screensDidSleep);
    send(SleepWakeEvent::willSleep);
}

void SimSleepWake::wake() {
    send(SleepWakeEvent::didWake);
    send(SleepWakeEvent::screensDidWake);
}

void SimSleepWake::send(SleepWakeEvent event) {
    // Screen notices leave the flag alone: during sleep() the screensDidSleep observers still see
    // isAsleep() false.
    if (event == SleepWakeEvent::willSleep)
        asleep_ = true;
    else if (event == SleepWakeEvent::didWake)
        asleep_ = false;
    observers_[static_cast<std::size_t>(event)].forEach([](const std::function<void()>& observer) {
        observer();
        return true;
    });
}

std::size_t SimSleepWake::observerCount(SleepWakeEvent event) const {
    return observers_[static_cast<std::size_t>(event)].count();
}

}  // namespace platform::sim
