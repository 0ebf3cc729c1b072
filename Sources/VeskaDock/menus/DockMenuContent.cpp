/*
 * Builds the menus of a whole Dock: titles, marks and submenus are worked out at once from the
 * Inputs, while the actions run later, when an entry is chosen. separatorEntries() gives the
 * common entries and backgroundMenu() extends them; operationsMenu() makes a list of its own. The
 * actions hold the store by reference, so the store, and the UUID generator where a divider is
 * added, must outlive the menus. The Inputs themselves are not captured and may be gone by then.
 * Rearranging is offered by both menus, titled through editingHere() and run by
 * beginOrFinishEditing().
 */
#include "VeskaDock/menus/DockMenuContent.h"

#include "VeskaDock/menus/DockMinimizeEffect.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veskadock::dockMenuContent {

using zavorovu::DockConfig;
using zavorovu::DockDisplayMode;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::L;

namespace {

// False without a session, for a session on another Dock and for a quiet one, so dragging an icon
// does not turn the menu titles to their finishing form.
bool editingHere(const DockStore& store, const zavorovu::Uuid& dock) {
    const auto& session = store.editing().dockEditSession();
    return session && session->dock == dock && !session->quiet;
}

// Begins an explicit session on the Dock, or ends the one open on it; read when chosen.
void beginOrFinishEditing(DockStore& store, const zavorovu::Uuid& dock, std::string displayID) {
    // The state is looked at again here, not carried over from the title: if the session ended
    // while the menu was open, choosing the entry begins a new one.
    if (editingHere(store, dock)) {
        if (const auto& session = store.editing().dockEditSession()) store.finishDockEditing(*session);
        return;
    }
    // A quiet session (an icon being dragged) gives way to the explicit one.
    if (const auto session = store.editing().dockEditSession(); session && session->quiet)
        store.finishDockEditing(*session);
    store.beginDockEditing(dock, std::move(displayID), false);
}

// One field of the Dock's behaviour through the store's edit path.
template <class Change>
void editBehavior(DockStore& store, const zavorovu::Uuid& dockID, Change change) {
    store.edit(dockID, [change = std::move(change)](DockConfig& dock) { change(dock.behavior); });
}

// Makes one entry per pair; choosing it stores the key in the string that `field` points to, while
// the title is for display alone. With `handlePosition` and the pair "hidden" and "隐藏", the
// behaviour gets "hidden". The entries are plain buttons, so the value in force is not marked.
DockMenuPtr keyedMenu(DockStore& store, const zavorovu::Uuid& dockID,
                      const std::vector<std::pair<std::string, std::string>>& keysAndTitles,
                      std::string zavorovu::DockBehavior::*field) {
    std::vector<DockMenuItem> items;
    for (const auto& [key, title] : keysAndTitles)
        items.push_back(DockMenuItem::button(L(title), [&store, dockID, key, field] {
            editBehavior(store, dockID, [key, field](zavorovu::DockBehavior& behavior) { behavior.*field = key; });
        }));
    return DockMenu::make(std::move(items));
}

}  // namespace

// A placement kept for that display wins; without a display, or without a placement for it, the
// Dock's general one counts. With a general edge of bottom and a left placement for display A, A
// gives left and display B gives bottom.
Edge edgeInForce(const DockConfig& dock, const std::optional<std::string>& displayID) {
    if (displayID)
        if (const auto found = dock.screenPlacements.find(*displayID); found != dock.screenPlacements.end())
            return found->second.edge;
    return dock.placement.edge;
}

void addDivider(DockConfig& dock, zavorovu::UuidGenerator& uuids) {
    zavorovu::DockItem divider(ItemKind::divider, std::nullopt, std::string(), zavorovu::ItemsMode::separate, uuids);
    // With neither kind present the search stops at end(), and the insert appends. In a Dock of
    // two applications, the running-applications group and the Trash, the divider goes in at index
    // 2.
    const auto before = std::find_if(dock.items.begin(), dock.items.end(), [](const zavorovu::DockItem& item) {
        return item.kind == ItemKind::trash || item.kind == ItemKind::runningApps;
    });
    dock.items.insert(before, std::move(divider));
}

std::vector<DockMenuItem> separatorEntries(const Inputs& inputs) {
    DockStore& store = inputs.store;
    const zavorovu::Uuid id = inputs.dock.id;
    std::vector<DockMenuItem> items;
    // Kept with the action, so the choice sets the mode its title announced even if hiding was
    // changed while the menu was open.
    const bool autoHide = inputs.dock.behavior.autoHide;
    items.push_back(DockMenuItem::button(L(autoHide ? "Turn Hiding Off" : "Turn Hiding On"), [&store, id, autoHide] {
        store.editDockSettings(id, [autoHide](DockConfig& dock) {
            dock.setDisplayMode(autoHide ? DockDisplayMode::persistent : DockDisplayMode::automatic);
        });
    }));
    items.push_back(DockMenuItem::button(
        L(inputs.dock.style.magnification ? "Turn Magnification Off" : "Turn Magnification On"), [&store, id] {
            // Flips what the live Dock has when this runs; the title came from the copy in the
            // Inputs.
            store.editDockSettings(id, [](DockConfig& dock) { dock.style.magnification = !dock.style.magnification; });
        }));
    const Edge current = edgeInForce(inputs.dock, inputs.displayID);
    // A Dock at the top edge has no entry here, so none of the three is marked for it.
    std::vector<DockMenuItem> positions;
    for (const auto& [edge, title] : std::array<std::pair<Edge, const char*>, 3>{
             {{Edge::left, "Left"}, {Edge::bottom, "Bottom"}, {Edge::right, "Right"}}})
        positions.push_back(DockMenuItem::choice(
            L(title), edge == current,
            [&store, id, edge = edge, display = inputs.displayID] { store.changeDockEdge(id, edge, display); }));
    items.push_back(DockMenuItem::menu(L("Position on Screen"), DockMenu::make(std::move(positions))));
    // current() is asked once and its answer held, so the marks in the submenu agree with one
    // another.
    if (const auto& setting = inputs.minimizeEffect)
        if (const std::optional<DockMinimizeEffect> inForce = setting->current()) {
            std::vector<DockMenuItem> effects;
            for (const DockMinimizeEffect effect : allMinimizeEffects())
                effects.push_back(DockMenuItem::choice(
                    L(title(effect)), effect == *inForce,
                    [weak = std::weak_ptr<MinimizeEffectSetting>(setting), effect] {
                        // The menu does not keep the setting alive; if it is gone by now, the
                        // choice does nothing.
                        if (const auto live = weak.lock()) live->apply(effect);
                    }));
            items.push_back(DockMenuItem::menu(L("Minimize using"), DockMenu::make(std::move(effects))));
        }
    items.push_back(DockMenuItem::separator());
    items.push_back(DockMenuItem::button(L("Dock Settings…"), inputs.manage));
    return items;
}

DockMenuPtr backgroundMenu(const Inputs& inputs) {
    DockStore& store = inputs.store;
    const zavorovu::Uuid id = inputs.dock.id;
    std::vector<DockMenuItem> items = separatorEntries(inputs);
    items.push_back(DockMenuItem::separator());
    // front() on an empty list is undefined, hence the test.
    const std::string firstDisplay = inputs.dock.displayIDs.empty() ? std::string() : inputs.dock.displayIDs.front();
    items.push_back(
        DockMenuItem::button(L(editingHere(store, id) ? "Done Rearranging" : "Rearrange Icons"),
                             [&store, id, firstDisplay] { beginOrFinishEditing(store, id, firstDisplay); }));
    items.push_back(DockMenuItem::button(L("Add Folder…"), [&store, id] { store.pickFiles(false, true, id); }));
    // The divider is made inside the edit, when the entry is chosen, and not while the menu is
    // built.
    items.push_back(DockMenuItem::button(L("Add Separator"), [&store, &uuids = inputs.uuids, id] {
        store.editDockSettings(id, [&uuids](DockConfig& dock) { addDivider(dock, uuids); });
    }));
    return DockMenu::make(std::move(items));
}

DockMenuPtr operationsMenu(const Inputs& inputs) {
    DockStore& store = inputs.store;
    const DockConfig& dock = inputs.dock;
    const zavorovu::Uuid id = dock.id;
    std::vector<DockMenuItem> items;
    items.push_back(DockMenuItem::button(
        L(editingHere(store, id) ? "完成编辑" : "编辑 Dock"),
        [&store, id] { beginOrFinishEditing(store, id, std::string()); }, store.displayAllowed(dock)));
    if (inputs.manage) items.push_back(DockMenuItem::button(L("管理这个 Dock…"), inputs.manage));
    items.push_back(DockMenuItem::button(L("复制 Dock"), [&store, id] {
        // duplicate() is given no Dock, so this one has to be selected before the call.
        store.setSelectedID(id);
        store.duplicate();
    }));
    // Captures the whole Dock, not its id: what is copied is the Dock as it was when the menu was
    // built.
    items.push_back(DockMenuItem::button(L("复制外观与交互"), [&store, dock, display = inputs.displayID] {
        store.copySettings(dock, display);
    }));
    // The clipboard is looked at once while the menu is built and again in the action, since it
    // may have changed in between.
    items.push_back(DockMenuItem::button(
        L("粘贴外观与交互"),
        [&store, id] {
            if (store.settingsClipboard()) store.pasteSettings(id);
        },
        store.settingsClipboard().has_value()));
    // The toggle hands over the state wanted, which is stored as it is and not flipped, so a
    // change made meanwhile cannot reverse the choice.
    items.push_back(DockMenuItem::toggle(L("锁定位置"), dock.behavior.positionLocked, [&store, id](bool on) {
        editBehavior(store, id, [on](zavorovu::DockBehavior& behavior) { behavior.positionLocked = on; });
    }));
    // This test and the one for floating placements are independent: a Dock can get the entries of
    // one, of both or of neither.
    if (zavorovu::DockHandleGeometry::hasPinnedPlacement(dock))
        items.push_back(DockMenuItem::menu(
            L("贴边把手位置"), keyedMenu(store, id, {{"start", "起点"}, {"end", "末端"}, {"hidden", "隐藏"}},
                                         &zavorovu::DockBehavior::handlePosition)));
    if (zavorovu::DockHandleGeometry::hasFloatingPlacement(dock)) {
        items.push_back(
            DockMenuItem::toggle(L("常驻显示浮动把手"), dock.behavior.floatingHandleVisible, [&store, id](bool on) {
                editBehavior(store, id,
                             [on](zavorovu::DockBehavior& behavior) { behavior.floatingHandleVisible = on; });
            }));
        // The stored keys do not depend on the orientation, but their titles do: "start" reads as
        // the upper side on a vertical Dock and as the left side otherwise.
        const bool vertical = dock.style.vertical;
        std::vector<std::pair<std::string, std::string>> sides;
        for (std::string_view mode : zavorovu::DockHandleGeometry::modes) {
            const std::string key(mode);
            // The last branch takes any key not named before it, so a mode added to the geometry's
            // list would show as the lower or right side until it has a title here.
            const std::string title = key == "automatic" ? "自动"
                                      : key == "edge"    ? "靠屏幕边缘"
                                      : key == "inward"  ? "向内"
                                      : key == "start"   ? (vertical ? "上侧" : "左侧")
                                                         : (vertical ? "下侧" : "右侧");
            sides.emplace_back(key, title);
        }
        items.push_back(DockMenuItem::menu(L("浮动把手侧向"),
                                           keyedMenu(store, id, sides, &zavorovu::DockBehavior::floatingHandleSide)));
    }
    std::vector<DockMenuItem> modes;
    for (const auto& [mode, title] :
         std::array<std::pair<DockDisplayMode, const char*>, 3>{{{DockDisplayMode::automatic, "自动隐藏"},
                                                                 {DockDisplayMode::persistent, "常驻展示"},
                                                                 {DockDisplayMode::floating, "自由悬浮"}}})
        modes.push_back(DockMenuItem::button(L(title), [&store, id, mode = mode] {
            store.edit(id, [mode](DockConfig& changed) { changed.setDisplayMode(mode); });
        }));
    items.push_back(DockMenuItem::menu(L("显示方式"), DockMenu::make(std::move(modes))));
    // Like copying the settings, this takes the Dock from when the menu was built, whole, as the
    // new defaults.
    items.push_back(DockMenuItem::button(L("用作新 Dock 默认模板"), [&store, dock] {
        store.mutate([&dock](zavorovu::AppConfig& config) { config.defaults = dock; });
    }));
    items.push_back(DockMenuItem::separator());
    items.push_back(
        DockMenuItem::button(L("隐藏这个 Dock"), [&store, id] { store.hideDock(id, DockVisibilitySource::dockMenu); }));
    return DockMenu::make(std::move(items));
}

}  // namespace veskadock::dockMenuContent
