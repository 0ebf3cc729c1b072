#include "Platform/linux/ProcessInfo.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <limits>
#include <vector>

#include "Platform/linux/ProcessStat.h"
#include "ZavoRovu/foundation/DecimalText.h"

namespace platform::x11::process {

namespace {

std::optional<std::string> readFile(const std::string& path) { return readProcFile(path); }

std::string procPath(std::int32_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

}  // namespace

std::optional<std::int64_t> bootTimeFromStat(std::string_view stat) {
    std::size_t start = 0;
    while (start < stat.size()) {
        auto end = stat.find('\n', start);
        if (end == std::string_view::npos) end = stat.size();
        const auto line = stat.substr(start, end - start);
        constexpr std::string_view key = "btime ";
        if (line.substr(0, key.size()) == key) return zavorovu::decimal::parseInt64(line.substr(key.size()));
        start = end + 1;
    }
    return std::nullopt;
}

Date launchDateFrom(std::uint64_t startTicks, std::int64_t bootTime, long ticksPerSecond) {
    const auto sinceBoot = std::chrono::duration<double>(
        static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond > 0 ? ticksPerSecond : 100));
    return Date{} + std::chrono::seconds(bootTime) + std::chrono::duration_cast<Date::duration>(sinceBoot);
}

std::optional<std::uint64_t> startTicks(std::int32_t pid) {
    const auto stat = readProcessStat(pid);
    if (!stat || !stat->isRunning()) return std::nullopt;
    return stat->startTime;
}

std::optional<Date> launchDate(std::int32_t pid) {
    const auto ticks = startTicks(pid);
    if (!ticks) return std::nullopt;
    const auto stat = readFile("/proc/stat");
    const auto boot = stat ? bootTimeFromStat(*stat) : std::nullopt;
    if (!boot) return std::nullopt;
    return launchDateFrom(*ticks, *boot, ::sysconf(_SC_CLK_TCK));
}

std::optional<std::vector<std::string>> commandLine(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto bytes = readFile(procPath(pid, "cmdline"));
    if (!bytes) return std::nullopt;
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < bytes->size()) {
        const std::size_t end = std::min(bytes->find('\0', start), bytes->size());
        arguments.push_back(bytes->substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::vector<std::int32_t> ownProcesses() {
    std::vector<std::int32_t> found;
    DIR* folder = ::opendir("/proc");
    if (!folder) return found;
    const uid_t user = ::getuid();
    while (const dirent* each = ::readdir(folder)) {
        const auto pid = zavorovu::decimal::parseInt64(each->d_name);
        if (!pid || *pid <= 0 || *pid > std::numeric_limits<std::int32_t>::max()) continue;
        struct stat status {};
        if (::fstatat(::dirfd(folder), each->d_name, &status, 0) != 0 || status.st_uid != user) continue;
        found.push_back(static_cast<std::int32_t>(*pid));
    }
    ::closedir(folder);
    return found;
}

std::optional<std::string> executablePath(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // A program replaced since it started (an upgrade) reads so; the path is still the one
    // it was started from.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

bool exists(std::int32_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

int openHandle(std::int32_t pid) {
    if (pid <= 0) return -1;
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool signalThrough(int handle, int signal) {
    if (handle < 0) return false;
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
#else
    (void)signal;
    errno = ENOSYS;
    return false;
#endif
}

}  // namespace platform::x11::process
