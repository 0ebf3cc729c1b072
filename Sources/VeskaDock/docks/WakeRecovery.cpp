#include "VeskaDock/docks/WakeRecovery.h"

#include <algorithm>

#include "Platform/Scheduler.h"
#include "Platform/SleepWake.h"

namespace veskadock {

struct WakeRecovery::State {
    platform::Scheduler* scheduler = nullptr;
    std::function<void(Phase)> perform;
    std::function<void()> suspend;
    std::vector<double> delays;
    std::vector<platform::ScopedCancellable> tokens;
    platform::ScopedCancellable pending;
    std::uint64_t generation = 0;
    bool sleeping = false;
    bool stopped = false;
    // From the wake until the last settle phase ran, or another notice cut it short.
    bool settling = false;
    bool markedPending = false;
};

WakeRecovery::WakeRecovery() : state_(std::make_shared<State>()) {}

WakeRecovery::WakeRecovery(platform::Scheduler& scheduler, platform::SleepWake* center, std::vector<double> delays,
                           std::function<void(Phase)> perform, std::function<void()> suspend)
    : state_(std::make_shared<State>()) {
    state_->scheduler = &scheduler;
    state_->perform = std::move(perform);
    state_->suspend = std::move(suspend);
    if (delays.size() > maximumDelays) delays.resize(maximumDelays);
    state_->delays = std::move(delays);
    if (!center) return;
    // The observers reach the state weakly: they do nothing once the recovery is gone.
    std::weak_ptr<State> weak = state_;
    state_->tokens.emplace_back(center->observe(platform::SleepWakeEvent::willSleep, [weak] {
        if (auto state = weak.lock()) sleepNotice(state);
    }));
    state_->tokens.emplace_back(center->observe(platform::SleepWakeEvent::didWake, [weak] {
        if (auto state = weak.lock()) wakeNotice(state);
    }));
}

WakeRecovery::~WakeRecovery() = default;

WakeRecovery::WakeRecovery(WakeRecovery&&) noexcept = default;
WakeRecovery& WakeRecovery::operator=(WakeRecovery&&) noexcept = default;

bool WakeRecovery::isSleeping() const { return state_->sleeping; }
bool WakeRecovery::isStopped() const { return state_->stopped; }
bool WakeRecovery::hasPending() const { return state_->settling || state_->markedPending; }
const std::vector<double>& WakeRecovery::delays() const { return state_->delays; }

void WakeRecovery::invalidate() { invalidate(*state_); }

void WakeRecovery::invalidate(State& state) {
    ++state.generation;
    state.pending.cancel();
    state.settling = false;
}

void WakeRecovery::willSleep() { sleepNotice(state_); }
void WakeRecovery::didWake() { wakeNotice(state_); }

void WakeRecovery::sleepNotice(std::shared_ptr<State> state) {
    if (state->stopped || state->sleeping) return;
    invalidate(*state);
    state->sleeping = true;
    if (state->suspend) state->suspend();
}

void WakeRecovery::wakeNotice(std::shared_ptr<State> state) {
    if (state->stopped) return;
    invalidate(*state);
    const std::uint64_t generation = state->generation;
    // A wake without a sleep notice still suspends first, so every wake recovers in full.
    const bool wasSleeping = state->sleeping;
    state->sleeping = true;
    if (!wasSleeping && state->suspend) state->suspend();
    if (state->generation != generation || state->stopped) return;
    state->sleeping = false;
    if (state->perform) state->perform(Phase::immediate());
    if (state->generation != generation || state->sleeping || state->stopped || state->delays.empty() ||
        !state->scheduler)
        return;
    state->settling = true;
    settle(state, generation, 0);
}

void WakeRecovery::settle(const std::shared_ptr<State>& state, std::uint64_t generation, std::size_t step) {
    std::weak_ptr<State> weak = state;
    state->pending =
        state->scheduler->after(std::max(state->delays[step], 0.0), "docks.wake settle", [weak, generation, step] {
            auto current = weak.lock();
            if (!current || current->generation != generation || current->sleeping || current->stopped) return;
            if (current->perform) current->perform(Phase::settledStep(static_cast<int>(step) + 1));
            if (current->generation != generation || current->sleeping || current->stopped) return;
            if (step + 1 < current->delays.size())
                settle(current, generation, step + 1);
            else
                current->settling = false;
        });
}

void WakeRecovery::shutdown() {
    State& state = *state_;
    if (state.stopped) return;
    state.stopped = true;
    invalidate(state);
    state.tokens.clear();
}

void WakeRecovery::setSleeping(bool sleeping) { state_->sleeping = sleeping; }
void WakeRecovery::setPending(bool pending) { state_->markedPending = pending; }

}  // namespace veskadock
