/*
 * Turns a file, the Trash or the file manager into an IconSource (a picture file or a themed
 * name), and in a separate step turns a themed name into pixels. The free functions read ini-like
 * texts and give nothing for an absent or malformed entry, so that a search goes on to the next
 * folder in precedence. The constructor sets QIcon's process-wide search paths and theme, builds
 * `lookup_` over the same folders and theme, and loads `userDirs_`; the const methods then read
 * that state. `sourceForFile` asks QIcon and so belongs on the main thread, while `renderThemed`
 * goes through `lookup_` instead.
 */
#include "Platform/linux/FreedesktopIcons.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>

#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/TextFiles.h"
#include "Platform/linux/XdgBaseDirectories.h"

namespace platform::x11 {
namespace {

// A '\r' is dropped at the end alone, so that a value from a file with CRLF line ends still
// compares equal. Text of nothing but blanks is emptied by the first loop and comes back empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

// "/usr/share//" becomes "/usr/share"; the root "/" stays, since an empty string would no longer
// be an absolute path.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `name` in the user's folder (none without one), then in each of the system's, in order.
std::vector<std::string> inFolders(const std::string& own, const std::vector<std::string>& system,
                                   const std::string& name) {
    std::vector<std::string> paths;
    if (!own.empty()) paths.push_back(own + "/" + name);
    for (const auto& folder : system) paths.push_back(withoutTrailingSlash(folder) + "/" + name);
    return paths;
}

// The file of the entry with that desktop-file id in the data folders' applications.
std::optional<std::string> findDesktopFile(const XdgBaseDirectories& folders, const std::string& id) {
    // Any program writes the lists: an id names a file below "applications", never a path
    // (nor, through a NUL, another file).
    if (id.empty() || id.find_first_of(std::string_view("/\0", 2)) != std::string::npos) return std::nullopt;
    // The user's folder goes first and the first file found is returned, so a user's copy of an
    // entry hides the system's one with the same id.
    std::vector<std::string> roots;
    if (!folders.dataHome.empty()) roots.push_back(folders.dataHome);
    roots.insert(roots.end(), folders.dataDirs.begin(), folders.dataDirs.end());
    for (const auto& root : roots) {
        // "org-example-Files.desktop" may lie in a subfolder "org/example-Files.desktop".
        std::string relative = id;
        // Turns one dash into a slash per round, from the left: "org-example-Files.desktop",
        // "org/example-Files.desktop", "org/example/Files.desktop". Each round leaves one dash
        // fewer, so the loop ends, and a shallower file wins over a deeper one in the same root.
        for (;;) {
            const std::string candidate = withoutTrailingSlash(root) + "/applications/" + relative;
            // A name too long for a file, or a folder that cannot be read, holds none.
            std::error_code unreadable;
            if (std::filesystem::is_regular_file(candidate, unreadable)) return candidate;
            const auto dash = relative.find('-');
            if (dash == std::string::npos) break;
            relative[dash] = '/';
        }
    }
    return std::nullopt;
}

// The [group] key=value of ini-like text, or none.
std::optional<std::string> iniValue(const std::string& text, const std::string& group, const std::string& key) {
    bool inGroup = false;
    for (const std::string_view each : lines(text)) {
        const std::string line = trimmed(std::string(each));
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            // Any other header closes the group; a second header of the same name opens it again.
            inGroup = line == "[" + group + "]";
            continue;
        }
        // The split is at the first '=', so a value may contain more of them. The key is compared
        // whole after trimming: "Inherits = a" matches "Inherits", while "Inherits[de]=a" does
        // not.
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos || trimmed(line.substr(0, equals)) != key) continue;
        return trimmed(line.substr(equals + 1));
    }
    return std::nullopt;
}

// The folders icon themes are looked for in, in order.
std::vector<std::string> themeFolders(const IconEnvironment& environment) {
    std::vector<std::string> folders;
    if (!environment.home.empty()) folders.push_back(environment.home + "/.icons");
    if (!environment.dataHome.empty()) folders.push_back(withoutTrailingSlash(environment.dataHome) + "/icons");
    for (const auto& folder : environment.dataDirs) folders.push_back(withoutTrailingSlash(folder) + "/icons");
    return folders;
}

}  // namespace

std::optional<std::string> gtkIconThemeName(const std::string& settingsText) {
    auto value = iniValue(settingsText, "Settings", "gtk-icon-theme-name");
    if (!value) return std::nullopt;
    // GTK settings may quote the name: "\"Foo\"" of five characters gives the three in the middle.
    // The size check keeps a lone quote, which is both front and back, from being taken for a
    // pair.
    if (value->size() >= 2 && value->front() == '"' && value->back() == '"')
        *value = value->substr(1, value->size() - 2);
    // An empty name counts as none, so that `chooseIconTheme` goes on to the next settings file.
    if (value->empty()) return std::nullopt;
    return value;
}

std::string chooseIconTheme(const IconEnvironment& environment) {
    // "hicolor" from the platform theme is treated as no answer, since Qt also reports it when the
    // desktop named nothing; taking it here would end the search before the settings are read.
    if (!environment.platformTheme.empty() && environment.platformTheme != "hicolor") return environment.platformTheme;
    for (const auto& file : inFolders(environment.configHome, environment.configDirs, "gtk-3.0/settings.ini"))
        if (const auto text = readTextFile(file))
            if (auto name = gtkIconThemeName(*text)) return *name;
    // A `default` theme is a pointer to another by its Inherits list. The first name that is not
    // blank is taken: " ,Foo,Bar" gives "Foo". A folder whose index lacks the key, or has blanks
    // alone, passes the search to the next one.
    for (const auto& folder : themeFolders(environment)) {
        const auto text = readTextFile(folder + "/default/index.theme");
        if (!text) continue;
        const auto inherits = iniValue(*text, "Icon Theme", "Inherits");
        if (!inherits) continue;
        for (const std::string_view name : pieces(*inherits, ','))
            if (auto each = trimmed(std::string(name)); !each.empty()) return each;
    }
    return "hicolor";
}

// `themeName`, `platformTheme` and `fallbackFolder` are not read from the variables and stay
// empty; whoever wants them sets them before building FreedesktopIcons.
IconEnvironment IconEnvironment::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& variable) {
    const XdgBaseDirectories base = XdgBaseDirectories::fromEnvironment(variable);
    IconEnvironment environment;
    environment.home = base.home;
    environment.dataHome = base.dataHome;
    environment.dataDirs = base.dataDirs;
    environment.configHome = base.configHome;
    environment.configDirs = base.configDirs;
    environment.locale = base.locale;
    environment.desktops = base.desktops;
    return environment;
}

XdgBaseDirectories IconEnvironment::folders() const {
    // The values go by position, and several neighbours share a type, so a changed field order in
    // XdgBaseDirectories would still compile here and mix up the folders.
    return XdgBaseDirectories{home, dataHome, dataDirs, configHome, configDirs, locale, desktops};
}

// Expects shell-like lines, XDG_MUSIC_DIR="$HOME/Music". With the home "/home/u" that line maps
// the key to "/home/u/Music". Lines of another shape are skipped one by one and do not spoil the
// rest.
std::map<std::string, std::string> parseUserDirs(const std::string& text, const std::string& home) {
    std::map<std::string, std::string> dirs;
    for (const std::string_view each : lines(text)) {
        const std::string line = trimmed(std::string(each));
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        // The size check comes with the quote checks because a single '"' would pass both of them.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // 5 is the length of "$HOME"; the prefix is expanded only at the very start of the value.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // Checked after the expansion, so that "$HOME" with an empty home, now an empty string, is
        // dropped along with relative paths.
        if (value.empty() || value.front() != '/') continue;
        // A key given twice keeps its last value, as it would if a shell read the file.
        dirs[key] = withoutTrailingSlash(value);
    }
    return dirs;
}

std::optional<std::string> userDirectoryIcon(const std::map<std::string, std::string>& userDirs,
                                             const std::string& home, const std::string& path) {
    // Folders are compared as text with trailing slashes removed, as `parseUserDirs` stores them:
    // "/home/u/Music/" matches, a symbolic link to that folder does not.
    const std::string folder = withoutTrailingSlash(path);
    static const std::pair<const char*, const char*> icons[] = {
        {"XDG_DESKTOP_DIR", "user-desktop"},           {"XDG_DOCUMENTS_DIR", "folder-documents"},
        {"XDG_DOWNLOAD_DIR", "folder-download"},       {"XDG_MUSIC_DIR", "folder-music"},
        {"XDG_PICTURES_DIR", "folder-pictures"},       {"XDG_VIDEOS_DIR", "folder-videos"},
        {"XDG_PUBLICSHARE_DIR", "folder-publicshare"}, {"XDG_TEMPLATES_DIR", "folder-templates"},
    };
    // Table order decides when two keys name one folder: with documents and music both at
    // "/home/u/Files", it gets "folder-documents".
    for (const auto& [key, icon] : icons) {
        const auto found = userDirs.find(key);
        // A special folder set to the home folder itself means "unused".
        if (found != userDirs.end() && found->second == folder && folder != withoutTrailingSlash(home)) return icon;
    }
    // Comes after the table, whose entries never match the home folder, so home always gets its
    // own icon even when a special folder is set to it.
    if (!home.empty() && folder == withoutTrailingSlash(home)) return "user-home";
    return std::nullopt;
}

namespace {

// The desktop-file ids a group of a mimeapps.list or mimeinfo.cache gives `mimeType`, in order.
std::vector<std::string> mimeAppsEntries(const std::string& text, std::string_view group, const std::string& mimeType) {
    std::vector<std::string> found;
    bool inGroup = false;
    for (const std::string_view each : lines(text)) {
        const std::string line = trimmed(std::string(each));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Comparing the length first (the name plus two brackets) rules out a longer header
            // that merely begins with the group's name.
            inGroup = line.size() == group.size() + 2 && line.back() == ']' &&
                      std::string_view(line).substr(1, group.size()) == group;
            continue;
        }
        if (!inGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals)) != mimeType) continue;
        for (const std::string_view handler : pieces(std::string_view(line).substr(equals + 1), ';'))
            if (auto each = trimmed(std::string(handler)); !each.empty()) found.push_back(std::move(each));
    }
    return found;
}

}  // namespace

// The ids are as written, installed or not; `defaultApplication` does that check.
std::vector<std::string> defaultHandlers(const std::string& mimeappsText, const std::string& mimeType) {
    return mimeAppsEntries(mimeappsText, "Default Applications", mimeType);
}

std::optional<DefaultApplication> defaultApplication(const XdgBaseDirectories& folders, const std::string& mimeType) {
    std::vector<std::string> texts;
    // An unreadable list becomes an empty text, which yields no ids. The texts are kept because
    // two passes go over them: the defaults of all lists must be tried before the associations of
    // the first.
    for (const auto& list : mimeappsLists(folders)) texts.push_back(readTextFile(list).value_or(std::string()));
    // An id without a desktop file is passed over, so a default left behind by a removed
    // application does not hide the next candidate.
    const auto installed = [&](const std::string& id) -> std::optional<DefaultApplication> {
        if (auto file = findDesktopFile(folders, id)) return DefaultApplication{id, *file};
        return std::nullopt;
    };
    // The defaults of every list in their precedence first.
    for (const auto& text : texts)
        for (const auto& id : defaultHandlers(text, mimeType))
            if (auto found = installed(id)) return found;
    // Then the most preferred association: those a list adds, then those the entries
    // declare (the caches beside them); a list's removals hold for itself and every list
    // after it, and for all the caches.
    std::set<std::string> removed;
    // Removals are collected before the same list's additions are tried, so an id in both is left
    // out. If the first list removes a.desktop and the second adds it, it is skipped; in the
    // reverse order the first list has already returned it. The defaults above are not subject to
    // removals.
    for (const auto& text : texts) {
        for (const auto& id : mimeAppsEntries(text, "Removed Associations", mimeType)) removed.insert(id);
        for (const auto& id : mimeAppsEntries(text, "Added Associations", mimeType))
            if (!removed.contains(id))
                if (auto found = installed(id)) return found;
    }
    for (const auto& cache : inFolders(folders.dataHome, folders.dataDirs, "applications/mimeinfo.cache"))
        if (const auto text = readTextFile(cache))
            for (const auto& id : mimeAppsEntries(*text, "MIME Cache", mimeType))
                if (!removed.contains(id))
                    if (auto found = installed(id)) return found;
    return std::nullopt;
}

std::optional<DefaultApplication> defaultFileManager(const XdgBaseDirectories& folders) {
    return defaultApplication(folders, "inode/directory");
}

// The parameter has been moved from by the time the body runs, so the body must read
// `environment_`. Setting up QIcon changes state for the whole process, not just for this object.
FreedesktopIcons::FreedesktopIcons(IconEnvironment environment) : environment_(std::move(environment)) {
    QStringList searchPaths;
    for (const auto& folder : themeFolders(environment_)) searchPaths << QString::fromStdString(folder);
    QIcon::setThemeSearchPaths(searchPaths);
    std::vector<std::string> dataFolders;
    if (!environment_.dataHome.empty()) dataFolders.push_back(environment_.dataHome);
    dataFolders.insert(dataFolders.end(), environment_.dataDirs.begin(), environment_.dataDirs.end());
    QStringList fallbacks;
    for (const auto& folder : dataFolders)
        fallbacks << QString::fromStdString(withoutTrailingSlash(folder) + "/pixmaps");
    QIcon::setFallbackSearchPaths(fallbacks);
    // Qt's own choice without a desktop platform theme is "hicolor" alone, which leaves
    // out the theme this desktop uses.
    const std::string theme = environment_.themeName.empty() ? chooseIconTheme(environment_) : environment_.themeName;
    QIcon::setThemeName(QString::fromStdString(theme));
    // Qt looks in the fallback theme for what the chosen one lacks; one that is already set is
    // respected.
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    std::vector<std::string> pixmapFolders;
    for (const auto& folder : dataFolders) pixmapFolders.push_back(withoutTrailingSlash(folder) + "/pixmaps");
    // The Docks' pictures are drawn off the main thread, where QIcon's theme engine
    // must not run: the same theme, looked up by our own reader.
    lookup_ = std::make_unique<IconThemeLookup>(themeFolders(environment_), theme, std::move(pixmapFolders));
    // Without this file `userDirs_` stays empty, and `userDirectoryIcon` then knows the home
    // folder alone.
    if (!environment_.configHome.empty())
        if (auto text = readTextFile(environment_.configHome + "/user-dirs.dirs"))
            userDirs_ = parseUserDirs(*text, environment_.home);
}

// The first field of an IconSource is a file, the second a themed name. An empty value gives an
// empty source, and anything without a leading '/' is taken as a name, even if it looks like a
// file.
IconSource FreedesktopIcons::fromIconValue(const std::string& value) {
    if (value.empty()) return {};
    if (value.front() == '/') return {value, {}};
    return {{}, value};
}

// Goes from the most specific icon to the most general: the entry's own, a special folder's, the
// MIME type's, then a generic one. A path that does not exist still gets an icon, from its name.
IconSource FreedesktopIcons::sourceForFile(const std::string& path) const {
    const QFileInfo info(QString::fromStdString(path));
    // The suffix counts in any letter case. A folder named "x.desktop" fails `isFile` and goes on
    // as a folder.
    if (info.suffix().toLower() == QLatin1String("desktop") && info.isFile()) {
        if (auto text = readTextFile(path))
            if (auto entry = parseDesktopEntry(*text, environment_.locale); entry && !entry->icon.empty())
                return fromIconValue(entry->icon);
        // An entry that cannot be read or parsed, or has no icon, ends here, so it is shown as a
        // program and not as the text file its MIME type might suggest.
        return {{}, "application-x-executable"};
    }
    if (info.isDir())
        if (auto icon = userDirectoryIcon(userDirs_, environment_.home, path)) return {{}, *icon};
    static const QMimeDatabase database;
    // With no file there are no contents to inspect, so the type comes from the extension alone.
    const QMimeType type =
        info.exists() ? database.mimeTypeForFile(info) : database.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QString name = type.iconName();
    // The specific name is used only if the theme has it; for a PNG without "image-png" the
    // generic "image-x-generic" further down takes its place.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return {{}, name.toStdString()};
    // Without a MIME database a folder's generic icon is "inode-x-generic", which no
    // theme draws.
    if (info.isDir()) return {{}, "folder"};
    const QString generic = type.genericIconName();
    if (!generic.isEmpty()) return {{}, generic.toStdString()};
    return {{}, info.isDir() ? "folder" : "text-x-generic"};
}

// A theme without the full picture still works, as `renderThemed` shortens "user-trash-full" to
// "user-trash".
IconSource FreedesktopIcons::trash(bool full) const { return {{}, full ? "user-trash-full" : "user-trash"}; }

// The lists are read again on each call, so a default changed in the meantime is picked up.
IconSource FreedesktopIcons::fileManager() const {
    if (const auto handler = defaultFileManager(environment_.folders())) {
        const auto source = sourceForFile(handler->file);
        if (!source.empty()) return source;
    }
    return {{}, "system-file-manager"};
}

std::string FreedesktopIcons::trashFolder() const {
    // An empty result means that no Trash is known, since "/Trash" at the root would be another
    // folder.
    return environment_.dataHome.empty() ? std::string() : environment_.dataHome + "/Trash";
}

bool FreedesktopIcons::trashHasItems() const {
    const std::string folder = trashFolder();
    if (folder.empty()) return false;
    std::error_code error;
    // Looks no further than the first entry, so a large Trash costs no more than a small one. A
    // missing folder sets `error` instead of throwing and counts as empty.
    std::filesystem::directory_iterator entries(folder + "/files", error);
    return !error && entries != std::filesystem::directory_iterator();
}

// An empty image means that nothing could be drawn. "user-trash-full" tries that name,
// "user-trash" and "user", then the same three with "-symbolic". A name that already ends in
// "-symbolic" skips the full-colour round.
QImage FreedesktopIcons::renderThemed(const std::string& name, int pixels) const {
    if (name.empty() || pixels <= 0) return {};
    const std::string_view suffix = "-symbolic";
    const bool symbolicName = name.ends_with(suffix);
    const std::string base = symbolicName ? name.substr(0, name.size() - suffix.size()) : name;
    // The first file of the name, else of the names along its dashes ("user-trash-full",
    // then "user-trash"), each with `ending`.
    const auto firstDrawn = [&](std::string_view ending) -> QImage {
        for (std::string candidate = base; !candidate.empty();) {
            // A file that is found but cannot be decoded does not end the search; the next shorter
            // name gets its turn.
            if (const auto file = lookup_->find(candidate + std::string(ending), pixels)) {
                QImage image = decodeImageFile(*file, pixels, ImageLimits{});
                if (!image.isNull()) return image.size() == QSize(pixels, pixels) ? image : squared(image, pixels);
            }
            const auto dash = candidate.rfind('-');
            if (dash == std::string::npos) break;
            // Cuts at the last dash. A name that starts with a dash ends up empty, which ends the
            // loop.
            candidate.resize(dash);
        }
        return {};
    };
    // A symbolic icon stands in only where the whole theme has no full-colour one.
    if (!symbolicName)
        if (QImage image = firstDrawn(""); !image.isNull()) return image;
    QImage shape = firstDrawn(suffix);
    if (shape.isNull()) return {};
    // Symbolic icons are drawn in one colour that their painter replaces.
    shape = tintedSymbolic(shape, Qt::black);
    markSymbolic(shape);
    return shape;
}

QImage FreedesktopIcons::renderFallback(FallbackPicture picture, int pixels) const {
    if (environment_.fallbackFolder.empty() || pixels <= 0) return {};
    // Holds for a value outside the enumerators, for which no case runs.
    const char* name = "application";
    switch (picture) {
        case FallbackPicture::trash: name = "trash"; break;
        case FallbackPicture::trashFull: name = "trash-full"; break;
        case FallbackPicture::folder: name = "folder"; break;
        case FallbackPicture::fileManager: name = "file-manager"; break;
        case FallbackPicture::application: name = "application"; break;
    }
    QImageReader reader(
        QString::fromStdString(withoutTrailingSlash(environment_.fallbackFolder) + "/" + name + ".svg"), "svg");
    // Together with the named format this makes Qt use its SVG reader whatever the contents look
    // like; where that plugin is absent, `read` fails and the result is an empty image.
    reader.setAutoDetectImageFormat(false);
    // Drawn at the size asked: SVG scales without loss.
    reader.setScaledSize(QSize(pixels, pixels));
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Gives callers one pixel layout whichever format the reader chose.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The caller sets the limits here, while `renderThemed` uses the default ones for theme files.
QImage FreedesktopIcons::decodeFile(const std::string& path, int pixels, const ImageLimits& limits) const {
    return decodeImageFile(path, pixels, limits);
}

}  // namespace platform::x11
