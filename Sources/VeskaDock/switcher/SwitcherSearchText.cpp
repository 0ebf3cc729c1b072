/*
 * Edits the search text by visible characters while text and caret are counted in UTF-8 bytes.
 * Each step or deletion has boundaries list the offsets where characters begin and finds the
 * caret's neighbour there by binary search; typed text is cleaned and cut to the room left.
 */
#include "VeskaDock/switcher/SwitcherSearchText.h"

#include <algorithm>
#include <vector>

#include <QString>
#include <QTextBoundaryFinder>

namespace veskadock {

namespace {

// The byte offsets where the characters of `text` begin, and its end.
std::vector<std::size_t> boundaries(const std::string& text) {
    const QString wide = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, wide);
    std::vector<std::size_t> offsets;
    for (qsizetype at = 0; at >= 0 && at <= wide.size(); at = finder.toNextBoundary()) {
        // QString counts UTF-16 units, so each prefix is turned back into UTF-8 for its length:
        // "aé" gives 0, 1, 3.
        offsets.push_back(static_cast<std::size_t>(wide.left(at).toUtf8().size()));
        if (at == wide.size()) break;
    }
    if (offsets.empty() || offsets.back() != text.size()) offsets.push_back(text.size());
    return offsets;
}

// Without the control characters; a run of line breaks and tabs is one space.
std::string cleaned(const std::string& typed) {
    std::string made;
    bool blank = false;
    for (const char c : typed) {
        // A plain char can be negative, and the test against 0x20 would then drop the bytes of
        // characters beyond ASCII.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            if (!blank) made += ' ';
            blank = true;
            continue;
        }
        blank = false;
        if (byte < 0x20 || byte == 0x7f) continue;
        made += c;
    }
    return made;
}

}  // namespace

SwitcherSearchText SwitcherSearchText::at(std::string text, std::size_t caret) {
    SwitcherSearchText made{std::move(text), 0};
    // The offsets ascend, so the last one not past `caret` stays: 2 in "aé" becomes 1, and a caret
    // past the end becomes the end.
    for (const std::size_t offset : boundaries(made.text))
        if (offset <= caret) made.caret = offset;
    return made;
}

void SwitcherSearchText::insert(const std::string& typed) {
    std::string piece = cleaned(typed);
    if (text.size() >= longest) return;
    const std::size_t room = longest - text.size();
    if (piece.size() > room) {
        // Cut on a character's boundary.
        std::size_t cut = 0;
        // With 254 bytes of text there is room for 2, so a pasted "€" of 3 bytes is cut to
        // nothing.
        for (const std::size_t offset : boundaries(piece))
            if (offset <= room) cut = offset;
        piece.resize(cut);
    }
    text.insert(caret, piece);
    caret += piece.size();
}

void SwitcherSearchText::backspace() {
    if (caret == 0) return;
    const std::vector<std::size_t> offsets = boundaries(text);
    // The caret is above 0 and the list starts with 0, so there is an entry before it.
    const auto before = std::lower_bound(offsets.begin(), offsets.end(), caret) - 1;
    text.erase(*before, caret - *before);
    caret = *before;
}

void SwitcherSearchText::deleteForward() {
    if (caret >= text.size()) return;
    const std::vector<std::size_t> offsets = boundaries(text);
    // The list ends with text.size(), so a caret before the end finds an entry.
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), caret);
    text.erase(caret, *after - caret);
}

void SwitcherSearchText::left() {
    if (caret == 0) return;
    const std::vector<std::size_t> offsets = boundaries(text);
    caret = *(std::lower_bound(offsets.begin(), offsets.end(), caret) - 1);
}

void SwitcherSearchText::right() {
    if (caret >= text.size()) return;
    const std::vector<std::size_t> offsets = boundaries(text);
    caret = *std::upper_bound(offsets.begin(), offsets.end(), caret);
}

}  // namespace veskadock
