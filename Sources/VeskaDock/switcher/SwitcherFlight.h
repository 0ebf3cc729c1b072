#pragma once

#include <memory>
#include <optional>

#include <QImage>

#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

enum class SwitcherTiming { easeIn, easeOut };

// An overlay just below the switcher's level that takes no input: a window's picture in
// flight between displays, or the translucent landing highlight. Gone when destroyed.
// Rectangles in window-server space.
class SwitcherFlight {
public:
    virtual ~SwitcherFlight() = default;
    virtual void orderFront() = 0;
    // Shown at `from`, it slides to `to` over `duration` seconds.
    virtual void fly(const zavorovu::Rect& from, const zavorovu::Rect& to, double duration, SwitcherTiming timing) = 0;
    // Fades to transparent over `duration` seconds and stays, transparent, until destroyed.
    virtual void fade(double duration) = 0;
};

class SwitcherFlights {
public:
    virtual ~SwitcherFlights() = default;
    // `image` none: the landing highlight, white at 18 % in a rounded rectangle. Not shown yet.
    virtual std::unique_ptr<SwitcherFlight> create(const zavorovu::Rect& frame, std::optional<QImage> image) = 0;
};

}  // namespace veskadock
