/*
 * Turns a name and a pixel size into an icon file's path by probing the disk. The public search
 * takes the mutex, consults its cache, then walks the configured theme with its parents, "hicolor"
 * and the pixmap folders, stopping at the first hit. Themes are loaded on first use by parsing
 * index.theme text and keeping the listed folders that exist on disk. Loaded themes and finished
 * searches, misses included, stay in mutable maps that this one mutex guards, so the private steps
 * rely on their caller holding it.
 */
#include "Platform/linux/IconThemeLookup.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <sys/stat.h>

namespace platform::x11 {
namespace {

// A trailing carriage return goes too, so an index with CRLF line ends parses like one with plain
// newlines.
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return std::string(text);
}

// Blank items are dropped: "a, ,b" gives "a" and "b", and an empty value gives an empty list.
std::vector<std::string> commaList(const std::string& value) {
    std::vector<std::string> items;
    for (const std::string_view item : pieces(value, ','))
        if (auto each = trimmed(item); !each.empty()) items.push_back(std::move(each));
    return items;
}

// The whole text has to be a decimal integer that fits an int: "48" gives 48, while "48px", "+48"
// and an empty text give none, which lets callers fall back with value_or.
std::optional<int> number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// stat follows links, so a link to a regular file counts as a file and a dangling one does not.
bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The sizes in pixels a folder's pictures serve without being scaled.
std::pair<int, int> pixelRange(const IconThemeDirectory& directory) {
    // Sizes in the index are multiplied by the scale to compare with real pixels: size 48,
    // threshold 2 and scale 2 give 92 to 100.
    const int scale = std::max(directory.scale, 1);
    switch (directory.type) {
        case IconThemeDirectory::Type::fixed: return {directory.size * scale, directory.size * scale};
        case IconThemeDirectory::Type::scalable:
            return {directory.minSize * scale, directory.maxSize * scale};
        case IconThemeDirectory::Type::threshold:
            return {(directory.size - directory.threshold) * scale, (directory.size + directory.threshold) * scale};
    }
    return {0, 0};
}

// The order is the preference within one folder: a png is taken before an svg, an svg before an
// xpm.
constexpr const char* extensions[] = {".png", ".svg", ".xpm"};

}  // namespace

IconThemeIndex IconThemeIndex::parse(const std::string& text) {
    IconThemeIndex index;
    std::map<std::string, std::map<std::string, std::string>> groups;
    // Points into a map node, which later insertions do not move, so it stays valid while further
    // groups are added.
    std::map<std::string, std::string>* group = nullptr;
    for (const std::string_view each : lines(text)) {
        const std::string line = trimmed(each);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = &groups[line.substr(1, line.size() - 2)];
            continue;
        }
        const auto equals = line.find('=');
        // Keys ahead of the first group header belong to no group and are dropped, as are lines
        // without an equals sign.
        if (!group || equals == std::string::npos) continue;
        // emplace leaves an existing key alone, so the first of two equal keys in a group counts.
        group->emplace(trimmed(std::string_view(line).substr(0, equals)),
                       trimmed(std::string_view(line).substr(equals + 1)));
    }
    const auto& theme = groups["Icon Theme"];
    const auto value = [](const std::map<std::string, std::string>& keys, const char* key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    index.inherits = commaList(value(theme, "Inherits"));
    std::vector<std::string> names = commaList(value(theme, "Directories"));
    // A folder named in both lists is taken once, at its place in the first list.
    for (auto& scaled : commaList(value(theme, "ScaledDirectories")))
        if (std::find(names.begin(), names.end(), scaled) == names.end()) names.push_back(std::move(scaled));
    for (const auto& name : names) {
        const auto found = groups.find(name);
        if (found == groups.end()) continue;
        const auto& keys = found->second;
        const auto size = number(value(keys, "Size"));
        // Size is the one key a folder can't do without; every other has a default below.
        if (!size || *size <= 0) continue;
        IconThemeDirectory directory;
        directory.name = name;
        directory.size = *size;
        // Missing bounds fall back to Size: with Size 48 and MaxSize 256 alone, the range is 48 to
        // 256.
        directory.minSize = number(value(keys, "MinSize")).value_or(*size);
        directory.maxSize = number(value(keys, "MaxSize")).value_or(*size);
        directory.threshold = number(value(keys, "Threshold")).value_or(2);
        directory.scale = std::max(number(value(keys, "Scale")).value_or(1), 1);
        const std::string type = value(keys, "Type");
        // A missing or unknown type is read as threshold.
        directory.type = type == "Fixed"      ? IconThemeDirectory::Type::fixed
                         : type == "Scalable" ? IconThemeDirectory::Type::scalable
                                              : IconThemeDirectory::Type::threshold;
        index.directories.push_back(std::move(directory));
    }
    return index;
}

struct IconThemeLookup::Theme {
    struct Folder {
        IconThemeDirectory directory;
        std::vector<std::string> paths;  // the folder under each base folder that has it
    };
    std::vector<std::string> inherits;
    std::vector<Folder> folders;
};

IconThemeLookup::IconThemeLookup(std::vector<std::string> themeFolders, std::string theme,
                                 std::vector<std::string> pixmapFolders)
    : themeFolders_(std::move(themeFolders)), theme_(std::move(theme)), pixmapFolders_(std::move(pixmapFolders)) {}

// Defined here, where Theme is complete, because destroying the map's unique_ptr values needs the
// full type.
IconThemeLookup::~IconThemeLookup() = default;

// Called with the mutex held.
const IconThemeLookup::Theme* IconThemeLookup::theme(const std::string& name) const {
    // A stored null means the theme was looked for and not found, so the disk isn't searched for
    // it again.
    if (auto known = themes_.find(name); known != themes_.end()) return known->second.get();
    std::unique_ptr<Theme> theme;
    // A theme name is one folder's name, never a path.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        std::vector<std::string> roots;
        std::optional<IconThemeIndex> index;
        for (const auto& folder : themeFolders_) {
            const std::string root = folder + "/" + name;
            if (!isFolder(root)) continue;
            roots.push_back(root);
            // The first index.theme found describes the theme in every base folder.
            if (!index)
                if (auto text = readTextFile(root + "/index.theme")) index = IconThemeIndex::parse(*text);
        }
        if (index) {
            theme = std::make_unique<Theme>();
            theme->inherits = index->inherits;
            for (auto& directory : index->directories) {
                Theme::Folder folder{std::move(directory), {}};
                for (const auto& root : roots)
                    if (const std::string path = root + "/" + folder.directory.name; isFolder(path))
                        folder.paths.push_back(path);
                // Folders the index lists but no base folder has are left out, which spares later
                // searches from probing them.
                if (!folder.paths.empty()) theme->folders.push_back(std::move(folder));
            }
        }
    }
    // The map takes ownership on the next line. An entry is never replaced once stored, so this
    // pointer stays good while findIn loads parent themes.
    const Theme* kept = theme.get();
    themes_[name] = std::move(theme);
    return kept;
}

std::optional<std::string> IconThemeLookup::findIn(const std::string& themeName, const std::string& name, int pixels,
                                                   std::vector<std::string>& visited) const {
    // Themes may inherit each other in a circle; a name already visited ends that branch. The list
    // is also shared with the hicolor pass, which returns at once if the theme's parents already
    // led there.
    if (std::find(visited.begin(), visited.end(), themeName) != visited.end()) return std::nullopt;
    visited.push_back(themeName);
    const Theme* theme = this->theme(themeName);
    if (!theme) return std::nullopt;
    std::optional<std::string> larger, smaller;
    int largerBy = std::numeric_limits<int>::max(), smallerBy = std::numeric_limits<int>::max();
    for (const auto& folder : theme->folders) {
        const auto [low, high] = pixelRange(folder.directory);
        // When a folder doesn't fit, either its low end is above the size asked or its high end is
        // below it, and the gap to that end ranks it. Asked for 32, a fixed 48 folder has gap 16,
        // so a later 64 folder with gap 32 is skipped; smaller folders are skipped once a larger
        // picture is held. Equal gaps keep the earlier folder.
        const bool fits = low <= pixels && pixels <= high;
        // Only a folder that could beat the best so far is looked into.
        if (!fits && (low > pixels ? low - pixels >= largerBy : larger || pixels - high >= smallerBy)) continue;
        std::optional<std::string> file;
        // Base folders are tried in their configured order, so an xpm in an earlier one beats a
        // png in a later one.
        for (const auto& path : folder.paths) {
            for (const char* extension : extensions)
                if (const std::string candidate = path + "/" + name + extension; isFile(candidate)) {
                    file = candidate;
                    break;
                }
            if (file) break;
        }
        if (!file) continue;
        // The first fitting folder in index order that holds the icon ends the search, even if a
        // later one fits more closely.
        if (fits) return file;
        if (low > pixels) {
            largerBy = low - pixels;
            larger = std::move(file);
        } else {
            smallerBy = pixels - high;
            smaller = std::move(file);
        }
    }
    // Any size found in this theme goes before the parents, even where a parent has an exact fit.
    if (larger) return larger;
    if (smaller) return smaller;
    // Parents are searched depth first, each with its own ancestors before the next parent.
    for (const auto& parent : theme->inherits)
        if (auto file = findIn(parent, name, pixels, visited)) return file;
    return std::nullopt;
}

std::optional<std::string> IconThemeLookup::find(const std::string& name, int pixels) const {
    // The name becomes part of a path, so one with a slash is refused; a size of zero or less has
    // no answer.
    if (name.empty() || name.find('/') != std::string::npos || pixels <= 0) return std::nullopt;
    // Held through the disk probes as well, so concurrent searches run one after the other.
    const std::lock_guard lock(mutex_);
    const auto key = std::make_pair(name, pixels);
    if (auto known = found_.find(key); known != found_.end()) return known->second;
    std::vector<std::string> visited;
    std::optional<std::string> file = findIn(theme_, name, pixels, visited);
    if (!file) file = findIn("hicolor", name, pixels, visited);
    if (!file)
        for (const auto& folder : pixmapFolders_) {
            // Loose pictures carry no size information, so the first file of that name is taken
            // whatever was asked.
            for (const char* extension : extensions)
                if (const std::string candidate = folder + "/" + name + extension; isFile(candidate)) {
                    file = candidate;
                    break;
                }
            if (file) break;
        }
    // Icons are asked for again and again (every item of an application, every size);
    // a theme installed later shows from the next start.
    found_[key] = file;
    return file;
}

}  // namespace platform::x11
