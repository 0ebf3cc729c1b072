#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/ItemsMode.h"

namespace veskadock {

// The build's distribution channel: the store build never touches the system Dock.
enum class Distribution { direct, appStore };

// Every Dock with the same items, or one full Dock and the others with their open
// applications only.
enum class StartingLayout { sameEverywhere, perDisplay };

// The Docks a new user gets: on which displays, at which edge, in which display mode
// and with which items. Pure: it reads nothing but its inputs.
namespace StartingPlan {

struct Inputs {
    StartingLayout layout = StartingLayout::sameEverywhere;
    std::vector<DisplayInfo> displays;
    Distribution distribution = Distribution::direct;
    // The system Dock's pinned items; none when they could not be read.
    std::optional<std::vector<zavorovu::DockItem>> systemItems;
    bool hidesSystemDock = true;
    bool addsDownloads = false;
    // The user's home folder, where "Downloads" is.
    std::string homeFolder;
    // Applications of this desktop that a start without the system Dock's items puts
    // after the Finder (the web browser and the terminal).
    std::vector<zavorovu::DockItem> starterApplications;
};

// The items with a running-applications item (after the last application or Finder)
// and a Trash when they lack one; Finder and Trash named by their kind.
std::vector<zavorovu::DockItem> withOpenApps(std::vector<zavorovu::DockItem> items, zavorovu::ItemsMode itemsMode,
                                             Distribution distribution, zavorovu::UuidGenerator& uuids);

// One Dock per chosen display, in the order of the displays; every item of every Dock
// has an id of its own.
std::vector<zavorovu::DockConfig> docks(const Inputs& inputs, zavorovu::UuidGenerator& uuids);

// The Downloads stack a plan adds when asked.
zavorovu::DockItem downloadsStack(const std::string& homeFolder, zavorovu::UuidGenerator& uuids);

}  // namespace StartingPlan

}  // namespace veskadock
