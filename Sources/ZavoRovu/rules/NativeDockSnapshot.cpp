/*
 * Converts two lists of preference tiles into one list of Dock items. Each tile goes through
 * convert, which makes spacers itself and hands the rest to link or file; a tile of an unexpected
 * shape yields nothing and the others go on. One set of seen targets runs through both lists, so
 * the apps must be converted first for their copy of a repeated target to win. items then joins
 * the parts, trims the middle and adds the fixed ends.
 */
#include "ZavoRovu/rules/NativeDockSnapshot.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ZavoRovu/foundation/Url.h"
#include "ZavoRovu/localization/Localization.h"

namespace zavorovu::NativeDockSnapshot {

namespace {

using nlohmann::json;

// Null for a missing key, a value of another type or a non-object. The pointer leads into the
// object and lasts no longer than it.
const std::string* stringAt(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return found->get_ptr<const std::string*>();
}

const json* objectAt(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return nullptr;
    return &*found;
}

// Builds the path from views into the argument, so "/a/./b//../c/" gives "/a/c". A ".." at the
// root is dropped, and a relative path also comes out with a leading slash.
std::string standardized(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash find gives npos, which min turns into the end of the path; start
        // then passes the size and ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

// The path of a "file://" address whose host is empty or "localhost".
std::optional<std::string> filePath(const std::string& text) {
    constexpr std::string_view prefix = "file://";
    if (text.size() < prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return std::nullopt;
    const std::string_view rest = std::string_view(text).substr(prefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string_view encoded = rest.substr(slash);
    // npos is the largest value, so min picks the earlier of the two marks, or keeps everything
    // when there is neither. The cut comes before decoding, so an encoded "%3F" or "%23" stays
    // part of the path.
    encoded = encoded.substr(0, std::min(encoded.find('?'), encoded.find('#')));
    auto decoded = percentDecoded(encoded);
    // A NUL inside the path would end it early for C functions.
    if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return std::nullopt;
    // Standardizing after decoding also resolves encoded dots and gives equal paths one spelling,
    // which the Finder test and the duplicate check rely on.
    return standardized(*decoded);
}

bool endsWithAppIgnoringCase(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    if (trimmed.size() < 4) return false;
    const std::string_view tail = trimmed.substr(trimmed.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'a' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'p' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 'p';
}

// Drops the folder and the last extension: "/a/Some.app" gives "Some" and "x.tar.gz" gives
// "x.tar". A leading dot is no extension, so ".profile" stays whole.
std::string nameFromPath(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.rfind('/');
    std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return std::string(last);
}

// Sets these fields outright, so the result does not hang on what the constructor leaves in them.
DockItem fresh(ItemKind kind, std::string name, std::string target, UuidGenerator& uuids) {
    DockItem item(kind, std::move(name), std::move(target), ItemsMode::separate, uuids);
    item.icon.clear();
    item.span = 1;
    item.showLabel = false;
    item.files.clear();
    item.options.clear();
    return item;
}

std::optional<DockItem> link(const json& data, std::set<std::string>& seen, UuidGenerator& uuids) {
    const json* url = objectAt(data, "url");
    const std::string* text = url ? stringAt(*url, "_CFURLString") : nullptr;
    if (!text) return std::nullopt;
    const UrlParseResult parsed = Url::parse(*text);
    if (!parsed.url || (parsed.url->scheme != "https" && parsed.url->scheme != "http") || parsed.url->host.empty())
        return std::nullopt;
    // Claimed after the checks, so a refused address takes no place in the set. The "link/" and
    // "file/" prefixes keep the two kinds of target apart.
    if (!seen.insert("link/" + *text).second) return std::nullopt;
    const std::string* label = stringAt(data, "label");
    return fresh(ItemKind::link, label ? *label : parsed.url->host, *text, uuids);
}

std::optional<DockItem> file(const json& tile, const json& data, std::set<std::string>& seen, UuidGenerator& uuids) {
    const json* fileData = objectAt(data, "file-data");
    const std::string* text = fileData ? stringAt(*fileData, "_CFURLString") : nullptr;
    if (!text) return std::nullopt;
    const std::optional<std::string> path = filePath(*text);
    // The Finder is left out here because items puts its own at the front.
    if (!path || *path == finderPath) return std::nullopt;
    if (!seen.insert("file/" + *path).second) return std::nullopt;
    const std::string* label = stringAt(data, "file-label");
    std::string name = label && !label->empty() ? *label : nameFromPath(*path);
    const std::string* type = stringAt(tile, "tile-type");
    const auto fileType = data.find("file-type");
    // Read as a double so that an integer 2 and a real 2.0 both match.
    const bool folderType = fileType != data.end() && fileType->is_number() && fileType->get<double>() == 2;
    ItemKind kind = ItemKind::file;
    // The extension outranks the tile type, so an application bundle pinned as a directory tile
    // still becomes an app.
    if (endsWithAppIgnoringCase(*path))
        kind = ItemKind::app;
    else if ((type && *type == "directory-tile") || folderType)
        kind = ItemKind::folder;
    return fresh(kind, std::move(name), *path, uuids);
}

std::optional<DockItem> convert(const json& tile, std::set<std::string>& seen, UuidGenerator& uuids) {
    const std::string* type = stringAt(tile, "tile-type");
    if (type && (*type == "spacer-tile" || *type == "small-spacer-tile")) {
        // Spacers bypass the seen set, so they may repeat.
        DockItem spacer = fresh(ItemKind::spacer, L("Spacer"), "", uuids);
        if (*type == "small-spacer-tile") spacer.options["length"] = "10";
        return spacer;
    }
    const json* data = objectAt(tile, "tile-data");
    if (!data) return std::nullopt;
    // When link gives nothing, for a repeated address too, the tile still gets a try as a file.
    if (type && *type == "url-tile")
        if (auto item = link(*data, seen, uuids)) return item;
    return file(tile, *data, seen, uuids);
}

std::vector<DockItem> convertAll(const json& tiles, std::set<std::string>& seen, UuidGenerator& uuids) {
    std::vector<DockItem> out;
    if (!tiles.is_array()) return out;
    std::size_t count = 0;
    for (const json& tile : tiles) {
        // Counts tiles looked at, converted or not, which bounds the work for each list.
        if (count++ == tileLimit) break;
        if (auto item = convert(tile, seen, uuids)) out.push_back(std::move(*item));
    }
    return out;
}

}  // namespace

std::string standardizedPath(std::string_view path) { return standardized(path); }

std::vector<DockItem> items(const json& apps, const json& others, UuidGenerator& uuids) {
    std::set<std::string> seen;
    std::vector<DockItem> appItems = convertAll(apps, seen, uuids);
    std::vector<DockItem> otherItems = convertAll(others, seen, uuids);

    std::vector<DockItem> middle = std::move(appItems);
    if (!middle.empty() && !otherItems.empty()) middle.push_back(fresh(ItemKind::divider, L("Separator"), "", uuids));
    for (DockItem& item : otherItems) middle.push_back(std::move(item));
    // Leaves room for the Finder and the Trash. 200 apps, a divider and 100 others make 301, cut
    // to 254, so the last 47 others go.
    if (middle.size() > itemLimit - 2) middle.resize(itemLimit - 2);

    std::vector<DockItem> out;
    out.reserve(middle.size() + 2);
    out.push_back(fresh(ItemKind::finder, L("Finder"), finderPath, uuids));
    for (DockItem& item : middle) out.push_back(std::move(item));
    out.push_back(fresh(ItemKind::trash, L("Trash"), "", uuids));
    return out;
}

}  // namespace zavorovu::NativeDockSnapshot
