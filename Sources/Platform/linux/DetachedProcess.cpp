#include "Platform/linux/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform::x11 {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program execve takes, found before the fork: a search after it would not be safe
// in a process that has threads.
std::string programPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* variable = std::getenv("PATH");
    std::string_view search = variable && *variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = search.find(':');
        const std::string_view folder = search.substr(0, colon);
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate += name;
        if (isExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        search.remove_prefix(colon + 1);
    }
}

// What the pipe carries: the started process's id from the middle process, or why the
// program could not execute from the started one. One write each, so never interleaved.
struct Report {
    int kind;  // 0: the id, 1: the error
    int value;
};

void tell(int pipe, int kind, int value) {
    const Report report{kind, value};
    while (::write(pipe, &report, sizeof report) < 0 && errno == EINTR) {}
}

}  // namespace

bool startDetachedProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                          std::int32_t* started, const std::vector<std::string>& environment) {
    if (argv.empty() || argv.front().empty()) return false;
    for (const auto& argument : argv)
        if (argument.find('\0') != std::string::npos) return false;
    for (const auto& variable : environment)
        if (variable.find('\0') != std::string::npos || variable.find('=') == std::string::npos ||
            variable.front() == '=')
            return false;
    const std::string program = programPath(argv.front());
    if (program.empty()) return false;
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Built before the fork, as the program's path is.
    std::vector<char*> variables;
    for (char** each = environ; *each; ++each) {
        const std::string_view variable(*each);
        const auto replaced = [&](const std::string& added) {
            const auto name = added.substr(0, added.find('=') + 1);
            return variable.starts_with(name);
        };
        if (std::none_of(environment.begin(), environment.end(), replaced)) variables.push_back(*each);
    }
    for (const auto& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);

    // The grandchild tells through this pipe why it could not execute; a pipe closed
    // without a word means execve took it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild > 0) tell(report[1], 0, grandchild);
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
            tell(report[1], 1, errno);
            ::_exit(127);
        }
        ::execve(program.c_str(), arguments.data(), variables.data());
        tell(report[1], 1, errno);
        ::_exit(127);
    }
    ::close(report[1]);
    bool failed = false;
    std::int32_t pid = 0;
    while (true) {
        Report heard{};
        const ssize_t read = ::read(report[0], &heard, sizeof heard);
        if (read < 0 && errno == EINTR) continue;
        if (read != static_cast<ssize_t>(sizeof heard)) {
            failed = failed || read != 0;
            break;
        }
        if (heard.kind == 0) pid = heard.value;
        else failed = true;
    }
    ::close(report[0]);
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // The middle process ends at once; it fails only when it could not fork.
    const bool forked = waited != child || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!forked || failed) return false;
    if (started) *started = pid;
    return true;
}

}  // namespace platform::x11
