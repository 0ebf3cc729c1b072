#pragma once

#include <cstddef>
#include <string>

namespace veskadock {

// The switcher's search text being edited: its caret is a byte offset on the boundary of
// a character as the user sees it, so one step or one Backspace is one such character.
struct SwitcherSearchText {
    // A search is a few words: a longer paste keeps its beginning.
    static constexpr std::size_t longest = 256;

    std::string text;
    std::size_t caret = 0;

    // `text` with the caret at `caret`, moved back onto a boundary when it is not on one.
    static SwitcherSearchText at(std::string text, std::size_t caret);

    // Typed or pasted at the caret; line breaks and tabs become spaces, other control
    // characters are left out.
    void insert(const std::string& typed);
    void backspace();
    void deleteForward();
    void left();
    void right();
    void home() { caret = 0; }
    void end() { caret = text.size(); }

    friend bool operator==(const SwitcherSearchText&, const SwitcherSearchText&) = default;
};

}  // namespace veskadock
