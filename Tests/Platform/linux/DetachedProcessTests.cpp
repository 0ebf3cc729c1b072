#include "Platform/linux/DetachedProcess.h"

#include "Platform/linux/X11Workspace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

using namespace std::string_literals;

// What a started program writes to an inherited pipe until it exits: the pipe's end
// closes with the last process that holds it, so reading to the end waits for exactly that.
class ProgramOutput {
public:
    ProgramOutput() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read_ = ends[0];
        // Only the writing end reaches the program.
        write_ = ::fcntl(ends[1], F_DUPFD, 10);
        ::close(ends[1]);
    }
    ~ProgramOutput() {
        if (read_ >= 0) ::close(read_);
        closeWriter();
    }

    std::string device() const { return "/dev/fd/" + std::to_string(write_); }

    std::string readToEnd() {
        closeWriter();
        std::string output;
        char buffer[256];
        while (true) {
            pollfd ready{read_, POLLIN, 0};
            // A bound only for a program that never ends; nothing waits on it in a passing run.
            if (::poll(&ready, 1, 30'000) <= 0) {
                ADD_FAILURE() << "the program did not end";
                return output;
            }
            const ssize_t count = ::read(read_, buffer, sizeof buffer);
            if (count <= 0) return output;
            output.append(buffer, static_cast<std::size_t>(count));
        }
    }

private:
    void closeWriter() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }

    int read_ = -1;
    int write_ = -1;
};

// The application's launcher hands a dropped file's name on as the bytes it is.
TEST(DetachedProcess, ArgumentsReachTheProgramAsTheirBytes) {
    const std::vector<std::string> arguments{
        "caf\xE9-latin1.txt", "caf\xC3\xA9.txt", "two words", "-leading-dash", "", "\xFF\xFE", "back\\slash",
    };
    ProgramOutput output;
    std::vector<std::string> argv{"sh", "-c", "printf '%s\\0' \"$@\" > " + output.device(), "sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(startDetached(argv, {}, {}, nullptr));
    std::string expected;
    for (const auto& argument : arguments) expected += argument + '\0';
    EXPECT_EQ(output.readToEnd(), expected);
}

// A window the program opens is known by its process: the id told is the program's own.
TEST(DetachedProcess, TellsTheIdOfTheProcessItStarted) {
    ProgramOutput output;
    std::int32_t started = 0;
    ASSERT_TRUE(startDetachedProcess({"sh", "-c", "echo $$ > " + output.device()}, {}, &started));
    EXPECT_GT(started, 0);
    EXPECT_EQ(output.readToEnd(), std::to_string(started) + "\n");
}

// A start's own variables (its startup id) stand in place of ours; the rest is inherited.
TEST(DetachedProcess, TheVariablesGivenReplaceOursOfTheSameName) {
    ::setenv("DESKTOP_STARTUP_ID", "ours", 1);
    ::setenv("WHARFLINE_DETACHED_KEPT", "kept", 1);
    ProgramOutput output;
    ASSERT_TRUE(startDetachedProcess({"sh", "-c", "env > " + output.device()}, {}, nullptr,
                                     {"DESKTOP_STARTUP_ID=wharfline-1-2-ab", "WHARFLINE_DETACHED_NEW=a=b c"}));
    const std::string variables = output.readToEnd();
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("WHARFLINE_DETACHED_KEPT");
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = variables.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(variables.substr(from, end - from));
    const auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
    };
    EXPECT_EQ(count("DESKTOP_STARTUP_ID="), 1) << variables;
    EXPECT_EQ(count("DESKTOP_STARTUP_ID=wharfline-1-2-ab"), 1) << variables;
    EXPECT_EQ(count("WHARFLINE_DETACHED_KEPT=kept"), 1) << variables;
    EXPECT_EQ(count("WHARFLINE_DETACHED_NEW=a=b c"), 1) << variables;
    // A variable without a name, or with a NUL, starts nothing.
    for (const std::string& wrong : {"=value"s, "NAME"s, "NAME=a\0b"s})
        EXPECT_FALSE(startDetachedProcess({"true"}, {}, nullptr, {wrong})) << wrong;
}

TEST(DetachedProcess, RunsInTheWorkingDirectoryGiven) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("detached-\xE9-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ProgramOutput output;
    ASSERT_TRUE(startDetachedProcess({"sh", "-c", "pwd -P > " + output.device()}, folder.string()));
    EXPECT_EQ(output.readToEnd(), std::filesystem::canonical(folder).string() + "\n");
    std::filesystem::remove_all(folder);
}

TEST(DetachedProcess, ReportsWhatCouldNotStart) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string workingDirectory;
    };
    const std::vector<Case> cases{
        {"no program", {}, {}},
        {"an empty program", {""}, {}},
        {"a program not on PATH", {"wharfline-no-such-program"}, {}},
        {"a path that does not exist", {"/nonexistent/program"}, {}},
        {"a file that is not executable", {"/etc/hostname"}, {}},
        {"a working directory that does not exist", {"true"}, "/nonexistent/folder"},
        {"an argument with a NUL byte", {"true", "a\0b"s}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(startDetachedProcess(c.argv, c.workingDirectory));
    }
}

}  // namespace
}  // namespace platform::x11
