#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace veskadock {

// What a menu shows of something read in the background: the menu asks for a fresh read
// when it opens, shows a placeholder while the result is none, redraws when the result
// comes, and abandons the read when it closes. At most one read runs; of the requests made
// meanwhile only the newest waits, and only the newest request's result is published. An
// abandoned read runs to its end before the next one starts. Main thread.
template <class Request, class Result>
class MenuListing final {
public:
    // Reads one request; `done` is called once, on the main thread, with its result.
    using Read = std::function<void(const Request& request, std::function<void(Result)> done)>;

    explicit MenuListing(Read read) : state_(std::make_shared<State>()) { state_->read = std::move(read); }
    ~MenuListing() {
        // A read that ends after this finds nothing to publish to.
        state_->pending.reset();
        state_->alive = false;
    }
    MenuListing(const MenuListing&) = delete;
    MenuListing& operator=(const MenuListing&) = delete;

    const std::optional<Result>& result() const { return state_->result; }
    bool reading() const { return state_->reading; }

    // A fresh read for this target: the result is none at once.
    void refresh(Request request) {
        State& state = *state_;
        ++state.generation;
        setResult(state, std::nullopt);
        state.pending = Pending{state.generation, std::move(request)};
        drive(state_);
    }

    // Abandons the read in progress (its result is dropped) and the waiting one.
    void cancel() {
        ++state_->generation;
        state_->pending.reset();
    }

    // Calls `changed` after each change of the result; what it gives back stops that.
    std::function<void()> observe(std::function<void()> changed) {
        const std::uint64_t id = ++state_->nextObserver;
        state_->observers.emplace(id, std::move(changed));
        return [weak = std::weak_ptr<State>(state_), id] {
            if (const auto state = weak.lock()) state->observers.erase(id);
        };
    }

private:
    struct Pending {
        std::uint64_t token;
        Request request;
    };
    struct State {
        Read read;
        std::optional<Result> result;
        std::uint64_t generation = 0;
        std::optional<Pending> pending;
        bool reading = false;
        bool alive = true;
        std::uint64_t nextObserver = 0;
        std::map<std::uint64_t, std::function<void()>> observers;
    };

    static void setResult(State& state, std::optional<Result> result) {
        if (state.result == result) return;
        state.result = std::move(result);
        // Copied: an observer may stop observing while it is told.
        const auto observers = state.observers;
        for (const auto& [id, changed] : observers) changed();
    }

    static void drive(const std::shared_ptr<State>& shared) {
        State& state = *shared;
        if (state.reading || !state.pending) return;
        Pending next = std::move(*state.pending);
        state.pending.reset();
        state.reading = true;
        state.read(next.request, [weak = std::weak_ptr<State>(shared), token = next.token](Result result) {
            const auto held = weak.lock();
            if (!held || !held->alive) return;
            held->reading = false;
            if (held->generation == token) setResult(*held, std::move(result));
            drive(held);
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace veskadock
