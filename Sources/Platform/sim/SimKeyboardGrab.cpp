/*
 * Passes scripted keys to the handler of the current grab, a key down and then a key up within one
 * call.
 */
#include "Platform/sim/SimKeyboardGrab.h"

namespace platform::sim {

KeyboardGrabResult SimKeyboardGrab::grab(Handler handler) {
    ++grabs_;
    if (result_ != KeyboardGrabResult::grabbed) return result_;
    handler_ = std::move(handler);
    held_ = true;
    return result_;
}

void SimKeyboardGrab::release() {
    held_ = false;
    handler_ = nullptr;
}

void SimKeyboardGrab::press(std::int64_t keyCode) { type(keyCode, {}); }

void SimKeyboardGrab::type(std::int64_t keyCode, std::string text, bool dead) {
    for (const bool pressed : {true, false}) {
        if (!held_ || !handler_) return;
        // A copy runs, since the handler may release the grab and clear `handler_` during its own
        // call. The check above then stops the key up.
        const Handler handler = handler_;
        handler(KeyEvent{keyCode, modifiers_, pressed, pressed ? text : std::string(), pressed && dead});
    }
}

}  // namespace platform::sim
