/*
 * Checks how the state a process starts with is captured: command line, environment entries and
 * working directory, and how base folders are then derived from it. The file system passed in
 * records its calls and can be told to fail one, which shows both that reading goes through it and
 * what is left when a call fails. The folder tests skip reading and fill the fields by hand, so
 * they don't depend on the machine they run on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "VeskaDock/shell/LaunchEnvironment.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

TEST(LaunchEnvironment, ReadsTheCommandLineThroughTheFileSystemItIsGiven) {
    zavorovu::FailingFileSystem counting;
    // A null environment is accepted and gives no variables, so this part looks at the command
    // line alone.
    const LaunchEnvironment launch = LaunchEnvironment::read(counting, nullptr);
    // The program name as the process was started; GoogleTest has since taken its own
    // options out of what Qt sees.
    ASSERT_FALSE(launch.arguments.empty());
    EXPECT_EQ(launch.arguments.front(), QCoreApplication::arguments().value(0).toStdString());
    // Must stop the test when it fails, because calling `front()` on an empty log is undefined.
    ASSERT_FALSE(counting.log().empty());
    EXPECT_EQ(counting.log().front(), zavorovu::FileSystemCall::open);
    EXPECT_TRUE(launch.variables.empty());

    zavorovu::FailingFileSystem failing;
    // Fails the first `open`, the one that reads the command line. The loss stays local: the
    // arguments come out empty, while the variables, which need no file, are still read.
    failing.failCall(1, EACCES, zavorovu::FileSystemCall::open);
    char home[] = "HOME=/home/u";
    // Laid out like the `environ` of a process: writable strings with a null pointer marking the
    // end.
    char* environment[] = {home, nullptr};
    const LaunchEnvironment unreadable = LaunchEnvironment::read(failing, environment);
    EXPECT_TRUE(unreadable.arguments.empty());
    EXPECT_EQ(unreadable.variable("HOME"), "/home/u");
}

TEST(LaunchEnvironment, ReadsTheWorkingDirectoryThroughTheFileSystemItIsGiven) {
    zavorovu::FailingFileSystem counting;
    EXPECT_EQ(std::filesystem::path(LaunchEnvironment::read(counting, nullptr).workingDirectory),
              std::filesystem::current_path());
    const auto& calls = counting.log();
    // Searched for anywhere in the log, since reading the command line puts its own calls there
    // first.
    EXPECT_NE(std::find(calls.begin(), calls.end(), zavorovu::FileSystemCall::readSymbolicLink), calls.end());

    zavorovu::FailingFileSystem failing;
    failing.failCall(1, EACCES, zavorovu::FileSystemCall::readSymbolicLink);
    // When the link can't be read the folder becomes "/", so the result is still an absolute path.
    EXPECT_EQ(LaunchEnvironment::read(failing, nullptr).workingDirectory, "/");
}

TEST(LaunchEnvironment, TakesNamedEntriesOfTheEnvironment) {
    char plain[] = "A=1";
    char empty[] = "B=";
    char nameless[] = "=x";
    char bare[] = "NOVALUE";
    // The name ends at the first "=", so this is C with the value "a=b". An entry without "=" or
    // with nothing before it is dropped, while "B=" is kept as an empty value.
    char nested[] = "C=a=b";
    char again[] = "A=2";
    char* environment[] = {plain, empty, nameless, bare, nested, again, nullptr};
    zavorovu::FailingFileSystem fileSystem;
    const LaunchEnvironment launch = LaunchEnvironment::read(fileSystem, environment);
    // The first of two entries with one name wins, as getenv has it.
    const LaunchEnvironment::Variables expected{{"A", "1"}, {"B", ""}, {"C", "a=b"}};
    EXPECT_EQ(launch.variables, expected);
}

// The freedesktop base folders: an absolute variable, else under the home folder; a
// relative value counts as unset, and no folder ends in "/".
TEST(LaunchEnvironment, BaseFoldersFollowTheirVariableOrTheHomeFolder) {
    struct Case {
        const char* name;
        LaunchEnvironment::Variables variables;
        std::optional<std::string> accountHome;
        std::string expected;
    };
    // The home folder is HOME if absolute, else the account's home, else empty, which makes "no
    // home" give "" + "/.config". Trailing slashes are cut before joining, so "/home/me/" gives
    // "/home/me/.config", and "/" shrinks to "": appending "/name" to it then yields "/name" and
    // not "//name".
    const std::vector<Case> cases{
        {"absolute variable", {{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/me"}}, std::nullopt, "/x/config"},
        {"trailing slashes", {{"XDG_CONFIG_HOME", "/x/config//"}}, std::nullopt, "/x/config"},
        {"relative variable", {{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/me/"}}, std::nullopt, "/home/me/.config"},
        {"account home", {{"HOME", "relative"}}, "/srv/me", "/srv/me/.config"},
        {"no home", {}, std::nullopt, "/.config"},
        {"the root as variable", {{"XDG_CONFIG_HOME", "/"}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        LaunchEnvironment launch;
        launch.variables = c.variables;
        launch.accountHome = c.accountHome;
        EXPECT_EQ(launch.baseFolder("XDG_CONFIG_HOME", ".config"), c.expected) << c.name;
    }
    LaunchEnvironment launch;
    launch.accountHome = "/srv/me";
    EXPECT_EQ(launch.homeFolder(), "/srv/me");
    // `accountHome` is still set here, so this shows that an absolute HOME takes precedence over
    // it.
    launch.variables = {{"HOME", "/home/me"}};
    EXPECT_EQ(launch.homeFolder(), "/home/me");
}

}  // namespace
}  // namespace veskadock
