#pragma once

#include <compare>
#include <cstdint>
#include <functional>

#include "Platform/Cancellable.h"
#include "Platform/Modifiers.h"

namespace platform {

// A key combination in the model's terms: a key code of the model (KeyCodes.h) and the
// modifiers held with it.
struct HotKey {
    std::int64_t keyCode = -1;
    ModifierFlags modifiers;

    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// Who registered a hot key: the owner's four-character signature ("VSKD" for the Docks'
// hot keys, "WFSW" for the window switcher's) and the owner's own number for it.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend auto operator<=>(const HotKeyID&, const HotKeyID&) = default;
};

// "VSKD" as a signature: the four characters, the first in the highest byte.
constexpr std::uint32_t hotKeySignature(const char (&text)[5]) {
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// System-wide key combinations: while one is registered, pressing it anywhere on the
// desktop reaches the application and no other program. Takes single key combinations,
// never the whole keyboard. Main thread only; handlers run on it.
class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;

    // Takes `key` under `id`, first letting go of what `id` held. False when another
    // program (or another id of this application) holds the combination, or the
    // keyboard has no such key: nothing is held under `id` then. Caps Lock and Num Lock
    // do not matter to a registered combination.
    virtual bool registerHotKey(HotKeyID id, const HotKey& key) = 0;
    // Lets go of what `id` holds; nothing when it holds nothing.
    virtual void unregisterHotKey(HotKeyID id) = 0;
    // Runs `handler` with the id of every press of a registered combination, until the
    // handle is cancelled. Every handler hears every owner's presses.
    virtual Cancellable onPressed(std::function<void(HotKeyID id)> handler) = 0;
};

}  // namespace platform
