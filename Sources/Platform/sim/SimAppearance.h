#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/Appearance.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Appearance settings the test chooses: light, solid colours allowed, no compositor, no
// blur at first. A change is delivered inside the call that makes it.
class SimAppearance final : public Appearance {
public:
    explicit SimAppearance(CallLog& log);

    AppearanceState current() const override { return state_; }
    Cancellable observe(std::function<void(const AppearanceState&)> observer) override;
    void setBlurBehind(std::uint64_t window, const std::vector<WindowRegionRect>& region) override;

    void set(const AppearanceState& state);
    // The region last asked for of a window; requests are kept only where blur is offered.
    std::vector<WindowRegionRect> blurRegion(std::uint64_t window) const;

private:
    CallLog& log_;
    AppearanceState state_;
    Subscribers<std::function<void(const AppearanceState&)>> observers_;
    std::map<std::uint64_t, std::vector<WindowRegionRect>> blur_;
};

}  // namespace platform::sim
