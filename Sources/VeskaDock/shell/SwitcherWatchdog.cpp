#include "VeskaDock/shell/SwitcherWatchdog.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "VeskaDock/switcher/MutterSwitcherTakeover.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

namespace veskadock::SwitcherWatchdog {

int run(const std::vector<std::string>& arguments) {
    if (arguments.empty() || (arguments.size() != 1 && arguments.size() != 3)) return usageStatus;
    if (arguments.size() == 3 &&
        ((arguments[1] != openboxOption && arguments[1] != mutterOption) || arguments[2].empty()))
        return usageStatus;
    std::string_view text = arguments.front();
    // A leading plus is a sign as good as none; from_chars takes only a minus.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return usageStatus;
    // A process descriptor becomes readable when the process ends; one that is gone
    // already cannot be opened.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0) {
        pollfd watched{descriptor, POLLIN, 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {}
        ::close(descriptor);
    }
    // Whatever the parent left off comes back; a clean quit left nothing.
    if (arguments.size() == 3 && arguments[1] == mutterOption)
        return MutterSwitcherTakeover::restore(arguments[2], MutterSwitcherTakeover::gsettings()) ? 0 : 1;
    if (arguments.size() == 3)
        return OpenboxSwitcherTakeover::restore(arguments[2], OpenboxSwitcherTakeover::reconfigureOpenbox) ? 0 : 1;
    return 0;
}

}  // namespace veskadock::SwitcherWatchdog
