#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Cancellable.h"

namespace platform {

// The subscribers of one notification, callback or monitor. A delivery calls
// the handlers subscribed when it began, in the order they subscribed, skipping those
// cancelled meanwhile. Deliveries may come from any thread; cancelling waits for a
// delivery running on another thread, so a handler is never called once its
// cancellation has returned (a handler may cancel itself or others while it runs).
template <class Handler>
class Subscribers {
public:
    Subscribers() = default;
    Subscribers(const Subscribers&) = delete;
    Subscribers& operator=(const Subscribers&) = delete;
    ~Subscribers() {
        std::lock_guard lock(mutex_);
        for (auto& entry : entries_) entry->owner = nullptr;
    }

    // `onCancel` runs when the handle cancels the subscription, so a sim records it.
    Cancellable add(Handler handler, std::function<void()> onCancel = {}) {
        auto entry = std::make_shared<Entry>(this, std::move(handler), std::move(onCancel));
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        return Cancellable(entry);
    }

    // Calls `visit(handler)` for each subscriber until it answers false.
    template <class Visit>
    void forEach(Visit visit) const {
        std::lock_guard lock(mutex_);
        const auto snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (!entry->active) continue;
            if (!visit(entry->handler)) return;
        }
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry final : Cancellable::Target {
        Entry(Subscribers* owner, Handler handler, std::function<void()> onCancel)
            : owner(owner), handler(std::move(handler)), onCancel(std::move(onCancel)) {}

        void cancel() override {
            std::function<void()> cancelled;
            {
                if (!owner) return;
                std::lock_guard lock(owner->mutex_);
                if (!active) return;
                active = false;
                // A running delivery keeps its own copy of the list, so a handler that
                // cancels itself is not destroyed while it runs.
                std::erase_if(owner->entries_, [this](const auto& entry) { return entry.get() == this; });
                cancelled = std::move(onCancel);
            }
            if (cancelled) cancelled();
        }
        bool isPending() const override { return active; }

        Subscribers* owner;
        Handler handler;
        std::function<void()> onCancel;
        std::atomic<bool> active = true;
    };

    // Recursive, so handlers may subscribe and cancel while a delivery runs.
    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
