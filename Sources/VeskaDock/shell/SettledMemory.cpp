/*
 * Delays a callback until settleTime has passed since the latest burst ended.
 */
#include "VeskaDock/shell/SettledMemory.h"

namespace veskadock {

SettledMemory::SettledMemory(platform::Scheduler& scheduler, std::function<void()> returnFreedMemory)
    : scheduler_(scheduler), returnFreedMemory_(std::move(returnFreedMemory)) {}

// The scheduled call captures this, so it must not outlive the object.
SettledMemory::~SettledMemory() { pending_.cancel(); }

void SettledMemory::burstEnded() {
    pending_.cancel();
    pending_ = scheduler_.after(settleTime, "shell.settled-memory", [this] { returnFreedMemory_(); });
}

}  // namespace veskadock
