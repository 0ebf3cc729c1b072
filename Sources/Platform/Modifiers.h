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

// The modifier bits of the model's keyboard shortcuts (ShortcutValidation); unknown
// bits are dropped.
std::uint32_t shortcutModifierBits(ModifierFlags modifiers);
ModifierFlags modifierFlagsOfShortcut(std::uint32_t bits);

// "command+shift", for logs and test messages; "none" for no modifier.
std::string describe(ModifierFlags modifiers);

}  // namespace platform
