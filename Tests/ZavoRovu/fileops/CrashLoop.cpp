#include "ZavoRovu/fileops/CrashLoop.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>

namespace zavorovu::testing {

namespace {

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

// Tells the parent where it stops, then ends the child at once.
class ExitingFaultPoints final : public FaultPoints {
public:
    ExitingFaultPoints(std::size_t n, int reportFd) : n_(n), reportFd_(reportFd) {}
    void reach(std::string_view name) override {
        if (++count_ != n_) return;
        writeFully(reportFd_, std::string(name));
        ::_exit(exitedAtPoint);
    }

private:
    std::size_t n_;
    int reportFd_;
    std::size_t count_ = 0;
};

}  // namespace

CrashLoopOutcome runCrashLoop(const CrashLoop& loop) {
    CrashLoopOutcome outcome;
    for (std::size_t n = 1; n <= loop.maxPoints; ++n) {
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
        if (child == 0) {
            ::close(pipeFds[0]);
            ExitingFaultPoints points(n, pipeFds[1]);
            try {
                loop.operation(points);
            } catch (const std::exception& error) {
                writeFully(pipeFds[1], error.what());
                ::_exit(threw);
            } catch (...) {
                ::_exit(threw);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        const std::string report = readFully(pipeFds[0]);
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "child " << n << " ended abnormally";
            return outcome;
        }
        const int code = WEXITSTATUS(status);
        if (code == exitedAtPoint) {
            outcome.points.push_back(report);
            SCOPED_TRACE("crash at point " + std::to_string(n) + " \"" + report + "\"");
            loop.check(report);
            if (::testing::Test::HasFatalFailure()) return outcome;
            continue;
        }
        outcome.completed = code == 0;
        if (code == threw) outcome.failure = report.empty() ? "unknown exception" : report;
        else if (code != 0) ADD_FAILURE() << "child " << n << " exited with " << code;
        SCOPED_TRACE("operation ran to the end");
        loop.check("");
        return outcome;
    }
    ADD_FAILURE() << "more than " << loop.maxPoints << " fault points";
    return outcome;
}

}  // namespace zavorovu::testing
