/*
 * Turns a Dock's configuration and a snapshot of the desktop's state into the flat list of entries
 * that the strip shows. The build step expands group items into running and recent applications,
 * sets dividers around them, inserts tiles for minimized windows and finally makes the ids unique.
 * The small constructors above it derive ids from fixed texts, window numbers or source items, so
 * that rebuilding from the same state gives the same ids. The sources are only read, and nothing
 * but the two fixed dividers outlives a call.
 */
#include "VeskaDock/strip/DockRenderedItem.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/rules/AppVisibility.h"

namespace veskadock {

namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Uuid;
using Application = RenderedItemSources::Application;

DockItem runtimeItem(ItemKind kind, std::string name, std::string target) {
    DockItem item;
    item.kind = kind;
    item.name = std::move(name);
    item.target = std::move(target);
    return item;
}

DockItem fixedDivider(const char* text) {
    DockItem item = runtimeItem(ItemKind::divider, {}, {});
    // The text must parse as a UUID, because the result is dereferenced without a test.
    item.id = *Uuid::parse(text);
    return item;
}

bool isGroup(ItemKind kind) { return kind == ItemKind::runningApps || kind == ItemKind::spaceApps; }

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

const std::string* option(const RenderedItemSources::Options& options, const char* key) {
    const auto found = options.find(key);
    return found == options.end() ? nullptr : &found->second;
}

double overlap(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides are tested because two negative gaps would multiply to a positive area: -10 by
    // -20 would count as 200. Rectangles that merely touch give 0.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

// The divider before the minimized windows is dynamic too, but it has no source and so does not
// count; a configured divider is not dynamic.
bool DockRenderedItem::isRecentAppsDivider() const { return dynamic && sourceID && item.kind == ItemKind::divider; }

std::string DockRenderedItem::entryID(const std::optional<Uuid>& source, const Uuid& item) {
    return (source ? source->text() : std::string()) + "/" + item.text();
}

DockRenderedItem DockRenderedItem::configured(const DockItem& item) {
    DockRenderedItem entry;
    entry.item = item;
    entry.id = entryID(std::nullopt, item.id);
    return entry;
}

// Fixed rather than random: the dividers keep their cells across runs as well as
// across refreshes, and the numbers lie outside the minimized windows' range.
const DockItem& DockRenderedItem::leadingDivider() {
    static const DockItem divider = fixedDivider("DE1A0000-0000-4000-8001-000000000001");
    return divider;
}

const DockItem& DockRenderedItem::trailingDivider() {
    static const DockItem divider = fixedDivider("DE1A0000-0000-4000-8001-000000000002");
    return divider;
}

DockRenderedItem DockRenderedItem::recentAppsDivider(const Uuid& source, bool leading) {
    DockRenderedItem entry;
    entry.item = leading ? leadingDivider() : trailingDivider();
    entry.dynamic = true;
    entry.sourceID = source;
    entry.id = entryID(source, entry.item.id);
    return entry;
}

Uuid DockRenderedItem::windowItemID(std::uint32_t window) {
    char text[40];
    // Window 255 ends in 0000000000FF. A 32-bit number needs at most 8 of the 12 digits, so the
    // text is always 36 characters and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "DE1A0000-0000-4000-8000-%012" PRIX64, static_cast<std::uint64_t>(window));
    return *Uuid::parse(text);
}

DockRenderedItem DockRenderedItem::displayItem(ItemKind kind, const std::optional<MinimizedWindow>& window) {
    DockRenderedItem entry;
    entry.item = runtimeItem(kind, window ? window->title : zavorovu::title(kind), {});
    // The divider takes number 0, so its id is as steady as those of the tiles.
    entry.item.id = windowItemID(window ? window->id : 0);
    entry.dynamic = true;
    entry.instanceBound = true;
    entry.minimizedWindow = window;
    entry.id = entryID(std::nullopt, entry.item.id);
    return entry;
}

namespace RenderedItems {

std::vector<std::string> excludedPaths(const RenderedItemSources::Options& options) {
    std::vector<std::string> result;
    const std::string* text = option(options, "excludedPaths");
    if (!text) return result;
    std::size_t start = 0;
    while (start <= text->size()) {
        // A missing newline gives npos, which is clamped to the end of the text; start then moves
        // past the size and ends the loop. With "/a", a newline and "/b" the ends are 2 and 5, and
        // start goes from 0 to 3 to 6.
        const std::size_t end = std::min(text->find('\n', start), text->size());
        std::string line = trimmed(std::string_view(*text).substr(start, end - start));
        if (!line.empty()) result.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

// The window's vertical position is flipped before comparing: with a first screen whose maxY() is
// 1080, bounds whose maxY() is 300 get y 780. Without screens there is no index to return.
std::optional<std::size_t> windowScreen(const zavorovu::Rect& bounds,
                                        const std::vector<RenderedItemSources::ScreenRecord>& screens) {
    if (screens.empty()) return std::nullopt;
    // Into screen space, flipped at the top of the first screen.
    const zavorovu::Rect frame{bounds.x, screens.front().frame.maxY() - bounds.maxY(), bounds.w, bounds.h};
    std::size_t best = 0;
    double bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const double area = overlap(frame, screens[i].frame);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

// Runs in a fixed order: collect the paths that hide duplicates, form one group per configured
// item, flatten the groups with dividers, then insert the window tiles. The tiles come after the
// flattening because their place depends on the finished neighbours.
std::vector<DockRenderedItem> build(const zavorovu::DockConfig& dock, bool editing,
                                    const RenderedItemSources& sources) {
    std::vector<DockRenderedItem> result;
    const auto key = [&](const std::string& path) { return sources.pathKey ? sources.pathKey(path) : path; };
    const auto unique = [&result] {
        // A repeated id would make two cells share one pool slot.
        std::map<std::string, int> seen;
        for (DockRenderedItem& entry : result) {
            // Counted under the id as it was before a suffix is added: three entries "a" become
            // "a", "a#2" and "a#3".
            const int count = ++seen[entry.id];
            if (count > 1) entry.id += "#" + std::to_string(count);
        }
        return result;
    };

    // While editing, group items appear as themselves and no run-time entries are made, so the
    // entries match the configured items one to one.
    if (editing) {
        for (const DockItem& item : dock.items) result.push_back(DockRenderedItem::configured(item));
        return unique();
    }

    // Recents go to the first running-applications item only; further ones and the space groups
    // list running applications alone.
    std::optional<Uuid> anchor;
    for (const DockItem& item : dock.items)
        if (item.kind == ItemKind::runningApps) {
            anchor = item.id;
            break;
        }

    // Taken from all running applications, not from a group's list, so an application that a group
    // leaves out is still not offered as a recent one.
    std::set<std::string> runningPaths;
    for (const Application& application : sources.running)
        if (const auto path = application ? application->bundlePath() : std::nullopt) runningPaths.insert(key(*path));

    // The pinned application paths, compared in one standard form on both sides.
    std::set<std::string> pinnedPaths;
    bool hasFileManager = false;
    for (const DockItem& item : dock.items) {
        if (item.kind == ItemKind::app && !item.target.empty()) pinnedPaths.insert(key(item.target));
        if (item.kind == ItemKind::finder) hasFileManager = true;
    }
    // A running application with its own pinned item is left out of the groups. The file manager
    // is also matched through a file-manager item, which need not carry a path; an empty path
    // matches no pinned one.
    const auto pinned = [&](const std::string& path, bool fileManager) {
        return (!path.empty() && pinnedPaths.contains(key(path))) || (fileManager && hasFileManager);
    };

    // No inner list is ever empty, because the flattening reads front() of each. A configured item
    // forms a list of one without a source.
    std::vector<std::vector<DockRenderedItem>> groups;
    for (const DockItem& source : dock.items) {
        if (!isGroup(source.kind)) {
            groups.push_back({DockRenderedItem::configured(source)});
            continue;
        }
        std::vector<DockRenderedItem> group;
        const auto listed = sources.apps ? sources.apps(source.kind, dock.behavior.activeSpaceOnly, source.options)
                                         : std::vector<Application>{};
        for (const Application& application : listed) {
            // Null pointers are skipped here, as in the running paths above, before anything is
            // read through them.
            if (!application) continue;
            const std::string path = application->bundlePath().value_or(std::string());
            const bool fileManager = sources.fileManager && application->bundleIdentifier() == sources.fileManager;
            if (pinned(path, fileManager)) continue;
            DockRenderedItem entry;
            entry.item = runtimeItem(ItemKind::app, application->localizedName().value_or(zavorovu::L("应用")), path);
            entry.item.id = sources.reference ? sources.reference(application, source.id) : Uuid{};
            entry.item.options = source.options;
            entry.app = application;
            entry.dynamic = true;
            entry.sourceID = source.id;
            entry.instanceBound = true;
            entry.id = DockRenderedItem::entryID(source.id, entry.item.id);
            group.push_back(std::move(entry));
        }
        // Recents are appended to the same list as the running applications, so one pair of
        // dividers encloses both.
        if (sources.recentsShown && anchor == source.id) {
            std::set<std::string> excludedPathKeys;
            for (const std::string& path : excludedPaths(source.options)) excludedPathKeys.insert(key(path));
            // A copy, because merge adds the item's own exclusions, which must not reach the
            // shared sources.
            std::set<std::string> excludedApps = sources.excludedApps;
            const std::string* listedApps = option(source.options, "excludedApps");
            excludedApps.merge(zavorovu::AppVisibility::excluded(listedApps ? *listedApps : std::string()));
            for (const auto& recent : sources.recents) {
                const std::string target = key(recent.item.target);
                if (pinnedPaths.contains(target) || runningPaths.contains(target) ||
                    excludedPathKeys.contains(target) || excludedApps.contains(recent.bundleID))
                    continue;
                DockRenderedItem entry;
                entry.item = recent.item;
                entry.dynamic = true;
                entry.sourceID = source.id;
                entry.id = DockRenderedItem::entryID(source.id, recent.item.id);
                group.push_back(std::move(entry));
            }
        }
        // Dropping an empty group also avoids a pair of dividers with nothing between them.
        if (!group.empty()) groups.push_back(std::move(group));
    }

    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto& group = groups[g];
        // The entries of a group share one source, so the first one speaks for the whole list.
        const auto source = group.front().sourceID;
        if (!sources.recentsShown || !source) {
            for (auto& entry : group) result.push_back(std::move(entry));
            continue;
        }
        // A divider already in place serves as the leading one. Of two adjacent groups, the first
        // adds its trailing divider and the second then finds it, so only one stands between them.
        // At the start of the bar a leading divider is still added.
        if (result.empty() || result.back().item.kind != ItemKind::divider)
            result.push_back(DockRenderedItem::recentAppsDivider(*source, true));
        for (auto& entry : group) result.push_back(std::move(entry));
        const bool nextIsDivider = g + 1 < groups.size() && groups[g + 1].front().item.kind == ItemKind::divider;
        if (!nextIsDivider) result.push_back(DockRenderedItem::recentAppsDivider(*source, false));
    }

    // The background test shows the tiles even when windows minimize into their application.
    // Without a known screen or topology no window can be assigned, so none is shown.
    if (!sources.minimizedWindows.empty() && (sources.backgroundTest || !sources.minimizeToApplication) &&
        sources.screenIdentity && sources.topology) {
        std::vector<MinimizedWindow> kept;
        for (const MinimizedWindow& window : sources.minimizedWindows) {
            // A window that overlaps no screen falls to the first one, so it still gets a tile in
            // that screen's Dock; an empty topology yields none.
            const auto screen = windowScreen(window.bounds, *sources.topology);
            if (screen && (*sources.topology)[*screen].id == *sources.screenIdentity) kept.push_back(window);
        }
        // Sorting by window number keeps the tiles in place when the source list arrives in
        // another order.
        std::ranges::sort(kept, {}, &MinimizedWindow::id);
        if (!kept.empty()) {
            std::vector<DockRenderedItem> tiles;
            // Without a Trash the search gives the end of the list, and the tiles are appended
            // there.
            const auto trash = std::ranges::find_if(
                result, [](const DockRenderedItem& entry) { return entry.item.kind == ItemKind::trash; });
            const auto index = static_cast<std::size_t>(trash - result.begin());
            // No divider is needed at the very start of the bar or after an existing one, such as
            // a group's trailing divider.
            if (index > 0 && result[index - 1].item.kind != ItemKind::divider)
                tiles.push_back(DockRenderedItem::displayItem(ItemKind::divider, std::nullopt));
            for (const MinimizedWindow& window : kept)
                tiles.push_back(DockRenderedItem::displayItem(ItemKind::file, window));
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(index), tiles.begin(), tiles.end());
        }
    }
    // Done last, since suffixes must take the configured, run-time and window entries into account
    // together.
    return unique();
}

}  // namespace RenderedItems

}  // namespace veskadock
