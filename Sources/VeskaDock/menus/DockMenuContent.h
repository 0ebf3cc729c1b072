#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/menus/DockMenu.h"
#include "ZavoRovu/model/DockConfig.h"

namespace zavorovu {
class UuidGenerator;
}

namespace veskadock {

class DockStore;
class MinimizeEffectSetting;

// The menus of a whole Dock, built from the Dock as it is when the menu opens. Titles and
// marks read that copy; actions find the Dock by id in the live store when they run.
namespace dockMenuContent {

struct Inputs {
    DockStore& store;
    zavorovu::UuidGenerator& uuids;
    zavorovu::DockConfig dock;
    // The display of the bar that shows the menu.
    std::optional<std::string> displayID;
    // "Dock Settings…" and the operations menu's settings entry; none: the latter is left out.
    std::function<void()> manage;
    // The window manager's minimize effect; none, or one that offers no choice: no
    // "Minimize using".
    std::shared_ptr<MinimizeEffectSetting> minimizeEffect = nullptr;
};

// Hiding, magnification, the position on screen, the minimize effect and the settings:
// the entries that the separator items' menus and the background menu share.
std::vector<DockMenuItem> separatorEntries(const Inputs& inputs);
// The background menu: the separator entries, then rearranging, "Add Folder…" and "Add
// Separator".
DockMenuPtr backgroundMenu(const Inputs& inputs);
// The grip's menu of operations on the whole Dock.
DockMenuPtr operationsMenu(const Inputs& inputs);

// A divider before the Dock's first Trash or running-applications group, else at its end.
void addDivider(zavorovu::DockConfig& dock, zavorovu::UuidGenerator& uuids);
// The edge of the placement the Dock has on that display.
zavorovu::Edge edgeInForce(const zavorovu::DockConfig& dock, const std::optional<std::string>& displayID);

}  // namespace dockMenuContent

}  // namespace veskadock
