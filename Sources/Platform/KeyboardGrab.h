#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Modifiers.h"

namespace platform {

// A key going down or up while the keyboard is held, in the model's key codes.
struct KeyEvent {
    // -1 for a key the model has no code for (the modifiers themselves among them).
    std::int64_t keyCode = -1;
    // The modifiers held when the key went down or up.
    ModifierFlags modifiers{};
    bool pressed = true;
    // What the key types with the keyboard's layout and those modifiers, UTF-8; a dead key
    // gives its combining mark alone, `dead` set.
    std::string text{};
    bool dead = false;
    // The key as the X server sent it, for an input method: the symbol its state picks,
    // the server's key code and the state's mask; 0 where unknown.
    std::uint32_t x11KeySym = 0;
    std::uint32_t x11KeyCode = 0;
    std::uint32_t x11State = 0;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class KeyboardGrabResult {
    grabbed,
    // Another client holds the keyboard: a screen locker or a password prompt.
    alreadyGrabbed,
    failed,
};

// The whole keyboard for a short while: every key, and the release of a modifier, comes
// here and to no other program, whichever window has the focus. Main thread only;
// handlers run on it.
class KeyboardGrab {
public:
    using Handler = std::function<void(const KeyEvent&)>;

    virtual ~KeyboardGrab() = default;

    // Takes the keyboard, `handler` hearing every key until release(); taking it again
    // replaces the handler.
    virtual KeyboardGrabResult grab(Handler handler) = 0;
    // Gives the keyboard back; nothing when it is not held.
    virtual void release() = 0;
    virtual bool held() const = 0;
    // The modifiers held now, asked of the window server (a bounded round trip).
    virtual ModifierFlags heldModifiers() = 0;
};

}  // namespace platform
