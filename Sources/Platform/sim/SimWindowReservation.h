#pragma once

#include <vector>

#include "Platform/WindowReservation.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// A reservation that records what it was asked to reserve: each applied update as a call
// "WindowReservation apply" with the strips described, and the strips now in force.
class SimWindowReservation final : public WindowReservation {
public:
    explicit SimWindowReservation(CallLog& log) : log_(log) {}

    const std::vector<ReservedStrip>& strips() const { return strips_; }
    std::size_t applied() const { return applied_; }
    // "<window> <edge> <usable x,y wxh>" per strip, joined by "; "; "none" when empty.
    static std::string describe(const std::vector<ReservedStrip>& strips);

protected:
    void apply(const std::vector<ReservedStrip>& strips) override;

private:
    CallLog& log_;
    std::vector<ReservedStrip> strips_;
    std::size_t applied_ = 0;
};

}  // namespace platform::sim
