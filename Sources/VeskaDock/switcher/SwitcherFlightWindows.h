#pragma once

#include "VeskaDock/switcher/SwitcherFlight.h"

namespace platform {
class Displays;
}  // namespace platform

namespace veskadock {

// Flights as frameless windows that the window manager leaves alone and the pointer
// passes through.
class SwitcherFlightWindows final : public SwitcherFlights {
public:
    explicit SwitcherFlightWindows(const platform::Displays& displays) : displays_(displays) {}

    std::unique_ptr<SwitcherFlight> create(const zavorovu::Rect& frame, std::optional<QImage> image) override;

private:
    const platform::Displays& displays_;
};

}  // namespace veskadock
