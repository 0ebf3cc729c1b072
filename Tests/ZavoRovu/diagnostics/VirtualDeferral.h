/*
 * Lets tests run delayed callbacks without waiting: the function from `defer` queues work against
 * the `now` counter, and `advance` moves that counter and calls the work directly. That function
 * keeps a pointer to this object, which must therefore outlive it and stay in place.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ZavoRovu/diagnostics/DeferredWork.h"

namespace zavorovu::test {

// Deferred work in virtual time: `advance` runs what falls due, in order.
class VirtualDeferral {
public:
    double now = 0;

    DeferredWork defer() {
        return [this](double seconds, std::function<void()> work) {
            auto item = std::make_shared<Item>(Item{now + seconds, next_++, std::move(work)});
            items_.push_back(item);
            // Cancelling only empties the work; `advance` erases the item later. The weak pointer
            // makes a cancel after the item is gone do nothing.
            return std::function<void()>([weak = std::weak_ptr<Item>(item)] {
                if (auto held = weak.lock()) held->work = nullptr;
            });
        };
    }

    void advance(double seconds) {
        const double end = now + seconds;
        // The list is searched afresh on each pass because work may schedule or cancel other work.
        // Anything it adds that is due by `end` runs in this same call.
        for (;;) {
            std::erase_if(items_, [](const std::shared_ptr<Item>& item) { return !item->work; });
            auto due = std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
                return a->due < b->due || (a->due == b->due && a->order < b->order);
            });
            if (due == items_.end() || (*due)->due > end) break;
            const std::shared_ptr<Item> item = *due;
            items_.erase(due);
            // A negative delay gives a due time in the past, which must not turn the clock back.
            now = std::max(now, item->due);
            std::function<void()> work = std::exchange(item->work, nullptr);
            work();
        }
        now = end;
    }

    std::size_t pending() const {
        return static_cast<std::size_t>(
            std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item->work != nullptr; }));
    }

private:
    struct Item {
        double due;
        int order;
        std::function<void()> work;
    };
    std::vector<std::shared_ptr<Item>> items_;
    int next_ = 0;
};

}  // namespace zavorovu::test
