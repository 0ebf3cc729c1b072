#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <sys/types.h>

#include <string>

namespace zavorovu {

// The mode of the engine's own folders under the data directory: only the user.
inline constexpr mode_t privateFolderMode = 0700;

// mkdir -p: every missing level is made with `mode` (less the umask) and synced into
// its parent before anything is made inside it, so that a crash cannot lose a folder
// while what was written into it survives. Levels that exist are left as they are,
// whatever their mode; the last level is not checked to be a folder (callers check its
// identity before they use it).
void makeDurableDirectories(FileSystem& fs, const std::string& path, mode_t mode);

}  // namespace zavorovu
