/*
 * Checks the desktop entry that starts the program at login: its text, the data folder it names,
 * the folder it goes into, and turning it on and off. The text tests compare exact Exec lines,
 * then read them back with a small parser of their own, and with desktop-file-validate where that
 * is installed. The tests for enabling and disabling write into a temporary folder through a file
 * system that can be told to fail one call. Several login items share that folder and thus one
 * entry file, so enabling one can switch another off.
 */
#include "VeskaDock/shell/XdgAutostart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

// A file that can't be opened gives an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry built for the plain program name must match the template file byte for byte, so the
// two can't drift apart. A path with a space has to be quoted, with the option left outside the
// quotes.
TEST(XdgAutostartTests, TheEntryIsTheInstalledTemplate) {
    EXPECT_EQ(XdgAutostartLoginItem::entryText("wharfline"), contents(WHARFLINE_AUTOSTART_TEMPLATE));
    EXPECT_NE(XdgAutostartLoginItem::entryText("/opt/my apps/VeskaDock")
                  .find("Exec=\"/opt/my apps/VeskaDock\" --background-launch\n"),
              std::string::npos);
}

// The arguments an Exec value stands for, read as the desktop-entry format asks: the
// string escapes first, then the quoting, then "%%" as a literal "%"; none when the
// value breaks a rule of either.
std::optional<std::vector<std::string>> execArguments(const std::string& value) {
    // First pass, string escapes. It must come before the quoting, since a backslash that quoting
    // needs is itself written as two: `\\"` in the file becomes `\"` here and `"` in the next
    // pass.
    std::string unescaped;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\') {
            unescaped.push_back(value[index]);
            continue;
        }
        // A lone backslash at the end escapes nothing, so the value is refused.
        if (++index == value.size()) return std::nullopt;
        const char escaped = value[index];
        if (escaped == 's')
            unescaped.push_back(' ');
        else if (escaped == 'n')
            unescaped.push_back('\n');
        else if (escaped == 't')
            unescaped.push_back('\t');
        else if (escaped == 'r')
            unescaped.push_back('\r');
        else if (escaped == '\\')
            unescaped.push_back('\\');
        else
            return std::nullopt;
    }
    // Characters that may not stand in an unquoted argument. The quote is among them, so `a"b"` is
    // refused rather than joined into one argument.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> arguments;
    std::size_t index = 0;
    while (index < unescaped.size()) {
        std::string argument;
        if (unescaped[index] == '"') {
            // Starts behind the opening quote. The loop has no condition of its own: reaching the
            // end inside it means the closing quote is missing, which refuses the value.
            for (++index;; ++index) {
                if (index == unescaped.size()) return std::nullopt;
                const char c = unescaped[index];
                if (c == '"') break;
                if (c == '\\') {
                    if (++index == unescaped.size()) return std::nullopt;
                    // Inside quotes a backslash may precede just these four characters. `index`
                    // now stands on the escaped one, so the push below adds it without its
                    // backslash.
                    if (std::string_view("\"`$\\").find(unescaped[index]) == std::string_view::npos)
                        return std::nullopt;
                } else if (c == '`' || c == '$') {
                    return std::nullopt;
                }
                argument.push_back(unescaped[index]);
            }
            // Steps over the closing quote, so that the check below sees what follows it.
            ++index;
        } else {
            for (; index < unescaped.size() && unescaped[index] != ' '; ++index) {
                if (reserved.find(unescaped[index]) != std::string_view::npos) return std::nullopt;
                argument.push_back(unescaped[index]);
            }
        }
        // Matters after a quoted argument: `"a"b` is refused because a space or the end has to
        // follow the closing quote.
        if (index < unescaped.size() && unescaped[index] != ' ') return std::nullopt;
        while (index < unescaped.size() && unescaped[index] == ' ') ++index;
        // Last pass, over each finished argument. "100%%" becomes "100%"; a single "%" would begin
        // a field code, which these lines must not contain, so it is refused.
        std::string literal;
        for (std::size_t at = 0; at < argument.size(); ++at) {
            if (argument[at] == '%') {
                if (at + 1 == argument.size() || argument[at + 1] != '%') return std::nullopt;
                ++at;
            }
            literal.push_back(argument[at]);
        }
        arguments.push_back(literal);
    }
    return arguments;
}

TEST(XdgAutostartTests, TheExecLineNamesTheDataFolderWhenItIsNotTheDefault) {
    struct Case {
        // The program and folder are given as they are on disk; `line` is the complete expected
        // Exec line, escapes included.
        std::string program;
        std::optional<std::string> dataFolder;
        std::string line;
    };
    // The backslash of `\d` shows both layers: quoting makes it two and the string escapes make it
    // four, and the parser goes back from four to two to one. A percent sign alone needs doubling
    // but no quotes. A newline or tab is written as an escape and still needs quotes, being
    // reserved outside them.
    const std::vector<Case> cases = {
        {"VeskaDock", std::nullopt, "Exec=VeskaDock --background-launch"},
        {"VeskaDock", "/home/me/docks", "Exec=VeskaDock --background-launch --data-dir /home/me/docks"},
        {"/opt/my apps/VeskaDock", "/home/me/My Docks",
         R"(Exec="/opt/my apps/VeskaDock" --background-launch --data-dir "/home/me/My Docks")"},
        // Inside quotes '"', '`', '$' and '\' take a backslash, which the string escapes
        // double again; '%' is doubled everywhere.
        {"VeskaDock", R"(/data/"a" `b` $c \d 100% ~e)",
         R"(Exec=VeskaDock --background-launch --data-dir "/data/\\"a\\" \\`b\\` \\$c \\\\d 100%% ~e")"},
        {"VeskaDock", "/data/100%", "Exec=VeskaDock --background-launch --data-dir /data/100%%"},
        {"VeskaDock", "/data/a\nb\tc's", R"(Exec=VeskaDock --background-launch --data-dir "/data/a\nb\tc's")"},
    };
    QTemporaryDir temporary;
    // The validator is optional. Without it the loop still does the comparisons and the reading
    // back.
    const bool canValidate = !QStandardPaths::findExecutable("desktop-file-validate").isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(XdgAutostartLoginItem::execLine(c.program, c.dataFolder), c.line);
        const std::string text = XdgAutostartLoginItem::entryText(c.program, c.dataFolder);
        // The newlines on both sides demand a whole line, so a longer key that ends in "Exec"
        // would not match.
        EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << text;

        // Read back, it starts the same program on the same folder.
        std::vector<std::string> expected = {c.program, "--background-launch"};
        if (c.dataFolder) expected.insert(expected.end(), {"--data-dir", *c.dataFolder});
        // Skips the five characters of "Exec=".
        EXPECT_EQ(execArguments(c.line.substr(5)), expected);

        if (!canValidate) continue;
        const QString path = temporary.filePath("wharfline.desktop");
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the validator starts. Each case overwrites the same file.
        std::ofstream(path.toStdString(), std::ios::trunc) << text;
        QProcess validate;
        validate.start("desktop-file-validate", {path});
        // Waits at most ten seconds; without a finished process there is no exit code to check.
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

TEST(XdgAutostartTests, TheDataFolderToNameIsTheChosenOneUnlessItIsTheDefault) {
    struct Case {
        // `folderName` is the name of the default folder, where nullopt stands for the usual one.
        // `named` is the folder the entry must mention, or nullopt when it can be left out.
        LaunchEnvironment::Variables variables;
        std::vector<std::string> arguments;
        std::optional<std::string> folderName;
        std::optional<std::string> named;
    };
    // The folder is compared with the default by path, however it was chosen. With XDG_DATA_HOME
    // at /x/share and the name "Other" the default is /x/share/Other, so naming it adds nothing.
    // In the last case the default is /home/me/.local/share/Other, so the usual folder differs
    // from it and has to be named. A trailing slash is dropped from the result.
    const std::vector<Case> cases = {
        {{{"HOME", "/home/me"}}, {"VeskaDock"}, std::nullopt, std::nullopt},
        {{{"HOME", "/home/me"}}, {"VeskaDock", "--data-dir", "/tmp/try"}, std::nullopt, "/tmp/try"},
        {{{"HOME", "/home/me"}, {"VESKADOCK_DATA_DIR", "/srv/my docks/"}},
         {"VeskaDock"},
         std::nullopt,
         "/srv/my docks"},
        // The default one, named all the same.
        {{{"HOME", "/home/me"}},
         {"VeskaDock", "--data-dir", "/home/me/.local/share/Wharfline"},
         std::nullopt,
         std::nullopt},
        {{{"HOME", "/home/me"}, {"XDG_DATA_HOME", "/x/share"}},
         {"VeskaDock", "--data-dir", "/x/share/Other"},
         "Other",
         std::nullopt},
        {{{"HOME", "/home/me"}},
         {"VeskaDock", "--data-dir", "/home/me/.local/share/Wharfline"},
         "Other",
         "/home/me/.local/share/Wharfline"},
    };
    for (const Case& c : cases) {
        LaunchEnvironment launch;
        launch.variables = c.variables;
        launch.arguments = c.arguments;
        EXPECT_EQ(XdgAutostartLoginItem::dataFolderToName(launch, c.folderName), c.named)
            << c.arguments.back() << " " << c.folderName.value_or("(default name)");
    }
}

TEST(XdgAutostartTests, FolderFromTheEnvironment) {
    LaunchEnvironment launch;
    // The trailing slash must not lead to a double one in the result.
    launch.variables = {{"HOME", "/home/me/"}};
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/home/me/.config/autostart");
    // The XDG base directory rules ask for absolute paths, so a relative value is ignored and the
    // folder under HOME is used.
    launch.variables["XDG_CONFIG_HOME"] = "relative";
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/home/me/.config/autostart");
    launch.variables["XDG_CONFIG_HOME"] = "/x/config/";
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/x/config/autostart");
}

TEST(XdgAutostartTests, EnableWritesTheEntryAndReportsFailures) {
    QTemporaryDir temporary;
    // Neither of the two subfolders exists yet: isEnabled() has to cope with that, and enable()
    // has to create both.
    const std::string folder = temporary.path().toStdString() + "/config/autostart";
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    XdgAutostartLoginItem item(zavorovu::StorageFiles(fileSystem, uuids), folder, "VeskaDock");
    EXPECT_FALSE(item.isEnabled());

    // Fails the rename that puts the finished entry in place. The item must then report a reason
    // and still be off, as no entry has reached its final name.
    fileSystem.failCall(1, EROFS, zavorovu::FileSystemCall::renameReplacing);
    const std::optional<std::string> failure = item.enable();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(item.isEnabled());

    fileSystem.reset();
    EXPECT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(item.path()), XdgAutostartLoginItem::entryText("VeskaDock"));
    // Same folder and therefore the same entry file as `item`. Enabling it replaces the entry of
    // `item`, which then counts as off although a file is there.
    XdgAutostartLoginItem elsewhere(zavorovu::StorageFiles(fileSystem, uuids), folder, "VeskaDock", "/my docks");
    EXPECT_EQ(elsewhere.enable(), std::nullopt);
    EXPECT_EQ(contents(item.path()), XdgAutostartLoginItem::entryText("VeskaDock", "/my docks"));
    // An entry that starts another data folder's Docks is not this configuration's.
    EXPECT_FALSE(item.isEnabled()) << "it names another data folder";
    EXPECT_TRUE(elsewhere.isEnabled());
    XdgAutostartLoginItem nested(zavorovu::StorageFiles(fileSystem, uuids), folder, "VeskaDock", "/docks");
    EXPECT_FALSE(nested.isEnabled()) << "a folder whose name ends like it is another";
    // Switching works in the other direction too: the rewritten entry has no --data-dir, so the
    // item with its own folder is now the one that is off.
    EXPECT_EQ(item.enable(), std::nullopt);
    EXPECT_FALSE(elsewhere.isEnabled()) << "the default folder's entry names none";
    // Only the entry is left: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Switched off by the desktop's session settings.
    std::ofstream(item.path()) << XdgAutostartLoginItem::entryText("VeskaDock") << "Hidden=true\n";
    EXPECT_FALSE(item.isEnabled());
}

// The settings window's switch turns the entry off by removing it; with none there it
// has nothing to do, and a folder that keeps it reports why.
TEST(XdgAutostartTests, DisableRemovesTheEntryAndReportsFailures) {
    QTemporaryDir temporary;
    const std::string folder = temporary.path().toStdString() + "/config/autostart";
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    XdgAutostartLoginItem item(zavorovu::StorageFiles(fileSystem, uuids), folder, "VeskaDock");
    // Neither the entry nor its folder exists yet, and that counts as success.
    EXPECT_EQ(item.disable(), std::nullopt);
    ASSERT_EQ(item.enable(), std::nullopt);

    // With the removal refused, the entry stays, so the item must still report itself as on.
    fileSystem.failCall(1, EACCES, zavorovu::FileSystemCall::unlink);
    const std::optional<std::string> failure = item.disable();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_TRUE(item.isEnabled());

    fileSystem.reset();
    EXPECT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    // The entry is gone from the disk, not merely marked as hidden.
    EXPECT_FALSE(std::filesystem::exists(item.path()));
}

}  // namespace
}  // namespace veskadock
