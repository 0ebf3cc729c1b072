#include "VeskaDock/shell/Relaunch.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veskadock::Relaunch {

namespace {

// Whether the process ended within the time; a pid that names no process has ended.
bool waitForEnd(pid_t pid) {
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0) {
        pollfd watched{descriptor, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&watched, 1, waitSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        ::close(descriptor);
        return ready > 0;
    }
    if (errno == ESRCH) return true;
    // A kernel without pidfds: asked once a second.
    for (int attempt = 0; attempt < waitSeconds; ++attempt) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

}  // namespace

std::vector<std::string> helperArguments(pid_t pid, const std::string& executable,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> result{role, std::to_string(pid), executable};
    if (arguments.size() > 1) {
        result.emplace_back("--args");
        result.insert(result.end(), arguments.begin() + 1, arguments.end());
    }
    return result;
}

bool start(pid_t pid, const std::string& executable, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : helperArguments(pid, executable, arguments))
        list.push_back(QString::fromStdString(argument));
    return QProcess::startDetached(QString::fromStdString(executable), list);
}

int runHelper(const std::vector<std::string>& arguments, const std::function<bool()>& nameTaken) {
    if (arguments.size() < 2) return 64;
    pid_t pid = 0;
    const std::string& text = arguments[0];
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || pid <= 0) return 64;
    const std::string& executable = arguments[1];
    std::vector<std::string> passed{executable};
    if (arguments.size() > 2) {
        if (arguments[2] != "--args") return 64;
        passed.insert(passed.end(), arguments.begin() + 3, arguments.end());
    }
    if (!waitForEnd(pid)) return 1;
    // The bus drops the ended instance's name a moment after its connection closed;
    // started before that, the new one would take it for the running instance.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(nameReleaseSeconds);
    while (nameTaken && nameTaken() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A pipe of whoever started the ended instance has most likely lost its reader with
    // it: the first line written there would end the new one (SIGPIPE).
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) continue;
        const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nothing < 0) continue;
        ::dup2(nothing, descriptor);
        ::close(nothing);
    }
    std::vector<char*> argv;
    for (std::string& argument : passed) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    return 127;
}

}  // namespace veskadock::Relaunch
