#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "Platform/ManualScheduler.h"
#include "Platform/Responsiveness.h"

namespace platform::sim {

// Scripted answers in virtual time: a process answers after the delay scripted for it
// (at once when none is), or not at all, which the caller learns when its time-out ends.
class SimResponsiveness final : public Responsiveness {
public:
    explicit SimResponsiveness(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    // `delay` none: the process never answers.
    void script(std::int32_t pid, std::optional<double> delay) { delays_[pid] = delay; }
    void forget(std::int32_t pid) { delays_.erase(pid); }
    // Probes asked so far.
    int probes() const { return probes_; }

    void probe(std::int32_t pid, double timeout, Answer answered) override;

private:
    ManualScheduler& scheduler_;
    std::map<std::int32_t, std::optional<double>> delays_;
    int probes_ = 0;
};

}  // namespace platform::sim
