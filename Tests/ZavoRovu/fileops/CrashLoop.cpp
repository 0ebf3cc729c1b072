/*
 * Forks one child for each fault point, learns from a pipe which points it passed and from its
 * exit status how it ended, then has the parent check the state left behind. A child stopped at a
 * point reports its path alone; one that finishes or throws adds a NUL and any exception text. The
 * parent reads the whole report, waits for the child, compares its path with the previous one and
 * only then calls `check`. A broken expectation about the path ends the loop with a test failure.
 */
#include "ZavoRovu/fileops/CrashLoop.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

namespace zavorovu::test {

namespace {

// These tell a planned stop and an exception apart from a normal end, which exits with 0; other
// codes fail the test.
constexpr int exitedAtPoint = 71;
constexpr int threw = 72;

void writeFully(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

std::string readFully(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// Reports every point passed on the way, so that the parent can tell whether each
// child took the same path. Names hold no line breaks.
std::string pathText(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

// A last name without its line break counts as cut short and is dropped: "a\nb\nc" gives a and b.
std::vector<std::string> pathOf(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        names.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return names;
}

// Tells the parent the path up to where it stops, then ends the child at once.
class ExitingFaultPoints final : public FaultPoints {
public:
    ExitingFaultPoints(std::size_t n, int reportFd) : n_(n), reportFd_(reportFd) {}
    // The name is stored before the count is tested, so the report includes the stopping point.
    // With n = 3, two calls return and the third ends the process.
    void reach(std::string_view name) override {
        passed.emplace_back(name);
        if (passed.size() != n_) return;
        writeFully(reportFd_, pathText(passed));
        ::_exit(exitedAtPoint);
    }
    std::vector<std::string> passed;

private:
    std::size_t n_;
    int reportFd_;
};

// The first place where `path` leaves the one the earlier children took, or empty.
std::string divergence(const std::vector<std::string>& known, const std::vector<std::string>& path) {
    // Only the shared length is compared, so a path that merely goes on further, or stops sooner,
    // does not diverge here; the caller judges the length.
    const std::size_t common = std::min(known.size(), path.size());
    for (std::size_t i = 0; i < common; ++i)
        if (known[i] != path[i])
            return "point " + std::to_string(i + 1) + " was \"" + path[i] + "\" where an earlier child reached \"" +
                   known[i] + "\"";
    return {};
}

}  // namespace

CrashLoopOutcome runCrashLoop(const CrashLoop& loop) {
    CrashLoopOutcome outcome;
    // The path of the children so far: the n-th child must pass the same n - 1 points
    // as the ones before it, or the loop would test a mix of two paths and miss the
    // end of one.
    std::vector<std::string> known;
    for (std::size_t n = 1; n <= loop.maxPoints; ++n) {
        // Runs before the fork, so that child and parent both know the same fixture.
        if (loop.setUp) loop.setUp();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return outcome;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return outcome;
        }
        // Every way out of this block is _exit. Returning would carry on the test run in a second
        // process, and a plain exit would flush buffers inherited from the parent.
        if (child == 0) {
            ::close(pipeFds[0]);
            ExitingFaultPoints points(n, pipeFds[1]);
            // At the end the path, a NUL, then the exception's text if one was thrown.
            try {
                loop.operation(points);
            } catch (const std::exception& error) {
                writeFully(pipeFds[1], pathText(points.passed) + '\0' + error.what());
                ::_exit(threw);
            } catch (...) {
                writeFully(pipeFds[1], pathText(points.passed) + '\0');
                ::_exit(threw);
            }
            writeFully(pipeFds[1], pathText(points.passed) + '\0');
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        // Reading comes before waiting, since a child with a report larger than the pipe's buffer
        // would block in write and never exit. The parent's own write end must be closed by now,
        // or the read would never see the end.
        const std::string report = readFully(pipeFds[0]);
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "child " << n << " ended abnormally";
            return outcome;
        }
        const int code = WEXITSTATUS(status);
        // A child stopped at a point sends no NUL; `end` is then npos and substr takes the whole
        // report.
        const std::size_t end = report.find('\0');
        const std::vector<std::string> path = pathOf(std::string_view(report).substr(0, end));
        if (const std::string differs = divergence(known, path); !differs.empty()) {
            ADD_FAILURE() << "child " << n << " took another path: " << differs;
            return outcome;
        }
        if (code == exitedAtPoint) {
            if (path.size() != n) {
                ADD_FAILURE() << "child " << n << " reported " << path.size() << " points";
                return outcome;
            }
            known = path;
            const std::string& point = path.back();
            outcome.points.push_back(point);
            SCOPED_TRACE("crash at point " + std::to_string(n) + " \"" + point + "\"");
            loop.check(point);
            // A fatal assertion returns only from `check` itself, so the loop has to look for it
            // and stop.
            if (::testing::Test::HasFatalFailure()) return outcome;
            continue;
        }
        // Child n may finish only after the n - 1 points already known. If there are three points,
        // child 4 finishes with three passed; finishing with two means that it missed one.
        if (path.size() + 1 < n) {
            ADD_FAILURE() << "child " << n << " ended after " << path.size() << " of the " << n - 1
                          << " points an earlier child passed";
            return outcome;
        }
        // A thrown exception also ends the loop and is still checked, with `completed` false and
        // the text in `failure`.
        outcome.completed = code == 0;
        if (code == threw) {
            const std::string text = end == std::string::npos ? std::string() : report.substr(end + 1);
            outcome.failure = text.empty() ? "unknown exception" : text;
        } else if (code != 0) {
            ADD_FAILURE() << "child " << n << " exited with " << code;
        }
        SCOPED_TRACE("operation ran to the end");
        loop.check("");
        return outcome;
    }
    // Reached when each permitted child stopped at a point and none ran to the end.
    ADD_FAILURE() << "more than " << loop.maxPoints << " fault points";
    return outcome;
}

// The closure counts consecutive writes, and any other call sets the count back to 0. With
// `pieces` at 4, the fifth write in a row is no point, while a write after a different call counts
// as the first again. `points` is held by reference and must outlive the returned function; a copy
// of that function carries its own count.
std::function<void(FileSystemCall)> callPoints(FaultPoints& points, std::size_t pieces) {
    return [&points, pieces, writes = std::size_t{0}](FileSystemCall call) mutable {
        writes = call == FileSystemCall::write ? writes + 1 : 0;
        if (writes <= pieces) points.reach(fileSystemCallName(call));
    };
}

}  // namespace zavorovu::test
