#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// One of an entry's own commands: a [Desktop Action <id>] group named by its Actions key.
struct DesktopAction {
    std::string id{};
    // Name in the user's language, else the plain Name.
    std::string name{};
    std::string exec{};
    std::string icon{};

    friend bool operator==(const DesktopAction&, const DesktopAction&) = default;
};

// One application entry (Type=Application) of a freedesktop desktop entry file, its
// values with the string escapes undone.
struct DesktopEntry {
    // The desktop-file id ("org.example.Editor.desktop") and the file it was read from.
    std::string id{};
    std::string path{};
    // Name in the user's language, else the plain Name.
    std::string name{};
    std::string exec{};
    std::string tryExec{};
    std::string icon{};
    std::string startupWMClass{};
    // StartupNotify=true: the program shows the startup id it is started with on its window.
    bool startupNotify = false;
    // Path=: the folder the program starts in; empty: the user's home folder.
    std::string workingDirectory{};
    bool noDisplay = false;
    bool hidden = false;
    // DBusActivatable=true: the application is started and brought forward through its
    // bus name, the id without ".desktop".
    bool dbusActivatable = false;
    // The Categories and MimeType lists, in order.
    std::vector<std::string> categories{};
    std::vector<std::string> mimeTypes{};
    // The actions in the order of the Actions key; one without its group or a Name is left
    // out, and so is a second use of an id, and one without an Exec unless the application
    // is started on the bus (which runs its actions there).
    std::vector<DesktopAction> actions{};

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// Where entries are looked for and how their programs are found. The application builds
// it from its environment (`fromEnvironment`); tests give their own folders.
struct DesktopEnvironment {
    // The `applications` folders in order of precedence: $XDG_DATA_HOME's, then those of
    // each of $XDG_DATA_DIRS.
    std::vector<std::string> applicationDirectories{};
    // $PATH, split.
    std::vector<std::string> executableSearchPath{};
    // The user's messages locale (LC_MESSAGES form: "zh_CN.UTF-8", "sr@latin"); picks
    // the localized Name.
    std::string locale{};
    // $HOME: where launched programs start unless their entry names a folder.
    std::string homeFolder{};

    // `variable` reads one environment variable (nothing when unset).
    static DesktopEnvironment fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable);
};

// Undoes the escapes of a string value: \s \n \t \r \\ (another backslash stays as it is).
std::string unescapeDesktopValue(std::string_view value);

// The desktop-file id of `file` found below the applications folder `directory`: its
// path below the folder with '/' turned into '-'; nothing when the file is not below it.
std::optional<std::string> desktopFileId(const std::string& directory, const std::string& file);

// The [Desktop Entry] group of a file's text. Nothing when it has no such group or is
// not an application; a hidden entry (Hidden=true) is returned with `hidden` set, as it
// still hides its id.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::string& locale);

// A program name of an Exec line resolved through the search path (a name with a '/' is
// taken as it is), with links resolved; nothing when no executable file is found.
std::optional<std::string> resolveProgram(const std::string& program, const std::vector<std::string>& searchPath);

// What is known of a running application when its entry is looked for.
struct ApplicationTraits {
    // WM_CLASS.
    std::string className{};
    std::string instanceName{};
    // The process's executable (/proc/<pid>/exe), links resolved; empty when unknown.
    std::string executable{};
    // The entry its windows name: _GTK_APPLICATION_ID ("org.example.Editor") and
    // _KDE_NET_WM_DESKTOP_FILE (an id without ".desktop", or an entry's path).
    std::string gtkApplicationId{};
    std::string kdeDesktopFile{};
};

// The installed application entries, read from the folders at construction (and again
// on `reload`). Main thread.
class DesktopEntries {
public:
    explicit DesktopEntries(DesktopEnvironment environment);

    void reload();

    const DesktopEnvironment& environment() const { return environment_; }
    // The visible entries: for each id the first file found, unless that one is Hidden.
    const std::vector<DesktopEntry>& entries() const { return entries_; }
    std::optional<DesktopEntry> byId(const std::string& id) const;
    // The entry read from `path`: one of the index, else that file read on its own (its
    // id then from the folder it is in, else its file name).
    std::optional<DesktopEntry> byPath(const std::string& path) const;

    // The entry of a running application, as desktops find it: the entry its windows
    // name (GTK application id, then KDE desktop file); StartupWMClass equal to the
    // WM_CLASS class, then to the instance; an id (without ".desktop") equal to the
    // class, then to the instance, ignoring case; the same with the id's last
    // reverse-DNS component ("mousepad" of "org.xfce.mousepad"); last an entry whose
    // Exec program is the process's executable, which several entries may share.
    std::optional<DesktopEntry> match(const ApplicationTraits& traits) const;

private:
    DesktopEnvironment environment_;
    std::vector<DesktopEntry> entries_;
    // The resolved Exec program of each entry, by index.
    std::vector<std::string> programs_;
};

}  // namespace platform::x11
