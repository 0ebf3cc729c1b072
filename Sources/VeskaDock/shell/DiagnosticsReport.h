#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Permissions;
}
namespace zavorovu {
struct DiagnosticsExport;
}

namespace veskadock {

class DisplayService;
class DockCoordination;
class DockStore;

// The diagnostics report as it stands when called: the displays, the configuration, the
// permissions and the trail's events, salted anew each time.
std::function<std::shared_ptr<const zavorovu::DiagnosticsExport>()> diagnosticsReporter(
    DockStore& store, DisplayService& displays, DockCoordination& coordinator, platform::Permissions& permissions,
    std::string version, std::string build);

// The operating system's version as major.minor.patch: os-release's VERSION_ID ("12.0.0"
// from "12"), else the running kernel's release ("6.1.0" from "6.1.0-18-amd64").
std::string systemVersion();
// The first three numbers of a release, zeros for those it lacks.
std::string dottedVersion(const std::string& release);
// The VERSION_ID of an os-release text, dotted; none when it names no numbered version.
std::optional<std::string> osReleaseVersion(const std::string& text);

}  // namespace veskadock
