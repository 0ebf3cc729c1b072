#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/menus/AppMenuAccess.h"
#include "VeskaDock/menus/DockMenu.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"

namespace zavorovu {
class UuidGenerator;
}

namespace veskadock {

class DockStore;
class MinimizeEffectSetting;

// The context menu of one Dock item, built from the facts read when it opens: the cell's
// copy of its Dock, its item, what the runtime model says of its application. Rows that
// edit the configuration go through the store and address the Dock and the item by id;
// rows that act on the desktop call the commands they were given, and a row whose command
// is none is left out (or, where the row always stands, disabled).
namespace itemMenuContent {

// A recently used document of the application, as its row shows it.
struct Document {
    std::string title;
    // The file; for a document of the application's own menus, what `openDocument` is
    // handed to choose it there.
    std::string path;

    friend bool operator==(const Document&, const Document&) = default;
};

// One of the application's own commands, as its launcher offers them.
struct ApplicationCommand {
    std::string id;
    std::string title;

    friend bool operator==(const ApplicationCommand&, const ApplicationCommand&) = default;
};

// What rows do on the desktop, each called when its row is chosen.
struct Commands {
    // The cell's Open: its click, the activation of its running application, a launch.
    std::function<void()> open;
    // A window of the list comes forward.
    std::function<void(const WindowInfo&)> raise;
    // Every window of the application comes to the menu's display.
    std::function<void()> gather;
    // Shows a hidden application, hides any other: the state is read again when chosen.
    std::function<void()> showOrHide;
    std::function<void()> hideOthers;
    std::function<void()> quit;
    std::function<void()> forceQuit;
    // The file manager opens a window on the Finder item's folder, else the home folder.
    std::function<void()> newFinderWindow;
    // The item's target, selected in the file manager.
    std::function<void()> reveal;
    // The link's address on the clipboard.
    std::function<void()> copyLink;
    std::function<void()> emptyTrash;
    // The folder a folder menu names, opened in the file manager.
    std::function<void(const std::string& folder)> openFolder;
    // The separator menu's "Dock Settings…".
    std::function<void()> manage;
    // The application opens one of its recent documents.
    std::function<void(const std::string& path)> openDocument;
    // The application runs one of its own commands, by id.
    std::function<void(const std::string& id)> runCommand;
    // The application's own new-document command, chosen in its menus.
    std::function<void()> newDocument;
    // A command of the file manager's own menus; none: its rows are not offered.
    std::function<void(AppMenuCommand)> fileManagerCommand;
    // A new window of the application on the menu's display.
    std::function<void()> newWindow;
};

// The id of the command that stands in the new-document row, and of the one the
// new-window row stands for.
namespace applicationCommandIDs {
constexpr const char* newDocument = "new-document";
constexpr const char* newWindow = "new-window";
}  // namespace applicationCommandIDs

struct Inputs {
    DockStore& store;
    zavorovu::UuidGenerator& uuids;
    // The Dock as the cell has it, and its item.
    zavorovu::DockConfig dock;
    zavorovu::DockItem item;
    // The group item the entry stems from (a running application the Dock does not pin).
    std::optional<zavorovu::Uuid> sourceID{};
    // The display of the bar that shows the menu.
    std::optional<std::string> displayID{};
    // The cell is the tile of a minimized window.
    bool minimizedTile = false;
    // The application (or file manager) the cell stands for runs, and was hidden when the
    // menu was built.
    bool running = false;
    bool hidden = false;
    bool accessibility = false;
    // The application's windows, in the window server's order, and which are minimized.
    std::vector<WindowInfo> windows{};
    std::set<std::uint32_t> minimized{};
    // Some window of the application lies mostly on another display than the menu's.
    bool windowsElsewhere = false;
    // A file or folder is at the item's target.
    bool targetExists = false;
    // The running application's recently used documents, in the order of the menu.
    std::vector<Document> recentDocuments{};
    // The application's own commands, in its order.
    std::vector<ApplicationCommand> applicationCommands{};
    // The new-document command of the application's own menus, with its state there.
    struct NewDocument {
        std::string title;
        bool enabled = true;
    };
    std::optional<NewDocument> newDocument{};
    // The application is one whose new windows the Docks open from the menu.
    bool offersNewWindow = false;
    Commands commands{};
    // The application's new-window rows, shown above its Options whether it runs or not.
    std::vector<DockMenuItem> newWindows{};
    // The separator menu's minimize effect; none: not offered.
    std::shared_ptr<MinimizeEffectSetting> minimizeEffect{};
};

DockMenuPtr itemMenu(const Inputs& inputs);

// An application's "Options": pin or unpin, reveal, copy or move to other Docks.
std::vector<DockMenuItem> options(const Inputs& inputs);
// "Show" or "Hide", with "Hide Others" as its Option alternate.
std::vector<DockMenuItem> visibility(const Inputs& inputs);
// The whole menu of a folder or folder-stack item.
std::vector<DockMenuItem> folderMenu(const Inputs& inputs);
// The application's own commands: the new-document one first, the one the new-window row
// stands for left out while that row is offered.
std::vector<DockMenuItem> applicationCommands(const Inputs& inputs);
// One row per readable window of the application: the front one checked, minimized ones
// with "◆".
std::vector<DockMenuItem> windowList(const Inputs& inputs);

// Every item with that id leaves the Dock found by id in the live configuration, in one
// undoable edit; an unknown Dock or an item already gone changes nothing.
void removeFromDock(DockStore& store, const zavorovu::Uuid& dockID, const zavorovu::Uuid& itemID);
// The Docks of the configuration but that one, in order, disabled and unshown ones too.
std::vector<zavorovu::DockConfig> otherDocks(const zavorovu::AppConfig& config, const zavorovu::Uuid& dockID);

}  // namespace itemMenuContent

}  // namespace veskadock
