#pragma once

#include "Platform/KeyboardGrab.h"

namespace platform::sim {

// A keyboard the test presses and holds modifiers on; the grab answers what the test
// scripts, `grabbed` unless told otherwise.
class SimKeyboardGrab final : public KeyboardGrab {
public:
    KeyboardGrabResult grab(Handler handler) override;
    void release() override;
    bool held() const override { return held_; }
    ModifierFlags heldModifiers() override { return modifiers_; }

    void setGrabResult(KeyboardGrabResult result) { result_ = result; }
    void setHeldModifiers(ModifierFlags modifiers) { modifiers_ = modifiers; }
    // A key down and up with the modifiers held now; nothing reaches the handler unless
    // the keyboard is held.
    void press(std::int64_t keyCode);
    // A key down and up that types `text` through the layout (a dead key's mark when
    // `dead`), with the key code it has on the layout's first level.
    void type(std::int64_t keyCode, std::string text, bool dead = false);
    int grabs() const { return grabs_; }

private:
    Handler handler_;
    KeyboardGrabResult result_ = KeyboardGrabResult::grabbed;
    ModifierFlags modifiers_{};
    bool held_ = false;
    int grabs_ = 0;
};

}  // namespace platform::sim
