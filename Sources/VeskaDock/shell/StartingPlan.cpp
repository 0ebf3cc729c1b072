/*
 * Turns the inputs of a first start into finished Dock configurations. The items are chosen and
 * completed first, then the displays, edge and display mode, and at the end one configuration is
 * made for each target display. New items and the copies placed in Docks draw their ids from the
 * one generator passed through, and no state is kept between calls.
 */
#include "VeskaDock/shell/StartingPlan.h"

#include <algorithm>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/DockBehaviorSettings.h"
#include "ZavoRovu/model/DockDisplayMode.h"
#include "ZavoRovu/rules/NativeDockSnapshot.h"

namespace veskadock::StartingPlan {

namespace {

using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;

std::string standardized(const std::string& path) { return zavorovu::NativeDockSnapshot::standardizedPath(path); }

std::string joined(const std::string& folder, const std::string& name) {
    // A trailing slash is not doubled: "/home/u" and "/home/u/" both give "/home/u/Downloads".
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

DockItem item(ItemKind kind, zavorovu::UuidGenerator& uuids) {
    return DockItem(kind, std::nullopt, std::string(), ItemsMode::separate, uuids);
}

bool sharedListsAllDisplays(Distribution distribution) { return distribution == Distribution::direct; }

DockItem runningApps(ItemsMode mode, Distribution distribution, zavorovu::UuidGenerator& uuids) {
    DockItem running = item(ItemKind::runningApps, uuids);
    // The display-only option is erased before the default scope is applied, so the scope starts
    // from an item that does not carry it.
    running.options.erase(std::string(DockItem::displayOnlyOption));
    running.applyDefaultRunningAppsScope(mode, false, sharedListsAllDisplays(distribution));
    return running;
}

bool isPrimary(const DisplayInfo& display) { return display.primary; }

}  // namespace

DockItem downloadsStack(const std::string& homeFolder, zavorovu::UuidGenerator& uuids) {
    DockItem stack(ItemKind::folderStack, zavorovu::L("下载"), joined(homeFolder, "Downloads"), ItemsMode::separate,
                   uuids);
    stack.options = {
        {"contents", "true"}, {"sort", "added"}, {"layout", "automatic"}, {"symbol", "arrow.down.circle.fill"}};
    return stack;
}

std::vector<DockItem> withOpenApps(std::vector<DockItem> items, ItemsMode itemsMode, Distribution distribution,
                                   zavorovu::UuidGenerator& uuids) {
    for (DockItem& each : items) {
        // Finder and Trash get the title of their kind even when they arrive with a name of their
        // own.
        if (each.kind == ItemKind::finder || each.kind == ItemKind::trash) each.name = zavorovu::title(each.kind);
        each.applyDefaultRunningAppsScope(itemsMode, false, sharedListsAllDisplays(distribution));
    }
    const auto has = [&](ItemKind kind) {
        return std::any_of(items.begin(), items.end(), [kind](const DockItem& each) { return each.kind == kind; });
    };
    if (!has(ItemKind::runningApps)) {
        const auto last = std::find_if(items.rbegin(), items.rend(), [](const DockItem& each) {
            return each.kind == ItemKind::app || each.kind == ItemKind::finder;
        });
        // The base of a reverse iterator is the position just after the element it found. Finder,
        // app, folder gives Finder, app, running applications, folder; with neither an application
        // nor a Finder the new item goes to the front.
        const auto at = last == items.rend() ? items.begin() : last.base();
        items.insert(at, runningApps(itemsMode, distribution, uuids));
    }
    if (!has(ItemKind::trash)) items.push_back(item(ItemKind::trash, uuids));
    return items;
}

std::vector<DockConfig> docks(const Inputs& inputs, zavorovu::UuidGenerator& uuids) {
    const std::vector<DisplayInfo>& displays = inputs.displays;
    if (displays.empty()) return {};
    const bool direct = inputs.distribution == Distribution::direct;
    // Both sides of the later comparison are standardized, so that two spellings of the same
    // folder can still match.
    const std::string downloads = standardized(joined(inputs.homeFolder, "Downloads"));

    std::vector<DockItem> source;
    // An empty system list is handled like an unreadable one: the plan then starts from a Finder
    // and the starter applications instead of an empty Dock.
    if (direct && inputs.systemItems && !inputs.systemItems->empty()) {
        source = *inputs.systemItems;
    } else {
        source.push_back(item(ItemKind::finder, uuids));
        for (const DockItem& application : inputs.starterApplications) source.push_back(application);
    }
    // A Downloads folder pinned in the system Dock is never copied.
    std::erase_if(source, [&](const DockItem& each) {
        return (each.kind == ItemKind::folder || each.kind == ItemKind::folderStack) &&
               standardized(each.target) == downloads;
    });
    const ItemsMode mode = inputs.layout == StartingLayout::sameEverywhere ? ItemsMode::shared : ItemsMode::separate;
    std::vector<DockItem> items = withOpenApps(std::move(source), mode, inputs.distribution, uuids);
    if (inputs.addsDownloads) {
        // A Trash is certain to be here, because withOpenApps appends one when it is missing, so
        // the stack lands directly before it.
        const auto trash =
            std::find_if(items.begin(), items.end(), [](const DockItem& each) { return each.kind == ItemKind::trash; });
        items.insert(trash, downloadsStack(inputs.homeFolder, uuids));
    }

    const auto primary = std::find_if(displays.begin(), displays.end(), isPrimary);
    // Without a display marked primary the first one stands in; the list is known not to be empty
    // at this point.
    const DisplayInfo& reference = primary != displays.end() ? *primary : displays.front();
    const bool hides = direct && inputs.hidesSystemDock;
    // These point into the caller's display list, which outlives the call. The search for the
    // reference below compares addresses, so the displays must not be copied here.
    std::vector<const DisplayInfo*> targets;
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    zavorovu::DockDisplayMode displayMode = zavorovu::DockDisplayMode::persistent;
    // With the system Dock hidden, every display gets a persistent Dock at the bottom. Otherwise
    // primary displays are left out.
    if (hides) {
        for (const DisplayInfo& display : displays) targets.push_back(&display);
    } else {
        for (const DisplayInfo& display : displays)
            if (!display.primary) targets.push_back(&display);
        // With a single primary display nothing is left after that filter, so the reference
        // display gets a Dock after all, at the left edge and in automatic mode.
        if (targets.empty()) {
            targets.push_back(&reference);
            edge = zavorovu::Edge::left;
            displayMode = zavorovu::DockDisplayMode::automatic;
        } else if (!direct) {
            displayMode = zavorovu::DockDisplayMode::automatic;
        }
    }
    const bool referenceTargeted = std::find(targets.begin(), targets.end(), &reference) != targets.end();
    // The main display gets the full Dock in the per-display layout. With displays A and B, B
    // primary, it is B when both are targets; when B is left out, it is A.
    const DisplayInfo* main = referenceTargeted ? &reference : targets.front();

    std::vector<DockConfig> out;
    for (const DisplayInfo* display : targets) {
        std::vector<DockItem> dockItems;
        // The other displays start with their running applications and a Trash only, made anew for
        // each Dock.
        if (inputs.layout == StartingLayout::perDisplay && display != main) {
            dockItems.push_back(runningApps(ItemsMode::separate, inputs.distribution, uuids));
            dockItems.push_back(item(ItemKind::trash, uuids));
        } else {
            dockItems = items;
            // The copies would otherwise all carry the ids of the shared item list; a new id for
            // each keeps the items of different Docks apart.
            for (DockItem& each : dockItems) each.id = uuids.next();
        }
        DockConfig dock(display->name, uuids);
        dock.displayIDs = {display->id};
        dock.items = std::move(dockItems);
        dock.placement.edge = edge;
        dock.placement.gap = 6.0;
        dock.setDisplayMode(displayMode);
        dock.behavior.handlePosition = std::string(zavorovu::rawValue(zavorovu::HandlePosition::hidden));
        dock.behavior.bringToScreen = true;
        out.push_back(std::move(dock));
    }
    return out;
}

}  // namespace veskadock::StartingPlan
