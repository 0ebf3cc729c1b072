#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QTemporaryDir>

#include "Platform/linux/ProcessInfo.h"
#include "Platform/linux/ProcessStat.h"

namespace platform::x11 {
namespace {

// A read that fails after the open, as one of an ended process's files does, is nothing
// read, never an exception out of the reading (it once ended the application).
TEST(ProcessInfo, AFileWhoseReadFailsAfterItsOpenReadsAsNothing) {
    QTemporaryDir folder;
    EXPECT_EQ(readProcFile(folder.path().toStdString()), std::nullopt) << "a folder opens, and its read fails";
    EXPECT_EQ(readProcFile(folder.path().toStdString() + "/missing"), std::nullopt);
    const auto own = readProcFile("/proc/self/stat");
    ASSERT_TRUE(own);
    EXPECT_TRUE(parseProcessStat(*own).has_value());
}

TEST(ProcessInfo, ReadsTheBootTime) {
    EXPECT_EQ(process::bootTimeFromStat("cpu  1 2 3\ncpu0 1 2 3\nintr 5\nctxt 9\nbtime 1767225600\nprocesses 12\n"),
              1767225600);
    EXPECT_EQ(process::bootTimeFromStat("cpu 1\nbtime x\n"), std::nullopt);
    EXPECT_EQ(process::bootTimeFromStat("cpu 1\nbootime 5\n"), std::nullopt);
    const auto date = process::launchDateFrom(250, 1'767'225'600, 100);
    EXPECT_EQ(date, process::Date{} + std::chrono::milliseconds(1'767'225'602'500));
}

TEST(ProcessInfo, DescribesThisProcess) {
    const auto pid = static_cast<std::int32_t>(::getpid());
    EXPECT_TRUE(process::exists(pid));
    EXPECT_TRUE(process::exists(1));  // another user's: the probe is refused, yet it exists
    EXPECT_FALSE(process::exists(0));
    EXPECT_EQ(process::executablePath(pid), std::filesystem::canonical("/proc/self/exe").string());
    const auto launched = process::launchDate(pid);
    ASSERT_TRUE(launched);
    const auto now = std::chrono::system_clock::now();
    EXPECT_LE(*launched, now + std::chrono::seconds(2));
    EXPECT_GT(*launched, now - std::chrono::hours(24));
    EXPECT_TRUE(process::startTicks(pid));
}

// After an upgrade the running program's file is gone or replaced: the path it was
// started from still names it.
TEST(ProcessInfo, KeepsThePathOfAProgramReplacedSinceItStarted) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path program = folder.path().toStdString() + "/waiting";
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    pid_t child = 0;
    char name[] = "waiting";
    char seconds[] = "600";
    char* argv[] = {name, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    std::filesystem::remove(program);
    const auto path = process::executablePath(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(path, program.string());
}

// A process that quit is no longer running while it waits to be reaped; its windows may
// still be listed a moment.
TEST(ProcessInfo, AProcessThatQuitHasNoStartTime) {
    pid_t child = 0;
    char name[] = "true";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(::posix_spawn(&child, "/bin/true", nullptr, nullptr, argv, environ), 0);
    siginfo_t info{};
    // Waits for it to end without reaping it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto stat = readProcessStat(child);
    const auto ticks = process::startTicks(child);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->state, 'Z');
    EXPECT_EQ(ticks, std::nullopt);
    EXPECT_EQ(process::startTicks(child), std::nullopt);
}

// A signal through a process's handle reaches that process while it runs and nothing once
// it has ended, whatever now runs under its id.
TEST(ProcessInfo, SignalsOnlyTheProcessItsHandleNames) {
    EXPECT_FALSE(process::signalThrough(-1, 0));
    pid_t child = 0;
    char name[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {name, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    const int handle = process::openHandle(child);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(process::signalThrough(handle, SIGKILL));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Reaped: the id is free for another process, and the handle reaches none.
    EXPECT_FALSE(process::signalThrough(handle, SIGKILL));
    EXPECT_EQ(errno, ESRCH);
    ::close(handle);
}

}  // namespace
}  // namespace platform::x11
