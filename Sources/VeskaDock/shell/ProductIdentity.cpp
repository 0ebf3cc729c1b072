#include "VeskaDock/shell/ProductIdentity.h"

namespace veskadock {

namespace {

std::string absolute(const LaunchEnvironment& launch, const std::string& path) {
    if (path.starts_with('/')) return path;
    std::string base = launch.workingDirectory;
    if (!base.ends_with('/')) base += '/';
    return base + path;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

// A folder as the start of a longer path: "/" becomes "".
std::string prefix(const std::string& folder) {
    std::string path = folder;
    while (path.ends_with('/')) path.pop_back();
    return path;
}

std::string homeDirectory(const LaunchEnvironment& launch) {
    if (auto home = launch.variable("HOME"); home && home->starts_with('/')) return *home;
    if (launch.accountHome && launch.accountHome->starts_with('/')) return *launch.accountHome;
    return "/";
}

}  // namespace

std::string ProductIdentity::dataDirectory(const LaunchEnvironment& launch,
                                           const std::optional<std::string>& folderName) {
    if (auto overridden = launch.variable("VESKADOCK_DATA_DIR"); overridden && !overridden->empty())
        return withoutTrailingSlashes(absolute(launch, *overridden));
    if (auto overridden = launch.optionValue("--data-dir"); overridden && !overridden->empty())
        return withoutTrailingSlashes(absolute(launch, *overridden));

    // Relative values of XDG_DATA_HOME are to be ignored.
    std::string base;
    if (auto xdg = launch.variable("XDG_DATA_HOME"); xdg && xdg->starts_with('/'))
        base = prefix(*xdg);
    else
        base = prefix(homeDirectory(launch)) + "/.local/share";
    const std::string name = folderName && !folderName->empty() ? *folderName : defaultDataDirectoryName;
    return base + "/" + name;
}

}  // namespace veskadock
