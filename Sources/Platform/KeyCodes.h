#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The model's key codes are the virtual key codes of the keyboard the model was shaped
// around (0 is A, 2 is D, 36 Return, 122 F1, ...), 0 to 127. This is the one table from
// them to X keysyms: the symbol on the key in the keyboard's first group, as a US layout
// types it. Keys without a counterpart on a PC keyboard (the modifiers themselves,
// volume keys, Fn) have none.
std::optional<std::uint32_t> x11KeySym(std::int64_t keyCode);

// The model's key code of a keysym, lower and upper case letters alike; none for a
// symbol the table does not hold.
std::optional<std::int64_t> keyCodeOfX11KeySym(std::uint32_t keySym);

// What a keysym types, as UTF-8: every symbol with a character (Latin-1, the legacy
// Cyrillic or Greek ones, those that name a Unicode code point); a dead key (dead_acute, ...) gives its combining mark, `dead` set. Nothing for
// symbols that type nothing (Return, the arrows, the modifiers).
struct TypedText {
    std::string text;
    bool dead = false;

    friend bool operator==(const TypedText&, const TypedText&) = default;
};
TypedText typedText(std::uint32_t keySym);

// The keysym a key types with the modifier state of a key event (X11's state bits:
// Shift, Lock, the third level on Mod5, the group in bits 13 and 14), from the key's row
// of the core keyboard mapping.
std::uint32_t typedKeySym(const std::vector<std::uint32_t>& row, std::uint32_t state);

}  // namespace platform
