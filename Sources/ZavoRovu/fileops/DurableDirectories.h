#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <string>

namespace zavorovu {

// mkdir -p for the engine's own folders under the data directory: missing levels are
// made with mode 0700 and each new one is synced into its parent before anything is
// made inside it, so that a crash cannot lose a folder while what was written into it
// survives. Levels that exist are left as they are; the last level is not checked to
// be a folder (callers check its identity before they use it).
void makeDurableDirectories(FileSystem& fs, const std::string& path);

}  // namespace zavorovu
