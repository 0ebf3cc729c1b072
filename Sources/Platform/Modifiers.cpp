#include "Platform/Modifiers.h"

#include "ZavoRovu/model/ShortcutValidation.h"

namespace platform {

namespace {

struct Row {
    Modifier modifier;
    Qt::KeyboardModifier qt;
    std::uint32_t shortcutBit;
    const char* name;
};

constexpr Row table[] = {
    {Modifier::command, Qt::ControlModifier, zavorovu::ShortcutValidation::commandModifier, "command"},
    {Modifier::option, Qt::AltModifier, zavorovu::ShortcutValidation::optionModifier, "option"},
    {Modifier::control, Qt::MetaModifier, zavorovu::ShortcutValidation::controlModifier, "control"},
    {Modifier::shift, Qt::ShiftModifier, zavorovu::ShortcutValidation::shiftModifier, "shift"},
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

std::string describe(ModifierFlags modifiers) {
    std::string text;
    for (const auto& row : table) {
        if (!modifiers.contains(row.modifier)) continue;
        if (!text.empty()) text += '+';
        text += row.name;
    }
    return text.empty() ? "none" : text;
}

}  // namespace platform
