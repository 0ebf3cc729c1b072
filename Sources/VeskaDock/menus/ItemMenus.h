#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/menus/DockBubbleMenu.h"
#include "VeskaDock/menus/DockContextMenuAnchor.h"
#include "VeskaDock/menus/ItemMenuContent.h"

#include "VeskaDock/runtime/ApplicationInstances.h"
#include "VeskaDock/store/NoticePlace.h"
#include "VeskaDock/windows/BrowserProfileListing.h"
#include "VeskaDock/windows/MenuListing.h"

namespace platform {
class ApplicationBus;
class MenuBar;
class Scheduler;
class SerialQueue;
class Workspace;
}  // namespace platform

namespace platform::x11 {
struct DesktopEntry;
}

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class BarMenus;
class CellActivationService;
class DockBarContent;
class DockCellActions;
class DockStore;
class PermissionService;
class RecentlyUsedDocuments;
class RuntimeService;
struct DockCell;
struct DockRenderedItem;

// The running instance of an item's application and whether it is hidden: what an open
// menu of the item cannot follow when it changes.
struct MenuApplicationState {
    ApplicationInstanceOwner owner;
    bool hidden = false;

    friend bool operator==(const MenuApplicationState&, const MenuApplicationState&) = default;
};

// Calls `changed` when, a turn after a notice of the runtime model (`notices` calls what it
// is given at each; what it gives back stops it), the state differs from the state at this
// call: a launch, a quit, another instance, hiding or showing. What it gives back stops it.
std::function<void()> followApplicationState(platform::Scheduler& scheduler,
                                             std::function<std::optional<MenuApplicationState>()> now,
                                             const std::function<std::function<void()>(std::function<void()>)>& notices,
                                             std::function<void()> changed);

// The menus of the items of the application's bars: for each entry an anchor that builds
// the entry's menu from what the store and the runtime model say when it opens, and the
// desktop commands its rows run. Main thread.
class ItemMenus final {
public:
    struct Services {
        DockStore& store;
        RuntimeService& runtime;
        platform::Workspace& workspace;
        // Opening, raising, gathering and the file manager, as the cells' clicks do them.
        DockCellActions& cells;
        CellActivationService& activation;
        PermissionService& permissions;
        std::string homeFolder;
        bool backgroundTest = false;
        // Puts text on the clipboard; whether it reads back as written.
        std::function<bool(const std::string&)> copyText;
        // Empties the Trash after asking; none: the row is disabled.
        std::function<void()> emptyTrash;
        // "Dock Settings…", on the display of the Dock that asks.
        std::function<void(const std::string& display)> manage;
        // Where application items' entries are read, and their programs looked for.
        zavorovu::FileSystem* fileSystem = nullptr;
        std::vector<std::string> searchPath{};
        // The desktop's recently-used documents; none: no document rows.
        RecentlyUsedDocuments* recent = nullptr;
        // Where an application started on the bus is handed its documents; none: its Exec.
        platform::ApplicationBus* bus = nullptr;
        // The installed identifier of an application's entry, which names a browser whose
        // new windows the menu opens; none: no new-window row.
        std::function<std::optional<std::string>(const std::string& path)> identify{};
        // The desktop entry of the file manager the Finder item stands for; none: its
        // commands are not offered.
        std::function<std::optional<std::string>()> fileManagerEntry{};
        // The desktop-file id of an application entry; none: not an application.
        std::function<std::optional<std::string>(const std::string& path)> bundleIdentifierAt{};
        // Reads a browser's profiles; none: no browser gets its new-window rows.
        BrowserProfileListing::Read profileRead{};
        // A new window of a browser, for the menu of an item of `dock` shown on `display`.
        std::function<void(const std::string& application, const ChromiumBrowser& browser,
                           const std::optional<ChromiumProfile>& profile, bool privateWindow,
                           const zavorovu::Uuid& dock, const std::optional<std::string>& display)>
            openBrowserWindow{};
        // The menus other applications export, read and pressed on `menuReads`; none: an
        // application's documents come from the recently-used list alone.
        platform::MenuBar* menuBar = nullptr;
        std::shared_ptr<platform::SerialQueue> menuReads{};
        // This process, whose own menus are never read.
        std::int32_t ownPid = 0;
    };

    ItemMenus(BubbleMenus& menus, BarMenus& bars, Services services)
        : menus_(menus), bars_(bars), services_(std::move(services)) {}

    // The anchor of the menu of one of a bar's entries.
    std::unique_ptr<DockMenuAnchor> anchor(DockBarContent& bar, const std::string& entryID);

    const Services& services() const { return services_; }

    // The menu's inputs for an entry of a bar now; none when the entry or its Dock is gone.
    std::optional<itemMenuContent::Inputs> inputs(DockBarContent& bar, const std::string& entryID);

private:
    // The profile rows of one item's menu: read afresh each time the menu opens.
    struct BrowserRows {
        std::shared_ptr<BrowserProfileListing> listing;
        std::optional<BrowserProfileRequest> request;
        bool open = false;
    };
    std::vector<DockMenuItem> newWindowRows(const itemMenuContent::Inputs& inputs, BrowserRows& rows) const;
    // The document rows of one item's menu from its application's own menus: read off the
    // main thread each time the menu opens, shown once the read comes back.
    struct DocumentRequest {
        platform::RunningApplicationPtr application;
        bool trusted = false;
    };
    struct DocumentRows {
        std::shared_ptr<MenuListing<DocumentRequest, DocumentMenu>> listing;
        std::optional<DocumentRequest> request;
        bool open = false;
    };
    AppMenuServices menuServices(bool trusted) const;
    std::optional<itemMenuContent::Inputs> build(DockBarContent& bar, const std::string& entryID, DocumentRows* rows);
    // Whether the application's own menus stand for its recently-used documents; fills the
    // rows from them when so.
    bool menuBarRows(itemMenuContent::Inputs& inputs, const platform::RunningApplicationPtr& application,
                     DocumentRows& rows, const NoticePlace& place);

    itemMenuContent::Commands commands(DockBarContent& bar, const DockRenderedItem& entry, const DockCell& cell,
                                       const platform::RunningApplicationPtr& application);
    // The application item's own rows: recent documents, its commands, the new window.
    void applicationRows(itemMenuContent::Inputs& inputs, DockBarContent& bar, const DockRenderedItem& entry,
                         const platform::RunningApplicationPtr& application, DocumentRows* rows);
    // The actions of the desktop entry at `path` as the menu's own commands, run through it.
    // A command that fails is told beside the menu's Dock (`place`).
    void entryCommands(itemMenuContent::Inputs& inputs, const platform::x11::DesktopEntry& desktop,
                       const std::string& path, const char* leftOut, const NoticePlace& place);

    BubbleMenus& menus_;
    BarMenus& bars_;
    Services services_;
};

}  // namespace veskadock
