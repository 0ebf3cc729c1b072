#include "ZavoRovu/localization/TemplateMatcher.h"

#include "ZavoRovu/foundation/UnicodeText.h"

namespace zavorovu {

namespace {

constexpr std::string_view hole = "{}";

std::size_t scalarLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Where a hole that starts at `start` can end at the earliest: after one character,
// where a CR LF pair counts as one.
std::size_t shortestHoleEnd(std::string_view text, std::size_t start) {
    if (text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n') return start + 2;
    return start + scalarLength(static_cast<unsigned char>(text[start]));
}

// A hole never ends between the CR and the LF of a pair.
bool canEndHole(std::string_view text, std::size_t end) {
    return !(end > 0 && end < text.size() && text[end - 1] == '\r' && text[end] == '\n');
}

// The offset before a line terminator that ends the text, where "$" matches as well.
std::optional<std::size_t> endBeforeFinalTerminator(std::string_view text) {
    if (text.ends_with("\r\n")) return text.size() - 2;
    if (text.empty()) return std::nullopt;
    const char last = text.back();
    if (last == '\n' || last == '\v' || last == '\f' || last == '\r') return text.size() - 1;
    if (text.ends_with("\u0085")) return text.size() - 2;
    if (text.ends_with("\u2028") || text.ends_with("\u2029")) return text.size() - 3;
    return std::nullopt;
}

}  // namespace

std::optional<TemplateMatcher> TemplateMatcher::make(std::string_view key) {
    if (!unicode::isValidUtf8(key)) return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (auto found = key.find(hole); found != std::string_view::npos; found = key.find(hole, start)) {
        pieces.emplace_back(key.substr(start, found - start));
        start = found + hole.size();
    }
    pieces.emplace_back(key.substr(start));
    if (pieces.size() < 2) return std::nullopt;
    return TemplateMatcher(std::move(pieces));
}

std::optional<std::vector<std::string_view>> TemplateMatcher::match(std::string_view text) const {
    if (!text.starts_with(pieces_.front()) || !unicode::isValidUtf8(text)) return std::nullopt;
    std::vector<std::string_view> values;
    values.reserve(holeCount());
    std::size_t cursor = pieces_.front().size();

    // Each inner piece goes to its earliest place: a later place leaves less text for
    // the rest, so it can only fail where the earliest one fails, and the earliest
    // place is the one the expression's non-greedy holes try first.
    for (std::size_t index = 1; index + 1 < pieces_.size(); ++index) {
        if (cursor >= text.size()) return std::nullopt;
        const std::string& piece = pieces_[index];
        std::size_t found = shortestHoleEnd(text, cursor);
        while (true) {
            found = text.find(piece, found);
            if (found == std::string_view::npos) return std::nullopt;
            if (canEndHole(text, found)) break;
            ++found;
        }
        values.push_back(text.substr(cursor, found - cursor));
        cursor = found + piece.size();
    }

    // The last hole runs up to the final piece, which ends where "$" matches; the
    // shorter hole is the one the expression finds first.
    if (cursor >= text.size()) return std::nullopt;
    const std::string& last = pieces_.back();
    const std::size_t earliestEnd = shortestHoleEnd(text, cursor);
    for (auto end : {endBeforeFinalTerminator(text), std::optional<std::size_t>(text.size())}) {
        if (!end || *end < last.size()) continue;
        const std::size_t holeEnd = *end - last.size();
        if (holeEnd < earliestEnd || !canEndHole(text, holeEnd)) continue;
        if (text.substr(holeEnd, last.size()) != last) continue;
        values.push_back(text.substr(cursor, holeEnd - cursor));
        return values;
    }
    return std::nullopt;
}

}  // namespace zavorovu
