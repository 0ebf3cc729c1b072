#include "Platform/linux/LinuxPermissions.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace platform::x11 {

namespace {

// XTEST is looked up by name: its library is for the tests, the product only asks.
bool serverHasXTest(XcbConnection& connection) {
    if (!connection.isConnected()) return false;
    static constexpr char name[] = "XTEST";
    const auto answer = connection.reply<xcb_query_extension_reply_t>(
        xcb_query_extension(connection.raw(), static_cast<std::uint16_t>(std::strlen(name)), name).sequence);
    return answer && answer->present;
}

}  // namespace

LinuxPermissions::LinuxPermissions(XcbConnection& connection) : hasXTest_(serverHasXTest(connection)) {}

bool LinuxPermissions::isGranted(Permission permission) const {
    switch (permission) {
        case Permission::accessibility:
        case Permission::screenRecording:
        case Permission::listenEvents: return true;
        case Permission::postEvents: return hasXTest_;
    }
    return false;
}

bool LinuxPermissions::request(Permission permission) { return isGranted(permission); }

AutomationPermission LinuxPermissions::automation(std::int32_t pid, bool) {
    // A process of another user exists too; signalling it is refused, not unknown.
    if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) return AutomationPermission::granted;
    return AutomationPermission::targetNotRunning;
}

}  // namespace platform::x11
