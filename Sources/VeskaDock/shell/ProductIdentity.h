#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// Who the product is on disk.
class ProductIdentity {
public:
    // The bundle key that names the data folder, and the name without it.
    static constexpr const char* dataDirectoryNameKey = "ProductDataDirectoryName";
    static constexpr const char* defaultDataDirectoryName = "Wharfline";

    // The version this build was made as (the project's own); the bundle's
    // "CFBundleShortVersionString" is expected to say the same.
    static constexpr const char* buildVersion = WHARFLINE_BUILD_VERSION;
    static constexpr const char* defaultDisplayName = "Wharfline";

    using BundleInfo = std::function<std::optional<std::string>(const std::string& key)>;
    // "CFBundleDisplayName", else "CFBundleName", else "Wharfline", each only when
    // `usableInfo` keeps it.
    static std::string displayName(const BundleInfo& info);
    // The bundle's "CFBundleShortVersionString" when it has one, else the build's.
    static std::string version(const BundleInfo& info, std::string_view build = buildVersion);

    // A bundle value as a name: none when it is empty, contains "/" or is "." or "..",
    // so that no bundle key can lead the data folder elsewhere.
    static std::optional<std::string> usableInfo(std::optional<std::string> value);

    static constexpr const char* dataDirectoryVariable = "VESKADOCK_DATA_DIR";

    // The overriding data directory: the value of $VESKADOCK_DATA_DIR whenever the
    // variable is set, whatever it holds (the launch refuses one that is not an absolute
    // path); else the argument after the first "--data-dir" when it is an absolute path.
    // A relative or missing path there is no override, and later "--data-dir" are not
    // looked at.
    static std::optional<std::string> dataDirectoryOverride(const LaunchEnvironment& launch);

    // Whether the launch's $VESKADOCK_DATA_DIR, when set, names a folder that does not
    // depend on the working directory.
    static bool hasUsableDataDirectoryVariable(const LaunchEnvironment& launch);

    // The data directory: an absolute override (trailing slashes dropped), else the
    // user's data folder ($XDG_DATA_HOME when absolute, else ~/.local/share) with the
    // folder `folderName` names (the default name unless `usableInfo` keeps it). "~" is $HOME
    // when absolute, else the account's home folder, else "/". Never relative to the
    // working directory; creates nothing, never fails, and looks at nothing but `launch`.
    static std::string dataDirectory(const LaunchEnvironment& launch, const std::optional<std::string>& folderName);
};

}  // namespace veskadock
