#include "Platform/sim/SimResponsiveness.h"

#include <algorithm>
#include <memory>

namespace platform::sim {

void SimResponsiveness::probe(std::int32_t pid, double timeout, Answer answered) {
    ++probes_;
    std::optional<double> delay = 0.0;
    if (const auto found = delays_.find(pid); found != delays_.end()) delay = found->second;
    const bool answers = delay && *delay <= timeout;
    const double after = answers ? std::max(0.0, *delay) : std::max(0.0, timeout);
    // The answer never comes inside the call, as it never does from a real window system.
    scheduler_.after(after, "sim.responsiveness", [answered = std::move(answered), answers] { answered(answers); });
}

}  // namespace platform::sim
