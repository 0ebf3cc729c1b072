/*
 * Translates the model's modifier set to and from Qt modifiers, X state bits and shortcut bits,
 * and names it in text. Every function walks the same constant table and collects the matching
 * column, so a change to one row reaches all the conversions together. Bits without a row fall
 * away, so a round trip keeps only the modifiers the table knows.
 */
#include "Platform/Modifiers.h"

#include "ZavoRovu/model/ShortcutValidation.h"

namespace platform {

namespace {

// The X core protocol's modifier bits (ShiftMask, ControlMask, Mod1Mask, Mod4Mask).
constexpr std::uint32_t x11ShiftMask = 1u << 0;
constexpr std::uint32_t x11ControlMask = 1u << 2;
constexpr std::uint32_t x11Mod1Mask = 1u << 3;
constexpr std::uint32_t x11Mod4Mask = 1u << 6;

struct Row {
    Modifier modifier;
    Qt::KeyboardModifier qt;
    std::uint32_t shortcutBit;
    std::uint32_t x11Mask;
    const char* name;
};

// The row order is also the order in which describe lists the names.
constexpr Row table[] = {
    {Modifier::command, Qt::ControlModifier, zavorovu::ShortcutValidation::commandModifier, x11ControlMask, "command"},
    {Modifier::option, Qt::AltModifier, zavorovu::ShortcutValidation::optionModifier, x11Mod1Mask, "option"},
    {Modifier::control, Qt::MetaModifier, zavorovu::ShortcutValidation::controlModifier, x11Mod4Mask, "control"},
    {Modifier::shift, Qt::ShiftModifier, zavorovu::ShortcutValidation::shiftModifier, x11ShiftMask, "shift"},
};

}  // namespace

Qt::KeyboardModifiers qtModifiers(ModifierFlags modifiers) {
    Qt::KeyboardModifiers qt;
    for (const auto& row : table)
        if (modifiers.contains(row.modifier)) qt |= row.qt;
    return qt;
}

ModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers) {
    ModifierFlags flags;
    for (const auto& row : table)
        if (modifiers.testFlag(row.qt)) flags |= row.modifier;
    return flags;
}

// State 0x07 holds Shift, Lock and Control: it gives shift and command, and Lock matches no row.
ModifierFlags modifierFlagsOfX11State(std::uint32_t state) {
    ModifierFlags flags;
    for (const auto& row : table)
        if ((state & row.x11Mask) != 0) flags |= row.modifier;
    return flags;
}

std::uint32_t x11State(ModifierFlags modifiers) {
    std::uint32_t state = 0;
    for (const auto& row : table)
        if (modifiers.contains(row.modifier)) state |= row.x11Mask;
    return state;
}

// The union of the table's masks, 0x4D. ANDing an event's state with it leaves just the bits that
// x11State can produce, so the two can be compared whatever Lock says.
std::uint32_t x11ModelStateMask() {
    std::uint32_t mask = 0;
    for (const auto& row : table) mask |= row.x11Mask;
    return mask;
}

std::uint32_t shortcutModifierBits(ModifierFlags modifiers) {
    std::uint32_t bits = 0;
    for (const auto& row : table)
        if (modifiers.contains(row.modifier)) bits |= row.shortcutBit;
    return bits;
}

ModifierFlags modifierFlagsOfShortcut(std::uint32_t bits) {
    ModifierFlags flags;
    for (const auto& row : table)
        if ((bits & row.shortcutBit) != 0) flags |= row.modifier;
    return flags;
}

// The names come in table order, however the set was built: shift joined with command still reads
// "command+shift".
std::string describe(ModifierFlags modifiers) {
    std::string text;
    for (const auto& row : table) {
        if (!modifiers.contains(row.modifier)) continue;
        // The separator goes in only once a name is there, so none leads or trails.
        if (!text.empty()) text += '+';
        text += row.name;
    }
    return text.empty() ? "none" : text;
}

}  // namespace platform
