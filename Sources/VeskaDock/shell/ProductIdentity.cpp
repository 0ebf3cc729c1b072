/*
 * Works out the product's names, version and data folder from bundle values and the launch
 * environment. Bundle values used as names pass through `usableInfo`, and unusable ones give way
 * to the next source or a default.
 */
#include "VeskaDock/shell/ProductIdentity.h"

namespace veskadock {

namespace {

// Stops at one character, so "/" stays while "/data//" becomes "/data".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> ProductIdentity::dataDirectoryOverride(const LaunchEnvironment& launch) {
    // A set variable wins even when empty or relative, and "--data-dir" is then ignored;
    // `dataDirectory` therefore tests again for an absolute path.
    if (auto overridden = launch.variable(dataDirectoryVariable)) return overridden;
    if (auto argument = launch.optionValue("--data-dir"); argument && argument->starts_with('/')) return argument;
    return std::nullopt;
}

std::optional<std::string> ProductIdentity::usableInfo(std::optional<std::string> value) {
    if (!value || value->empty() || *value == "." || *value == ".." || value->find('/') != std::string::npos)
        return std::nullopt;
    return value;
}

std::string ProductIdentity::displayName(const BundleInfo& info) {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
        if (auto name = info ? usableInfo(info(key)) : std::nullopt) return *name;
    return defaultDisplayName;
}

std::string ProductIdentity::version(const BundleInfo& info, std::string_view build) {
    if (auto version = info ? info("CFBundleShortVersionString") : std::nullopt; version && !version->empty())
        return *version;
    return std::string(build);
}

bool ProductIdentity::hasUsableDataDirectoryVariable(const LaunchEnvironment& launch) {
    const auto value = launch.variable(dataDirectoryVariable);
    return !value || value->starts_with('/');
}

std::string ProductIdentity::dataDirectory(const LaunchEnvironment& launch,
                                           const std::optional<std::string>& folderName) {
    if (auto overridden = dataDirectoryOverride(launch); overridden && overridden->starts_with('/'))
        return withoutTrailingSlashes(*overridden);

    const std::string base = launch.baseFolder("XDG_DATA_HOME", ".local/share");
    const std::string name = usableInfo(folderName).value_or(defaultDataDirectoryName);
    // `base` has no trailing slash: a home of "/home/u" with nothing else set gives
    // "/home/u/.local/share/Wharfline".
    return base + "/" + name;
}

}  // namespace veskadock
