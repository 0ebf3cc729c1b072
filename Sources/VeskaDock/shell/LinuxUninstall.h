#pragma once

#include <functional>
#include <string>

#include "VeskaDock/shell/DirectUninstall.h"

namespace veskadock {

struct ApplicationEnvironment;

// The uninstall's steps on this desktop: no grant to reset, items moved to the user's
// freedesktop Trash (stamped with the local time), preferences kept inside the data
// folder, failures written to the log.
DirectUninstall::Operations linuxUninstallOperations(const ApplicationEnvironment& application,
                                                     std::function<void(const std::string&)> log);

}  // namespace veskadock
