#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace veskadock {

// Starting the application again once this process has ended: a detached helper (this
// executable in its relaunch role) waits for our process to end, then for the session
// bus name to be let go, and then runs the executable as an ordinary launch, so that the
// bus name decides, as for any start, whether it becomes the running instance.
namespace Relaunch {

inline constexpr const char* role = "--relaunch-after";
inline constexpr int waitSeconds = 120;
// How long the helper waits for the bus to see the old instance's name go.
inline constexpr double nameReleaseSeconds = 10;

// The helper's arguments after the executable: the role, `pid`, the executable to start
// and, when `arguments` (program name first) holds more than the program name, "--args"
// and the rest of them in order.
std::vector<std::string> helperArguments(pid_t pid, const std::string& executable,
                                         const std::vector<std::string>& arguments);

// Starts the detached helper; whether it started.
bool start(pid_t pid, const std::string& executable, const std::vector<std::string>& arguments);

// The helper's run over the arguments after the role: waits (on a pidfd) at most
// `waitSeconds` for the process to end, at most `nameReleaseSeconds` more while
// `nameTaken` answers true, then replaces itself with the executable. Its exit status
// when it gives up or the arguments are wrong.
int runHelper(const std::vector<std::string>& arguments, const std::function<bool()>& nameTaken);

}  // namespace Relaunch

}  // namespace veskadock
