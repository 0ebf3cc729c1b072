#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/model/DockBehavior.h"

// What the fold and expand controls of a collapsible Dock show.
namespace veskadock::CollapseControlLabel {

inline constexpr double largestFontSize = 18;

// The font size for the user's text on a control `length` points long: 18 without
// text, else what lets every character fit, never above 18.
double fontSize(std::string_view text, double length);

struct Content {
    enum class Kind { symbol, stackedCharacters, line };
    Kind kind = Kind::symbol;
    std::string symbol;                   // symbol: its name
    std::vector<std::string> characters;  // stackedCharacters: one per user-perceived character
    std::string text;                     // line: the whole text
    double fontSize = largestFontSize;
    double characterHeight = 0;  // stackedCharacters: the height each one is framed to

    friend bool operator==(const Content&, const Content&) = default;
};

// The behaviour's symbol (else `fallback`) without text; with text, its characters
// stacked on a vertical Dock and one line otherwise.
Content content(const zavorovu::DockBehavior& behavior, double length, std::string_view fallback, bool vertical);

// The user-perceived characters of a text, in order.
std::vector<std::string> characters(std::string_view text);

}  // namespace veskadock::CollapseControlLabel
