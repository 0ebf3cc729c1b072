#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "VeskaDock/shell/LaunchEnvironment.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

TEST(LaunchEnvironment, ReadsTheCommandLineThroughTheFileSystemItIsGiven) {
    zavorovu::FailingFileSystem counting;
    const LaunchEnvironment launch = LaunchEnvironment::read(counting, nullptr);
    // The program name as the process was started; GoogleTest has since taken its own
    // options out of what Qt sees.
    ASSERT_FALSE(launch.arguments.empty());
    EXPECT_EQ(launch.arguments.front(), QCoreApplication::arguments().value(0).toStdString());
    ASSERT_FALSE(counting.log().empty());
    EXPECT_EQ(counting.log().front(), zavorovu::FileSystemCall::open);
    EXPECT_TRUE(launch.variables.empty());

    zavorovu::FailingFileSystem failing;
    failing.failCall(1, EACCES, zavorovu::FileSystemCall::open);
    char home[] = "HOME=/home/u";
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
    EXPECT_NE(std::find(calls.begin(), calls.end(), zavorovu::FileSystemCall::readSymbolicLink), calls.end());

    zavorovu::FailingFileSystem failing;
    failing.failCall(1, EACCES, zavorovu::FileSystemCall::readSymbolicLink);
    EXPECT_EQ(LaunchEnvironment::read(failing, nullptr).workingDirectory, "/");
}

TEST(LaunchEnvironment, TakesNamedEntriesOfTheEnvironment) {
    char plain[] = "A=1";
    char empty[] = "B=";
    char nameless[] = "=x";
    char bare[] = "NOVALUE";
    char nested[] = "C=a=b";
    char again[] = "A=2";
    char* environment[] = {plain, empty, nameless, bare, nested, again, nullptr};
    zavorovu::FailingFileSystem fileSystem;
    const LaunchEnvironment launch = LaunchEnvironment::read(fileSystem, environment);
    // The first of two entries with one name wins, as getenv has it.
    const LaunchEnvironment::Variables expected{{"A", "1"}, {"B", ""}, {"C", "a=b"}};
    EXPECT_EQ(launch.variables, expected);
}

}  // namespace
}  // namespace veskadock
