#include "VeskaDock/shell/SwitcherWatchdog.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace veskadock::SwitcherWatchdog {

int run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return usageStatus;
    const std::string& text = arguments.front();
    std::int32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return usageStatus;
    // A process descriptor becomes readable when the process ends; one that is gone
    // already cannot be opened.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return 0;
    pollfd watched{descriptor, POLLIN, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {}
    ::close(descriptor);
    return 0;
}

}  // namespace veskadock::SwitcherWatchdog
