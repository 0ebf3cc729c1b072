#include "Platform/linux/XdgBaseDirectories.h"

#include <sstream>

namespace platform::x11 {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::vector<std::string> absolutePaths(const std::string& text) {
    std::vector<std::string> paths;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ':'))
        if (!part.empty() && part.front() == '/') paths.push_back(withoutTrailingSlashes(part));
    return paths;
}

}  // namespace

XdgBaseDirectories XdgBaseDirectories::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& variable) {
    auto value = [&](const char* name) { return variable(name).value_or(std::string()); };
    XdgBaseDirectories directories;
    directories.home = value("HOME");
    auto home = [&](const char* name, const char* underHome) {
        const std::string folder = value(name);
        if (!folder.empty() && folder.front() == '/') return withoutTrailingSlashes(folder);
        if (directories.home.empty()) return std::string();
        return withoutTrailingSlashes(directories.home) + underHome;
    };
    directories.dataHome = home("XDG_DATA_HOME", "/.local/share");
    directories.configHome = home("XDG_CONFIG_HOME", "/.config");
    std::string dataDirs = value("XDG_DATA_DIRS");
    directories.dataDirs = absolutePaths(dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs);
    std::string configDirs = value("XDG_CONFIG_DIRS");
    directories.configDirs = absolutePaths(configDirs.empty() ? "/etc/xdg" : configDirs);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        directories.locale = value(name);
        if (!directories.locale.empty()) break;
    }
    return directories;
}

}  // namespace platform::x11
