/*
 * Maps the model's key codes to X keysyms and back through one constant table, and works out which
 * keysym a key event types and which UTF-8 text that gives. The two table lookups scan the same
 * rows in opposite directions. For typing, typedKeySym picks a symbol from a key's mapping row and
 * the event's state, and typedText turns such a symbol into text. The functions share only
 * constants, so they can be called in any order.
 */
#include "Platform/KeyCodes.h"

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>
#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {

struct Row {
    std::int64_t keyCode;
    std::uint32_t keySym;
};

// Each key code and each keysym stands here once, which makes the two lookups inverses of each
// other. Both return the first match, so a repeated value would hide the later row. Letters are
// entered in lower case only.
constexpr Row table[] = {
    {0, XK_a},
    {1, XK_s},
    {2, XK_d},
    {3, XK_f},
    {4, XK_h},
    {5, XK_g},
    {6, XK_z},
    {7, XK_x},
    {8, XK_c},
    {9, XK_v},
    {11, XK_b},
    {12, XK_q},
    {13, XK_w},
    {14, XK_e},
    {15, XK_r},
    {16, XK_y},
    {17, XK_t},
    {18, XK_1},
    {19, XK_2},
    {20, XK_3},
    {21, XK_4},
    {22, XK_6},
    {23, XK_5},
    {24, XK_equal},
    {25, XK_9},
    {26, XK_7},
    {27, XK_minus},
    {28, XK_8},
    {29, XK_0},
    {30, XK_bracketright},
    {31, XK_o},
    {32, XK_u},
    {33, XK_bracketleft},
    {34, XK_i},
    {35, XK_p},
    {36, XK_Return},
    {37, XK_l},
    {38, XK_j},
    {39, XK_apostrophe},
    {40, XK_k},
    {41, XK_semicolon},
    {42, XK_backslash},
    {43, XK_comma},
    {44, XK_slash},
    {45, XK_n},
    {46, XK_m},
    {47, XK_period},
    {48, XK_Tab},
    {49, XK_space},
    {50, XK_grave},
    {51, XK_BackSpace},
    {53, XK_Escape},
    {64, XK_F17},
    {65, XK_KP_Decimal},
    {67, XK_KP_Multiply},
    {69, XK_KP_Add},
    {71, XK_Clear},
    {75, XK_KP_Divide},
    {76, XK_KP_Enter},
    {78, XK_KP_Subtract},
    {79, XK_F18},
    {80, XK_F19},
    {81, XK_KP_Equal},
    {82, XK_KP_0},
    {83, XK_KP_1},
    {84, XK_KP_2},
    {85, XK_KP_3},
    {86, XK_KP_4},
    {87, XK_KP_5},
    {88, XK_KP_6},
    {89, XK_KP_7},
    {90, XK_F20},
    {91, XK_KP_8},
    {92, XK_KP_9},
    {96, XK_F5},
    {97, XK_F6},
    {98, XK_F7},
    {99, XK_F3},
    {100, XK_F8},
    {101, XK_F9},
    {103, XK_F11},
    {105, XK_F13},
    {106, XK_F16},
    {107, XK_F14},
    {109, XK_F10},
    {111, XK_F12},
    {113, XK_F15},
    // The Help key sits where a PC keyboard has Insert.
    {114, XK_Insert},
    {115, XK_Home},
    {116, XK_Prior},
    {117, XK_Delete},
    {118, XK_F4},
    {119, XK_End},
    {120, XK_F2},
    {121, XK_Next},
    {122, XK_F1},
    {123, XK_Left},
    {124, XK_Right},
    {125, XK_Down},
    {126, XK_Up},
};

}  // namespace

std::optional<std::uint32_t> x11KeySym(std::int64_t keyCode) {
    for (const Row& row : table)
        if (row.keyCode == keyCode) return row.keySym;
    return std::nullopt;
}

std::optional<std::int64_t> keyCodeOfX11KeySym(std::uint32_t keySym) {
    // The table has no capitals, so they are folded first: XK_A (0x41) becomes XK_a (0x61) and
    // finds key code 0. Other shifted symbols, such as an exclamation mark, are not folded and
    // find nothing.
    if (keySym >= XK_A && keySym <= XK_Z) keySym += XK_a - XK_A;
    for (const Row& row : table)
        if (row.keySym == keySym) return row.keyCode;
    return std::nullopt;
}

namespace {

// Appends one code point in one to four bytes, the lead byte telling the length and each later
// byte carrying six bits. The combining acute 0x301 takes the second branch and becomes 0xCC 0x81.
void appendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        // The euro sign, 0x20AC, comes out here as 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The dead keys from dead_grave on, each with the combining mark it puts on the next letter.
constexpr std::uint32_t deadGrave = 0xfe50;
// Indexed by the distance from deadGrave, so the order must follow the keysyms without gaps:
// 0xfe51 is entry 1, the acute 0x301.
constexpr std::uint32_t deadMarks[] = {0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307,
                                       0x308, 0x30A, 0x30B, 0x30C, 0x327, 0x328};

constexpr std::uint32_t shiftMask = 1;
constexpr std::uint32_t lockMask = 2;
constexpr std::uint32_t levelThreeMask = 0x80;

}  // namespace

TypedText typedText(std::uint32_t keySym) {
    TypedText typed;
    // The array's length bounds the range, so a dead keysym beyond it goes on to the ordinary
    // conversion below. A keysym without a character converts to 0 there and leaves the text
    // empty.
    if (keySym >= deadGrave && keySym < deadGrave + std::size(deadMarks)) {
        appendUtf8(typed.text, deadMarks[keySym - deadGrave]);
        typed.dead = true;
    } else if (const std::uint32_t code = xkb_keysym_to_utf32(keySym);
               code >= 0x20 && code != 0x7f && !(code >= 0x80 && code < 0xa0)) {
        // Latin-1, the Unicode keysyms and the legacy ones (Cyrillic, Greek, the euro sign)
        // alike; the control characters of Return, Tab and the like type nothing.
        appendUtf8(typed.text, code);
    }
    return typed;
}

std::uint32_t typedKeySym(const std::vector<std::uint32_t>& row, std::uint32_t state) {
    // The core mapping's columns: group 1 levels 1 and 2, group 2 levels 1 and 2, then
    // the third and fourth levels of group 1 and of group 2.
    const bool second = ((state >> 13) & 3) != 0;
    // The base is the first of two adjacent columns, unshifted then shifted. State 0x2080 has
    // group bit 13 and the third-level bit set, so it reads columns 6 and 7.
    const std::size_t base = (state & levelThreeMask) ? (second ? 6 : 4) : (second ? 2 : 0);
    // Rows may be shorter than eight columns: a missing column reads as 0, no symbol, and an empty
    // row ends up returning 0.
    const auto at = [&row](std::size_t column) { return column < row.size() ? row[column] : 0u; };
    std::uint32_t lower = at(base);
    std::uint32_t upper = at(base + 1);
    // A level or group the key lacks types its first group's.
    if (lower == 0 && upper == 0) {
        lower = at(0);
        upper = at(1);
    }
    const bool letter = lower >= XK_a && lower <= XK_z;
    // A key listed with one symbol still needs a shifted one: a lone XK_a gives XK_A, while
    // anything outside a to z repeats itself.
    if (upper == 0) upper = letter ? lower - (XK_a - XK_A) : lower;
    bool shifted = (state & shiftMask) != 0;
    // Lock inverts Shift for letters alone, so Lock with Shift types a small letter and a digit
    // key ignores Lock.
    if ((state & lockMask) && letter) shifted = !shifted;
    return shifted ? upper : lower;
}

}  // namespace platform
