#pragma once

#include <cstdint>
#include <string>

#include <QtCore/qnamespace.h>

#include "Platform/Flags.h"

namespace platform {

// The modifier keys by the model's names.
enum class Modifier : std::uint32_t {
    command = 1u << 0,
    option = 1u << 1,
    control = 1u << 2,
    shift = 1u << 3,
};

using ModifierFlags = Flags<Modifier>;

constexpr ModifierFlags operator|(Modifier a, Modifier b) { return ModifierFlags(a) | b; }

// The one modifier table of the application, the one Qt uses: Command is Qt's Control,
// Option is Alt, Control is Meta (the Super key), Shift is Shift. Other Qt modifiers
// have no model name and are dropped.
Qt::KeyboardModifiers qtModifiers(ModifierFlags modifiers);
ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers);

// The same table over the modifier bits of an X event or pointer query state, as Qt reads
// them: ControlMask is Command, Mod1Mask (Alt) Option, Mod4Mask (Super) Control,
// ShiftMask Shift. The keymaps of XKB put Alt on Mod1 and Super on Mod4. Lock and the
// other bits have no model name and are dropped.
ModifierFlags modifierFlagsOfX11State(std::uint32_t state);
// The other way: the X modifier bits of the model's modifiers (for a key grab).
std::uint32_t x11State(ModifierFlags modifiers);
// The X modifier bits that have a model name, all together.
std::uint32_t x11ModelStateMask();

// The modifier bits of the model's keyboard shortcuts (ShortcutValidation); unknown
// bits are dropped.
std::uint32_t shortcutModifierBits(ModifierFlags modifiers);
ModifierFlags modifierFlagsOfShortcut(std::uint32_t bits);

// "command+shift", for logs and test messages; "none" for no modifier.
std::string describe(ModifierFlags modifiers);

}  // namespace platform
