#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

// What a test leaves on the shared desktop decides whether the next one passes: a
// Dock of an instance that has not ended, the global hot key it holds, windows of the
// clients it started. Each test ends what it started, and the guard below checks.
namespace platform::x11 {
class XcbConnection;
}

namespace platform::test {

// Every process this test executable starts, and every process those start in turn,
// inherits this variable: by it the processes of one run are found and ended as a whole,
// whoever they were reparented to. Its value names the desktop's state folder and the
// test process.
inline constexpr const char* runMarkVariable = "WHARFLINE_X11_TEST_RUN";

// Marks this process's run, before it starts any process.
void markRun();

struct RunProcess {
    pid_t pid = 0;
    std::uint64_t started = 0;  // the kernel's start time, which tells a reused id
    std::string command;        // its command line, the arguments joined by spaces
};

// The live processes started from this test process, directly or not; this process left out.
std::vector<RunProcess> processesOfThisRun();

// Waits until these processes have ended by themselves; whether they did.
bool waitUntilEnded(const std::vector<RunProcess>& processes, double timeout);

// Ends these processes: a termination signal first, so that each can put back what it
// changed, then a kill for those still running after `grace` seconds. Returns once each
// is gone.
void endProcesses(const std::vector<RunProcess>& processes, double grace = 5);

// Ends every process of this run, those that end by themselves once their parent has
// gone (the application's watchdogs) given the time to.
void endProcessesOfThisRun();

// Ends the application a test started, when it still runs, and every process started
// for the test: the application is asked to quit as a signal asks it, so that it gives
// back what it took from the desktop, and killed when it does not end in time. Returns
// once it has exited and its helpers have ended.
void endApplication(QProcess& application);

// Reports and ends what a test left on the desktop: processes of the run, clients of
// the X server other than the desktop's own and this process, windows of this process
// still mapped, and the application's default global hot key when another client holds
// it. At the start of a test it ends what an earlier test process left (one that
// crashed or was killed) and says so; at its end it fails the test, naming each thing.
class LeftoverGuard final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
};

// The name the running window manager gives itself ("Openbox", "Mutter"); empty without one.
std::string windowManagerName(x11::XcbConnection& connection);

// Starts the fixture's openbox and xcompmgr again where a test replaced or ended them;
// names each one it had to start. The guard between tests does so too, and fails the test.
std::vector<std::string> restoreDesktopProcesses();

// The application's global hot keys, as a fresh configuration has them, that another
// client holds, each named.
std::vector<std::string> heldHotKeys();

// What is left on the desktop now, each named; ends each.
std::vector<std::string> endLeftovers();

}  // namespace platform::test
