#pragma once

#include <functional>
#include <utility>

namespace veskadock {

// Calls its action with the value before and after each change of a watched value, and,
// when `initial`, once as its view shows with the current value as both. Fed from the
// value's Qt signal (which carries the new value); an announcement of the value held
// already is no change. Main thread.
template <class Value>
class ChangeWatch {
public:
    using Action = std::function<void(const Value& before, const Value& after)>;

    ChangeWatch(Value current, bool initial, Action action)
        : previous_(std::move(current)), initial_(initial), action_(std::move(action)) {}

    // The view shows (again) with this value: the next change reports it as the old one.
    void shown(const Value& current) {
        previous_ = current;
        if (initial_ && action_) action_(current, current);
    }

    void changed(const Value& now) {
        if (now == previous_) return;
        Value before = std::exchange(previous_, now);
        if (action_) action_(before, now);
    }

    const Value& previous() const { return previous_; }

private:
    Value previous_;
    bool initial_;
    Action action_;
};

}  // namespace veskadock
