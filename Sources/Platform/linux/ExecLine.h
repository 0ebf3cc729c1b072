#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::x11 {

// The Exec value of a desktop entry, split into the words of a command line as the
// freedesktop desktop-entry format has it: words are separated by spaces, reserved characters
// only appear in double quotes, where a backslash quotes `"`, `` ` ``, `$` and `\`.
// The value is taken after the general string escapes were undone (DesktopEntries does
// that), so "\\\\" in the file is one backslash in a quoted word. Field codes are
// expanded for one launch. Nothing here ever goes through a shell: the words are the
// argv of the program.
class ExecLine {
public:
    // What the field codes stand for.
    struct Arguments {
        // Files (%f %F) or URLs and files (%u %U), in order.
        std::vector<std::string> targets{};
        // The entry's Icon (%i), Name in the user's language (%c), its path (%k).
        std::string icon{};
        std::string name{};
        std::string entryPath{};
    };

    // Why a value is refused.
    struct Error {
        std::string message;
    };

    // Splits `value`; an error for an unterminated quote, a reserved character outside
    // quotes, a stray backslash, an unknown field code, a field code in quotes, a
    // list code (%F %U %i) inside a word, more than one file or URL code, a field code
    // that stands for something in the program's word, or a NUL byte.
    static std::variant<ExecLine, Error> parse(std::string_view value);

    // The argv of each process to start. One, except when a single-target code (%f %u)
    // is given several targets: then one process per target, as the desktop-entry format asks
    // of programs that take one file at a time.
    std::vector<std::vector<std::string>> expand(const Arguments& arguments) const;

    // The program: the first word with its field codes removed; empty when it has none.
    std::string program() const;

    // The line has a place for files or URLs (%f %F %u %U): without one, a launch given
    // files would drop them.
    bool takesTargets() const;

private:
    // A word is a sequence of pieces: literal text or a field code.
    struct Piece {
        char code = 0;  // 0: literal text
        std::string text{};
    };
    using Word = std::vector<Piece>;

    std::vector<Word> words_;
};

}  // namespace platform::x11
