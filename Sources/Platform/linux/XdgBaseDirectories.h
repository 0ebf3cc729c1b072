#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// The freedesktop base directories and the message locale as an environment gives them.
// Relative paths are invalid there and count as unset; no folder ends in "/".
struct XdgBaseDirectories {
    std::string home;                     // $HOME as it is
    std::string dataHome;                 // $XDG_DATA_HOME, else ~/.local/share; empty without a home
    std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
    std::string configHome;               // $XDG_CONFIG_HOME, else ~/.config; empty without a home
    std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
    std::string locale;                   // the first set of LC_ALL, LC_MESSAGES and LANG
    std::vector<std::string> desktops{};  // $XDG_CURRENT_DESKTOP's names, in lower case, in order

    static XdgBaseDirectories fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable);
};

// The mimeapps.list files in their precedence: in each configuration folder, then each
// applications folder, the lists of the current desktops ("lxde-mimeapps.list") before
// the common one.
std::vector<std::string> mimeappsLists(const XdgBaseDirectories& folders);

}  // namespace platform::x11
