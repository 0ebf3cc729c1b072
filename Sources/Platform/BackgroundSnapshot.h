#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/SerialQueue.h"

namespace platform {

// Reads slow or blocking system state off the main thread. The owner says what it
// wants read (an input); the read runs on the reader's serial queue and its result is
// handed to `publish` on the main thread, but only while it still answers the newest
// request. At most one read runs at a time; requests arriving meanwhile fold into one
// follow-up read of the newest input. Nothing is cancelled: an outdated read finishes
// and its result is dropped.
//
// Everything but the read belongs to the main thread. Queued work holds the reader
// weakly: once the reader is destroyed, its reads publish nothing and start nothing. A
// read still queued then runs if the queue outlives the reader; when the reader held the
// last reference to a threaded queue, destroying it waits for the running read (the
// queue joins its thread) and drops the queued one. A read that throws is reported with
// the queue's label and publishes nothing; requests that came in meanwhile still get
// their follow-up read.
template <class Input, class Output>
class BackgroundSnapshot final {
public:
    using Read = std::function<Output(const Input&)>;
    using Publish = std::function<void(const Input&, Output)>;

    // `queue` is the reader's own; each reader should have one, so that readers run in
    // parallel with each other but never with themselves.
    BackgroundSnapshot(std::shared_ptr<SerialQueue> queue, Read read)
        : state_(std::make_shared<State>(std::move(queue), std::make_shared<const Read>(std::move(read)))) {}
    BackgroundSnapshot(const BackgroundSnapshot&) = delete;
    BackgroundSnapshot& operator=(const BackgroundSnapshot&) = delete;
    ~BackgroundSnapshot() { state_->released = true; }

    // Installed by the owner right after creation, capturing the owner weakly. Results
    // that arrive while none is installed are dropped.
    void setPublish(Publish publish) { state_->publish = std::move(publish); }
    // Told when a read of the newest request threw (after the scheduler's report), so
    // that the owner may ask again at once instead of waiting for its next occasion.
    void setFailed(std::function<void(const Input&)> failed) { state_->failed = std::move(failed); }

    // Asks for a read of `input`. A different input, or `invalidating` (the world
    // changed although the input did not), starts a new generation: a read in flight then
    // publishes nothing. A request while no read runs always starts one.
    void request(const Input& input, bool invalidating) {
        auto& state = *state_;
        if (!state.latest || !(*state.latest == input) || invalidating) ++state.revision;
        state.latest = input;
        if (!state.inFlight)
            start(state_, input);
        else
            state.pending = true;
    }

    // Forgets the outstanding request: a read in flight publishes nothing and is followed
    // by nothing.
    void reset() {
        auto& state = *state_;
        state.latest.reset();
        ++state.revision;
        state.pending = false;
    }

    const std::string& label() const { return state_->queue->label(); }
    const std::optional<Input>& latest() const { return state_->latest; }
    std::int64_t revision() const { return state_->revision; }
    // A request came in while a read ran; one more read follows it.
    bool isPending() const { return state_->pending; }
    // A read is queued or running.
    bool isInFlight() const { return state_->inFlight; }
    // Reads started so far.
    std::int64_t started() const { return state_->started; }

private:
    struct State {
        State(std::shared_ptr<SerialQueue> queue, std::shared_ptr<const Read> read)
            : queue(std::move(queue)), read(std::move(read)) {}

        std::shared_ptr<SerialQueue> queue;
        std::shared_ptr<const Read> read;
        Publish publish;
        std::function<void(const Input&)> failed;
        std::optional<Input> latest;
        std::int64_t revision = 0;
        bool pending = false;
        bool inFlight = false;
        std::int64_t started = 0;
        bool released = false;
    };

    static void start(const std::shared_ptr<State>& state, const Input& input) {
        state->pending = false;
        state->inFlight = true;
        ++state->started;
        const std::int64_t generation = state->revision;
        std::weak_ptr<State> weak = state;
        Scheduler* scheduler = &state->queue->scheduler();
        state->queue->async(std::function<void()>(
            [weak, generation, input, read = state->read, scheduler, label = state->queue->label()] {
                // Shared, so an output that cannot be copied still travels in a std::function.
                auto output = std::make_shared<std::optional<Output>>();
                try {
                    output->emplace((*read)(input));
                } catch (...) {
                    scheduler->reportFailure(label, std::current_exception());
                }
                scheduler->post(label + " result", [weak, generation, input, output] {
                    if (auto state = weak.lock()) complete(state, generation, input, std::move(*output));
                });
            }));
    }

    static void complete(const std::shared_ptr<State>& state, std::int64_t generation, const Input& input,
                         std::optional<Output> output) {
        if (state->released) return;
        state->inFlight = false;
        try {
            const bool newest = generation == state->revision && state->latest && *state->latest == input;
            if (output && newest && state->publish) {
                // A copy, so the handler may replace the installed one.
                Publish publish = state->publish;
                publish(input, std::move(*output));
            } else if (!output && newest && state->failed) {
                const auto failed = state->failed;
                failed(input);
            }
        } catch (...) {
            // The follow-up is due even when the handler fails.
            followUp(state);
            throw;
        }
        followUp(state);
    }

    static void followUp(const std::shared_ptr<State>& state) {
        // The publish handler may have released the reader, or started a read itself.
        if (state->released || !state->pending || state->inFlight || !state->latest) return;
        start(state, *state->latest);
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform
