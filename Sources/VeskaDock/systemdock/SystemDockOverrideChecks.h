#pragma once

#include <map>
#include <string>

#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// A built-in regression check of the system Dock's service, for the backend check run:
// four services driven against simulated preference domains of their own and a
// simulated system Dock, in virtual time, with their records in a throw-away folder.
// Nothing of the real system Dock or the user's settings is touched.
namespace SystemDockOverrideChecks {

// Pass or fail per check name. The records go to "NativeDockOverrideChecks-<UUID>" in
// `dataDirectory`, removed when the run ends (and the data directory with it when the
// run made it and left it empty).
std::map<std::string, bool> run(const zavorovu::StorageFiles& files, const std::string& dataDirectory);

}  // namespace SystemDockOverrideChecks

}  // namespace veskadock
