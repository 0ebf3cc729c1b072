#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QTemporaryDir>

#include "Platform/linux/ProcessInfo.h"

namespace platform::x11 {
namespace {

// Fields 3 to 21, then the start time (22) and a few more.
const std::string middle = " S 1 1234 1234 0 -1 4194560 1459 0 0 0 12 3 0 0 20 0 1 0 ";
const std::string tail = " 12345678 456 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 17 3 0 0 0 0 0\n";

TEST(ProcessStat, FindsTheStartTimeAfterTheCommandName) {
    struct Case {
        std::string stat;
        std::optional<std::uint64_t> ticks;
    };
    const std::vector<Case> cases = {
        {"1234 (editor)" + middle + "987654" + tail, 987654},
        {"1234 (my editor)" + middle + "42" + tail, 42},
        // The name may hold parentheses, closing ones too, and the fields' look.
        {"1234 (a) S 1 2 3 (b))" + middle + "77" + tail, 77},
        {"1234 ())))" + middle + "5" + tail, 5},
        {"1234 ()" + middle + "6", 6},
        {"1234 (editor)" + middle, std::nullopt},
        {"1234 (editor)" + middle + "x1" + tail, std::nullopt},
        {"1234 editor" + middle + "1" + tail, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& each : cases) EXPECT_EQ(process::startTicksFromStat(each.stat), each.ticks) << each.stat;
}

TEST(ProcessStat, ReadsTheBootTime) {
    EXPECT_EQ(process::bootTimeFromStat("cpu  1 2 3\ncpu0 1 2 3\nintr 5\nctxt 9\nbtime 1767225600\nprocesses 12\n"),
              1767225600);
    EXPECT_EQ(process::bootTimeFromStat("cpu 1\nbtime x\n"), std::nullopt);
    EXPECT_EQ(process::bootTimeFromStat("cpu 1\nbootime 5\n"), std::nullopt);
    const auto date = process::launchDateFrom(250, 1'767'225'600, 100);
    EXPECT_EQ(date, process::Date{} + std::chrono::milliseconds(1'767'225'602'500));
}

TEST(ProcessStat, DescribesThisProcess) {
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
TEST(ProcessStat, KeepsThePathOfAProgramReplacedSinceItStarted) {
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

}  // namespace
}  // namespace platform::x11
