/*
 * Translates X and Qt button codes into the model's button numbers, masks and scroll steps through
 * stateless functions, and keeps the last press in a small counter that tells single from multiple
 * clicks.
 */
#include "Platform/linux/PointerMapping.h"

#include <bit>
#include <cmath>

namespace platform::x11 {

namespace {

using Type = PointerEventType;

// Button1Mask … Button3Mask of the core protocol, by X button.
constexpr std::uint32_t x11ButtonMask(std::uint32_t button) { return 1u << (7 + button); }

}  // namespace

std::optional<int> buttonNumberOfX11Button(std::uint32_t button) {
    switch (button) {
        case 1: return leftMouseButton;
        case 2: return middleMouseButton;
        case 3: return rightMouseButton;
        default: break;
    }
    // Button 8 is Qt's back button, 9 its forward button, and so on up to our 31.
    if (button >= 8 && button <= 36) return static_cast<int>(button) - 5;
    // Left over are 0, the wheel buttons 4 to 7 and anything above 36.
    return std::nullopt;
}

std::optional<ScrollDelta> scrollDeltaOfX11Button(std::uint32_t button) {
    switch (button) {
        case 4: return ScrollDelta{0, pointsPerWheelStep};
        case 5: return ScrollDelta{0, -pointsPerWheelStep};
        case 6: return ScrollDelta{pointsPerWheelStep, 0};
        case 7: return ScrollDelta{-pointsPerWheelStep, 0};
        default: return std::nullopt;
    }
}

MouseButtonMask buttonsOfX11State(std::uint32_t state) {
    MouseButtonMask held = 0;
    // Buttons 1 to 3 each have a number, so the optional can be dereferenced unchecked.
    for (std::uint32_t button = 1; button <= 3; ++button)
        if ((state & x11ButtonMask(button)) != 0) held |= mouseButtonBit(*buttonNumberOfX11Button(button));
    return held;
}

std::optional<int> buttonNumberOfQtButton(Qt::MouseButton button) {
    const auto bits = static_cast<std::uint32_t>(button);
    // No button and a combination of buttons are both refused; the right button, bit value 2,
    // gives 1.
    if (!std::has_single_bit(bits)) return std::nullopt;
    return std::countr_zero(bits);
}

MouseButtonMask buttonsOfQtButtons(Qt::MouseButtons buttons) { return static_cast<MouseButtonMask>(buttons.toInt()); }

std::optional<int> draggingButton(MouseButtonMask held) {
    // countr_zero of 0 would give the mask's width, not a button.
    if (held == 0) return std::nullopt;
    return std::countr_zero(held);
}

int ClickCounter::press(int button, zavorovu::Point location, double time, double interval, double distance) {
    // Time and place are compared with the previous press, not the first of the series. With an
    // interval of 0.4, presses at 0, 0.3 and 0.6 seconds count 1, 2, 3; a gap of exactly 0.4
    // starts again at 1.
    const bool continues = count_ > 0 && button == button_ && time - time_ < interval &&
                           std::abs(location.x - location_.x) <= distance &&
                           std::abs(location.y - location_.y) <= distance;
    count_ = continues ? count_ + 1 : 1;
    button_ = button;
    location_ = location;
    time_ = time;
    return count_;
}

// The state is left as it is, so the next press can still continue the series.
int ClickCounter::release(int button) const { return button == button_ && count_ > 0 ? count_ : 1; }

}  // namespace platform::x11
