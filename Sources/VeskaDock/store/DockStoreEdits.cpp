// The store's edits of Docks and items.

#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"

#include "VeskaDock/store/OpenPanel.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDock/store/WindowFeedbackState.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "ZavoRovu/foundation/ByteText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ModelTexts.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/operations/ComponentAvailability.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/operations/DockOperations.h"
#include "ZavoRovu/operations/NotchSlots.h"
#include "ZavoRovu/operations/PermissionExperience.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Uuid;

namespace {

bool holdsItem(const DockConfig& dock, const Uuid& itemID) {
    return std::any_of(dock.items.begin(), dock.items.end(), [&](const DockItem& item) { return item.id == itemID; });
}

// Gives end() when the Dock has no such item. Callers that insert there append instead; a caller
// that erases or writes must know that the item exists.
std::vector<DockItem>::iterator findItem(DockConfig& dock, const Uuid& itemID) {
    return std::find_if(dock.items.begin(), dock.items.end(), [&](const DockItem& item) { return item.id == itemID; });
}

// Gives a later repeat of an item id a fresh one, so that one change that adds the same
// item to several Docks leaves each Dock its own item.
void renewRepeatedItemIDs(AppConfig& config, zavorovu::UuidGenerator& uuids) {
    // One set spans all Docks, so the first holder in configuration order keeps the id. If item X
    // was added to three Docks, the first keeps X and the other two get new ids.
    std::unordered_set<Uuid> seen;
    for (DockConfig& dock : config.docks) {
        for (DockItem& item : dock.items) {
            while (!seen.insert(item.id).second) item.id = uuids.next();
        }
    }
}

// A Dock to be added must own its ids and not take another Dock's global shortcut; a
// Dock made from a template or a copy may carry both from the Dock it came from.
void makeIndependent(DockConfig& dock, const AppConfig& config, zavorovu::UuidGenerator& uuids) {
    std::unordered_set<Uuid> dockIDs;
    std::unordered_set<Uuid> itemIDs;
    for (const DockConfig& existing : config.docks) {
        dockIDs.insert(existing.id);
        for (const DockItem& item : existing.items) itemIDs.insert(item.id);
    }
    while (dock.id.isNil() || dockIDs.contains(dock.id)) dock.id = uuids.next();
    // The set takes in the new Dock's own ids as the loop goes, so a repeat within that Dock is
    // renewed just like a clash with another Dock.
    for (DockItem& item : dock.items) {
        while (item.id.isNil() || !itemIDs.insert(item.id).second) item.id = uuids.next();
    }
    // A key of -1 means that no shortcut is set, so there is nothing to compare; without this
    // return, two Docks without shortcuts could count as a clash.
    if (dock.behavior.shortcutKey == -1) return;
    // Key and modifiers must both match. The same key with other modifiers is a different shortcut
    // and is kept.
    const bool taken = std::any_of(config.docks.begin(), config.docks.end(), [&](const DockConfig& existing) {
        return existing.behavior.shortcutKey == dock.behavior.shortcutKey &&
               existing.behavior.shortcutModifiers == dock.behavior.shortcutModifiers;
    });
    if (taken) {
        dock.behavior.shortcutKey = -1;
        dock.behavior.shortcutLabel.clear();
    }
}

bool equalsIgnoringASCIICase(std::string_view text, std::string_view lower) {
    // The sizes are compared first, which keeps std::equal from reading past the end of the second
    // text. Only the first text is folded, so the second must already be in lower case: "APP"
    // matches "app", but "app" does not match "APP".
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The item a dropped or chosen file becomes; a path that leads to a folder, also
// through a link, becomes a folder. The path stays exact; the name is text, with the
// bytes of a file name that are none escaped.
DockItem itemForPath(const std::string& path, zavorovu::ItemsMode mode, zavorovu::FileSystem& fileSystem,
                     zavorovu::UuidGenerator& uuids, const DockStore::ApplicationNames& names) {
    // With a trailing slash the path would have an empty file name, and so neither extension nor
    // stem. "/Apps/Foo.app/" is examined as "/Apps/Foo.app", while "/" alone stays as it is. The
    // item still gets the path as it was passed in.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
    const std::filesystem::path file(trimmed);
    const std::string extension = file.extension().string();
    ItemKind kind = ItemKind::file;
    // The extension comes with its dot, so a size of 1 is a bare dot, as in "Foo.", and does not
    // count. This test comes before the folder test because an application bundle is itself a
    // directory and would otherwise become a folder item.
    if (extension.size() > 1 &&
        equalsIgnoringASCIICase(std::string_view(extension).substr(1), OpenPanel::applicationExtension)) {
        kind = ItemKind::app;
    } else if (OpenPanel::leadsToFolder(fileSystem, trimmed)) {
        kind = ItemKind::folder;
    }
    // An application is called what its entry calls it, as the welcome flow's items are.
    if (kind == ItemKind::app && names)
        if (std::optional<std::string> name = names(path); name && !name->empty())
            return DockItem(kind, std::move(*name), path, mode, uuids);
    // The name is the file name without its last extension: "/Docs/plan.txt" is shown as "plan".
    // Applications also end up here when no name lookup is set or it yields nothing.
    return DockItem(kind, zavorovu::bytetext::shown(file.stem().string()), path, mode, uuids);
}

}  // namespace

// Hands out a copy, so changing the result does not change the store. An id that no longer matches
// a Dock gives the same empty result as no selection.
std::optional<DockConfig> DockStore::selected() const {
    if (!selectedID_) return std::nullopt;
    const DockConfig* dock = findDock(config_, *selectedID_);
    return dock ? std::optional(*dock) : std::nullopt;
}

// The configuration as it should be shown: with a Focus selection in force, that selection applied
// to the stored configuration, otherwise the stored one unchanged. config_ itself is not altered.
AppConfig DockStore::presentationConfig() const {
    const auto selection = visibilityFocusSelection();
    return selection ? selection->applying(config_) : config_;
}

// Pins an application to a Dock in front of the item named by place. Returns false without an edit
// while file operations are closing, for anything but an application with a target, for an unknown
// Dock, or if the Dock already holds that application. True means that the new item was found in
// the Dock after the edit.
bool DockStore::pinContextApplication(const DockItem& item, const Uuid& dock, const std::optional<Uuid>& place) {
    // Copies: the arguments may be parts of the configuration the edit replaces.
    const Uuid dockID = dock;
    const std::optional<Uuid> before = place;
    if (fileOperations().fileOperationsClosing() || item.kind != ItemKind::app || item.target.empty()) return false;
    const DockConfig* shown = findDock(config_, dockID);
    if (!shown) return false;
    // The same file however its path is spelled: "." and ".." resolved, no trailing slash.
    const auto standard = [](const std::string& path) {
        // Works on the text alone and does not follow links. "/Apps/./Foo.app/" first becomes
        // "/Apps/Foo.app/" and then, without its slash, "/Apps/Foo.app".
        std::string normal = std::filesystem::path(path).lexically_normal().string();
        while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
        return normal;
    };
    const std::string wanted = standard(item.target);
    for (const DockItem& pinned : shown->items)
        if (pinned.kind == ItemKind::app && standard(pinned.target) == wanted) return false;
    DockItem pinned = item;
    // The fresh id keeps the pinned item apart from the one it was copied from, and lets the check
    // at the end recognize exactly this item.
    pinned.id = uuids_.next();
    edit(dockID, [&](DockConfig& changed) {
        // Without a place, or with one that is not in the Dock, the search ends at end() and the
        // item is appended.
        const auto at = std::find_if(changed.items.begin(), changed.items.end(),
                                     [&](const DockItem& other) { return before && other.id == *before; });
        changed.items.insert(at, pinned);
    });
    // Looked up again, because the edit may have replaced the Docks that the earlier pointer led
    // to.
    const DockConfig* now = findDock(config_, dockID);
    return now && std::any_of(now->items.begin(), now->items.end(),
                              [&](const DockItem& other) { return other.id == pinned.id; });
}

// Appends the item to the given Dock or, without one, to the selected Dock. A missing Dock or an
// unavailable component is reported through the message. True is returned only if the
// configuration changed and the Dock now holds the item's id.
bool DockStore::addItem(const DockItem& item, std::optional<Uuid> dockID) {
    const std::optional<Uuid> target = dockID ? dockID : selectedID_;
    const DockConfig* dock = target ? findDock(config_, *target) : nullptr;
    if (!dock) {
        setMessage(zavorovu::L(zavorovu::texts::dockRemoved));
        return false;
    }
    const auto availability = zavorovu::ComponentInsertion::availability(item.kind, dock, std::nullopt);
    if (!availability.isAvailable()) {
        setMessage(availability.message().value_or(std::string()));
        return false;
    }
    // A snapshot to compare with, since a change that was not taken leaves the configuration equal
    // to it.
    const AppConfig before = config_;
    mutate([&](AppConfig& config) {
        if (DockConfig* changed = findDock(config, *target)) changed->items.push_back(item);
    });
    if (config_ == before) return false;
    const DockConfig* now = findDock(config_, *target);
    return now && holdsItem(*now, item.id);
}

void DockStore::addDock() {
    // The defaults serve as a template for each new Dock. Their ids must therefore be renewed, or
    // two Docks made this way would share them.
    DockConfig dock = config_.defaults;
    dock.id = uuids_.next();
    for (DockItem& item : dock.items) item.id = uuids_.next();
    // The shortcut is dropped in any case, whereas makeIndependent drops it only if another Dock
    // uses it.
    dock.behavior.shortcutKey = -1;
    dock.behavior.shortcutLabel.clear();
    dock.name = config_.uniqueDockName(zavorovu::DockConfig::defaultName());
    if (dock.items.empty()) {
        for (ItemKind kind : {ItemKind::finder, ItemKind::runningApps, ItemKind::trash})
            dock.items.emplace_back(kind, std::nullopt, std::string(), config_.itemsMode, uuids_);
    }
    // A Dock that neither hides itself nor reserves space floats, and its height depends on the
    // number of existing Docks, so that new ones do not all lie on one spot. With 0, 1, 2 and 3
    // Docks y is 0.25, 0.40, 0.55 and 0.70; with 4 it starts again at 0.25.
    if (!dock.behavior.autoHide && !dock.behavior.reserveSpace) {
        dock.placement.edge = zavorovu::Edge::floating;
        const double stagger = static_cast<double>(config_.docks.size() % 4);
        dock.placement.y = std::min(0.25 + 0.15 * stagger, 0.8);
    }
    const Uuid id = dock.id;
    mutate([&](AppConfig& config) { config.docks.push_back(dock); });
    setSelectedID(id);
}

// Adds a prepared Dock after giving it a free name, ids of its own and its notch slots. Returns
// the id it ended up with, which can differ from the one passed in, or nothing if the Dock was not
// added.
std::optional<Uuid> DockStore::createDock(DockConfig dock, const ConfigChange& alongside) {
    dock.name = config_.uniqueDockName(dock.name);
    makeIndependent(dock, config_, uuids_);
    // The slots are settled before the configuration is touched, so an error here only leaves a
    // message.
    try {
        dock = zavorovu::NotchSlots::allocating(dock, config_);
    } catch (const zavorovu::ConfigError& error) {
        setMessage(error.message());
        return std::nullopt;
    }
    const AppConfig before = config_;
    // The accompanying change and the new Dock go in as one change. It runs first and so does not
    // yet see the new Dock.
    mutate([&](AppConfig& config) {
        if (alongside) alongside(config);
        config.docks.push_back(dock);
    });
    if (std::none_of(config_.docks.begin(), config_.docks.end(),
                     [&](const DockConfig& made) { return made.id == dock.id; }) ||
        config_ == before)
        return std::nullopt;
    setSelectedID(dock.id);
    flush();
    return dock.id;
}

// Removes the Dock and then what refers to it. Each follow-up step reads the configuration, so
// they come after the change: an editing session on a Dock that is gone is ended, and the
// selection is repaired last.
void DockStore::removeDock(const Uuid& dockID) {
    mutate([&](AppConfig& config) {
        std::erase_if(config.docks, [&](const DockConfig& dock) { return dock.id == dockID; });
    });
    forgetDockVisibility(dockID);
    reconcileDockEditing();
    repairSelection();
}

// Drops the Dock's entries from the hidden set, the hiding sources and the Focus overrides. Each
// is copied, changed and handed to its setter, and a setter is called only if there was an entry
// to remove.
void DockStore::forgetDockVisibility(const Uuid& dockID) {
    if (hiddenDocks_.contains(dockID)) {
        DockIDSet hidden = hiddenDocks_;
        hidden.erase(dockID);
        setHiddenDocks(std::move(hidden));
    }
    if (dockHiddenSources_.contains(dockID)) {
        DockVisibilitySources sources = dockHiddenSources_;
        sources.erase(dockID);
        setDockHiddenSources(std::move(sources));
    }
    if (focusVisibilityOverrides_.contains(dockID)) {
        FocusVisibilityOverrides overrides = focusVisibilityOverrides_;
        overrides.erase(dockID);
        setFocusVisibilityOverrides(std::move(overrides));
    }
}

void DockStore::duplicate() {
    if (!selectedID_) return;
    // The copy goes through createDock, which settles its name, ids and shortcut against the
    // existing Docks and selects it. An empty result from duplicateDock adds nothing.
    if (std::optional<DockConfig> copy = config_.duplicateDock(*selectedID_, uuids_)) createDock(std::move(*copy));
}

void DockStore::copySettings(const DockConfig& dock, std::optional<std::string> displayID) {
    // The clipboard is filled before the feedback is sent. The same text then goes out twice, as
    // the message beside the Dock and as window feedback tied to this Dock and display.
    setSettingsClipboard(zavorovu::DockSettingsClipboard(dock));
    const std::string text = zavorovu::L("已复制外观与交互设置。");
    setMessageBesideDock(text);
    windowFeedback().setWindowOpeningFeedback(WindowOpeningFeedback{
        uuids_.next(), dock.id, text, std::nullopt, WindowOpeningOrigin{std::move(displayID), std::nullopt, false}});
}

void DockStore::pasteSettings(const Uuid& dockID) {
    if (!settingsClipboard_) return;
    const zavorovu::DockSettingsClipboard clipboard = *settingsClipboard_;
    // The clipboard is not cleared, so the same settings can be pasted into several Docks.
    edit(dockID, [&](DockConfig& dock) { dock = clipboard.applying(dock); });
}

// Moves an item within its Dock or to another one, in front of the item named by before or to the
// end. Nothing happens if the item or the target Dock is unknown.
void DockStore::moveItem(const Uuid& itemID, const Uuid& dockID, const std::optional<Uuid>& before) {
    if (before && *before == itemID) return;
    const auto source = std::find_if(config_.docks.begin(), config_.docks.end(),
                                     [&](const DockConfig& dock) { return holdsItem(dock, itemID); });
    const DockConfig* target = findDock(config_, dockID);
    if (source == config_.docks.end() || !target) return;

    const DockItem item = *std::find_if(source->items.begin(), source->items.end(),
                                        [&](const DockItem& candidate) { return candidate.id == itemID; });
    // Only a move to another Dock asks whether the component may be inserted; reordering adds
    // nothing to the Dock.
    if (source->id != target->id) {
        const auto availability = zavorovu::ComponentInsertion::availability(item.kind, target, std::nullopt);
        if (!availability.isAvailable()) {
            setMessage(availability.message().value_or(std::string()));
            return;
        }
    }

    // The move is worked out on a copy. The iterator belongs to config_, so its index is used to
    // find the same Dock in the copy.
    AppConfig moved = config_;
    DockConfig& from = moved.docks[static_cast<std::size_t>(source - config_.docks.begin())];
    from.items.erase(findItem(from, itemID));
    DockConfig& into = *findDock(moved, dockID);
    // Searched after the removal, because erasing invalidates positions in the same list. Moving C
    // before A in [A, B, C] leaves [A, B] and then gives [C, A, B]. If before is not in the target
    // Dock, the item goes to the end.
    auto position = before ? findItem(into, *before) : into.items.end();
    into.items.insert(position, item);
    // An item put back where it was, such as A before B in [A, B, C], gives an equal configuration
    // and causes no change.
    if (moved != config_) mutate([&](AppConfig& config) { config = moved; });
}

void DockStore::transferItems(const std::set<Uuid>& itemIDs, const std::set<Uuid>& dockIDs, bool move) {
    std::optional<AppConfig> result;
    try {
        // The result is computed in full before anything is stored, so a ConfigError leaves the
        // configuration alone and only its message is shown.
        result = zavorovu::transferringItems(config_, itemIDs, dockIDs, move, uuids_);
    } catch (const zavorovu::ConfigError& error) {
        setMessage(error.message());
        return;
    }
    if (*result == config_) return;
    const AppConfig before = config_;
    mutate([&](AppConfig& config) { config = *result; });
    // The message offers an undo, so it is set only when the configuration really changed.
    if (config_ == before) return;
    setMessage(zavorovu::L(move ? "已移动组件，可以撤销。" : "已复制组件，可以撤销。"));
}

void DockStore::addURLs(const std::vector<std::string>& paths, std::optional<Uuid> dockID,
                        const std::optional<Uuid>& before) {
    const std::optional<Uuid> target = dockID ? dockID : selectedID_;
    if (!target) return;
    // The items are built before the change, which keeps the file lookups out of it.
    std::vector<DockItem> items;
    items.reserve(paths.size());
    zavorovu::FileSystem& fileSystem = file_.backups().files().fileSystem();
    for (const std::string& path : paths)
        items.push_back(itemForPath(path, config_.itemsMode, fileSystem, uuids_, applicationNames_));
    // All paths go in as one change and keep their order. A Dock that no longer exists leaves the
    // configuration alone, and a before that is not found means the end of the list.
    mutate([&](AppConfig& config) {
        DockConfig* dock = findDock(config, *target);
        if (!dock) return;
        auto position = before ? findItem(*dock, *before) : dock->items.end();
        dock->items.insert(position, items.begin(), items.end());
    });
}

void DockStore::pickFiles(bool apps, bool folders, std::optional<Uuid> dockID) {
    if (!openPanel_) return;
    OpenPanelRequest request;
    request.title = zavorovu::L(apps ? "选择应用程序" : folders ? "选择文件夹" : "添加文件或文件夹");
    request.allowsMultipleSelection = true;
    request.canChooseDirectories = true;
    // Files can be chosen unless folders are asked for, also for applications. If both flags are
    // set, the title is the one for applications but files stay excluded.
    request.canChooseFiles = !folders;
    if (apps) {
        request.directory = std::string(OpenPanel::applicationsFolder);
        request.applicationsOnly = true;
    }
    const auto chosen = openPanel_->run(request);
    // No result means that there is nothing to add; this is not reported as an error.
    if (!chosen) return;
    addURLs(*chosen, dockID, std::nullopt);
}

void DockStore::configureItem(const Uuid& dockID, const Uuid& itemID) {
    setSelectedID(dockID);
    SettingsRequestState& requests = *settingsRequestState_;
    const std::int64_t current = requests.managerPageRequest();
    // The number goes up so that a repeated request differs from the last one. It stops at the
    // largest value, since going past it would be a signed overflow.
    requests.setManagerPageRequest(current == std::numeric_limits<std::int64_t>::max() ? current : current + 1);
    requests.setRequestedEditor(ItemEditorRequest{dockID, itemID});
}

// Applies one change to a Dock or, while items are shared, to all single-display Docks. The change
// can therefore run several times in one call and must not rely on running once.
void DockStore::editDockSettings(const Uuid& dockID, const DockChange& change) {
    const DockConfig* edited = findDock(config_, dockID);
    // The single-display Docks show one list and one look while items are shared; any
    // other Dock keeps its own settings.
    if (config_.itemsMode != zavorovu::ItemsMode::shared || !edited || !zavorovu::singleDisplayID(*edited)) {
        edit(dockID, change);
        return;
    }
    mutate([&](AppConfig& config) {
        for (DockConfig& dock : config.docks) {
            if (zavorovu::singleDisplayID(dock)) change(dock);
        }
        // Comes after the loop, when every Dock has had the change and repeated item ids can be
        // seen across all of them.
        renewRepeatedItemIDs(config, uuids_);
    });
}

void DockStore::changeDockEdge(const Uuid& dockID, zavorovu::Edge edge, const std::optional<std::string>& displayID) {
    const auto setEdge = [edge](zavorovu::Placement& placement) { placement.edge = edge; };
    // With shared items and several Docks the edge is set on all of them, including those not tied
    // to one display, and without a display id. Otherwise only the named Dock is changed, for the
    // display passed in.
    if (config_.itemsMode == zavorovu::ItemsMode::shared && config_.docks.size() > 1) {
        mutate([&setEdge](AppConfig& config) {
            for (DockConfig& dock : config.docks) dock.updatePlacement(std::nullopt, setEdge);
        });
        return;
    }
    edit(dockID, [&](DockConfig& dock) { dock.updatePlacement(displayID, setEdge); });
}

void DockStore::editItem(const Uuid& dockID, const Uuid& itemID, const ItemChange& change) {
    const DockConfig* dock = findDock(config_, dockID);
    if (!dock) return;
    const auto stored =
        std::find_if(dock->items.begin(), dock->items.end(), [&](const DockItem& item) { return item.id == itemID; });
    if (stored == dock->items.end()) return;
    // The change works on a copy, so an edit that turns out to be unavailable can be dropped
    // without a trace in the configuration.
    DockItem changed = *stored;
    change(changed);
    // Judged by the kind after the change, as the edit may turn the item into another kind. The
    // item's id is passed along because it already sits in this Dock, unlike in addItem.
    const auto availability = zavorovu::ComponentInsertion::availability(changed.kind, dock, itemID);
    if (!availability.isAvailable()) {
        setMessage(availability.message().value_or(std::string()));
        return;
    }
    if (changed == *stored) return;
    edit(dockID, [&](DockConfig& target) {
        if (auto item = findItem(target, itemID); item != target.items.end()) *item = changed;
    });
}

// Applies the choices of the starting setup as one change: Docks, items mode and preferences. If
// the change is not taken it returns false, and visibility, selection and the pending flag stay as
// they were.
bool DockStore::completeStartingSetup(const StartingSetup& setup) {
    namespace keys = zavorovu::PreferenceKeys;
    std::vector<Uuid> removed;
    // Noted before the change, because clearing the list loses the ids whose visibility must be
    // forgotten later.
    if (setup.replaceDocks)
        for (const DockConfig& dock : config_.docks) removed.push_back(dock.id);
    std::vector<Uuid> added;
    const bool taken = mutate(
        [&](AppConfig& config) {
            // Starts empty each time the change runs, so the list holds only the ids of the latest
            // run.
            added.clear();
            if (setup.replaceDocks) config.docks.clear();
            config.itemsMode = setup.itemsMode;
            // Concerns the Docks that were kept; after a replacement the list is empty here and
            // the loop does nothing.
            if (setup.itemsMode == zavorovu::ItemsMode::separate) {
                for (DockConfig& dock : config.docks) {
                    if (!zavorovu::singleDisplayID(dock)) continue;
                    for (DockItem& item : dock.items)
                        item.applyDefaultRunningAppsScope(zavorovu::ItemsMode::separate, dock.behavior.activeSpaceOnly,
                                                          true);
                }
            }
            // Each Dock is fitted against the configuration including those just added, so two
            // setup Docks of the same name end up with different names. The id is noted only after
            // makeIndependent, which may have replaced it.
            for (DockConfig dock : setup.docks) {
                dock.name = config.uniqueDockName(dock.name);
                makeIndependent(dock, config, uuids_);
                dock = zavorovu::NotchSlots::allocating(dock, config);
                added.push_back(dock.id);
                config.docks.push_back(std::move(dock));
            }
            // A missing or empty value removes the key, so a choice from before does not linger.
            const auto assign = [&](std::string_view key, const std::optional<std::string>& value) {
                if (value && !value->empty())
                    config.preferences.insert_or_assign(std::string(key), *value);
                else
                    config.preferences.erase(std::string(key));
            };
            assign(keys::macOSDockDisplay, setup.systemDockDisplay);
            // Without the lock the key is removed, even if a display was chosen for the macOS
            // Dock.
            assign(keys::macOSDockLockDisplay,
                   setup.locksSystemDock ? setup.systemDockDisplay : std::optional<std::string>());
            // There are three cases: no choice leaves the preference as it is, true stores "true",
            // and false removes the key.
            if (setup.hidesSystemDock)
                assign(keys::deepHideNativeDock,
                       *setup.hidesSystemDock ? std::optional<std::string>("true") : std::nullopt);
            config.preferences.insert_or_assign(std::string(zavorovu::PermissionExperience::preferenceKey),
                                                std::string(zavorovu::PermissionExperience::introductionVersion));
            // Removed within the same change, so the stored configuration does not hold the new
            // Docks and still count as unfinished. The store's own flag follows below.
            config.preferences.erase(std::string(keys::setupPending));
        },
        // With shared items the new Docks' list is the one every Dock keeps.
        setup.itemsMode == zavorovu::ItemsMode::shared && !setup.docks.empty()
            ? std::optional<Uuid>(setup.docks.front().id)
            : std::nullopt);
    if (!taken) return false;

    // From here on the change has been taken. Visibility goes first, then editing of a Dock that
    // is gone ends, and then the first new Dock is selected.
    for (const Uuid& dockID : removed) forgetDockVisibility(dockID);
    reconcileDockEditing();
    if (!added.empty()) setSelectedID(added.front());
    repairSelection();
    // Until this is cleared, ensureDisplayDocks adds no Docks and beginDockEditing refuses to
    // start.
    setSetupPending(false);
    flush();
    return true;
}

}  // namespace veskadock
