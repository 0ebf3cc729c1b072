#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VeskaDock/shell/LaunchRole.h"
#include "VeskaDock/shell/Relaunch.h"

namespace veskadock {
namespace {

using Arguments = std::vector<std::string>;

TEST(RelaunchTest, TheHelperIsToldThePidTheExecutableAndTheLaunchsOwnArguments) {
    const struct {
        const char* name;
        Arguments launch;
        Arguments helper;
    } cases[] = {
        {"no arguments", {"/opt/w/wharfline"}, {"--relaunch-after", "4242", "/opt/w/wharfline"}},
        {"a background launch",
         {"/opt/w/wharfline", "--background-launch"},
         {"--relaunch-after", "4242", "/opt/w/wharfline", "--args", "--background-launch"}},
        {"a data folder, in order",
         {"wharfline", "--data-dir", "/d e"},
         {"--relaunch-after", "4242", "/opt/w/wharfline", "--args", "--data-dir", "/d e"}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Relaunch::helperArguments(4242, "/opt/w/wharfline", entry.launch), entry.helper) << entry.name;

    // The helper's role takes what follows its flag; elsewhere on the line it is none.
    const LaunchRole helper = LaunchRole::decide({{"wharfline", "--relaunch-after", "4242", "/opt/w/wharfline"}, {}});
    EXPECT_EQ(helper.kind, LaunchRole::Kind::relaunch);
    EXPECT_EQ(helper.watchdogArguments, (Arguments{"4242", "/opt/w/wharfline"}));
    EXPECT_NE(LaunchRole::decide({{"wharfline", "--data-dir", "--relaunch-after"}, {}}).kind,
              LaunchRole::Kind::relaunch);
}

TEST(RelaunchTest, WrongArgumentsStartNothing) {
    const std::function<bool()> free = [] { return false; };
    for (const Arguments& arguments : {Arguments{}, Arguments{"12"}, Arguments{"x12", "/bin/true"},
                                       Arguments{"-1", "/bin/true"}, Arguments{"12", "/bin/true", "--other"}})
        EXPECT_EQ(Relaunch::runHelper(arguments, free), 64) << ::testing::PrintToString(arguments);
}

// The executable starts only once the process has ended, and the bus has let its name
// go: here the process leaves a file behind as it ends, and the new start looks for it.
// The output pipe it shared with the ended process has no reader left; the new start
// writes nonetheless and lives on.
TEST(RelaunchTest, TheNewStartWaitsForTheProcessToEndAndItsNameToGo) {
    QTemporaryDir directory;
    const std::string left = directory.path().toStdString() + "/ended";
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::close(gate[1]);
        char byte;
        if (::read(gate[0], &byte, 1) < 0) ::_exit(1);
        ::close(::creat(left.c_str(), 0644));
        ::_exit(0);
    }
    ::close(gate[0]);
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        ::close(gate[1]);
        int orphaned[2];
        if (::pipe(orphaned) != 0) ::_exit(1);
        ::close(orphaned[0]);
        ::dup2(orphaned[1], STDOUT_FILENO);
        int asked = 0;
        // Still taken twice after the end: the start waits for the third answer.
        const int status = Relaunch::runHelper(
            {std::to_string(running), "/bin/sh", "--args", "-c", "test -e \"$0\" && echo started && exit 7", left},
            [&asked] { return ++asked < 3; });
        ::_exit(status);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(helper, &status, WNOHANG), 0) << "the helper waits while the process runs";
    ::close(gate[1]);
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "started after the end";
}

}  // namespace
}  // namespace veskadock
