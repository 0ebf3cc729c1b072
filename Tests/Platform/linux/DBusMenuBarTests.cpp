/*
 * Drives two functions with tables of inputs: one turns an exported menu label into the text
 * shown, the other turns a list of key chords into at most one key with its modifier flags.
 * Neither table needs a running bus.
 */
#include "Platform/linux/DBusMenuBar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::x11 {
namespace {

// A single underscore is dropped wherever it stands, even at the end, while a doubled one leaves
// one literal underscore. In the multibyte label only the mark goes; the brackets and letter stay.
TEST(DBusMenuBar, LabelsLoseTheirAccessKeyMarks) {
    for (const auto& [label, shown] : std::vector<std::pair<std::string, std::string>>{{"_File", "File"},
                                                                                       {"Open _Recent", "Open Recent"},
                                                                                       {"snake__case", "snake_case"},
                                                                                       {"end_", "end"},
                                                                                       {"", ""},
                                                                                       {"文件(_F)", "文件(F)"}})
        EXPECT_EQ(withoutAccessKeys(label), shown) << label;
}

// The exported names of the modifiers go through the one table: Control is Command,
// Alt Option, Super Control.
TEST(DBusMenuBar, ShortcutsMapThroughTheModifierTable) {
    using Chords = std::vector<QStringList>;
    struct Case {
        // Each inner list is one chord, modifiers first and the key last.
        Chords chords;
        // The key keeps its spelling, so "g" stays lowercase beside Shift. No chord at all, or a
        // chord without a key, gives nullopt.
        std::optional<std::pair<std::string, ModifierFlags>> expected;
    };
    for (const Case& each : std::vector<Case>{
             {{{"Control", "N"}}, std::pair{std::string("N"), ModifierFlags(Modifier::command)}},
             {{{"Control", "Shift", "g"}}, std::pair{std::string("g"), Modifier::command | Modifier::shift}},
             {{{"Alt", "Super", "F5"}}, std::pair{std::string("F5"), Modifier::option | Modifier::control}},
             {{{"Delete"}}, std::pair{std::string("Delete"), ModifierFlags()}},
             {{{"Control", "X"}, {"Control", "S"}}, std::nullopt},  // two chords in a row
             {{{"Hyper", "A"}}, std::nullopt},                      // a modifier with no model name
             {{}, std::nullopt},
             {{{}}, std::nullopt},
         })
        EXPECT_EQ(shortcutOf(each.chords), each.expected) << each.chords.size();
}

}  // namespace
}  // namespace platform::x11
