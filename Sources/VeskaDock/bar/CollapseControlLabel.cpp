/*
 * Decides what a fold or expand control shows and how large: a symbol without user text, otherwise
 * the text on one line or split into stacked characters. Counting and splitting go by
 * user-perceived characters, not bytes.
 */
#include "VeskaDock/bar/CollapseControlLabel.h"

#include <algorithm>

#include "ZavoRovu/foundation/UnicodeText.h"

namespace veskadock::CollapseControlLabel {

double fontSize(std::string_view text, double length) {
    const std::size_t count = zavorovu::unicode::characterCount(text);
    if (count == 0) return largestFontSize;
    // Twelve points are kept free and the rest is shared out: length 60 with 4 characters gives
    // 12, while 2 characters would give 24 and are held to 18. A length under 12 gives a negative
    // size, which the painting code raises to 1.
    return std::min(largestFontSize, (length - 12) / static_cast<double>(std::max<std::size_t>(1, count)));
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    std::size_t taken = 0;
    const std::size_t count = zavorovu::unicode::characterCount(text);
    // Each step takes a prefix one character longer and cuts off the bytes already taken, so a
    // character of several bytes stays in one piece.
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string prefix = zavorovu::unicode::characterPrefix(text, i);
        result.push_back(prefix.substr(taken));
        taken = prefix.size();
    }
    return result;
}

Content content(const zavorovu::DockBehavior& behavior, double length, std::string_view fallback, bool vertical) {
    Content result;
    const std::string& text = behavior.collapseText;
    result.fontSize = fontSize(text, length);
    if (text.empty()) {
        result.kind = Content::Kind::symbol;
        result.symbol = behavior.collapseSymbol.empty() ? std::string(fallback) : behavior.collapseSymbol;
    } else if (vertical) {
        result.kind = Content::Kind::stackedCharacters;
        result.characters = characters(text);
        result.characterHeight = result.fontSize + 2;
    } else {
        result.kind = Content::Kind::line;
        result.text = text;
    }
    return result;
}

}  // namespace veskadock::CollapseControlLabel
