#include "VeskaDock/shell/XdgAutostart.h"

#include "ZavoRovu/foundation/FailureText.h"

namespace veskadock {

namespace {

// An Exec argument quoted where the desktop-entry format asks for it.
std::string execArgument(const std::string& argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (argument.find_first_of(reserved) == std::string::npos) return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(zavorovu::StorageFiles files, std::string autostartFolder,
                                             std::string program)
    : files_(std::move(files)), folder_(std::move(autostartFolder)), program_(std::move(program)) {}

std::string XdgAutostartLoginItem::autostartFolder(const LaunchEnvironment& launch) {
    return launch.baseFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

std::string XdgAutostartLoginItem::entryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Wharfline\n"
           "Comment=Starts Wharfline at login\n"
           "Exec=" +
           execArgument(program) +
           " --background-launch\n"
           "Icon=wharfline\n"
           "Terminal=false\n";
}

bool XdgAutostartLoginItem::isEnabled() {
    std::optional<std::string> text;
    try {
        text = files_.readAtMost(path(), 64 * 1024);
    } catch (const std::exception&) {
        return false;
    }
    if (!text || text->find("--background-launch") == std::string::npos) return false;
    return text->find("\nHidden=true") == std::string::npos &&
           text->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

std::optional<std::string> XdgAutostartLoginItem::enable() {
    try {
        files_.makeDirectories(folder_);
        files_.writeReplacing(path(), entryText(program_), 0644);
        return std::nullopt;
    } catch (const std::exception& error) {
        return zavorovu::failureText(error);
    }
}

}  // namespace veskadock
