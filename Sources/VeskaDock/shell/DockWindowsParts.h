#pragma once

#include "Platform/GlobalHotKeys.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/QtCoordinates.h"
#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "Platform/linux/BoundedFiles.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/DesktopMembership.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/InstalledApplicationIdentity.h"
#include "Platform/linux/XdgBaseDirectories.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/CellActionWiring.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/bar/RemovalLabel.h"
#include "VeskaDock/bar/RemovalShrink.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "VeskaDock/browser/QtPasteboard.h"
#include "VeskaDock/browser/StackBrowserShelf.h"
#include "VeskaDock/browser/StackBrowserView.h"
#include "VeskaDock/docks/DesktopPresentationMonitor.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/DockEdgeReveal.h"
#include "VeskaDock/docks/DockReservation.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/docks/WindowOverlap.h"
#include "VeskaDock/drops/DockTrashWatch.h"
#include "VeskaDock/drops/NearbyDevices.h"
#include "VeskaDock/drops/QtFolderChanges.h"
#include "VeskaDock/drops/QtFolderConflictPrompt.h"
#include "VeskaDock/editing/DockEditPresentation.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/hover/DockIconResizing.h"
#include "VeskaDock/hover/WindowPreviewController.h"
#include "VeskaDock/menus/BarMenus.h"
#include "VeskaDock/menus/DockOverflowBrowser.h"
#include "VeskaDock/menus/ItemMenus.h"
#include "VeskaDock/menus/QtBubbleMenuPanel.h"
#include "VeskaDock/menus/QtDockMenu.h"
#include "VeskaDock/menus/RecentlyUsedDocuments.h"
#include "VeskaDock/reservation/NativeReservationBackend.h"
#include "VeskaDock/reservation/ReservationRecovery.h"
#include "VeskaDock/reservation/WindowReservation.h"
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/shell/DiagnosticParts.h"
#include "VeskaDock/shell/DockWindows.h"
#include "VeskaDock/shell/FreedesktopTrash.h"
#include "VeskaDock/shell/KdeConnectDevices.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/shell/UDisksEject.h"
#include "VeskaDock/shell/VolumeEject.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/systemdock/SystemDockController.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/localization/Localization.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include "VeskaDock/windows/BrowserProfileListing.h"
#include "VeskaDock/windows/QtWindowOpeningPanel.h"
#include "VeskaDock/windows/WindowOpeningBubble.h"
#include "VeskaDock/windows/WindowOpenings.h"

#include <algorithm>
#include <map>
#include <memory>

// How the Docks' windows are put together from the application's services: the desktop,
// the bars and their actions, menus, bubbles and new windows.
namespace veskadock::dockwindows {

// The desktop presentation, window overlap, pointer tracking and the reservation of the
// coordinator, over the platform's services.
void addDesktopParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services, bool displayReview,
                     ReservationEngine& engine);

// The engine that moves other windows out of the reserved strips, what it reaches them
// through, and its record in the data folder; other applications' windows are only
// touched outside a background test and with the Accessibility permission. Windows a
// crashed run left adjusted get their frames back first.
struct ReservationParts {
    ReservationParts(const DockCoordinatorFactory::Services& services, const zavorovu::StorageFiles& storage)
        : live([background = services.backgroundTest, permissions = &services.permissions] {
              return !background && permissions->accessibility();
          }),
          files(storage),
          recovery(files, services.store.directory(), services.platform.reservableWindows()),
          backend(services.scheduler, services.platform.reservableWindows(), live),
          engine(services.scheduler, backend, live) {
        if (services.backgroundTest) return;
        recovery.restore();
        engine.record = [this](const std::map<std::string, WindowReservation::Recorded>& recorded) {
            recovery.write(recorded);
        };
    }

    std::function<bool()> live;
    zavorovu::StorageFiles files;
    ReservationRecovery recovery;
    NativeReservationBackend backend;
    WindowReservation engine;
};

// A real panel window for each entry. Whether a compositor runs is asked each time a panel
// is ordered front: one may start or stop while the application runs.
// What every panel window is made with but its title: whether a compositor blends it,
// read live, so that one started later counts.
QtPanelWindow::Options panelOptions(platform::Platform& platform);

// Makes the panel a member of that Space's desktop alone, and has it remember the desktop,
// so that shown again after it was off screen it comes back there; false when the window
// manager has not put it there (yet).
bool pinToSpace(const SpaceBridge& spaces, PanelWindow& window, std::uint64_t space);

// The pictures every bar shows: one provider, one queue, one cache.
struct BarArtwork {
    BarArtwork(const DockCoordinatorFactory::Services& services, const DockWindowsFactory::IconsMaker& makeIcons,
               zavorovu::FileSystem& fileSystem)
        : icons(makeIcons ? makeIcons(services.backgroundTest) : nullptr),
          queue(icons ? std::make_unique<platform::ThreadedSerialQueue>(services.scheduler,
                                                                        DockWindowsFactory::iconQueueLabel)
                      : nullptr),
          cache(icons ? std::make_unique<IconCache>(*icons, services.scheduler, *queue, IconCache::Preparer{},
                                                    IconCache::browserLister(fileSystem))
                      : nullptr) {}

    std::unique_ptr<platform::IconProvider> icons;
    std::unique_ptr<platform::ThreadedSerialQueue> queue;
    std::unique_ptr<IconCache> cache;
};

// The screens as the Docks know them, the primary first: the identities the Docks'
// clicks name their display by.
std::optional<WindowScreenTopology> dockScreens(const DisplayService& displays, bool backgroundTest);

WindowActions::Environment windowActionsEnvironment(const DockCoordinatorFactory::Services& services,
                                                    const zavorovu::StorageFiles& files, const std::string& homeFolder,
                                                    const DockWindowsFactory::Log& log);

// Where the programs of desktop entries are looked for, as launching them looks.
std::vector<std::string> programSearchPath();

std::optional<std::string> environmentVariable(const char* name);

// The desktop's recently-used list, none when headless: read on a thread of its own.
std::unique_ptr<RecentlyUsedDocuments> recentlyUsed(platform::Scheduler& scheduler, bool background);

// The volumes of the desktop as drops on the Trash see them: UDisks2 on the system bus
// tells which may be ejected; the file systems of the home and data folders always stay.
std::shared_ptr<UDisksEject> desktopVolumes(const zavorovu::StorageFiles& files, const std::string& homeFolder,
                                            const std::string& dataFolder);

// Ejects a dropped volume through UDisks2, GIO's command line where UDisks2 does not know
// it; a volume that is no longer mounted, or no longer ejectable, by its turn is passed over.
std::function<std::optional<std::string>(const std::string&)> volumeEject(std::shared_ptr<UDisksEject> volumes);

// The device of several that files dropped on the phone link go to: the user picks one
// in a menu at the pointer.
std::optional<std::size_t> pickNearbyDevice(const std::vector<NearbyDevices::Device>& devices);

// What clicks on the cells and drops on the bars do, for every bar.
struct BarActions {
    BarActions(const DockCoordinatorFactory::Services& services, const zavorovu::StorageFiles& files,
               const std::string& homeFolder, const StoreDockDrops::Trash& trash, const DockWindowsFactory::Log& log,
               DockCellActions::Hooks::OpenStack openStack)
        : fileSystem(files.fileSystem()),
          windowActions(windowActionsEnvironment(services, files, homeFolder, log)),
          activation(services.scheduler, services.platform.workspace(), services.platform.windowServer(),
                     files.fileSystem(), homeFolder, windowActions),
          cells(services.scheduler, activation,
                cellActionHooks(services.runtime, services.store, log, std::move(openStack)), services.backgroundTest),
          // Headless, no volume is ever ejected: the system bus is not asked.
          volumes(services.backgroundTest ? nullptr : desktopVolumes(files, homeFolder, services.store.directory())),
          // Headless, nothing is sent to a device: the session bus is not asked.
          nearby(services.backgroundTest ? nullptr
                                         : std::make_unique<KdeConnectDevices>(QDBusConnection::sessionBus())),
          spaces(WindowCreationDesktop::Services{
              services.platform.displays(), &services.platform.spaces(),
              [pointer = &services.platform.pointerInput()] { return pointer->location(); }, services.backgroundTest}),
          drops(services.store, activation, files.fileSystem(),
                StoreDockDrops::FileWork{
                    services.scheduler, services.fileQueue, trash, programSearchPath(),
                    &services.platform.applicationBus(),
                    // Headless, no volume is ever ejected.
                    services.backgroundTest
                        ? DockTrashDrop::VolumeRoot()
                        : [volumes = volumes](const std::string& path) { return volumes->volumeRoot(path); },
                    services.backgroundTest ? nullptr : volumeEject(volumes),
                    // A drop stops once the display it came from shows another Space.
                    [this](const std::optional<std::string>& display) { return spaces.context(display); }, nearby.get(),
                    pickNearbyDevice}) {
        // The front-click backends and cycle orders of applications that quit are forgotten.
        pruning = QObject::connect(
            &services.runtime, &RuntimeService::runningChanged,
            [this](const RuntimeService::Applications& running) { windowActions.pruneFrontActions(running); });
    }
    ~BarActions() { QObject::disconnect(pruning); }
    BarActions(const BarActions&) = delete;
    BarActions& operator=(const BarActions&) = delete;

    QMetaObject::Connection pruning;
    zavorovu::FileSystem& fileSystem;
    WindowActions windowActions;
    NativeCellActivation activation;
    DockCellActions cells;
    std::shared_ptr<UDisksEject> volumes;
    std::unique_ptr<NearbyDevices> nearby;
    // The Spaces the displays show, as the drops read them.
    WindowCreationDesktop spaces;
    StoreDockDrops drops;
};

// The minimized windows' tiles show the pictures kept of them.
DockBarServices withMinimizedPictures(DockBarServices bars, MinimizedWindowPictures* pictures);

// What every bar is given.
DockBarServices barServices(const DockCoordinatorFactory::Services& services, IconCache* icons, BarActions& actions,
                            std::function<void(const nlohmann::json&)> frameTrace,
                            std::function<std::optional<platform::DragSource>()> dragSource,
                            const DockWindowsFactory::Log& log);

// Escape as a hot key of its own, for an open bubble that could not take the keyboard and for
// an icon's drag off its Dock, which holds the pointer meanwhile. Each user has a signature.
std::function<std::function<void()>(std::function<void()>)> escapeHotKey(platform::GlobalHotKeys& hotKeys,
                                                                         std::uint32_t signature);

// Return and keypad Enter, without a modifier, as hot keys of their own for an icon's drag
// while its Dock is edited: the drag holds the pointer, and with it the keyboard's focus.
std::function<std::function<void()>(std::function<void()>)> finishHotKeys(platform::GlobalHotKeys& hotKeys,
                                                                          std::uint32_t signature);

// The clipboard of the desktop: whether the text reads back as written.
bool copyText(const std::string& text);

// What an icon dragged off a bar asks of the desktop to be removed: where the Docks are,
// the button read afresh (the drag's end may come before our events of it), the label
// and the Escape key.
DockBarServices withItemRemoval(DockBarServices bars, const DockCoordinatorFactory::Services& services,
                                std::function<std::vector<zavorovu::Rect>()> dockFrames);

// The other volumes' Trashes there are now, by the mount table: the Trash item counts
// and empties them with the home Trash.
DockTrashWatch::VolumeTrashes volumeTrashes(const zavorovu::StorageFiles& files, const std::string& homeTrash);

// "Empty Trash…" of the Trash item: the home Trash and the other volumes' ones emptied
// for good once the user agrees; none without file work or a Trash folder, or in a
// headless run.
std::function<void()> emptyTrash(FileActions* actions, std::string trashFolder, DockTrashWatch::VolumeTrashes volumes,
                                 bool backgroundTest);

// The overflow browsers open now, one per bar at most.
using OverflowBrowsers = std::map<DockBarContent*, std::unique_ptr<DockOverflowBrowser>>;

// The bars' menus and popovers: secondary clicks on a bar's background and grip open their
// menus, the overflow control its browser.
DockBarServices withMenus(DockBarServices bars, BarMenus& menus, ItemMenus& items,
                          const DockCoordinatorFactory::Services& services, std::shared_ptr<OverflowBrowsers> browsers);

// The hover grip's window title: the product's display name and what the window is.
std::string gripTitle(const DockWindowsFactory::BundleInfo& bundleInfo);

// Each entry's bar view and its hover; one icon-size drag for all of them. A floating
// Dock's hover grip is a panel window titled `gripTitle`; a headless run has none.
void addBarParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services,
                 const DockBarServices& bars, const std::string& gripTitle, WindowPreviewController* previews,
                 const BubbleMenus* menus);

DockCoordinatorParts coordinatorParts(const DockCoordinatorFactory::Services& services, bool displayReview,
                                      std::shared_ptr<SystemDockControl> systemDock, const DockBarServices& bars,
                                      const zavorovu::StorageFiles& files, ReservationEngine& engine,
                                      const std::string& gripTitle, WindowPreviewController* previews,
                                      const BubbleMenus* menus);

// The identifier of an application entry on disk, against the desktop's applications folders.
std::optional<std::string> installedIdentifier(const std::string& path);

// Where the browsers of this desktop keep their profiles: below $XDG_CONFIG_HOME, and the
// Flatpak ones below the home folder. Headless, the user's own are never read.
ChromiumProfileDirectory browserProfiles(bool backgroundTest);

// Opening new windows of the Docks' applications, and the bubble that tells of a failure.
// An application's own New Window, pressed in the menus it exports.
decltype(NativeWindowCreationServices::pressNewWindow) ownNewWindow(const DockCoordinatorFactory::Services& services,
                                                                    std::shared_ptr<platform::SerialQueue> queue);
// The new-window action of an application's desktop entry.
decltype(NativeWindowCreationServices::newWindowAction) newWindowAction(platform::Workspace& workspace);

struct NewWindowParts {
    NewWindowParts(const DockCoordinatorFactory::Services& services, const BarActions& actions,
                   const DockWindowsFactory::BundleInfo& bundleInfo)
        : profiles(browserProfiles(services.backgroundTest)),
          reads(
              std::make_shared<platform::ThreadedSerialQueue>(services.scheduler, "zidiv.edadadova.browser-profiles")),
          presses(std::make_shared<platform::ThreadedSerialQueue>(services.scheduler,
                                                                  "zidiv.edadadova.new-window-commands")),
          desktop(WindowCreationDesktop::Services{
              services.platform.displays(), &services.platform.spaces(),
              [pointer = &services.platform.pointerInput()] { return pointer->location(); }, services.backgroundTest}),
          openings(WindowOpenings::Services{
              services.scheduler, services.store,
              NativeWindowCreationServices{services.platform.windowServer(), &services.platform.spaces(), desktop,
                                           actions.windowActions.windows(), installedIdentifier,
                                           services.backgroundTest, ownNewWindow(services, presses),
                                           newWindowAction(services.platform.workspace())},
              profiles, reads}),
          bubble(makeBubble(services, bundleInfo, WindowOpeningBubble::Source::windowOpenings)),
          dropBubble(makeBubble(services, bundleInfo, WindowOpeningBubble::Source::drops)) {}

    // The bubbles of new-window failures and of failed drops: presenters of their own,
    // each showing 6 s at least.
    std::shared_ptr<WindowOpeningBubble> makeBubble(const DockCoordinatorFactory::Services& services,
                                                    const DockWindowsFactory::BundleInfo& bundleInfo,
                                                    WindowOpeningBubble::Source source) const {
        return std::make_shared<WindowOpeningBubble>(WindowOpeningBubble::Services{
            services.store, services.displays, desktop,
            WindowOpeningPresentation::Services{
                services.scheduler,
                [displays = &services.platform.displays()](const WindowOpeningSurface::Content& content,
                                                           WindowOpeningSurface::Callbacks callbacks) {
                    return makeQtWindowOpeningPanel(content, std::move(callbacks), *displays);
                },
                qtWindowOpeningTextHeight, qtWindowOpeningScrollerWidth(),
                [pointer = &services.platform.pointerInput()] { return pointer->location(); },
                ProductIdentity::displayName(bundleInfo), services.backgroundTest},
            source});
    }

    ChromiumProfileDirectory profiles;
    // The browsers' profile files are read here, off the main thread.
    std::shared_ptr<platform::SerialQueue> reads;
    // Applications' own New Window commands are pressed here, off the main thread.
    std::shared_ptr<platform::SerialQueue> presses;
    WindowCreationDesktop desktop;
    WindowOpenings openings;
    std::shared_ptr<WindowOpeningBubble> bubble;
    std::shared_ptr<WindowOpeningBubble> dropBubble;
};

DockBarServices withNewWindows(DockBarServices bars, WindowOpenings& openings);

// The browsers' new-window rows of the items' menus, read and opened through the openings.
ItemMenus::Services withBrowserRows(ItemMenus::Services items, NewWindowParts& parts);

// The documents and commands of the applications' own menus, read and pressed off the main thread.
ItemMenus::Services withMenuBar(ItemMenus::Services items, const DockCoordinatorFactory::Services& services);

// The same rows in the stack browsers' context menus, for a browser entry among the files.
decltype(StackBrowserView::Services::applicationRows) browserRowsInMenus(NewWindowParts& parts);

DockCoordinatorParts withBubbles(DockCoordinatorParts parts, const NewWindowParts& newWindows);

// Where a name-clash prompt stands: the usable area of the display its drop came from,
// else of the primary display, in Qt's coordinates.
std::optional<QRect> folderConflictArea(const DisplayService& displays, const platform::Displays& screens,
                                        const std::optional<WindowOpeningOrigin>& origin);

}  // namespace veskadock::dockwindows
