/*
 * Gathers the state of displays, permissions, Trash, configuration and recorded events into one
 * immutable export whenever the returned function is called. The system version in it comes from
 * the os-release file, or from the kernel release if that file gives none, and both pass through
 * the same reduction to three numbers.
 */
#include "VeskaDock/shell/DiagnosticsReport.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "Platform/Permissions.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/DockTrashState.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"

namespace veskadock {

// Takes up to three dot-separated numbers from the start and fills up with zeros: "22.04" gives
// "22.4.0", and "6.08.1-45-generic" gives "6.8.1".
std::string dottedVersion(const std::string& release) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (parts.size() < 3) {
        std::size_t end = at;
        while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
        if (end == at) break;
        // As a number: "04" is 4.
        const std::size_t first = std::min(release.find_first_not_of('0', at), end - 1);
        // The start is capped at the last digit, so a part made only of zeros keeps one: "00"
        // becomes "0", not an empty string.
        parts.push_back(release.substr(first, end - first));
        // Anything but a dot after the digits ends the reading, so "12-rc1.3" gives "12.0.0".
        if (end >= release.size() || release[end] != '.') break;
        at = end + 1;
    }
    if (parts.empty()) return "0.0.0";
    while (parts.size() < 3) parts.push_back("0");
    return parts[0] + "." + parts[1] + "." + parts[2];
}

// The first VERSION_ID line decides. A value that does not begin with a digit once matching quotes
// are removed counts as no version, and later lines are not tried.
std::optional<std::string> osReleaseVersion(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("VERSION_ID=")) continue;
        std::string value = line.substr(std::string_view("VERSION_ID=").size());
        // The value may be quoted, in double or single quotes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) return std::nullopt;
        return dottedVersion(value);
    }
    return std::nullopt;
}

std::string systemVersion() {
    // The operating system's own version where it names one; the kernel's otherwise.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        // The second path is tried only when the first cannot be opened. A file that opens but
        // names no usable version leads straight to the kernel release.
        if (!file) continue;
        std::stringstream text;
        text << file.rdbuf();
        if (const auto version = osReleaseVersion(text.str())) return *version;
        break;
    }
    utsname names{};
    if (uname(&names) != 0) return "0.0.0";
    return dottedVersion(names.release);
}

namespace {

// What the Trash watch's last poll found: none while it does not watch.
zavorovu::DiagnosticsExport::TrashReadAccess trashReadAccess(const std::optional<bool>& readable) {
    using Access = zavorovu::DiagnosticsExport::TrashReadAccess;
    // Tests whether there is an answer at all; the answer itself is read below.
    if (!readable) return Access::notChecked;
    return *readable ? Access::readable : Access::unreadable;
}

}  // namespace

std::function<std::shared_ptr<const zavorovu::DiagnosticsExport>()> diagnosticsReporter(
    DockStore& store, DisplayService& displays, DockCoordination& coordinator, platform::Permissions& permissions,
    std::string version, std::string build) {
    // Holds references to the four services, which must outlive the returned function, but its own
    // copies of the version and build texts. Each call reads everything anew and gives the report
    // a new random id.
    return [&store, &displays, &coordinator, &permissions, version = std::move(version), build = std::move(build)] {
        std::vector<zavorovu::DiagnosticsExport::DisplayInput> shown;
        for (const DisplayInfo& display : displays.displays())
            shown.push_back({display.id, display.primary, display.frame, display.scale, std::nullopt});
        const zavorovu::DiagnosticsExport::Permissions granted{
            permissions.isGranted(platform::Permission::accessibility),
            permissions.isGranted(platform::Permission::postEvents),
            permissions.isGranted(platform::Permission::screenRecording),
            trashReadAccess(store.trash().trashArtworkReadable())};
        // The presence of this menu item is what counts as a pending recovery; its content is not
        // used.
        const bool recoveryPending = coordinator.systemDockMenuItem().has_value();
        return std::make_shared<const zavorovu::DiagnosticsExport>(
            zavorovu::DiagnosticsExport::Versions{version, build, systemVersion()}, shown, store.config(), granted,
            coordinator.diagnosticEvents(), recoveryPending, zavorovu::Uuid::random());
    };
}

}  // namespace veskadock
