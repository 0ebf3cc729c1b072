#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// Mounted volumes of this desktop, as a drop on the Trash ejects them.
namespace VolumeEject {

// Unmounts the volume through GIO's command line ("gio mount -u file://…", the desktop's
// volume monitor, which asks udisks); the reason when it could not, none once it went.
// Blocks for 30 s at most: call it off the main thread.
std::optional<std::string> eject(const std::string& volume);

}  // namespace VolumeEject

}  // namespace veskadock
