#include "Platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>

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

}  // namespace
}  // namespace platform
