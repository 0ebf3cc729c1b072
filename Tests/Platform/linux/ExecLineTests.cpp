/*
 * Checks how an Exec value is split into words, which values are refused, and how field codes
 * become command lines. Most accepted values go through one helper that parses, then expands, and
 * compares a list of commands, each a list of arguments; refused values are checked on the parse
 * result alone. A result may hold several commands, because one value can start a program once per
 * file. The last test puts the desktop file's own string unescaping in front of the parser.
 */
#include <gtest/gtest.h>

#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/ExecLine.h"

namespace platform::x11 {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// A refused value is recorded as a failure with the parser's message and gives an empty list, so
// the remaining cases still run. Without that branch std::get would throw on the error alternative
// and end the whole test.
Commands expanded(const std::string& exec, const ExecLine::Arguments& arguments) {
    const auto parsed = ExecLine::parse(exec);
    if (const auto* error = std::get_if<ExecLine::Error>(&parsed)) {
        ADD_FAILURE() << exec << ": " << error->message;
        return {};
    }
    return std::get<ExecLine>(parsed).expand(arguments);
}

TEST(ExecLine, SplitsQuotesAndEscapesIntoWords) {
    struct Case {
        std::string exec;
        std::vector<std::string> argv;
    };
    const std::vector<Case> cases = {
        {"editor", {"editor"}},
        {"editor --new-window  -x", {"editor", "--new-window", "-x"}},
        {R"("/opt/My Apps/editor" --title "two words")", {"/opt/My Apps/editor", "--title", "two words"}},
        {R"(sh -c "echo \"hi\" \$HOME \`date\` \\ ; | & > < ~ * ? # ( ) '")",
         {"sh", "-c", R"(echo "hi" $HOME `date` \ ; | & > < ~ * ? # ( ) ')"}},
        {R"(tool "" end)", {"tool", "", "end"}},
        {"printf 100%%", {"printf", "100%"}},
        {R"(date "+%%Y")", {"date", "+%Y"}},
        {"viewer = a=b", {"viewer", "=", "a=b"}},
    };
    for (const auto& each : cases) EXPECT_EQ(expanded(each.exec, {}), Commands{each.argv}) << each.exec;
}

TEST(ExecLine, RefusesMalformedValues) {
    // The last two values carry an explicit length, since building a string from a bare literal
    // would stop at the NUL and leave the harmless "editor a" in its place.
    for (const std::string& exec : std::vector<std::string>{
             "",
             "   ",
             R"(editor "unterminated)",
             R"(editor it's)",
             R"(editor a\ b)",
             "editor $HOME",
             "editor ~/file",
             "editor a;b",
             "editor a|b",
             "editor *.txt",
             R"(editor "\n")",
             R"(editor "%f")",
             R"(editor --x="quoted")",
             R"(editor "a"b)",
             "editor %",
             "editor %x",
             "editor %f %u",
             "editor %F %U",
             "editor --files=%F",
             "editor x%U",
             "editor --icon%i",
             "%f",
             "editor\targ",
             // Nothing a launch fills in may choose the program, nor cut an argument short.
             "editor%f",
             "/usr/bin/%k --x",
             "ed%c",
             std::string("editor a\0b", 10),
             std::string("editor \"a\0b\"", 12),
         }) {
        EXPECT_TRUE(std::holds_alternative<ExecLine::Error>(ExecLine::parse(exec))) << "[" << exec << "]";
    }
}

TEST(ExecLine, ExpandsFieldCodes) {
    ExecLine::Arguments none{};
    ExecLine::Arguments one{{"/home/u/a b.txt"}, "editor-icon", "Éditeur", "/usr/share/applications/ed.desktop"};
    ExecLine::Arguments two{{"/a", "/b"}, "", "Ed", "/e.desktop"};
    struct Case {
        std::string exec;
        ExecLine::Arguments arguments;
        Commands commands;
    };
    // With two files "%F" puts both into one command, while "%f" repeats the command for each.
    // With no files a lone "%f" vanishes, but "--file=%f" keeps its fixed part as "--file=". An
    // empty icon drops "%i" altogether, with no stray "--icon" left.
    const std::vector<Case> cases = {
        {"ed %F", two, {{"ed", "/a", "/b"}}},
        {"ed %U --end", two, {{"ed", "/a", "/b", "--end"}}},
        {"ed %F", none, {{"ed"}}},
        // A program that takes one file runs once per file.
        {"ed --open %f", two, {{"ed", "--open", "/a"}, {"ed", "--open", "/b"}}},
        {"ed --file=%u", two, {{"ed", "--file=/a"}, {"ed", "--file=/b"}}},
        {"ed %f", one, {{"ed", "/home/u/a b.txt"}}},
        {"ed %f", none, {{"ed"}}},
        {"ed --file=%f", none, {{"ed", "--file="}}},
        {"ed %i %f", one, {{"ed", "--icon", "editor-icon", "/home/u/a b.txt"}}},
        {"ed %i", two, {{"ed"}}},
        {"ed --name %c --entry=%k", one, {{"ed", "--name", "Éditeur", "--entry=/usr/share/applications/ed.desktop"}}},
        {"ed %k", none, {{"ed"}}},
        // Deprecated codes are dropped.
        {"ed %d %D %n %N %v %m %F", two, {{"ed", "/a", "/b"}}},
        {"ed x%dy", none, {{"ed", "xy"}}},
    };
    for (const auto& each : cases) EXPECT_EQ(expanded(each.exec, each.arguments), each.commands) << each.exec;
}

TEST(ExecLine, NamesItsProgram) {
    EXPECT_EQ(std::get<ExecLine>(ExecLine::parse(R"("/opt/My Apps/ed" %F)")).program(), "/opt/My Apps/ed");
    EXPECT_EQ(std::get<ExecLine>(ExecLine::parse("ed %u")).program(), "ed");
}

// In the file, string escapes come first: "\\\\" is one backslash inside quotes and
// "\\$" a dollar sign.
TEST(ExecLine, TakesTheValueAfterTheStringEscapes) {
    // Two passes take place: the four backslashes become two and "\\$" becomes "\$", then the
    // quoting rules reduce these to one backslash and a plain dollar. In the next check "\s" turns
    // into a space before splitting, hence two words.
    EXPECT_EQ(expanded(unescapeDesktopValue(R"(sh -c "a\\\\b \\$x")"), {}), (Commands{{"sh", "-c", R"(a\b $x)"}}));
    EXPECT_EQ(expanded(unescapeDesktopValue(R"(ed\sx)"), {}), (Commands{{"ed", "x"}}));
}

}  // namespace
}  // namespace platform::x11
