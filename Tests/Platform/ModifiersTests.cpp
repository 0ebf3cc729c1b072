#include "Platform/Modifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Modifiers, OneTableForQtAndTheModelsShortcuts) {
    struct Case {
        ModifierFlags model;
        Qt::KeyboardModifiers qt;
        std::uint32_t shortcutBits;
        std::string text;
    };
    const std::vector<Case> table{
        {{}, Qt::NoModifier, 0, "none"},
        {Modifier::command, Qt::ControlModifier, 0x100, "command"},
        {Modifier::option, Qt::AltModifier, 0x800, "option"},
        {Modifier::control, Qt::MetaModifier, 0x1000, "control"},
        {Modifier::shift, Qt::ShiftModifier, 0x200, "shift"},
        {Modifier::command | Modifier::shift, Qt::ControlModifier | Qt::ShiftModifier, 0x300, "command+shift"},
        {Modifier::control | Modifier::option, Qt::MetaModifier | Qt::AltModifier, 0x1800, "option+control"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qtModifiers(c.model), c.qt);
        EXPECT_EQ(modifierFlags(c.qt), c.model);
        EXPECT_EQ(shortcutModifierBits(c.model), c.shortcutBits);
        EXPECT_EQ(modifierFlagsOfShortcut(c.shortcutBits), c.model);
        EXPECT_EQ(describe(c.model), c.text);
    }
}

TEST(Modifiers, ModifiersWithoutAModelNameAreDropped) {
    EXPECT_EQ(modifierFlags(Qt::KeypadModifier | Qt::GroupSwitchModifier | Qt::ShiftModifier),
              ModifierFlags(Modifier::shift));
    EXPECT_EQ(modifierFlagsOfShortcut(0x400 | 0x100), ModifierFlags(Modifier::command));
}

}  // namespace
}  // namespace platform
