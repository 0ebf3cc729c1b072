/*
 * Checks how shortcuts in a configuration become numbered entries, and what one registration pass
 * makes of them. The fixture builds a configuration and hands the pass a callback standing in for
 * the platform: it notes the id it is offered and answers whether the combination was taken. Tests
 * then compare three things: the ids offered, the ids registered and the message naming conflicts.
 * The first two differ by what the callback refuses, while a conflict found by the plan itself
 * never reaches the callback.
 */
#include "VeskaDock/shell/GlobalHotKeyPlan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

using platform::Modifier;
using IDs = std::vector<std::uint32_t>;

// These masks add up from single bits: command 0x100, shift 0x200, option 0x800, control 0x1000.
// So 0x900 is command plus option, and the default global mask 6400 is 0x1900, command, option and
// control together.
constexpr std::uint32_t commandOption = 0x900;
constexpr std::uint32_t commandOptionShift = 0xb00;
constexpr std::uint32_t controlOption = 0x1800;

class GlobalHotKeyPlanTest : public ::testing::Test {
protected:
    // Docks "A", "B", ... without shortcuts.
    zavorovu::AppConfig config(std::size_t docks) {
        zavorovu::AppConfig made(uuids);
        for (std::size_t index = 0; index < docks; ++index)
            made.docks.emplace_back(std::string(1, static_cast<char>('A' + index)), uuids);
        return made;
    }

    // A pass where the platform takes everything but `refused`, noting what it was asked.
    HotKeyPass run(const zavorovu::AppConfig& made, bool suspended = false, std::set<std::uint32_t> refused = {}) {
        // The table test calls this once per case on one fixture, so ids left from the case before
        // would show up as offered again.
        asked.clear();
        return GlobalHotKeyPlan::run(made, suspended, [&](const HotKeyEntry& entry) {
            // Noted before the answer, so a refused id still counts as asked: with `refused` {1},
            // id 1 is in `asked` but not in `registered`.
            asked.push_back(entry.id);
            return !refused.contains(entry.id);
        });
    }

    zavorovu::SequentialUuidGenerator uuids;
    IDs asked;
};

TEST_F(GlobalHotKeyPlanTest, TheDefaultGlobalHotKeyIsControlOptionCommandD) {
    const auto made = config(2);
    const auto entries = GlobalHotKeyPlan::entries(made);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (HotKeyEntry{1, 2, 6400, std::nullopt}));
    // The stored number and the typed flags have to agree: 6400 must convert to exactly these
    // three modifiers, with the key code 2 unchanged.
    EXPECT_EQ(entries[0].hotKey(), (platform::HotKey{2, Modifier::command | Modifier::option | Modifier::control}));
    const HotKeyPass pass = run(made);
    EXPECT_EQ(pass.registered, IDs{1});
    EXPECT_FALSE(pass.message);
}

TEST_F(GlobalHotKeyPlanTest, GlobalModifiersComeFromThePreference) {
    struct Case {
        std::optional<std::string> preference;
        std::uint32_t modifiers;
    };
    // Text that is no number and a negative number both fall back to 6400, the same as no
    // preference; 6144 shows that a usable value replaces the default instead of being added to
    // it.
    const Case cases[] = {{std::nullopt, 6400}, {"6144", 6144}, {"not a number", 6400}, {"-1", 6400}};
    for (const Case& c : cases) {
        auto made = config(0);
        // For the absent case the key is left out of the map altogether, which is a different
        // input from a key holding an empty string.
        if (c.preference) made.preferences["globalShortcutModifiers"] = *c.preference;
        EXPECT_EQ(GlobalHotKeyPlan::entries(made).front().modifiers, c.modifiers) << c.preference.value_or("absent");
    }
}

TEST_F(GlobalHotKeyPlanTest, DockIdsCountEveryDockBeforeIt) {
    auto made = config(4);
    made.docks[3].behavior.shortcutKey = 17;
    made.docks[3].behavior.shortcutModifiers = controlOption;
    auto entries = GlobalHotKeyPlan::entries(made);
    ASSERT_EQ(entries.size(), 2u);
    // Id 1 belongs to the global hot key, so the Dock at index i gets i + 2: index 3 gives 5.
    // Docks A to C have no shortcut and make no entry, yet they still use up ids 2 to 4.
    EXPECT_EQ(entries[1], (HotKeyEntry{5, 17, controlOption, made.docks[3].id}));
    const HotKeyPass pass = run(made);
    EXPECT_EQ(pass.registered, (IDs{1, 5}));
    // The global hot key is registered too, but it belongs to no Dock and so is missing from this
    // map.
    EXPECT_EQ(pass.docks, (std::map<std::uint32_t, zavorovu::Uuid>{{5, made.docks[3].id}}));

    // Removing an earlier Dock renumbers it.
    made.docks.erase(made.docks.begin());
    entries = GlobalHotKeyPlan::entries(made);
    ASSERT_EQ(entries.size(), 2u);
    // The Dock moved from index 3 to index 2, so its id is now 2 + 2 = 4. An id therefore holds
    // just for the configuration it was computed from; the Dock's Uuid is what stays the same.
    EXPECT_EQ(entries[1].id, 4u);
}

TEST_F(GlobalHotKeyPlanTest, ConflictsAreReportedByNameAndTheRestRegisters) {
    struct Case {
        std::string name;
        // Shortcuts of Docks A and B (key -1: none) and the global key code.
        std::int64_t keyA;
        std::uint32_t modifiersA;
        std::int64_t keyB;
        std::uint32_t modifiersB;
        std::int64_t globalKey;
        std::set<std::uint32_t> refused;
        IDs asked;
        IDs registered;
        std::optional<std::string> message;
    };
    // Ids here are 1 for the global hot key, 2 for A and 3 for B, even when A has no shortcut. A
    // repeated combination goes to the earlier entry, and the later one is reported without being
    // offered. In the last case A holds the reserved combination and is not offered, while 1 and 3
    // are offered and refused: nothing registers, and the message names all three in entry order.
    const Case cases[] = {
        {"Command-Option-D is a conflict without a registration",
         2,
         commandOption,
         -1,
         0,
         2,
         {},
         {1},
         {1},
         "快捷键冲突：A"},
        {"Command-Option-Shift-D registers", 2, commandOptionShift, -1, 0, 2, {}, {1, 2}, {1, 2}, std::nullopt},
        {"a global key code of -1 registers nothing and says nothing", -1, 0, -1, 0, -1, {}, {}, {}, std::nullopt},
        {"a key code above 127 is skipped silently", 128, controlOption, -1, 0, 2, {}, {1}, {1}, std::nullopt},
        {"the second of two Docks with one combination conflicts",
         17,
         controlOption,
         17,
         controlOption,
         2,
         {},
         {1, 2},
         {1, 2},
         "快捷键冲突：B"},
        {"a Dock with the global combination conflicts", 2, 6400, -1, 0, 2, {}, {1}, {1}, "快捷键冲突：A"},
        {"a combination another program holds",
         17,
         controlOption,
         18,
         controlOption,
         2,
         {1},
         {1, 2, 3},
         {2, 3},
         "快捷键冲突：全部 Dock"},
        {"every conflict of the pass is named",
         2,
         commandOption,
         18,
         controlOption,
         2,
         {1, 3},
         {1, 3},
         {},
         "快捷键冲突：全部 Dock、A、B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = config(2);
        made.shortcutKeyCode = c.globalKey;
        made.docks[0].behavior.shortcutKey = c.keyA;
        made.docks[0].behavior.shortcutModifiers = c.modifiersA;
        made.docks[1].behavior.shortcutKey = c.keyB;
        made.docks[1].behavior.shortcutModifiers = c.modifiersB;
        const HotKeyPass pass = run(made, false, c.refused);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(pass.registered, c.registered);
        EXPECT_EQ(pass.message, c.message);
    }
}

TEST_F(GlobalHotKeyPlanTest, NothingIsTakenWhileSuspended) {
    auto made = config(1);
    made.docks[0].behavior.shortcutKey = 2;
    made.docks[0].behavior.shortcutModifiers = commandOption;
    // Without the suspension this Dock would be reported, since key 2 with command and option is
    // the combination that the table above shows as a conflict.
    const HotKeyPass pass = run(made, true);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(pass.registered.empty());
    EXPECT_FALSE(pass.message) << "not even the reserved combination";
}

}  // namespace
}  // namespace veskadock
