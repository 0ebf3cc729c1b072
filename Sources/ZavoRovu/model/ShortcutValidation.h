#pragma once

#include <cstdint>

// The rule for global keyboard shortcuts: a key code within -1...127 (-1: no key),
// modifier bits among Command, Shift, Option and Control only, and a shortcut with
// a key holds Command, Option or Control.
namespace zavorovu::ShortcutValidation {

inline constexpr std::uint32_t commandModifier = 0x100;
inline constexpr std::uint32_t shiftModifier = 0x200;
inline constexpr std::uint32_t optionModifier = 0x800;
inline constexpr std::uint32_t controlModifier = 0x1000;
inline constexpr std::uint32_t allowedModifiers = 0x1b00;
inline constexpr std::uint32_t requiredWithKey = 0x1900;

bool isValid(std::int64_t key, std::uint32_t modifiers);

// Throws ConfigError with the shortcut message when the rule is broken.
void validate(std::int64_t key, std::uint32_t modifiers);

}  // namespace zavorovu::ShortcutValidation
