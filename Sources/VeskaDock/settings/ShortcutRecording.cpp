/*
 * Decides what a key press means to the shortcut recorder and writes a shortcut as text. Both
 * directions go through the platform's key tables: pressed turns an X keysym into a key code, and
 * text turns the code back into a keysym to find its name. Nothing here keeps state between calls.
 */
#include "VeskaDock/settings/ShortcutRecording.h"

#include <array>
#include <cctype>
#include <utility>

#include "Platform/KeyCodes.h"

namespace veskadock::ShortcutRecording {

using platform::Modifier;

namespace {

constexpr std::uint32_t escapeSym = 0xff1b;

// Keys whose symbol is no printable character.
constexpr std::array<std::pair<std::uint32_t, const char*>, 22> named{{
    {0xff51, "Left"}, {0xff52, "Up"},    {0xff53, "Right"},   {0xff54, "Down"},      {0xff0d, "Return"},
    {0xff09, "Tab"},  {0x0020, "Space"}, {0xff1b, "Escape"},  {0xff08, "Backspace"}, {0xffff, "Delete"},
    {0xff50, "Home"}, {0xff57, "End"},   {0xff55, "Page Up"}, {0xff56, "Page Down"}, {0xffbe, "F1"},
    {0xffbf, "F2"},   {0xffc0, "F3"},    {0xffc1, "F4"},      {0xffc2, "F5"},        {0xffc3, "F6"},
    {0xffc4, "F7"},   {0xffc5, "F8"},
}};

// Shift, Control, Caps Lock, Meta, Alt, Super, Hyper, and the level and group shifts.
bool modifierKey(std::uint32_t keySym) {
    return (keySym >= 0xffe1 && keySym <= 0xffee) || (keySym >= 0xfe01 && keySym <= 0xfe13) || keySym == 0xff7e;
}

}  // namespace

Result pressed(std::uint32_t keySym, platform::ModifierFlags modifiers, bool autoRepeat) {
    if (autoRepeat) return {};
    const bool strong = modifiers.contains(Modifier::command) || modifiers.contains(Modifier::option) ||
                        modifiers.contains(Modifier::control);
    // Escape is tested before the modifiers, so Ctrl+Escape cancels too and cannot be recorded.
    if (keySym == escapeSym) return {Outcome::cancel, {}};
    // Modifier keys are sorted out before the hint; otherwise pressing Shift on the way to
    // Shift+Ctrl+D would already ask for a modifier.
    if (modifierKey(keySym)) return {};
    if (!strong) return {Outcome::hint, {}};
    const std::optional<std::int64_t> code = platform::keyCodeOfX11KeySym(keySym);
    if (!code) return {};
    return {Outcome::commit, {*code, platform::shortcutModifierBits(modifiers)}};
}

std::string text(const Shortcut& shortcut) {
    const platform::ModifierFlags flags = platform::modifierFlagsOfShortcut(shortcut.modifiers);
    std::string made;
    // The one modifier table: Command is Ctrl, Option Alt, Control Super.
    const std::pair<Modifier, const char*> order[] = {{Modifier::command, "Ctrl"},
                                                      {Modifier::option, "Alt"},
                                                      {Modifier::control, "Super"},
                                                      {Modifier::shift, "Shift"}};
    for (const auto& [modifier, name] : order)
        if (flags.contains(modifier)) made += std::string(name) + "+";
    // A code without a keysym still gets a readable label: code 200 with Ctrl gives "Ctrl+Key
    // 200".
    const std::optional<std::uint32_t> sym = platform::x11KeySym(shortcut.keyCode);
    if (!sym) return made + "Key " + std::to_string(shortcut.keyCode);
    for (const auto& [known, name] : named)
        if (known == *sym) return made + name;
    // The range is printable ASCII without the space, which the table has already named. Keysym
    // 0x64, "d", becomes "D".
    if (*sym > 0x20 && *sym < 0x7f) return made + char(std::toupper(int(*sym)));
    return made + "Key " + std::to_string(shortcut.keyCode);
}

}  // namespace veskadock::ShortcutRecording
