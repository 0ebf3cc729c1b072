/*
 * Works out the base directories, locale and desktop names from environment variables, and from
 * them the ordered list of mimeapps.list paths. The variables are read through a function the
 * caller passes in, and no folder or file is checked for existence. Folders are stored without
 * trailing slashes, so that names can be appended with a single one.
 */
#include "Platform/linux/XdgBaseDirectories.h"

#include <algorithm>

#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

namespace {

// A lone "/" is kept, as emptying it would lose the root folder: "/usr/share//" becomes
// "/usr/share", "/" stays.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Drops empty and relative parts and keeps the order of the rest: "/a/:b::/c" gives "/a" and "/c".
std::vector<std::string> absolutePaths(const std::string& text) {
    std::vector<std::string> paths;
    for (const std::string_view part : pieces(text, ':'))
        if (!part.empty() && part.front() == '/') paths.push_back(withoutTrailingSlashes(std::string(part)));
    return paths;
}

}  // namespace

XdgBaseDirectories XdgBaseDirectories::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& variable) {
    // An unset variable and an empty one are treated alike, so both lead to the defaults below.
    auto value = [&](const char* name) { return variable(name).value_or(std::string()); };
    XdgBaseDirectories directories;
    // Has to be set before `home` is called, which builds its fallbacks on it.
    directories.home = value("HOME");
    auto home = [&](const char* name, const char* underHome) {
        const std::string folder = value(name);
        // A relative value is ignored as if it were unset. Without HOME there is no fallback
        // either, and the folder stays empty.
        if (!folder.empty() && folder.front() == '/') return withoutTrailingSlashes(folder);
        if (directories.home.empty()) return std::string();
        return withoutTrailingSlashes(directories.home) + underHome;
    };
    directories.dataHome = home("XDG_DATA_HOME", "/.local/share");
    directories.configHome = home("XDG_CONFIG_HOME", "/.config");
    std::string dataDirs = value("XDG_DATA_DIRS");
    // The defaults replace an empty variable only; a value with nothing but relative paths gives
    // an empty list.
    directories.dataDirs = absolutePaths(dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs);
    std::string configDirs = value("XDG_CONFIG_DIRS");
    directories.configDirs = absolutePaths(configDirs.empty() ? "/etc/xdg" : configDirs);
    // The first variable with a value wins, so LC_ALL overrides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        directories.locale = value(name);
        if (!directories.locale.empty()) break;
    }
    const std::string desktops = value("XDG_CURRENT_DESKTOP");
    // The order is kept, as it decides which desktop's list comes first: "A::B" gives "a", then
    // "b".
    for (const std::string_view piece : pieces(desktops, ':')) {
        if (piece.empty()) continue;
        std::string desktop(piece);
        // Desktop names are ASCII; the file names take them in lower case.
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        directories.desktops.push_back(desktop);
    }
    return directories;
}

std::vector<std::string> mimeappsLists(const XdgBaseDirectories& folders) {
    std::vector<std::string> folderList;
    // An empty folder is left out, since appending to it would name a path under the root.
    if (!folders.configHome.empty()) folderList.push_back(folders.configHome);
    folderList.insert(folderList.end(), folders.configDirs.begin(), folders.configDirs.end());
    if (!folders.dataHome.empty()) folderList.push_back(folders.dataHome + "/applications");
    for (const auto& folder : folders.dataDirs) folderList.push_back(folder + "/applications");
    std::vector<std::string> lists;
    for (const std::string& folder : folderList) {
        // Within a folder the desktops' own lists precede the general one: for "/etc/xdg" and
        // desktop "a", "/etc/xdg/a-mimeapps.list" comes before "/etc/xdg/mimeapps.list".
        for (const std::string& desktop : folders.desktops) lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

}  // namespace platform::x11
