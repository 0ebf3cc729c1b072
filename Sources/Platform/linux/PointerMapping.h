#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/qnamespace.h>

#include "Platform/PointerInput.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::x11 {

// How the pointer events of the X server read as the model's: buttons, wheel steps,
// event types and click counts. Pure, so that the tables are tested without a server.

// The points one step of a wheel scrolls (X buttons 4 to 7 are the steps of a wheel
// and have no finer delta). Ten points is about a line of text.
inline constexpr double pointsPerWheelStep = 10;

// Our button number of an X button: 1 is the left button (0), 3 the right one (1), 2
// the middle one (2), 8 and up the others (3 and up, as Qt numbers its back and forward
// buttons); nothing for the wheel buttons 4 to 7 and for 0.
std::optional<int> buttonNumberOfX11Button(std::uint32_t button);

// The scroll of one wheel step: X button 4 up (a positive y: away from the user), 5
// down, 6 left (a positive x, as Qt has it), 7 right; nothing for the other buttons.
struct ScrollDelta {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;
};
std::optional<ScrollDelta> scrollDeltaOfX11Button(std::uint32_t button);

// The buttons held in an X core state (Button1Mask … Button3Mask); the core state holds
// no bits for buttons beyond the wheel, and the wheel bits are dropped.
MouseButtonMask buttonsOfX11State(std::uint32_t state);

// Qt numbers its buttons as we do: bit n of Qt::MouseButtons is our button n.
std::optional<int> buttonNumberOfQtButton(Qt::MouseButton button);
MouseButtonMask buttonsOfQtButtons(Qt::MouseButtons buttons);

// The button a drag belongs to: the lowest one held; nothing when none is.
std::optional<int> draggingButton(MouseButtonMask held);

// Counts the presses of a multiple click: a press of the same button as the last one,
// within `interval` seconds of it and `distance` points of where it was (on each axis,
// as Qt measures), is the next click of its series; any other press begins a series.
class ClickCounter {
public:
    // The click count of a press at `location` at `time` (seconds).
    int press(int button, zavorovu::Point location, double time, double interval, double distance);
    // The click count of the release of `button`: that of the press it ends, 1 when the
    // press was not seen.
    int release(int button) const;

private:
    int button_ = -1;
    zavorovu::Point location_{};
    double time_ = 0;
    int count_ = 0;
};

}  // namespace platform::x11
