/*
 * Rewrites stored paths after files or folders have moved. The relocations are first turned into
 * one sorted mapping, which is then applied to the items of each Dock, to the template's items and
 * to one preference. All of this happens on a copy of the configuration, which goes back as it was
 * when no relocation is usable.
 */
#include "ZavoRovu/operations/FileReferenceRelocation.h"

#include "ZavoRovu/foundation/UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zavorovu {

namespace {

// Keeps pointers into the caller's relocations, so that vector must outlive the mapping and stay
// unchanged while it is in use.
class PathMapping {
public:
    explicit PathMapping(const std::vector<FileReferenceRelocation>& relocations) {
        for (const FileReferenceRelocation& relocation : relocations) {
            if (!relocation.source.starts_with('/') || !relocation.target.starts_with('/')) continue;
            if (relocation.source == relocation.target) continue;
            // The character count serves only to order the entries; matching compares bytes.
            usable_.push_back({&relocation, unicode::characterCount(relocation.source)});
        }
        // Most specific first; equal lengths keep the caller's order.
        std::stable_sort(usable_.begin(), usable_.end(),
                         [](const Usable& a, const Usable& b) { return a.sourceLength > b.sourceLength; });
    }

    bool empty() const { return usable_.empty(); }

    // The first matching entry decides and its result is not mapped again. With folders /a to /b
    // and /b to /c, the path /a/x becomes /b/x, not /c/x.
    std::string operator()(const std::string& path) const {
        for (const Usable& entry : usable_) {
            const FileReferenceRelocation& relocation = *entry.relocation;
            if (path == relocation.source) return relocation.target;
            // The size test keeps the index of the following character in range; a path equal to
            // the source has already returned above.
            if (relocation.directory && path.size() > relocation.source.size() && path.starts_with(relocation.source) &&
                path[relocation.source.size()] == '/') {
                // The kept tail begins with the slash: source /a/b, target /c and path /a/b/d give
                // /c/d.
                return relocation.target + path.substr(relocation.source.size());
            }
        }
        return path;
    }

    // An absent option stays absent; looking it up with find avoids creating an empty entry.
    void mapOption(std::map<std::string, std::string>& options, const std::string& key) const {
        if (auto found = options.find(key); found != options.end()) found->second = (*this)(found->second);
    }

    // One path per line; empty lines and a final line feed stay where they are.
    std::string mapLines(std::string_view text) const {
        std::string result;
        result.reserve(text.size());
        std::size_t start = 0;
        // The line feed is cut off before mapping and put back after it. Text ending in a line
        // feed gets one more round with an empty line, which no source matches because each begins
        // with a slash.
        while (true) {
            const std::size_t end = text.find('\n', start);
            result += (*this)(
                std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
            if (end == std::string_view::npos) break;
            result += '\n';
            start = end + 1;
        }
        return result;
    }

private:
    struct Usable {
        const FileReferenceRelocation* relocation;
        std::size_t sourceLength;
    };
    std::vector<Usable> usable_;
};

void relocateItems(std::vector<DockItem>& items, const PathMapping& map) {
    static const std::string folderApp = "folderApp";
    static const std::string scheduleFile = "scheduleFile";
    static const std::string excludedPaths = "excludedPaths";
    for (DockItem& item : items) {
        // Fields are mapped whatever the item's kind. Text that is no moved path, such as an empty
        // icon, comes back unchanged.
        item.target = map(item.target);
        for (std::string& file : item.files) file = map(file);
        item.icon = map(item.icon);
        map.mapOption(item.options, folderApp);
        map.mapOption(item.options, scheduleFile);
        if (auto found = item.options.find(excludedPaths); found != item.options.end()) {
            found->second = map.mapLines(found->second);
        }
    }
}

}  // namespace

AppConfig relocatingFileReferences(const AppConfig& config, const std::vector<FileReferenceRelocation>& relocations) {
    AppConfig result = config;
    const PathMapping map(relocations);
    if (map.empty()) return result;
    for (DockConfig& dock : result.docks) relocateItems(dock.items, map);
    relocateItems(result.defaults.items, map);
    map.mapOption(result.preferences, "folderApp");
    return result;
}

}  // namespace zavorovu
