#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Modifiers.h"

namespace veskadock {

// What a key pressed while the shortcut recorder listens makes of it. Qt-free.
namespace ShortcutRecording {

struct Shortcut {
    std::int64_t keyCode = 2;
    // The shortcut bits of the configuration (Command 256, Shift 512, Option 2048, Control 4096).
    std::uint32_t modifiers = 6400;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// `hint`: a key without Ctrl, Alt or Super, which asks for one of them.
enum class Outcome { wait, hint, commit, cancel };

struct Result {
    Outcome outcome = Outcome::wait;
    Shortcut shortcut{};
};

// A press of the key of that X keysym with those modifiers: Escape cancels whatever is
// held; a key of the model with Ctrl, Alt or Super commits; any other key with Shift or
// nothing asks for a modifier; a modifier key, a repeat or a key the model has no code
// for keeps listening.
Result pressed(std::uint32_t keySym, platform::ModifierFlags modifiers, bool autoRepeat);

// "Ctrl+Alt+Super+D", in Linux's names of the keys.
std::string text(const Shortcut& shortcut);

}  // namespace ShortcutRecording
}  // namespace veskadock
