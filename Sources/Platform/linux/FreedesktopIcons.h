#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/IconProvider.h"
#include "Platform/linux/IconThemeLookup.h"
#include "Platform/linux/XdgBaseDirectories.h"

namespace platform::x11 {

// The folders the freedesktop icon lookup reads. The application builds it from its
// environment; tests give their own folders.
struct IconEnvironment {
    std::string dataHome{};                 // $XDG_DATA_HOME
    std::vector<std::string> dataDirs{};    // $XDG_DATA_DIRS
    std::string configHome{};               // $XDG_CONFIG_HOME
    std::vector<std::string> configDirs{};  // $XDG_CONFIG_DIRS
    std::string home{};
    std::string locale{};
    std::vector<std::string> desktops{};  // $XDG_CURRENT_DESKTOP's names, in lower case
    // The icon theme; empty: the one the desktop chose (`chooseIconTheme`).
    std::string themeName{};
    // The theme Qt's platform theme names (QIcon::themeName() before anyone sets one);
    // empty, or the "hicolor" Qt falls back to, when it names none.
    std::string platformTheme{};
    // Our own pictures for what no theme has (`FallbackPicture`); empty: none.
    std::string fallbackFolder{};

    static IconEnvironment fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable);
    // The base directories it holds, as the readers of desktop files take them.
    XdgBaseDirectories folders() const;
};

// The icon theme as the desktop chooses it: the one Qt's platform theme names, else
// gtk-icon-theme-name of the GTK settings (the user's settings.ini, then the system's),
// else the first theme the `default` theme inherits, else "hicolor".
std::string chooseIconTheme(const IconEnvironment& environment);

// gtk-icon-theme-name of a GTK settings.ini's [Settings] group, or none.
std::optional<std::string> gtkIconThemeName(const std::string& settingsText);

// The user's special folders of user-dirs.dirs ("XDG_DOCUMENTS_DIR" to the folder),
// with $HOME expanded.
std::map<std::string, std::string> parseUserDirs(const std::string& text, const std::string& home);

// The icon of a user's special folder ("folder-documents"), or none.
std::optional<std::string> userDirectoryIcon(const std::map<std::string, std::string>& userDirs,
                                             const std::string& home, const std::string& path);

// The desktop-file ids of the default handlers of `mimeType` in mimeapps.list text, in
// order: the first installed one is the default.
std::vector<std::string> defaultHandlers(const std::string& mimeappsText, const std::string& mimeType);

// The default application of a MIME type: its desktop-file id, as running applications
// of its entry are known by, and the entry's file.
struct DefaultApplication {
    std::string id{};
    std::string file{};

    friend bool operator==(const DefaultApplication&, const DefaultApplication&) = default;
};

// The default application as the freedesktop association rules choose it: the first
// installed default of the mimeapps.list files in their precedence (the user's
// configuration, the system's, then beside the application entries), else the first
// installed association they add, else the first of the mimeinfo.cache files beside the
// entries, leaving out what a list removes; nothing when none is installed.
std::optional<DefaultApplication> defaultApplication(const XdgBaseDirectories& folders, const std::string& mimeType);

// The desktop's file manager: the default application of folders.
std::optional<DefaultApplication> defaultFileManager(const XdgBaseDirectories& folders);

// Icons from desktop entries, the MIME database, the icon theme and the Trash.
class FreedesktopIcons final : public IconProvider {
public:
    // Points the icon theme's search path at the environment's data folders. Main thread.
    explicit FreedesktopIcons(IconEnvironment environment);

    IconSource sourceForFile(const std::string& path) const override;
    IconSource trash(bool full) const override;
    IconSource fileManager() const override;
    bool trashHasItems() const override;
    // The theme's full-colour icon, else its "-symbolic" one, marked. Any thread.
    QImage renderThemed(const std::string& name, int pixels) const override;
    // The SVG of our own in the fallback folder.
    QImage renderFallback(FallbackPicture picture, int pixels) const override;
    QImage decodeFile(const std::string& path, int pixels, const ImageLimits& limits) const override;

    // An entry's Icon= value as a source: an absolute path as a file, a name as a
    // themed icon.
    static IconSource fromIconValue(const std::string& value);

private:
    std::string trashFolder() const;

    IconEnvironment environment_;
    std::map<std::string, std::string> userDirs_;
    std::unique_ptr<IconThemeLookup> lookup_;
};

}  // namespace platform::x11
