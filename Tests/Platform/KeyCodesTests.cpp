#include "Platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace platform {
namespace {

TEST(KeyCodes, TheModelsKeyCodesMapToTheKeysymsOfTheSameKeys) {
    struct Case {
        std::int64_t keyCode;
        std::optional<std::uint32_t> keySym;
    };
    const Case cases[] = {
        {0, 0x61},           // a
        {2, 0x64},           // d
        {18, 0x31},          // 1
        {29, 0x30},          // 0
        {36, 0xff0d},        // Return
        {49, 0x20},          // space
        {51, 0xff08},        // BackSpace
        {53, 0xff1b},        // Escape
        {76, 0xff8d},        // KP_Enter
        {117, 0xffff},       // Delete
        {122, 0xffbe},       // F1
        {126, 0xff52},       // Up
        {55, std::nullopt},  // Command itself
        {72, std::nullopt},  // volume up
        {-1, std::nullopt}, {128, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(x11KeySym(c.keyCode), c.keySym);
        if (c.keySym) {
            EXPECT_EQ(keyCodeOfX11KeySym(*c.keySym), c.keyCode);
        }
    }
    EXPECT_EQ(keyCodeOfX11KeySym(0x44), 2) << "D as Shift types it";
    EXPECT_EQ(keyCodeOfX11KeySym(0x1008ff13), std::nullopt);
}

TEST(KeyCodes, NoTwoKeyCodesShareAKeysym) {
    std::set<std::uint32_t> seen;
    for (std::int64_t code = 0; code < 128; ++code) {
        const auto keySym = x11KeySym(code);
        if (!keySym) continue;
        EXPECT_TRUE(seen.insert(*keySym).second) << code;
        EXPECT_EQ(keyCodeOfX11KeySym(*keySym), code);
    }
}

// A key types through its layout: the level and group of the event's state, Latin-1 and
// Unicode keysyms as UTF-8, a dead key as its combining mark.
TEST(KeyCodes, AKeyTypesTheTextOfTheLevelItsStatePicks) {
    constexpr std::uint32_t shift = 1, lock = 2, levelThree = 0x80, secondGroup = 1u << 13;
    // A German "e" key: e E, € on the third level; a key of a second, Russian group: у У.
    const std::vector<std::uint32_t> e{0x65, 0x45, 0x6c3, 0x6e3, 0x20ac, 0};
    struct Case {
        std::vector<std::uint32_t> row;
        std::uint32_t state;
        std::uint32_t keySym;
        TypedText typed;
    };
    const Case cases[] = {
        {e, 0, 0x65, {"e"}},
        {e, shift, 0x45, {"E"}},
        {e, lock, 0x45, {"E"}},
        {e, lock | shift, 0x65, {"e"}},
        // Legacy keysyms type their characters: the euro sign, Cyrillic tse.
        {e, levelThree, 0x20ac, {"\u20ac"}},
        {e, secondGroup, 0x6c3, {"\u0446"}},
        // Only one symbol on the key: Shift types a letter's capital.
        {{0xe9}, 0, 0xe9, {"\u00e9"}},
        {{0x61}, shift, 0x41, {"A"}},
        {{0x1000448}, 0, 0x1000448, {"\u0448"}},
        {{0xfe51}, 0, 0xfe51, {"\u0301", true}},
        {{0xff0d}, 0, 0xff0d, {}},
        {{0xff09}, 0, 0xff09, {}},
        {{0xffe1}, 0, 0xffe1, {}},
        {{0x7c1}, 0, 0x7c1, {"\u0391"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedKeySym(c.row, c.state), c.keySym) << std::hex << c.keySym;
        EXPECT_EQ(typedText(c.keySym), c.typed) << std::hex << c.keySym;
    }
    EXPECT_EQ(typedText(0x10020ac), (TypedText{"\u20ac"}));
    EXPECT_EQ(typedText(0x1f600 + 0x1000000), (TypedText{"\U0001F600"}));
}

}  // namespace
}  // namespace platform
