/*
 * Spreads one Dock's item list to the other Docks that are bound to a single display while the
 * items mode is shared. synchronizeDisplayItems picks the source Dock by comparing the
 * configuration with the previous one, then stores a shared key in the options of each source
 * item. Only after that does itemsMatching rebuild the other lists, because it pairs items across
 * Docks by that key. Item ids and the running-applications scope stay particular to each Dock.
 */
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zavorovu {

namespace {

const std::string& sharedKeyName() {
    static const std::string name(sharedKeyOption);
    return name;
}

// The list as the target Dock is to hold it: the source items in source order, each
// reusing the id (and running-applications scope) of the target item it matches.
std::vector<DockItem> itemsMatching(const std::vector<DockItem>& sourceItems, const DockConfig& target,
                                    UuidGenerator& uuids) {
    const std::vector<DockItem>& targetItems = target.items;
    // Each target item can be matched once, so two source items never take over the same id.
    std::vector<bool> available(targetItems.size(), true);
    std::map<std::string, std::size_t> keyIndex;
    for (std::size_t position = 0; position < targetItems.size(); ++position) {
        // The first carrier of a key wins. A later target item with the same key can't be matched
        // at all, as the search below passes over keyed items, and so it drops out of the list.
        if (auto key = sharedIdentity(targetItems[position])) keyIndex.try_emplace(*key, position);
    }

    std::vector<DockItem> result;
    result.reserve(sourceItems.size());
    for (const DockItem& sourceItem : sourceItems) {
        DockItem copy = sourceItem;
        const std::optional<std::string> copyKey = sharedIdentity(copy);

        std::optional<std::size_t> match;
        if (copyKey) {
            if (auto found = keyIndex.find(*copyKey); found != keyIndex.end() && available[found->second]) {
                match = found->second;
            }
        }
        // Target items without a key can still be recognized by content, which keeps their ids
        // when a list is synchronized for the first time.
        if (!match) {
            for (std::size_t position = 0; position < targetItems.size(); ++position) {
                const DockItem& candidate = targetItems[position];
                if (!available[position] || sharedIdentity(candidate) || candidate.kind != copy.kind) continue;
                // A runningApps item matches by kind alone, because its scope options may differ
                // between Docks. Other kinds must equal the copy in everything but id and shared
                // key, which are aligned first so that the comparison ignores them.
                if (candidate.kind != ItemKind::runningApps) {
                    DockItem aligned = candidate;
                    aligned.id = copy.id;
                    if (copyKey) {
                        aligned.options[sharedKeyName()] = *copyKey;
                    } else {
                        aligned.options.erase(sharedKeyName());
                    }
                    if (aligned != copy) continue;
                }
                match = position;
                break;
            }
        }

        if (match) {
            const DockItem& matched = targetItems[*match];
            available[*match] = false;
            copy.id = matched.id;
            if (copy.kind == ItemKind::runningApps) {
                for (std::string_view scopeKey : runningScopeKeys) {
                    const std::string key(scopeKey);
                    if (auto value = matched.options.find(key); value != matched.options.end()) {
                        copy.options[key] = value->second;
                    } else {
                        // A scope option the matched item lacks is removed too, or the source
                        // Dock's value would slip in.
                        copy.options.erase(key);
                    }
                }
            }
        } else {
            // Nothing to take over: the item gets an id of its own and loses the source Dock's
            // scope, and the call below is given the target Dock's activeSpaceOnly instead.
            copy.id = uuids.next();
            if (copy.kind == ItemKind::runningApps) {
                for (std::string_view scopeKey : runningScopeKeys) copy.options.erase(std::string(scopeKey));
            }
        }
        copy.applyDefaultRunningAppsScope(ItemsMode::shared, target.behavior.activeSpaceOnly,
                                          DockItem::sharedModeListsAllDisplays);
        result.push_back(std::move(copy));
    }
    return result;
}

}  // namespace

// Doubles as the test for taking part in synchronization: a Dock with no display, several
// displays, an empty id or allDisplays yields none and keeps its list untouched.
std::optional<std::string> singleDisplayID(const DockConfig& dock) {
    if (dock.displayIDs.size() != 1) return std::nullopt;
    const std::string& display = dock.displayIDs.front();
    if (display.empty() || display == DockConfig::allDisplays) return std::nullopt;
    return display;
}

std::optional<std::string> sharedIdentity(const DockItem& item) {
    if (auto found = item.options.find(sharedKeyName()); found != item.options.end()) return found->second;
    return std::nullopt;
}

// Changes `config` in place and only reads `previous`. True means the lists were rebuilt, even if
// they came out the same.
bool synchronizeDisplayItems(AppConfig& config, const AppConfig& previous, const std::optional<Uuid>& sourceDockID,
                             UuidGenerator& uuids) {
    if (config.itemsMode != ItemsMode::shared) return false;

    std::vector<std::size_t> group;
    for (std::size_t index = 0; index < config.docks.size(); ++index) {
        if (singleDisplayID(config.docks[index])) group.push_back(index);
    }
    std::unordered_map<Uuid, const std::vector<DockItem>*> previousLists;
    for (const DockConfig& dock : previous.docks) {
        if (singleDisplayID(dock)) previousLists.try_emplace(dock.id, &dock.items);
    }
    auto previousList = [&](std::size_t index) -> const std::vector<DockItem>* {
        auto found = previousLists.find(config.docks[index].id);
        return found == previousLists.end() ? nullptr : found->second;
    };

    std::optional<std::size_t> changedDock;
    bool newDock = false;
    // With several edited Docks the first in configuration order counts. A Dock without an earlier
    // list is new, not edited.
    for (std::size_t index : group) {
        const std::vector<DockItem>* before = previousList(index);
        if (!before) {
            newDock = true;
        } else if (!changedDock && *before != config.docks[index].items) {
            changedDock = index;
        }
    }

    // Switching to shared mode or adding a Dock is enough to go on, even when no list was edited.
    if (!sourceDockID && !changedDock && previous.itemsMode == ItemsMode::shared && !newDock) return false;
    if (group.empty()) return false;

    // The source is the named Dock, else the edited one, else the first that had a list before,
    // else the first of the group. So with a new Dock A ahead of an unchanged Dock B, B is the
    // source and A receives its items. A named Dock outside the group is passed over.
    std::optional<std::size_t> source;
    if (sourceDockID) {
        for (std::size_t index : group) {
            if (config.docks[index].id == *sourceDockID) {
                source = index;
                break;
            }
        }
    }
    if (!source) source = changedDock;
    if (!source) {
        for (std::size_t index : group) {
            if (previousList(index)) {
                source = index;
                break;
            }
        }
    }
    if (!source) source = group.front();

    DockConfig& sourceDock = config.docks[*source];

    // Which item owned each key before the edit; the earliest carrier wins.
    std::map<std::string, Uuid> keyOwners;
    if (const std::vector<DockItem>* before = previousList(*source)) {
        for (const DockItem& item : *before) {
            if (auto key = sharedIdentity(item)) keyOwners.try_emplace(*key, item.id);
        }
    }
    // Tells a duplicate from a successor. If Y carries the key of X and X is still listed, Y gets
    // a key from its own id; if X is gone, Y keeps the key, and the other Docks' items stay
    // matched to it.
    std::unordered_set<Uuid> currentIDs;
    for (const DockItem& item : sourceDock.items) currentIDs.insert(item.id);

    std::set<std::string> usedKeys;
    for (DockItem& item : sourceDock.items) {
        std::string key = sharedIdentity(item).value_or(std::string());
        if (key.empty()) {
            key = item.id.text();
        } else if (auto owner = keyOwners.find(key);
                   owner != keyOwners.end() && owner->second != item.id && currentIDs.contains(owner->second)) {
            // A copy of an item that is still in the list: the copy becomes an item of its own.
            key = item.id.text();
        }
        // Of items sharing a key the first keeps it, since itemsMatching can pair a keyed target
        // item with just one of them.
        if (usedKeys.contains(key)) {
            key = uuids.next().text();
        } else {
            usedKeys.insert(key);
        }
        item.options[sharedKeyName()] = key;
        item.applyDefaultRunningAppsScope(ItemsMode::shared, sourceDock.behavior.activeSpaceOnly,
                                          DockItem::sharedModeListsAllDisplays);
    }

    for (std::size_t index : group) {
        if (index == *source) continue;
        // The new list is complete before it replaces the old one it was matched against; target
        // items that found no match are gone afterwards.
        config.docks[index].items = itemsMatching(sourceDock.items, config.docks[index], uuids);
    }
    return true;
}

}  // namespace zavorovu
