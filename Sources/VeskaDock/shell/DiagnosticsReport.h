#pragma once

#include <functional>
#include <memory>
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

// The running kernel's release as major.minor.patch ("6.1.0" from "6.1.0-18-amd64").
std::string systemVersion();

}  // namespace veskadock
