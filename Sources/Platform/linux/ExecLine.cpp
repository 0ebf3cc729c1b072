#include "Platform/linux/ExecLine.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// Characters that make a word need quotes.
constexpr std::string_view reserved = "\t\n\"'\\><~|&;$*?#()`";

bool isTargetCode(char code) { return code == 'f' || code == 'u' || code == 'F' || code == 'U'; }

// Codes the desktop-entry format has retired: removed from the command line.
constexpr char droppedCode = '-';

}  // namespace

std::variant<ExecLine, ExecLine::Error> ExecLine::parse(std::string_view value) {
    // A program takes C strings: a NUL would cut its argument short.
    if (value.find('\0') != std::string_view::npos) return Error{"a NUL byte"};
    ExecLine line;
    Word word;
    bool inWord = false;
    int targetCodes = 0;

    auto literal = [&](char character) {
        if (word.empty() || word.back().code != 0) word.push_back({});
        word.back().text += character;
    };
    auto endWord = [&] {
        if (inWord) line.words_.push_back(std::move(word));
        word = {};
        inWord = false;
    };

    for (std::size_t index = 0; index < value.size(); ++index) {
        const char character = value[index];
        if (character == ' ') {
            endWord();
            continue;
        }
        if (character == '"') {
            if (inWord) return Error{"a quote inside a word"};
            inWord = true;
            literal(0);
            word.back().text.clear();  // a quoted word exists even when empty
            bool closed = false;
            for (++index; index < value.size(); ++index) {
                const char quoted = value[index];
                if (quoted == '"') {
                    closed = true;
                    break;
                }
                if (quoted == '\\') {
                    if (index + 1 >= value.size() ||
                        std::string_view("\"`$\\").find(value[index + 1]) == std::string_view::npos)
                        return Error{"a backslash that quotes nothing"};
                    literal(value[++index]);
                    continue;
                }
                if (quoted == '%') {
                    if (index + 1 < value.size() && value[index + 1] == '%') {
                        literal('%');
                        ++index;
                        continue;
                    }
                    return Error{"a field code inside quotes"};
                }
                literal(quoted);
            }
            if (!closed) return Error{"an unterminated quote"};
            if (index + 1 < value.size() && value[index + 1] != ' ') return Error{"text after a closing quote"};
            continue;
        }
        if (character == '%') {
            if (index + 1 >= value.size()) return Error{"a lone percent sign"};
            const char code = value[++index];
            inWord = true;
            switch (code) {
                case '%': literal('%'); break;
                case 'f':
                case 'F':
                case 'u':
                case 'U':
                case 'i':
                case 'c':
                case 'k':
                    if (isTargetCode(code)) ++targetCodes;
                    word.push_back({code, {}});
                    break;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm': word.push_back({droppedCode, {}}); break;
                default: return Error{std::string("an unknown field code %") + code};
            }
            continue;
        }
        if (reserved.find(character) != std::string_view::npos)
            return Error{std::string("a reserved character outside quotes: ") + character};
        inWord = true;
        literal(character);
    }
    endWord();

    if (line.words_.empty()) return Error{"no program"};
    if (targetCodes > 1) return Error{"more than one file or URL field code"};
    for (const auto& each : line.words_) {
        for (const auto& piece : each) {
            const bool wholeWordOnly = piece.code == 'F' || piece.code == 'U' || piece.code == 'i';
            if (wholeWordOnly && each.size() != 1)
                return Error{std::string("the field code %") + piece.code + " inside a word"};
        }
    }
    if (line.program().empty()) return Error{"no program"};
    // What a launch fills in never chooses the program: it is always the one the entry names.
    for (const auto& piece : line.words_.front())
        if (piece.code != 0 && piece.code != droppedCode)
            return Error{std::string("the field code %") + piece.code + " in the program"};
    return line;
}

std::vector<std::vector<std::string>> ExecLine::expand(const Arguments& arguments) const {
    bool perTarget = false;
    for (const auto& word : words_)
        for (const auto& piece : word)
            if ((piece.code == 'f' || piece.code == 'u') && arguments.targets.size() > 1) perTarget = true;

    auto build = [&](const std::vector<std::string>& targets) {
        std::vector<std::string> argv;
        for (const auto& word : words_) {
            if (word.size() == 1 && (word[0].code == 'F' || word[0].code == 'U')) {
                argv.insert(argv.end(), targets.begin(), targets.end());
                continue;
            }
            if (word.size() == 1 && word[0].code == 'i') {
                if (!arguments.icon.empty()) {
                    argv.push_back("--icon");
                    argv.push_back(arguments.icon);
                }
                continue;
            }
            std::string text;
            bool hasLiteral = false;
            for (const auto& piece : word) {
                switch (piece.code) {
                    case 0:
                        text += piece.text;
                        hasLiteral = true;
                        break;
                    case 'f':
                    case 'u':
                        if (!targets.empty()) text += targets.front();
                        break;
                    case 'c': text += arguments.name; break;
                    case 'k': text += arguments.entryPath; break;
                    default: break;
                }
            }
            // A word of field codes alone that stand for nothing is no argument.
            if (hasLiteral || !text.empty()) argv.push_back(std::move(text));
        }
        return argv;
    };

    std::vector<std::vector<std::string>> commands;
    if (perTarget) {
        for (const auto& target : arguments.targets) commands.push_back(build({target}));
    } else {
        commands.push_back(build(arguments.targets));
    }
    return commands;
}

bool ExecLine::takesTargets() const {
    for (const auto& word : words_)
        for (const auto& piece : word)
            if (piece.code == 'f' || piece.code == 'F' || piece.code == 'u' || piece.code == 'U') return true;
    return false;
}

std::string ExecLine::program() const {
    if (words_.empty()) return {};
    std::string text;
    for (const auto& piece : words_.front())
        if (piece.code == 0) text += piece.text;
    return text;
}

}  // namespace platform::x11
