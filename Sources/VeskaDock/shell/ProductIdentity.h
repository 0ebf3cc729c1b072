#pragma once

#include <optional>
#include <string>

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// Who the product is on disk.
class ProductIdentity {
public:
    // The bundle key that names the data folder, and the name without it.
    static constexpr const char* dataDirectoryNameKey = "ProductDataDirectoryName";
    static constexpr const char* defaultDataDirectoryName = "Wharfline";

    // The data directory: $VESKADOCK_DATA_DIR, else the path after "--data-dir", else
    // the user's data folder ($XDG_DATA_HOME when absolute, else ~/.local/share) with
    // the folder `folderName` names (the default name when absent or empty). A relative
    // override is taken from the launch's working directory; "~" is $HOME when absolute,
    // else the account's home folder, else "/". Creates nothing, never fails, and looks
    // at nothing but `launch`.
    static std::string dataDirectory(const LaunchEnvironment& launch, const std::optional<std::string>& folderName);
};

}  // namespace veskadock
