/*
 * Works out what the sheet of one Dock item shows, as functions of their arguments with no state
 * kept between calls. A request is resolved to an item inside the given configuration, and the
 * item's kind and target then decide the heading and the rows. Stored options are read as text
 * with a fallback. A typed address is judged by its scheme alone, and the answer is either a
 * message to show or nothing.
 */
#include "VeskaDock/settings/ItemSheetRules.h"

#include <algorithm>
#include <array>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock::ItemSheetRules {

using zavorovu::ItemKind;
using zavorovu::L;

// The pointer reaches into `config`, so it holds only while that configuration lives and its docks
// stay unchanged. With duplicate ids the first match wins.
const zavorovu::DockConfig* dock(const zavorovu::AppConfig& config, const ItemEditorRequest& request) {
    for (const zavorovu::DockConfig& candidate : config.docks)
        if (candidate.id == request.dock) return &candidate;
    return nullptr;
}

const zavorovu::DockItem* item(const zavorovu::AppConfig& config, const ItemEditorRequest& request) {
    const zavorovu::DockConfig* found = dock(config, request);
    // A Dock that is gone gives the same null as an item that is gone, so callers have one case to
    // handle.
    if (!found) return nullptr;
    for (const zavorovu::DockItem& candidate : found->items)
        if (candidate.id == request.item) return &candidate;
    return nullptr;
}

std::string heading(const zavorovu::DockItem* item, const std::function<std::string(const std::string&)>& displayName) {
    if (!item) return L("Item");
    switch (item->kind) {
        case ItemKind::runningApps:
        case ItemKind::spaceApps: return L("Open Apps");
        case ItemKind::folder:
        case ItemKind::folderStack:
            // A folder without a target has no path to name, so the generic word stands in.
            // Without a `displayName` function the raw path is shown.
            if (item->target.empty()) return L("Folder");
            return displayName ? displayName(item->target) : item->target;
        default: return item->name;
    }
}

std::vector<Row> rows(const zavorovu::DockItem& item) {
    std::vector<Row> made;
    switch (item.kind) {
        case ItemKind::link: made.push_back({Control::address, L("Address"), true}); break;
        case ItemKind::runningApps:
            made.push_back({Control::show, L("Show"), true});
            made.push_back({Control::dimMinimized, L("Dim hidden and minimized apps"), false});
            break;
        case ItemKind::folder:
        case ItemKind::folderStack:
            made.push_back({Control::viewAs, L("View as"), true});
            made.push_back({Control::sortBy, L("Sort by"), true});
            made.push_back({Control::reverse, L("Reverse order"), false});
            break;
        // Kinds with no rows of their own, spaceApps among them, still reach the target check
        // below.
        default: break;
    }
    // Comes last for whichever kind has a target. A folder at "/srv/music" gets viewAs, sortBy,
    // reverse and location; without a target it gets the first three. A link already shows its
    // target in the address row.
    if (item.kind != ItemKind::link && !item.target.empty()) made.push_back({Control::location, L("Location"), false});
    return made;
}

std::string option(const zavorovu::DockItem* item, std::string_view key, std::string_view fallback) {
    if (item)
        if (const auto found = item->options.find(std::string(key)); found != item->options.end()) return found->second;
    return std::string(fallback);
}

bool flag(const zavorovu::DockItem* item, std::string_view key) { return option(item, key, "") == "true"; }

std::string defaultLayout(const zavorovu::DockItem& item) {
    return std::string(zavorovu::rawValue(zavorovu::stackLayout(item)));
}

std::vector<Choice> layoutChoices() {
    return {{"automatic", "自动"}, {"fan", "Fan"}, {"grid", "Grid"}, {"list", "List"}};
}

std::vector<Choice> sortChoices() {
    return {{"name", "名称"},         {"added", "添加日期"}, {"created", "创建日期"},
            {"modified", "修改日期"}, {"kind", "类型"},      {"size", "大小"}};
}

std::string abbreviated(const std::string& path, const std::string& home) {
    // With "/" as home, the root folder itself would be shown as "~".
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    // The slash check keeps a sibling with the same beginning apart: for home "/home/ann",
    // "/home/ann/x" becomes "~/x" while "/home/anna/x" stays whole. The size comparison comes
    // first so that the index is in range. `home` is expected without a trailing slash.
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

namespace {

constexpr bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string> linkTargetRefusal(std::string_view target) {
    static constexpr std::array accepted{std::string_view("http"), std::string_view("https"),
                                         std::string_view("mailto"), std::string_view("file")};
    const std::size_t colon = target.find(':');
    std::string scheme;
    // The order matters: an empty target has no colon, so `target[0]` is never read for it. ":x"
    // fails on the position of its colon.
    bool wellFormed = colon != std::string_view::npos && colon > 0 && asciiLetter(target[0]);
    // Stops at the first character a scheme may not hold, which can leave `scheme` cut short;
    // `rest` below requires `wellFormed`, so a partial scheme is never compared.
    for (std::size_t index = 0; wellFormed && index < colon; ++index) {
        const char character = target[index];
        wellFormed =
            asciiLetter(character) || asciiDigit(character) || character == '+' || character == '-' || character == '.';
        scheme.push_back(asciiLower(character));
    }
    const bool rest = wellFormed && colon + 1 < target.size();
    if (rest && std::find(accepted.begin(), accepted.end(), scheme) != accepted.end()) return std::nullopt;
    return L("A link opens web addresses (http, https), mail addresses (mailto) and files (file) only.");
}

}  // namespace veskadock::ItemSheetRules
