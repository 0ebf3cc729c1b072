/*
 * Checks the conversions between the model's modifier flags and three other notations: Qt's
 * modifiers, the bits stored in shortcuts and the state mask of X11. One table drives them in both
 * directions, so a pair that maps well only one way fails.
 */
#include "Platform/Modifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Modifiers, OneTableForQtTheModelsShortcutsAndX11) {
    // One row gives the same combination in every notation. Combined rows are the or of the single
    // ones: command+shift is 0x100 | 0x200 = 0x300 in a shortcut and 0x4 | 0x1 = 0x5 in X11.
    struct Case {
        ModifierFlags model;
        Qt::KeyboardModifiers qt;
        std::uint32_t shortcutBits;
        // ShiftMask 0x1, ControlMask 0x4, Mod1Mask 0x8, Mod4Mask 0x40
        std::uint32_t x11State;
        std::string text;
    };
    const std::vector<Case> table{
        {{}, Qt::NoModifier, 0, 0, "none"},
        {Modifier::command, Qt::ControlModifier, 0x100, 0x4, "command"},
        {Modifier::option, Qt::AltModifier, 0x800, 0x8, "option"},
        {Modifier::control, Qt::MetaModifier, 0x1000, 0x40, "control"},
        {Modifier::shift, Qt::ShiftModifier, 0x200, 0x1, "shift"},
        {Modifier::command | Modifier::shift, Qt::ControlModifier | Qt::ShiftModifier, 0x300, 0x5, "command+shift"},
        {Modifier::control | Modifier::option, Qt::MetaModifier | Qt::AltModifier, 0x1800, 0x48, "option+control"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qtModifiers(c.model), c.qt);
        EXPECT_EQ(modifierFlags(c.qt), c.model);
        EXPECT_EQ(shortcutModifierBits(c.model), c.shortcutBits);
        EXPECT_EQ(modifierFlagsOfShortcut(c.shortcutBits), c.model);
        EXPECT_EQ(modifierFlagsOfX11State(c.x11State), c.model);
        EXPECT_EQ(x11State(c.model), c.x11State);
        // The text has a fixed order that does not follow the expression: control | option reads
        // "option+control".
        EXPECT_EQ(describe(c.model), c.text);
    }
}

TEST(Modifiers, ModifiersWithoutAModelNameAreDropped) {
    EXPECT_EQ(modifierFlags(Qt::KeypadModifier | Qt::GroupSwitchModifier | Qt::ShiftModifier),
              ModifierFlags(Modifier::shift));
    // 0x400 has no flag in the model and disappears, while 0x100 remains as command.
    EXPECT_EQ(modifierFlagsOfShortcut(0x400 | 0x100), ModifierFlags(Modifier::command));
    // Lock (Caps Lock), Mod2 (Num Lock), Mod3, Mod5 (AltGr) and the button bits of a
    // pointer state.
    EXPECT_EQ(modifierFlagsOfX11State(0x2 | 0x10 | 0x20 | 0x80 | 0x100 | 0x400 | 0x4),
              ModifierFlags(Modifier::command));
    EXPECT_EQ(x11ModelStateMask(), 0x1u | 0x4u | 0x8u | 0x40u);
}

}  // namespace
}  // namespace platform
