#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace platform
