#pragma once

#include "Platform/Scheduler.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform::sim {

// Every call the simulated desktop answers, with the virtual time it began and ended, so tests
// assert budgets and poll schedules exactly. Calls may arrive from background queues.
class CallLog {
public:
    struct Call {
        std::string service;   // "Workspace", "WindowServer", "Displays", ...
        std::string name;      // the interface member, e.g. "onScreenWindows"
        std::string argument;  // a short description of what was asked, or empty
        double began = 0;
        double ended = 0;

        friend bool operator==(const Call&, const Call&) = default;
    };

    explicit CallLog(const Scheduler& clock) : clock_(clock) {}

    // Records a call that took no virtual time.
    void record(std::string service, std::string name, std::string argument = {}) {
        const double now = clock_.uptime();
        append(Call{std::move(service), std::move(name), std::move(argument), now, now});
    }

    void append(Call call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The calls of one service, optionally of one member, in order.
    std::vector<Call> callsTo(const std::string& service, const std::string& name = {}) const {
        std::lock_guard lock(mutex_);
        std::vector<Call> found;
        for (const auto& call : calls_)
            if (call.service == service && (name.empty() || call.name == name)) found.push_back(call);
        return found;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    double now() const { return clock_.uptime(); }

private:
    const Scheduler& clock_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace platform::sim
