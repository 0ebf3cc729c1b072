#include "VeskaDock/shell/DockWindows.h"

#include <cerrno>
#include <cstdlib>
#include <typeinfo>

#include "Platform/GlobalHotKeys.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/QtCoordinates.h"
#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "Platform/linux/BoundedFiles.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/DesktopMembership.h"
#include "Platform/linux/DetachedProcess.h"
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
#include "VeskaDock/browser/DBusThumbnailer.h"
#include "VeskaDock/browser/DesktopShareService.h"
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
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include "VeskaDock/windows/BrowserProfileListing.h"
#include "VeskaDock/windows/QtWindowOpeningPanel.h"
#include "VeskaDock/windows/WindowOpeningBubble.h"
#include "VeskaDock/windows/WindowOpenings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace veskadock {

namespace {

// The desktop presentation, window overlap, pointer tracking and the reservation of the
// coordinator, over the platform's services.
void addDesktopParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services, bool displayReview,
                     ReservationEngine& engine) {
    platform::Platform& platform = services.platform;
    platform::Scheduler& scheduler = services.scheduler;
    const bool background = services.backgroundTest;
    DisplayService* displays = &services.displays;
    RuntimeService* runtime = &services.runtime;
    platform::Workspace* workspace = &platform.workspace();
    platform::WindowServer* server = &platform.windowServer();
    platform::Spaces* spaces = &platform.spaces();
    // A headless run reads nothing of the desktop, so it needs no reading thread.
    std::shared_ptr<platform::SerialQueue> readQueue =
        background ? std::shared_ptr<platform::SerialQueue>(
                         std::make_shared<platform::InlineSerialQueue>(scheduler, "zidiv.edadadova.presentation-read"))
                   : std::make_shared<platform::ThreadedSerialQueue>(scheduler, "zidiv.edadadova.presentation-read");
    parts.presentation = std::make_shared<DesktopPresentationMonitor>(DesktopPresentationMonitor::Environment{
        scheduler, std::move(readQueue),
        [displays, runtime, workspace](bool) {
            DesktopReadContext context;
            if (const auto front = workspace->frontmostApplication()) context.frontPID = front->pid();
            for (const DisplayInfo& display : displays->displays())
                context.screens.push_back({display.id, display.frame});
            for (const auto& application : runtime->running()) context.applicationPIDs.insert(application->pid());
            return context;
        },
        [server, spaces](const DesktopReadContext& context) {
            return NativeDesktopSnapshots::presentation(*server, *spaces, context);
        },
        &platform.desktopOverview(), !background, server});

    platform::Displays* screens = &platform.displays();
    auto overlap = std::make_shared<DockWindowOverlap>(DockWindowOverlap::Environment{
        scheduler, services.store, workspace->ownProcessIdentifier(), !background,
        [screens, server]() -> std::optional<WindowOverlapSnapshot> {
            const auto primary = screens->primaryScreen();
            if (!primary) return std::nullopt;
            return WindowOverlapSnapshot::from(
                server->windowList({.onScreenOnly = true, .excludeDesktopElements = true}), primary->frame.maxY());
        },
        server});
    parts.windowOverlap = overlap;
    std::weak_ptr<DockWindowOverlap> weakOverlap = overlap;
    parts.pointer = std::make_shared<DockEdgeReveal>(
        DockEdgeReveal::Environment{scheduler,
                                    platform.pointerInput(),
                                    services.store,
                                    services.displays,
                                    [weakOverlap](const std::string& key, zavorovu::Point point) {
                                        auto held = weakOverlap.lock();
                                        return !held || held->desktopPointerAllowed(key, point);
                                    },
                                    {},
                                    background,
                                    displayReview});

    parts.reservation = std::make_shared<DockReservation>(
        DockReservation::Environment{scheduler, platform.windowReservation(), services.store, services.permissions,
                                     [](PanelWindow& window) -> std::uint64_t {
                                         const auto* panel = dynamic_cast<const QtPanelWindow*>(&window);
                                         return panel ? panel->nativeWindow() : 0;
                                     },
                                     background, displayReview, server, &engine});
}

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
QtPanelWindow::Options panelOptions(platform::Platform& platform) {
    return QtPanelWindow::Options{.title = {}, .compositorRunning = [appearance = &platform.appearance()] {
                                      return appearance->current().compositing;
                                  }};
}

// Makes the panel a member of that Space's desktop alone, and has it remember the desktop,
// so that shown again after it was off screen it comes back there; false when the window
// manager has not put it there (yet).
bool pinToSpace(const SpaceBridge& spaces, PanelWindow& window, std::uint64_t space) {
    auto* panel = dynamic_cast<QtPanelWindow*>(&window);
    if (!panel) return false;
    const std::vector<std::uint64_t> listed = spaces.list();
    const bool known = std::find(listed.begin(), listed.end(), space) != listed.end();
    panel->setPinnedDesktop(known ? platform::x11::desktopMembership::desktopIndexOf(space) : std::nullopt);
    return known && spaces.pin(panel->nativeWindow(), space);
}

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
std::optional<WindowScreenTopology> dockScreens(const DisplayService& displays, bool backgroundTest) {
    if (backgroundTest) return std::nullopt;
    WindowScreenTopology topology;
    for (const DisplayInfo& display : displays.displays()) {
        if (display.id.empty()) return std::nullopt;
        const WindowScreenRecord record{display.id, display.frame, display.visibleFrame};
        if (display.primary)
            topology.screens.insert(topology.screens.begin(), record);
        else
            topology.screens.push_back(record);
    }
    if (topology.screens.empty()) return std::nullopt;
    return topology;
}

WindowActions::Environment windowActionsEnvironment(const DockCoordinatorFactory::Services& services,
                                                    const zavorovu::StorageFiles& files, const std::string& homeFolder,
                                                    const DockWindowsFactory::Log& log) {
    platform::Platform& platform = services.platform;
    return WindowActions::Environment{services.scheduler,
                                      platform.accessibility(),
                                      platform.workspace(),
                                      platform.pointerInput(),
                                      files.fileSystem(),
                                      homeFolder,
                                      services.backgroundTest,
                                      log,
                                      [displays = &services.displays, background = services.backgroundTest] {
                                          return dockScreens(*displays, background);
                                      },
                                      &platform.responsiveness(),
                                      &platform.applicationBus(),
                                      &platform.windowServer()};
}

// Where the programs of desktop entries are looked for, as launching them looks.
std::vector<std::string> programSearchPath() {
    return platform::x11::DesktopEnvironment::fromEnvironment([](const char* name) -> std::optional<std::string> {
               const char* value = std::getenv(name);
               return value ? std::optional<std::string>(value) : std::nullopt;
           })
        .executableSearchPath;
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The desktop's recently-used list, none when headless: read on a thread of its own.
std::unique_ptr<RecentlyUsedDocuments> recentlyUsed(platform::Scheduler& scheduler, bool background) {
    if (background) return std::make_unique<RecentlyUsedDocuments>(nullptr, std::string());
    const auto base = platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable);
    if (base.dataHome.empty()) return std::make_unique<RecentlyUsedDocuments>(nullptr, std::string());
    return std::make_unique<RecentlyUsedDocuments>(
        std::make_shared<platform::ThreadedSerialQueue>(scheduler, "zidiv.edadadova.recently-used"),
        base.dataHome + "/recently-used.xbel");
}

// The volumes of the desktop as drops on the Trash see them: UDisks2 on the system bus
// tells which may be ejected; the file systems of the home and data folders always stay.
std::shared_ptr<UDisksEject> desktopVolumes(const zavorovu::StorageFiles& files, const std::string& homeFolder,
                                            const std::string& dataFolder) {
    std::vector<std::string> kept;
    for (const std::string& folder : {homeFolder, dataFolder}) {
        if (folder.empty()) continue;
        // By the folder a link leads to: that is the file system it lies on.
        try {
            kept.push_back(zavorovu::paths::resolve(files.fileSystem(), folder));
        } catch (const std::system_error&) {
            kept.push_back(folder);
        }
    }
    return std::make_shared<UDisksEject>(
        QDBusConnection::systemBus(), [files] { return FreedesktopTrash::mountTable(files); }, VolumeEject::eject,
        std::move(kept));
}

// Ejects a dropped volume through UDisks2, GIO's command line where UDisks2 does not know
// it; a volume that is no longer mounted, or no longer ejectable, by its turn is passed over.
std::function<std::optional<std::string>(const std::string&)> volumeEject(std::shared_ptr<UDisksEject> volumes) {
    return [volumes](const std::string& volume) -> std::optional<std::string> {
        if (volumes->volumeRoot(volume) != true) return std::nullopt;
        return volumes->eject(volume);
    };
}

// The device of several that files dropped on the phone link go to: the user picks one
// in a menu at the pointer.
std::optional<std::size_t> pickNearbyDevice(const std::vector<NearbyDevices::Device>& devices) {
    QMenu menu;
    menu.setObjectName(QStringLiteral("NearbyDeviceMenu"));
    for (std::size_t index = 0; index < devices.size(); ++index)
        menu.addAction(QString::fromStdString(devices[index].name))->setData(QVariant::fromValue(qulonglong(index)));
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return std::nullopt;
    return static_cast<std::size_t>(chosen->data().toULongLong());
}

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
DockBarServices withMinimizedPictures(DockBarServices bars, MinimizedWindowPictures* pictures) {
    bars.minimizedPictures = pictures;
    return bars;
}

// What every bar is given.
DockBarServices barServices(const DockCoordinatorFactory::Services& services, IconCache* icons, BarActions& actions,
                            std::function<void(const nlohmann::json&)> frameTrace,
                            std::function<std::optional<platform::DragSource>()> dragSource,
                            const DockWindowsFactory::Log& log) {
    platform::Platform& platform = services.platform;
    DockBarServices bars{services.scheduler,
                         platform.appearance(),
                         services.store,
                         services.runtime,
                         services.displays,
                         icons,
                         [&platform] { return platform.pointerInput().location(); },
                         &actions.cells,
                         &actions.drops,
                         &platform.displays(),
                         services.backgroundTest};
    bars.itemDrag = runItemDrag;
    bars.frameClock = &platform.frameClock();
    bars.frameTrace = std::move(frameTrace);
    bars.log = log;
    bars.dropCatalog =
        DockBarContent::dropCatalog(services.runtime, services.displays, actions.fileSystem, services.backgroundTest);
    // The desktop's file manager, as its MIME associations name it at the drag.
    bars.fileManagerDrag = [source = std::move(dragSource)] {
        const auto from = source ? source() : std::nullopt;
        if (!from || from->entry.empty()) return false;
        const auto manager =
            platform::x11::defaultFileManager(platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable));
        return manager && manager->id == from->entry;
    };
    // What the desktop calls its file manager, in the user's language.
    if (!services.backgroundTest) {
        const auto folders = platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable);
        if (const auto manager = platform::x11::defaultFileManager(folders)) {
            const auto read = platform::x11::readBoundedFile(manager->file, platform::x11::installedEntryLimit);
            if (read.kind == platform::x11::BoundedRead::Kind::ok)
                if (const auto entry = platform::x11::parseDesktopEntry(read.bytes, folders.locale))
                    bars.fileManagerName = entry->name;
        }
    }
    return bars;
}

// Escape as a hot key of its own, for an open bubble that could not take the keyboard and for
// an icon's drag off its Dock, which holds the pointer meanwhile. Each user has a signature.
std::function<std::function<void()>(std::function<void()>)> escapeHotKey(platform::GlobalHotKeys& hotKeys,
                                                                         std::uint32_t signature) {
    return [&hotKeys, signature](std::function<void()> pressed) -> std::function<void()> {
        const platform::HotKeyID id{signature, 1};
        constexpr std::int64_t escape = 53;
        if (!hotKeys.registerHotKey(id, platform::HotKey{escape, {}})) return {};
        auto heard = std::make_shared<platform::ScopedCancellable>(
            hotKeys.onPressed([id, pressed = std::move(pressed)](platform::HotKeyID key) {
                if (key == id) pressed();
            }));
        return [&hotKeys, id, heard] {
            heard->cancel();
            hotKeys.unregisterHotKey(id);
        };
    };
}

// Return and keypad Enter, without a modifier, as hot keys of their own for an icon's drag
// while its Dock is edited: the drag holds the pointer, and with it the keyboard's focus.
std::function<std::function<void()>(std::function<void()>)> finishHotKeys(platform::GlobalHotKeys& hotKeys,
                                                                          std::uint32_t signature) {
    return [&hotKeys, signature](std::function<void()> pressed) -> std::function<void()> {
        constexpr std::int64_t returnKey = 36, keypadEnter = 76;
        std::vector<platform::HotKeyID> held;
        for (const std::int64_t code : {returnKey, keypadEnter}) {
            const platform::HotKeyID id{signature, static_cast<std::uint32_t>(held.size() + 1)};
            if (hotKeys.registerHotKey(id, platform::HotKey{code, {}})) held.push_back(id);
        }
        if (held.empty()) return {};
        auto heard = std::make_shared<platform::ScopedCancellable>(
            hotKeys.onPressed([held, pressed = std::move(pressed)](platform::HotKeyID key) {
                if (std::find(held.begin(), held.end(), key) != held.end()) pressed();
            }));
        return [&hotKeys, held, heard] {
            heard->cancel();
            for (const platform::HotKeyID& id : held) hotKeys.unregisterHotKey(id);
        };
    };
}

// The clipboard of the desktop: whether the text reads back as written.
bool copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString written = QString::fromStdString(text);
    clipboard->setText(written);
    return clipboard->text() == written;
}

// What an icon dragged off a bar asks of the desktop to be removed: where the Docks are,
// the button read afresh (the drag's end may come before our events of it), the label
// and the Escape key.
DockBarServices withItemRemoval(DockBarServices bars, const DockCoordinatorFactory::Services& services,
                                std::function<std::vector<zavorovu::Rect>()> dockFrames) {
    platform::Platform* platform = &services.platform;
    auto label = std::make_shared<RemovalLabel>(platform->displays());
    bars.itemRemoval.dockFrames = std::move(dockFrames);
    bars.itemRemoval.applicationWindows = [platform] {
        const platform::GlobalCoordinates coordinates = platform::globalCoordinatesOf(platform->displays());
        std::vector<zavorovu::Rect> frames;
        // Widgets only: the drag's own picture is a bare window that follows the pointer, and
        // what lets the pointer through (labels, the removal's shrink) guards nothing.
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !window->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                !window->windowFlags().testFlag(Qt::WindowTransparentForInput))
                frames.push_back(platform::screenRectOf(coordinates, window->frameGeometry()));
        return frames;
    };
    bars.itemRemoval.leftButtonDown = [platform] {
        platform::PointerInput& pointer = platform->pointerInput();
        pointer.queryLocation();
        return (pointer.pressedButtons() & platform::mouseButtonBit(platform::leftMouseButton)) != 0;
    };
    bars.itemRemoval.removalLabel = [label](std::optional<zavorovu::Point> at) { label->show(at); };
    auto shrink = std::make_shared<RemovalShrink>(services.scheduler, platform->displays());
    bars.removalShrink = [shrink](const QImage& image, zavorovu::Point at, double size) {
        shrink->play(image, at, size);
    };
    bars.itemRemoval.escape = escapeHotKey(platform->globalHotKeys(), platform::hotKeySignature("VSKR"));
    bars.itemRemoval.finishKeys = finishHotKeys(platform->globalHotKeys(), platform::hotKeySignature("VSKE"));
    return bars;
}

// The other volumes' Trashes there are now, by the mount table: the Trash item counts
// and empties them with the home Trash.
DockTrashWatch::VolumeTrashes volumeTrashes(const zavorovu::StorageFiles& files, const std::string& homeTrash) {
    if (homeTrash.empty()) return {};
    return [files, homeTrash] {
        std::optional<std::string> mounts;
        try {
            mounts = files.readAtMost("/proc/self/mounts", 4u << 20);
        } catch (const std::exception&) {
            return std::vector<std::string>();
        }
        if (!mounts) return std::vector<std::string>();
        auto folders =
            FileActions::trashFolders(homeTrash, *mounts, static_cast<unsigned>(::getuid()), files.fileSystem());
        std::erase(folders, homeTrash);
        return folders;
    };
}

// "Empty Trash…" of the Trash item: the home Trash and the other volumes' ones emptied
// for good once the user agrees; none without file work or a Trash folder, or in a
// headless run.
std::function<void()> emptyTrash(FileActions* actions, std::string trashFolder, DockTrashWatch::VolumeTrashes volumes,
                                 bool backgroundTest) {
    if (!actions || trashFolder.empty() || backgroundTest) return {};
    return [actions, trashFolder = std::move(trashFolder), volumes = std::move(volumes)] {
        std::vector<std::string> folders{trashFolder};
        if (volumes)
            for (std::string& folder : volumes()) folders.push_back(std::move(folder));
        actions->requestEmptyTrash(folders, [] {
            QMessageBox box(QMessageBox::Warning, QString::fromStdString(zavorovu::L("Empty Trash…")),
                            QString::fromStdString(zavorovu::L("确定要永久抹掉废纸篓中的项目吗？")),
                            QMessageBox::Cancel);
            QPushButton* empty =
                box.addButton(QString::fromStdString(zavorovu::L("清倒废纸篓")), QMessageBox::DestructiveRole);
            box.setDefaultButton(QMessageBox::Cancel);
            box.exec();
            return box.clickedButton() == empty;
        });
    };
}

// The overflow browsers open now, one per bar at most.
using OverflowBrowsers = std::map<DockBarContent*, std::unique_ptr<DockOverflowBrowser>>;

// The bars' menus and popovers: secondary clicks on a bar's background and grip open their
// menus, the overflow control its browser.
DockBarServices withMenus(DockBarServices bars, BarMenus& menus, ItemMenus& items,
                          const DockCoordinatorFactory::Services& services,
                          std::shared_ptr<OverflowBrowsers> browsers) {
    bars.menuAnchor = [&menus](DockBarContent& bar, BarMenu menu) { return menus.anchor(bar, menu); };
    bars.itemMenuAnchor = [&items](DockBarContent& bar, const std::string& entryID) {
        return items.anchor(bar, entryID);
    };
    bars.gripMenuAnchor = [&menus](DockBarContent& bar, std::function<std::optional<zavorovu::Rect>()> icon) {
        return menus.anchor(bar, BarMenu::grip, std::move(icon));
    };
    platform::Platform* platform = &services.platform;
    platform::Scheduler* scheduler = &services.scheduler;
    const bool background = services.backgroundTest;
    IconCache* icons = bars.icons;
    bars.overflowShown = [browsers, platform, scheduler, background, icons](DockBarContent& bar, bool shown) {
        if (const auto open = browsers->find(&bar); open != browsers->end()) {
            // It may be the one telling of its close: freed once it has returned.
            open->second->detach();
            open->second.release()->deleteLater();
            browsers->erase(open);
        }
        if (!shown) return;
        DockOverflowBrowser::Services made{*scheduler,
                                           platform->appearance(),
                                           platform->displays(),
                                           background ? nullptr : &platform->pointerInput(),
                                           icons,
                                           !background};
        (*browsers)[&bar] =
            std::make_unique<DockOverflowBrowser>(made, bar, [view = &bar.view()] { view->closeOverflow(); });
    };
    return bars;
}

// The hover grip's window title: the product's display name and what the window is.
std::string gripTitle(const DockWindowsFactory::BundleInfo& bundleInfo) {
    return DockPanel::title(ProductIdentity::displayName(bundleInfo), std::nullopt, zavorovu::L("移动把手"));
}

// Each entry's bar view and its hover; one icon-size drag for all of them. A floating
// Dock's hover grip is a panel window titled `gripTitle`; a headless run has none.
void addBarParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services,
                 const DockBarServices& bars, const std::string& gripTitle, WindowPreviewController* previews,
                 const BubbleMenus* menus) {
    auto resizing = std::make_shared<DockIconResizing>(services.store, services.scheduler);
    DockBarServices presenting = bars;
    presenting.presentedDock = [resizing](const zavorovu::DockConfig& dock) {
        return resizing->dockForPresentation(dock);
    };
    std::function<std::unique_ptr<QtPanelWindow>()> gripWindow;
    if (!services.backgroundTest)
        gripWindow = [platform = &services.platform, title = QString::fromStdString(gripTitle)] {
            QtPanelWindow::Options options = panelOptions(*platform);
            options.title = title;
            return std::make_unique<QtPanelWindow>(platform->displays(), std::move(options));
        };
    auto spaces = std::make_shared<SpaceBridge>(services.platform.spaces(), services.backgroundTest);
    parts.makeEntryParts = [bars = std::move(presenting), resizing, platform = &services.platform,
                            gripWindow = std::move(gripWindow), previews, spaces,
                            menus](const std::string& key, DockPanel& panel, PanelState& state) {
        DockHoverServices hover{platform->displays(), &platform->pointerInput(), resizing.get(), bars.frameTrace};
        hover.gripWindow = gripWindow;
        hover.previews = previews;
        hover.onCurrentSpace = [spaces](std::uint32_t window) { return spaces->isOnCurrentSpace(window, nullptr); };
        if (menus) hover.menuOpen = [menus] { return menus->current() != nullptr; };
        return DockBarHover::makeParts(bars, hover, key, panel, state);
    };
    parts.presentedDock = [resizing](const zavorovu::DockConfig& dock) { return resizing->dockForPresentation(dock); };
    parts.shownItems = [runtime = &services.runtime, displays = &services.displays,
                        background = services.backgroundTest](const zavorovu::DockConfig& dock,
                                                              const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, displays->displays(), background);
    };
}

DockCoordinatorParts coordinatorParts(const DockCoordinatorFactory::Services& services, bool displayReview,
                                      std::shared_ptr<SystemDockControl> systemDock, const DockBarServices& bars,
                                      const zavorovu::StorageFiles& files, ReservationEngine& engine,
                                      const std::string& gripTitle, WindowPreviewController* previews,
                                      const BubbleMenus* menus) {
    DockCoordinatorParts parts;
    parts.trail = makeEventTrail(services.store, services.scheduler, files);
    parts.performance = makePerformanceSampler(services.store, services.scheduler, services.backgroundTest);
    addDesktopParts(parts, services, displayReview, engine);
    // A headless run shows no panel: the sessions still end when their Dock goes.
    parts.editing = std::make_shared<DockEditingPart>(
        services.store, services.scheduler,
        services.backgroundTest ? DockEditPresentation::Panels{}
                                : DockEditPresentation::qtPanels(services.platform.displays()));
    addBarParts(parts, services, bars, gripTitle, previews, menus);
    // This desktop has no system Dock: its service is built as not allowed.
    parts.systemDock = std::move(systemDock);
    return parts;
}

// The identifier of an application entry on disk, against the desktop's applications folders.
std::optional<std::string> installedIdentifier(const std::string& path) {
    static const std::vector<std::string> folders =
        platform::x11::DesktopEnvironment::fromEnvironment([](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        }).applicationDirectories;
    return platform::x11::installedApplicationIdentity(path, folders);
}

// Where the browsers of this desktop keep their profiles: below $XDG_CONFIG_HOME, and the
// Flatpak ones below the home folder. Headless, the user's own are never read.
ChromiumProfileDirectory browserProfiles(bool backgroundTest) {
    const auto base = platform::x11::XdgBaseDirectories::fromEnvironment([](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    return ChromiumProfileDirectory(base.configHome, base.home,
                                    backgroundTest ? std::optional<std::string>(base.configHome) : std::nullopt);
}

// Opening new windows of the Docks' applications, and the bubble that tells of a failure.
struct NewWindowParts {
    NewWindowParts(const DockCoordinatorFactory::Services& services, const BarActions& actions,
                   const DockWindowsFactory::BundleInfo& bundleInfo)
        : profiles(browserProfiles(services.backgroundTest)),
          reads(
              std::make_shared<platform::ThreadedSerialQueue>(services.scheduler, "zidiv.edadadova.browser-profiles")),
          desktop(WindowCreationDesktop::Services{
              services.platform.displays(), &services.platform.spaces(),
              [pointer = &services.platform.pointerInput()] { return pointer->location(); }, services.backgroundTest}),
          openings(WindowOpenings::Services{
              services.scheduler, services.store,
              NativeWindowCreationServices{services.platform.windowServer(), &services.platform.spaces(), desktop,
                                           actions.windowActions.windows(), installedIdentifier,
                                           services.backgroundTest},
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
    WindowCreationDesktop desktop;
    WindowOpenings openings;
    std::shared_ptr<WindowOpeningBubble> bubble;
    std::shared_ptr<WindowOpeningBubble> dropBubble;
};

DockBarServices withNewWindows(DockBarServices bars, WindowOpenings& openings) {
    bars.openNewWindow = [&openings](const zavorovu::DockItem& item, const zavorovu::Uuid& dock,
                                     const std::string& displayID) {
        openings.openApplicationWindow(item.target, dock, displayID);
    };
    return bars;
}

// The browsers' new-window rows of the items' menus, read and opened through the openings.
ItemMenus::Services withBrowserRows(ItemMenus::Services items, NewWindowParts& parts) {
    items.bundleIdentifierAt = installedIdentifier;
    items.profileRead = browserProfileRead(*parts.reads, parts.profiles, installedIdentifier);
    items.openBrowserWindow = [openings = &parts.openings](
                                  const std::string& application, const ChromiumBrowser& browser,
                                  const std::optional<ChromiumProfile>& profile, bool privateWindow,
                                  const zavorovu::Uuid& dock, const std::optional<std::string>& display) {
        openings->openBrowserWindow(application, browser, profile, privateWindow, dock, display);
    };
    return items;
}

// The documents and commands of the applications' own menus, read and pressed off the main thread.
ItemMenus::Services withMenuBar(ItemMenus::Services items, const DockCoordinatorFactory::Services& services) {
    items.menuBar = &services.platform.menuBar();
    items.menuReads =
        std::make_shared<platform::ThreadedSerialQueue>(services.scheduler, "zidiv.edadadova.application-menus");
    items.ownPid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    return items;
}

// The same rows in the stack browsers' context menus, for a browser entry among the files.
decltype(StackBrowserView::Services::applicationRows) browserRowsInMenus(NewWindowParts& parts) {
    return [&parts](QMenu& menu, const std::string& path, const zavorovu::Uuid& dock) -> std::function<void()> {
        const auto id = installedIdentifier(path);
        const auto browser = id ? ChromiumBrowser::matching(*id) : std::nullopt;
        if (!browser) return nullptr;
        return addBrowserProfileRows(menu, BrowserProfileRequest{path, *browser},
                                     browserProfileRead(*parts.reads, parts.profiles, installedIdentifier),
                                     [openings = &parts.openings, path, browser = *browser, dock](
                                         const std::optional<ChromiumProfile>& profile, bool privateWindow) {
                                         openings->openBrowserWindow(path, browser, profile, privateWindow, dock,
                                                                     std::nullopt);
                                     });
    };
}

DockCoordinatorParts withBubbles(DockCoordinatorParts parts, const NewWindowParts& newWindows) {
    parts.windowOpeningBubble = newWindows.bubble;
    parts.applicationDropBubble = newWindows.dropBubble;
    return parts;
}

// Where a name-clash prompt stands: the usable area of the display its drop came from,
// else of the primary display, in Qt's coordinates.
std::optional<QRect> folderConflictArea(const DisplayService& displays, const platform::Displays& screens,
                                        const std::optional<WindowOpeningOrigin>& origin) {
    const DisplayInfo* chosen = nullptr;
    const DisplayInfo* primary = nullptr;
    for (const DisplayInfo& display : displays.displays()) {
        if (origin && origin->display && display.id == *origin->display) chosen = &display;
        if (display.primary) primary = &display;
    }
    if (!chosen) chosen = primary;
    if (!chosen) return std::nullopt;
    return platform::qtGlobalRect(platform::globalCoordinatesOf(screens), chosen->visibleFrame);
}

// Whether a part the coordinator holds is its own do-nothing default, not one it was given.
template <class Base, class Held>
bool isDefault(const std::shared_ptr<Held>& part) {
    return !part || typeid(*part) == typeid(Base);
}

// The stack browser of a folder or stack item, one open at a time, with the parts the
// browsers share; the shelf deletes every browser before those parts go.
class StackBrowsers {
public:
    using ApplicationsFor = std::function<std::vector<std::string>(const std::string&)>;

    StackBrowsers(const DockCoordinatorFactory::Services& services, zavorovu::FileSystem& fileSystem, IconCache* icons,
                  ApplicationsFor applicationsFor, const DockWindowsFactory::Trash& trash, NearbyDevices* nearby)
        : services_(services),
          fileSystem_(fileSystem),
          icons_(icons),
          applicationsFor_(std::move(applicationsFor)),
          sharing_([](const std::vector<std::string>& argv) { return platform::x11::startDetachedProcess(argv, {}); },
                   nearby, [&store = services.store](const std::string& message) { store.setMessage(message); }),
          thumbnailer_(QDBusConnection::sessionBus(), services.scheduler),
          shelf_(services.scheduler) {
        // The file verbs run on the one file queue; without one the menu offers only Open.
        if (services.fileQueue)
            actions_ = std::make_unique<FileActions>(services.store, *services.fileQueue,
                                                     [trash](const std::string& path) -> std::optional<int> {
                                                         return trash ? trash(path) : std::optional<int>(ENOTSUP);
                                                     });
    }
    ~StackBrowsers() { closeOpen(); }

    // The file verbs, which the Trash item's menu also empties the Trash through.
    FileActions* fileActions() const { return actions_.get(); }

    using ApplicationRows = decltype(StackBrowserView::Services::applicationRows);
    // The new-window rows of a browser entry in the browsers' context menus.
    void setApplicationRows(ApplicationRows rows) { applicationRows_ = std::move(rows); }
    const ApplicationRows& applicationRows() const { return applicationRows_; }

    void open(const zavorovu::DockItem& item, DockCoordinator& coordinator) {
        if (services_.backgroundTest) return;
        closeOpen();
        platform::Platform& platform = services_.platform;
        for (const auto& [key, entry] : coordinator.entries()) {
            if (!entry.panel || !entry.panel->window().isVisible()) continue;
            const zavorovu::DockConfig* dock = findDock(services_.store.config(), entry.dockID);
            if (!dock || std::none_of(dock->items.begin(), dock->items.end(),
                                      [&](const zavorovu::DockItem& each) { return each.id == item.id; }))
                continue;
            auto* bar = dynamic_cast<DockBarContent*>(entry.content.get());
            const auto plate = bar ? bar->view().plateScreenFrame() : std::nullopt;
            if (!plate) continue;
            const zavorovu::Point pointer = platform.pointerInput().location();
            // The cell the click landed on: under the pointer when it is on this bar.
            const bool onBar = pointer.x >= plate->minX() && pointer.x < plate->maxX() &&
                               pointer.y >= plate->minY() - 40 && pointer.y < plate->maxY() + 40;
            StackBrowserView::Placement placement;
            placement.edge = bar->view().edge();
            placement.anchor = onBar ? zavorovu::Rect{pointer.x - 1, plate->minY(), 2, plate->h} : *plate;
            for (const auto& display : services_.displays.displays())
                if (const zavorovu::Rect& f = display.frame;
                    placement.anchor.midX() >= f.minX() && placement.anchor.midX() < f.maxX() &&
                    placement.anchor.midY() >= f.minY() && placement.anchor.midY() < f.maxY())
                    placement.area = display.visibleFrame;
            // One clipboard and one cut for every browser, so a cut survives the browser.
            if (!pasteboard_ && QGuiApplication::clipboard())
                pasteboard_ = std::make_unique<QtPasteboard>(*QGuiApplication::clipboard());
            StackBrowserView::Services made{
                services_.store,      services_.scheduler, shelf_.listing(), shelf_.watcher(),
                platform.workspace(), platform.displays(), fileSystem_,      icons_,
                actions_.get(),       applicationsFor_,    applicationRows_};
            made.pasteboard = pasteboard_.get();
            made.cutSession = &shelf_.cutSession();
            made.pointer = &platform.pointerInput();
            made.thumbnailQueue = &shelf_.thumbnails();
            made.thumbnailCache = thumbnailCache();
            made.thumbnailer = &thumbnailer_;
            made.bus = &platform.applicationBus();
            made.sharing = &sharing_;
            open_ = new StackBrowserView(made, item, entry.dockID, placement, entry.state.get(), [this] {
                if (open_) open_->deleteLater();
                open_ = nullptr;
            });
            shelf_.keep(open_);
            open_->show();
            open_->raise();
            open_->activateWindow();
            return;
        }
    }

private:
    // The desktop's cache of file pictures: $XDG_CACHE_HOME, else ~/.cache.
    static std::string thumbnailCache() {
        if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
        if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
        return {};
    }

    void closeOpen() {
        if (!open_) return;
        StackBrowserView* browser = open_;
        open_ = nullptr;
        browser->hide();
        browser->deleteLater();
    }

    DockCoordinatorFactory::Services services_;
    zavorovu::FileSystem& fileSystem_;
    IconCache* icons_;
    ApplicationRows applicationRows_;
    ApplicationsFor applicationsFor_;
    std::unique_ptr<FileActions> actions_;
    std::unique_ptr<QtPasteboard> pasteboard_;
    DesktopShareService sharing_;
    DBusThumbnailer thumbnailer_;
    // After the file verbs, the clipboard, the sharing and the thumbnailer: its browsers go first.
    StackBrowserShelf shelf_;
    QPointer<StackBrowserView> open_;
};

class CoordinatedDockWindows final : public DockCoordination {
public:
    CoordinatedDockWindows(const DockCoordinatorFactory::Services& services, bool displayReview,
                           const DockWindowsFactory::BundleInfo& bundleInfo, const zavorovu::StorageFiles& files,
                           const DockWindowsFactory::IconsMaker& makeIcons, const std::string& homeFolder,
                           const DockWindowsFactory::Trash& trash, const std::string& trashFolder,
                           const DockWindowsFactory::Log& log,
                           const std::function<void(const nlohmann::json&)>& frameTrace,
                           const StackBrowsers::ApplicationsFor& applicationsFor, WindowPreviewController* previews,
                           MinimizedWindowPictures* minimizedPictures,
                           const std::function<std::optional<platform::DragSource>()>& dragSource)
        : store_(services.store),
          runtime_(services.runtime),
          backgroundTest_(services.backgroundTest),
          systemDock_(std::make_shared<SystemDockController>(SystemDockController::Environment{
              services.store, services.scheduler, files, nullptr, nullptr, &services.displays, services.backgroundTest,
              trashFolder, std::make_shared<QtFolderChanges>(), volumeTrashes(files, trashFolder)})),
          artwork_(services, makeIcons, files.fileSystem()),
          actions_(services, files, homeFolder, trash, log,
                   [this](const zavorovu::DockItem& item) { return openStackBrowser(item); }),
          stacks_(services, files.fileSystem(), artwork_.cache.get(), applicationsFor, trash, actions_.nearby.get()),
          newWindows_(services, actions_, bundleInfo),
          menus_(BubbleMenuServices{
              services.scheduler, services.backgroundTest ? nullptr : &services.platform.pointerInput(), log,
              QtBubbleMenuPanel::measure,
              services.backgroundTest ? nullptr
                                      : BarMenus::desktopSurfaces(services.platform.appearance(), services.scheduler,
                                                                  services.platform.displays()),
              [this](const platform::PointerEvent& event) { return openMenuAt(event); },
              services.backgroundTest
                  ? nullptr
                  : escapeHotKey(services.platform.globalHotKeys(), platform::hotKeySignature("VSKM"))}),
          barMenus_(menus_, BarMenus::Services{services.store, services.displays,
                                               [this] {
                                                   if (coordinator_.onManage) coordinator_.onManage();
                                               }}),
          recentlyUsed_(recentlyUsed(services.scheduler, services.backgroundTest)),
          itemMenus_(
              menus_, barMenus_,
              withMenuBar(
                  withBrowserRows(
                      ItemMenus::Services{
                          services.store, services.runtime, services.platform.workspace(), actions_.cells,
                          actions_.activation, services.permissions, homeFolder, services.backgroundTest, copyText,
                          emptyTrash(stacks_.fileActions(), trashFolder, volumeTrashes(files, trashFolder),
                                     services.backgroundTest),
                          [this] {
                              if (coordinator_.onManage) coordinator_.onManage();
                          },
                          &files.fileSystem(), programSearchPath(), recentlyUsed_.get(),
                          &services.platform.applicationBus(), installedIdentifier,
                          [] {
                              const auto found = platform::x11::defaultFileManager(
                                  platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable));
                              return found ? std::optional(found->file) : std::nullopt;
                          }},
                      newWindows_),
                  services)),
          bars_(withMinimizedPictures(
              withNewWindows(withItemRemoval(withMenus(barServices(services, artwork_.cache.get(), actions_, frameTrace,
                                                                   dragSource, log),
                                                       barMenus_, itemMenus_, services, overflow_),
                                             services, [this] { return visibleDockFrames(); }),
                             newWindows_.openings),
              minimizedPictures)),
          trashGiven_(static_cast<bool>(trash)),
          panelOptions_(panelOptions(services.platform)),
          gripTitle_(gripTitle(bundleInfo)),
          reservation_(services, files),
          coordinator_(DockCoordinatorEnvironment{
                           services.scheduler, services.platform, services.store, services.displays, services.runtime,
                           services.permissions,
                           [displays = &services.platform.displays(), options = panelOptions_](
                               const std::string&, const std::string& title) -> std::unique_ptr<PanelWindow> {
                               QtPanelWindow::Options made = options;
                               made.title = QString::fromStdString(title);
                               return std::make_unique<QtPanelWindow>(*displays, std::move(made));
                           },
                           services.backgroundTest, displayReview,
                           [workspace = &services.platform.workspace()] {
                               return workspace->accessibilityDisplayShouldReduceMotion();
                           },
                           bundleInfo,
                           [spaces = services.spaces](PanelWindow& window, std::uint64_t space) {
                               return spaces && pinToSpace(*spaces, window, space);
                           },
                           log,
                           [workspace = &services.platform.workspace()] {
                               const auto front = workspace->frontmostApplication();
                               return front && front->pid() == static_cast<std::int32_t>(::getpid());
                           }},
                       withBubbles(partsWithGrip(services, displayReview, systemDock_, bars_, files,
                                                 reservation_.engine, previews),
                                   newWindows_)) {
        if (previews) wirePreviews(*previews, services);
        if (auto* editing = dynamic_cast<DockEditingPart*>(coordinator_.parts().editing.get()))
            editing->attach(coordinator_);
        newWindows_.bubble->attach(coordinator_);
        newWindows_.dropBubble->attach(coordinator_);
        // Name clashes of drops into folders are asked one at a time, centred on the display
        // the drop came from; headless, every clash cancels the rest of its drop.
        if (!services.backgroundTest)
            services.store.drops().folderConflicts().setPresenter(
                services.scheduler, [displays = &services.displays, screens = &services.platform.displays()](
                                        const zavorovu::Uuid& id, const DockFolderConflict& conflict,
                                        const std::optional<WindowOpeningOrigin>& origin,
                                        std::function<void(const DockFolderDecision&)> answer) {
                    return makeQtFolderConflictPrompt(id, conflict, folderConflictArea(*displays, *screens, origin),
                                                      std::move(answer));
                });
        stacks_.setApplicationRows(browserRowsInMenus(newWindows_));
    }

    // The coordinator's parts, the hover grip's window titled with the product's name.
    DockCoordinatorParts partsWithGrip(const DockCoordinatorFactory::Services& services, bool displayReview,
                                       std::shared_ptr<SystemDockControl> systemDock, const DockBarServices& bars,
                                       const zavorovu::StorageFiles& files, ReservationEngine& engine,
                                       WindowPreviewController* previews) {
        return coordinatorParts(services, displayReview, std::move(systemDock), bars, files, engine, gripTitle_,
                                previews, &menus_);
    }

    void reconcile() override { coordinator_.reconcile(); }
    void visibilityPass() override { coordinator_.visibility(); }
    const WakeRecovery& wakeRecovery() const override { return coordinator_.wakeRecovery(); }
    void setOnManage(std::function<void()> onManage) override { coordinator_.onManage = std::move(onManage); }
    void shutdown() override { coordinator_.shutdown(); }
    bool showsNoticeBesideDock() const override {
        const DockCoordinatorParts& parts = coordinator_.parts();
        for (const auto& bubble : {parts.windowOpeningBubble, parts.applicationDropBubble})
            if (bubble && bubble->dock()) return true;
        return false;
    }
    std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid& dockID) override {
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (entry.dockID != dockID || !entry.panel || !entry.panel->window().isVisible()) continue;
            const DockPanel& panel = *entry.panel;
            const zavorovu::DockConfig* dock = findDock(store_.config(), dockID);
            return CoachMark::Anchor{
                CoachMark::anchorFrame(panel.window().frame(),
                                       panel.hasViewport() ? std::optional(panel.logicalFrame()) : std::nullopt,
                                       panel.slideFrame()),
                dock ? dock->placement.edge : zavorovu::Edge::bottom};
        }
        return std::nullopt;
    }

    std::vector<zavorovu::EdgeReservation> shellReservations(const std::string& displayID) const override {
        std::vector<zavorovu::EdgeReservation> found;
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (entry.displayID != displayID || !entry.state || !entry.state->panelVisible()) continue;
            const zavorovu::DockConfig* dock = findDock(store_.config(), entry.dockID);
            if (!dock || dock->behavior.autoHide) continue;
            const std::optional<zavorovu::Placement>& placement = entry.state->lastPlacement;
            const zavorovu::Rect frame = entry.state->restingFrame;
            if (!placement || placement->edge == zavorovu::Edge::floating || frame.w <= 0 || frame.h <= 0) continue;
            found.push_back({placement->edge, frame});
        }
        return found;
    }

    std::vector<zavorovu::DiagnosticEvent> diagnosticEvents() const override {
        const auto* trail = dynamic_cast<const EventTrailPart*>(coordinator_.parts().trail.get());
        return trail ? trail->trail().recentEvents() : std::vector<zavorovu::DiagnosticEvent>{};
    }

    std::vector<QImage> runningSamples() override {
        if (backgroundTest_ || !artwork_.cache) return {};
        // The first two other applications, and of those the pictures there are.
        std::vector<QImage> found;
        std::size_t taken = 0;
        for (const RuntimeService::Application& application : runtime_.running()) {
            if (taken == 2) break;
            if (!application || application->pid() == static_cast<std::int32_t>(::getpid())) continue;
            ++taken;
            const auto path = application->bundlePath();
            if (!path || path->empty()) continue;
            if (const Picture picture = artwork_.cache->image(*path, false, 64)) found.push_back(*picture);
        }
        return found;
    }

    QImage itemPicture(const zavorovu::DockItem& item) override {
        if (!artwork_.cache) return {};
        IconCache& cache = *artwork_.cache;
        constexpr int pixels = 64;
        Picture picture;
        switch (item.kind) {
            case zavorovu::ItemKind::app:
            case zavorovu::ItemKind::file: picture = cache.image(item.target, false, pixels); break;
            case zavorovu::ItemKind::folder: picture = cache.folder(item.target, std::nullopt); break;
            case zavorovu::ItemKind::folderStack: picture = cache.stack(item); break;
            case zavorovu::ItemKind::link: picture = cache.linkImage(item.target); break;
            case zavorovu::ItemKind::finder: picture = cache.fileManager(pixels); break;
            case zavorovu::ItemKind::trash: picture = cache.trash(false); break;
            default: break;
        }
        return picture ? *picture : QImage();
    }

    SystemDockTermination* systemDock() override { return systemDock_.get(); }
    ReservationTermination* reservation() override { return &reservation_.engine; }
    std::optional<SystemDockMenuItem> systemDockMenuItem() const override { return systemDock_->statusMenuItem(); }

    std::vector<std::string> defaults() const override {
        std::vector<std::string> found;
        const auto note = [&found](bool isDefault, const char* name) {
            if (isDefault) found.emplace_back(name);
        };
        const DockCoordinatorParts& parts = coordinator_.parts();
        note(isDefault<SystemDockControl>(parts.systemDock), "coordinator.systemDock");
        note(isDefault<DesktopPresentationSource>(parts.presentation), "coordinator.presentation");
        note(isDefault<WindowOverlapWatch>(parts.windowOverlap), "coordinator.windowOverlap");
        note(isDefault<ScreenReservation>(parts.reservation), "coordinator.reservation");
        note(isDefault<DockEditingPresentation>(parts.editing), "coordinator.editing");
        note(isDefault<DockFeedbackBubble>(parts.windowOpeningBubble), "coordinator.windowOpeningBubble");
        note(isDefault<DockFeedbackBubble>(parts.applicationDropBubble), "coordinator.applicationDropBubble");
        note(isDefault<DockPointerTracking>(parts.pointer), "coordinator.pointer");
        note(isDefault<DockDiagnosticTrail>(parts.trail), "coordinator.trail");
        note(isDefault<DockPerformanceSampler>(parts.performance), "coordinator.performance");
        note(!parts.shownItems, "coordinator.shownItems");
        const DockCoordinatorEnvironment& environment = coordinator_.environment();
        note(!environment.systemReduceMotion, "coordinator.systemReduceMotion");
        note(!environment.bundleInfo, "coordinator.bundleInfo");
        note(!environment.pinToSpace, "coordinator.pinToSpace");
        note(!environment.log, "coordinator.log");
        note(!environment.frontIsSelf, "coordinator.frontIsSelf");
        note(!panelOptions_.compositorRunning, "panel.compositorRunning");
        note(!bars_.icons, "bar.icons");
        note(artwork_.cache && !artwork_.cache->listsStacks(), "artwork.stackLister");
        note(!bars_.mouseLocation, "bar.mouseLocation");
        note(!bars_.cellActions, "bar.cellActions");
        note(!bars_.drops, "bar.drops");
        note(!bars_.screens, "bar.screens");
        note(!bars_.itemDrag, "bar.itemDrag");
        note(!bars_.itemRemoval.dockFrames, "bar.itemRemoval");
        note(!bars_.overflowShown, "bar.overflowShown");
        note(!bars_.menuAnchor, "bar.menuAnchor");
        note(!bars_.itemMenuAnchor, "bar.itemMenuAnchor");
        note(!bars_.openNewWindow, "bar.openNewWindow");
        note(!bars_.fileManagerDrag, "bar.fileManagerDrag");
        note(!bars_.dropCatalog, "bar.dropCatalog");
        note(!bars_.log, "bar.log");
        const ItemMenus::Services& items = itemMenus_.services();
        note(!items.bundleIdentifierAt || !items.profileRead || !items.openBrowserWindow, "itemMenus.browserRows");
        note(!items.menuBar || !items.menuReads, "itemMenus.menuBar");
        note(!stacks_.applicationRows(), "stacks.applicationRows");
        note(!bars_.minimizedPictures, "bar.minimizedPictures");
        note(!trashGiven_, "drops.trash");
        const DockCellActions::Hooks& cells = actions_.cells.hooks();
        note(!cells.log, "cells.log");
        note(!cells.message, "cells.message");
        note(!cells.beginBounce, "cells.beginBounce");
        note(!cells.endBounce, "cells.endBounce");
        note(!cells.openStack, "cells.openStack");
        return found;
    }

private:
    // A click on a preview brings its window forward through the window actions; the
    // previews follow the stored preferences as they change.
    void wirePreviews(WindowPreviewController& previews, const DockCoordinatorFactory::Services& services) {
        previews_ = &previews;
        previews.setRaise([cells = &actions_.cells,
                           activation = &actions_.activation](const WindowPreviewController::Opened& opened) {
            WindowInfo window;
            window.id = opened.window;
            window.pid = opened.pid;
            window.title = opened.title;
            window.nativeTitle = opened.title;
            window.bounds = opened.frame;
            window.onScreen = true;
            cells->performWindowAction(activation->raise(window));
        });
        QObject::connect(&services.store, &DockStore::configChanged, &previewsContext_,
                         [&previews](const zavorovu::AppConfig& config) { previews.refresh(config.preferences); });
    }

    // The resting frames of the Docks on screen now.
    std::vector<zavorovu::Rect> visibleDockFrames() const {
        std::vector<zavorovu::Rect> frames;
        for (const auto& [key, entry] : coordinator_.entries())
            if (entry.panel && entry.state && entry.panel->window().isVisible() && entry.state->panelVisible())
                frames.push_back(entry.state->restingFrame);
        return frames;
    }

    // A click on a folder or stack item: its browser opens beside the cell under the pointer,
    // on the panel the item sits in.
    platform::Task<WindowActionResult> openStackBrowser(zavorovu::DockItem item) {
        stacks_.open(item, coordinator_);
        co_return WindowActionResult::performed();
    }

    // A secondary click outside an open bubble, on one of the Dock panels: that panel's menu.
    bool openMenuAt(const platform::PointerEvent& event) {
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (!entry.panel || !entry.panel->window().isVisible()) continue;
            const zavorovu::Rect frame = entry.panel->window().frame();
            const zavorovu::Point at = event.location;
            if (at.x < frame.minX() || at.x >= frame.maxX() || at.y < frame.minY() || at.y >= frame.maxY()) continue;
            DockMenuAnchor* anchor = entry.panel->secondaryMenuAnchor(at);
            return anchor && anchor->openMenu(event, at);
        }
        return false;
    }

    DockStore& store_;
    RuntimeService& runtime_;
    bool backgroundTest_;
    // The lifetime of the previews' connection to the store.
    QObject previewsContext_;
    WindowPreviewController* previews_ = nullptr;
    std::shared_ptr<SystemDockController> systemDock_;
    // Before the coordinator: its bars use the cache to the end.
    BarArtwork artwork_;
    BarActions actions_;
    StackBrowsers stacks_;
    NewWindowParts newWindows_;
    // Before the bars, which hold their menus' anchors.
    BubbleMenus menus_;
    BarMenus barMenus_;
    std::unique_ptr<RecentlyUsedDocuments> recentlyUsed_;
    ItemMenus itemMenus_;
    std::shared_ptr<OverflowBrowsers> overflow_ = std::make_shared<OverflowBrowsers>();
    DockBarServices bars_;
    bool trashGiven_;
    QtPanelWindow::Options panelOptions_;
    std::string gripTitle_;
    // Before the coordinator, whose reservation part drives it to the end.
    ReservationParts reservation_;
    DockCoordinator coordinator_;
};

}  // namespace

std::unique_ptr<DockCoordination> DockWindowsFactory::make(const Services& services) {
    return std::make_unique<CoordinatedDockWindows>(services, displayReview_, bundleInfo_, files_, makeIcons_,
                                                    homeFolder_, trash_, trashFolder_, log_, frameTrace_,
                                                    applicationsFor_, previews_, minimizedPictures_, dragSource_);
}

}  // namespace veskadock
