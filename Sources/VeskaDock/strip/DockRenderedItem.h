#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Workspace.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A minimized window as a Dock shows it: its own tile before the Trash.
struct MinimizedWindow {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    std::string title;
    zavorovu::Rect bounds;  // window-server space

    friend bool operator==(const MinimizedWindow&, const MinimizedWindow&) = default;
};

// One entry of what a Dock shows: a configured item, or an entry made at run time for a
// running or recent application, a divider or a minimized window. Its id keys the
// strip's cells, the hover names and the drop targets, so it stays the same for as
// long as what it stands for does.
struct DockRenderedItem {
    zavorovu::DockItem item;
    // The application a running-application entry stands for, by the process that
    // presents it now (one application, however many of its processes run).
    platform::RunningApplicationPtr app;
    bool dynamic = false;
    std::optional<zavorovu::Uuid> sourceID;  // the group item that produced the entry
    bool instanceBound = false;
    std::optional<MinimizedWindow> minimizedWindow;
    std::string id;

    bool isRecentAppsDivider() const;

    // The id of an entry: the source's id (empty without one), "/", the item's id.
    static std::string entryID(const std::optional<zavorovu::Uuid>& source, const zavorovu::Uuid& item);
    static DockRenderedItem configured(const zavorovu::DockItem& item);
    static DockRenderedItem recentAppsDivider(const zavorovu::Uuid& source, bool leading);
    // The divider items placed around a group's recents; their ids never change.
    static const zavorovu::DockItem& leadingDivider();
    static const zavorovu::DockItem& trailingDivider();
    // A minimized window's tile, or with no window the divider before the tiles.
    static DockRenderedItem displayItem(zavorovu::ItemKind kind, const std::optional<MinimizedWindow>& window);
    // The item id of a window's tile: derived from its number, so it survives refreshes.
    static zavorovu::Uuid windowItemID(std::uint32_t window);
};

// What the shown list is built from: the runtime model's state at one moment. Every
// reader is a value or a function so that the builder runs without a desktop.
struct RenderedItemSources {
    using Application = platform::RunningApplicationPtr;
    using Options = std::map<std::string, std::string>;

    struct RecentApplication {
        zavorovu::DockItem item;  // an application item; its target is the application's path
        std::string bundleID;
    };
    struct ScreenRecord {
        std::string id;
        zavorovu::Rect frame;  // screen space
    };

    // The running applications of the runtime model.
    std::vector<Application> running;
    // The applications a group item lists (already on the Dock's screen), one per
    // application, in order.
    std::function<std::vector<Application>(zavorovu::ItemKind kind, bool onlySpace, const Options& options)> apps;
    // The stable reference id of a running application under a group item: the same
    // while the application runs, whichever of its processes presents it.
    std::function<zavorovu::Uuid(const Application& application, const zavorovu::Uuid& source)> reference;
    // A path as applications are compared: standardised and its links resolved.
    std::function<std::string(const std::string& path)> pathKey;

    // The bundle identifier of the desktop's file manager, which a file-manager item
    // stands for; none when the desktop names none.
    std::optional<std::string> fileManager;

    bool recentsShown = false;
    std::vector<RecentApplication> recents;
    std::set<std::string> excludedApps;

    std::vector<MinimizedWindow> minimizedWindows;
    bool minimizeToApplication = false;
    bool backgroundTest = false;
    std::optional<std::string> screenIdentity;
    std::optional<std::vector<ScreenRecord>> topology;
};

namespace RenderedItems {

// The entries a Dock shows, in strip order. Ids are unique within the result: a hand-
// edited file can repeat an item id, and a repeat gets a "#n" suffix by its position.
std::vector<DockRenderedItem> build(const zavorovu::DockConfig& dock, bool editing, const RenderedItemSources& sources);

// The lines of an "excludedPaths" option, trimmed, empty ones dropped.
std::vector<std::string> excludedPaths(const RenderedItemSources::Options& options);

// The screen a minimized window belongs to: the largest overlap, a later screen
// winning only with a strictly larger area; no overlap gives the first screen.
std::optional<std::size_t> windowScreen(const zavorovu::Rect& windowServerBounds,
                                        const std::vector<RenderedItemSources::ScreenRecord>& screens);

}  // namespace RenderedItems

}  // namespace veskadock
