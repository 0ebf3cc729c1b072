#include "VeskaDock/shell/DockWindowsParts.h"

#include "VeskaDock/hover/DockNameLabel.h"
#include "VeskaDock/menus/AppMenuAccess.h"

#include <QCursor>
#include <QMenu>

#include <cerrno>
#include <cstdlib>
#include <typeinfo>

#include <unistd.h>

namespace veskadock::dockwindows {

// Fills in four parts: presentation, windowOverlap, pointer and reservation. The services object
// itself need not outlive this call, as the callbacks hold pointers to what its references name;
// those targets and the engine must live as long as the parts do.
void addDesktopParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services, bool displayReview,
                     ReservationEngine& engine) {
    platform::Platform& platform = services.platform;
    platform::Scheduler& scheduler = services.scheduler;
    const bool background = services.backgroundTest;
    // Plain pointers, so that the callbacks below copy an address and don't reach back through the
    // services parameter, which is gone by the time they run.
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
    // The monitor gets its reading in two steps. The first callback gathers plain values from the
    // workspace, the displays and the running applications; the second works from that context,
    // the window server and the spaces, and touches neither DisplayService nor RuntimeService.
    // Keep new desktop-model reads in the first step so that this split holds.
    parts.presentation = std::make_shared<DesktopPresentationMonitor>(DesktopPresentationMonitor::Environment{
        scheduler, std::move(readQueue),
        [displays, runtime, workspace](bool) {
            DesktopReadContext context;
            // With no application in front, frontPID keeps the value the context was built with.
            if (const auto front = workspace->frontmostApplication()) context.frontPID = front->pid();
            for (const DisplayInfo& display : displays->displays())
                context.screens.push_back({display.id, display.frame});
            // Process identifiers go into a set-like container, so the second step can ask whether
            // a window's owner is a known application without holding the application objects.
            for (const auto& application : runtime->running()) context.applicationPIDs.insert(application->pid());
            return context;
        },
        [server, spaces](const DesktopReadContext& context) {
            return NativeDesktopSnapshots::presentation(*server, *spaces, context);
        },
        &platform.desktopOverview(), !background, server});

    platform::Displays* screens = &platform.displays();
    // Overlap is judged against this process's own identifier as well, so the Dock's windows can
    // be told from those of other programs.
    auto overlap = std::make_shared<DockWindowOverlap>(DockWindowOverlap::Environment{
        scheduler, services.store, workspace->ownProcessIdentifier(), !background,
        [screens, server]() -> std::optional<WindowOverlapSnapshot> {
            // The snapshot is built against the lower or upper limit that maxY of the primary
            // screen's frame gives. Without a primary screen there is no such reference, so the
            // answer is nullopt and the window list isn't requested at all.
            const auto primary = screens->primaryScreen();
            if (!primary) return std::nullopt;
            return WindowOverlapSnapshot::from(
                server->windowList({.onScreenOnly = true, .excludeDesktopElements = true}), primary->frame.maxY());
        },
        server});
    parts.windowOverlap = overlap;
    // The pointer part asks the overlap part but must not keep it alive: parts.windowOverlap holds
    // the strong reference, and the callback takes one just for the length of a question.
    std::weak_ptr<DockWindowOverlap> weakOverlap = overlap;
    parts.pointer = std::make_shared<DockEdgeReveal>(
        DockEdgeReveal::Environment{scheduler,
                                    platform.pointerInput(),
                                    services.store,
                                    services.displays,
                                    [weakOverlap](const std::string& key, zavorovu::Point point) {
                                        auto held = weakOverlap.lock();
                                        // Once the overlap part is gone nothing can object, so the
                                        // pointer is allowed. While it lives, its own answer for
                                        // this key and point decides.
                                        return !held || held->desktopPointerAllowed(key, point);
                                    },
                                    {},
                                    background,
                                    displayReview});

    parts.reservation = std::make_shared<DockReservation>(
        DockReservation::Environment{scheduler, platform.windowReservation(), services.store, services.permissions,
                                     [](PanelWindow& window) -> std::uint64_t {
                                         // The reservation needs a native window number, which a
                                         // QtPanelWindow has. For another kind of PanelWindow the
                                         // cast gives null and the callback answers 0 in place of
                                         // a number.
                                         const auto* panel = dynamic_cast<const QtPanelWindow*>(&window);
                                         return panel ? panel->nativeWindow() : 0;
                                     },
                                     background, displayReview, server, &engine});
}

// Starting options for a panel, with the title left empty for the caller to set. Compositing is
// looked up at every call of the callback, so a compositor that starts or stops later is noticed;
// the platform's appearance must outlive the panel.
QtPanelWindow::Options panelOptions(platform::Platform& platform) {
    return QtPanelWindow::Options{.title = {}, .compositorRunning = [appearance = &platform.appearance()] {
                                      return appearance->current().compositing;
                                  }};
}

// Ties a panel to one space and returns true just when the space is listed and the bridge accepts
// the pin. A window that isn't a QtPanelWindow is left alone and gives false.
bool pinToSpace(const SpaceBridge& spaces, PanelWindow& window, std::uint64_t space) {
    auto* panel = dynamic_cast<QtPanelWindow*>(&window);
    if (!panel) return false;
    const std::vector<std::uint64_t> listed = spaces.list();
    const bool known = std::find(listed.begin(), listed.end(), space) != listed.end();
    // Set before the bridge is asked, and also for an unknown space: then the panel's remembered
    // desktop is cleared, so an earlier pin doesn't linger. If 7 is asked for and the list holds 4
    // and 5, the panel gets nullopt and the result is false.
    panel->setPinnedDesktop(known ? platform::x11::desktopMembership::desktopIndexOf(space) : std::nullopt);
    return known && spaces.pin(panel->nativeWindow(), space);
}

// Lists the screens with the primary one first, which readers of the topology can rely on when a
// primary is marked. The answer is nullopt in a headless run, with no displays, or when one
// display lacks an identifier, since a partial list would pass for the whole arrangement.
std::optional<WindowScreenTopology> dockScreens(const DisplayService& displays, bool backgroundTest) {
    if (backgroundTest) return std::nullopt;
    WindowScreenTopology topology;
    for (const DisplayInfo& display : displays.displays()) {
        if (display.id.empty()) return std::nullopt;
        const WindowScreenRecord record{display.id, display.frame, display.visibleFrame};
        // Inserting at the front keeps the others in their order: displays A, B and C with B
        // primary become B, A, C.
        if (display.primary)
            topology.screens.insert(topology.screens.begin(), record);
        else
            topology.screens.push_back(record);
    }
    if (topology.screens.empty()) return std::nullopt;
    return topology;
}

// Collects what WindowActions needs. The file system, like the platform services, belongs to the
// caller's objects. The screen list is a callback and not a value, so a display plugged in later
// shows up at the next call.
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

// The folders in which programs are looked up, as the environment stands at this call. Nothing is
// cached here, so a caller that asks often parses the environment each time.
std::vector<std::string> programSearchPath() {
    return platform::x11::DesktopEnvironment::fromEnvironment([](const char* name) -> std::optional<std::string> {
               const char* value = std::getenv(name);
               return value ? std::optional<std::string>(value) : std::nullopt;
           })
        .executableSearchPath;
}

// Keeps an unset variable apart from one set to nothing: the first gives nullopt, the second a
// present but empty string. The copy matters, because the pointer from getenv may stop being valid
// when the environment changes.
std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Gives a usable object in every case, never null. In a headless run, or when no data folder is
// known, it has neither a queue nor a path, so callers need no check of their own.
std::unique_ptr<RecentlyUsedDocuments> recentlyUsed(platform::Scheduler& scheduler, bool background) {
    if (background) return std::make_unique<RecentlyUsedDocuments>(nullptr, std::string());
    const auto base = platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable);
    // Checked before the path is joined: with no folder in front, the result would be
    // /recently-used.xbel at the root of the file system. A data folder of /data gives
    // /data/recently-used.xbel.
    if (base.dataHome.empty()) return std::make_unique<RecentlyUsedDocuments>(nullptr, std::string());
    return std::make_unique<RecentlyUsedDocuments>(
        std::make_shared<platform::ThreadedSerialQueue>(scheduler, "zidiv.edadadova.recently-used"),
        base.dataHome + "/recently-used.xbel");
}

// Makes the service for the desktop's volumes and hands it the home and data folders. It talks to
// the system bus, and its mount table is a callback, so the mounts are read when they are asked
// for and not fixed here.
std::shared_ptr<UDisksEject> desktopVolumes(const zavorovu::StorageFiles& files, const std::string& homeFolder,
                                            const std::string& dataFolder) {
    std::vector<std::string> kept;
    for (const std::string& folder : {homeFolder, dataFolder}) {
        if (folder.empty()) continue;
        // By the folder a link leads to: that is the file system it lies on.
        try {
            // If /home/me is a link to /mnt/disk/me, the second path is kept, and a comparison
            // with the mount table then finds the disk and not the root file system.
            kept.push_back(zavorovu::paths::resolve(files.fileSystem(), folder));
        } catch (const std::system_error&) {
            // A folder that can't be resolved, for instance because it doesn't exist yet, still
            // counts under the path it was given. Dropping it would leave it out of the service's
            // list without a word.
            kept.push_back(folder);
        }
    }
    return std::make_shared<UDisksEject>(
        QDBusConnection::systemBus(), [files] { return FreedesktopTrash::mountTable(files); }, VolumeEject::eject,
        std::move(kept));
}

// Asks the user to choose a device from a menu at the pointer. exec runs its own event loop, so
// this call returns after the menu has closed, and other events are handled meanwhile. The result
// is an index into the very list passed in.
std::optional<std::size_t> pickNearbyDevice(const std::vector<NearbyDevices::Device>& devices) {
    QMenu menu;
    menu.setObjectName(QStringLiteral("NearbyDeviceMenu"));
    // The index travels with the menu entry as its data, because names may repeat: two devices
    // both called Phone still give 0 and 1.
    for (std::size_t index = 0; index < devices.size(); ++index)
        menu.addAction(QString::fromStdString(devices[index].name))->setData(QVariant::fromValue(qulonglong(index)));
    const QAction* chosen = menu.exec(QCursor::pos());
    // The menu was closed without a choice.
    if (!chosen) return std::nullopt;
    return static_cast<std::size_t>(chosen->data().toULongLong());
}

// The returned function shares ownership of the volumes service, so it works even after the caller
// has let go of its own reference.
std::function<std::optional<std::string>(const std::string&)> volumeEject(std::shared_ptr<UDisksEject> volumes) {
    return [volumes](const std::string& volume) -> std::optional<std::string> {
        // Anything but a definite true stops here, so a plain folder inside a volume never leads
        // to an eject of the volume around it.
        if (volumes->volumeRoot(volume) != true) return std::nullopt;
        return volumes->eject(volume);
    };
}

// Stores the pointer without taking ownership; the pictures must outlive the bars made from this
// bundle.
DockBarServices withMinimizedPictures(DockBarServices bars, MinimizedWindowPictures* pictures) {
    bars.minimizedPictures = pictures;
    return bars;
}

// Makes the base bundle on which the with… functions build. The icons, the actions and the
// platform are referred to and not owned, while the trace, the log and the drag source are held by
// the bundle itself.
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
        // The source function may itself be empty, and a drag may have no known source; both give
        // false. So does an empty entry name, which could not identify a program.
        const auto from = source ? source() : std::nullopt;
        if (!from || from->entry.empty()) return false;
        const auto manager =
            platform::x11::defaultFileManager(platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable));
        // Compares desktop entry identifiers. With a default manager of org.example.Files.desktop,
        // a drag from that entry gives true and one from another program false. The default is
        // looked up again for each drag.
        return manager && manager->id == from->entry;
    };
    // What the desktop calls its file manager, in the user's language.
    if (!services.backgroundTest) {
        // Unlike the check above, the name is read once, when the bundle is made. A default file
        // manager changed later is recognised in drags, but the name stays as it was.
        const auto folders = platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable);
        if (const auto manager = platform::x11::defaultFileManager(folders)) {
            // The size limit keeps an oversized entry file from being loaded whole. When there is
            // no manager, the read isn't ok or the entry can't be parsed, fileManagerName keeps
            // its default.
            const auto read = platform::x11::readBoundedFile(manager->file, platform::x11::installedEntryLimit);
            if (read.kind == platform::x11::BoundedRead::Kind::ok)
                if (const auto entry = platform::x11::parseDesktopEntry(read.bytes, folders.locale))
                    bars.fileManagerName = entry->name;
        }
    }
    return bars;
}

// Returns a function that starts listening for Escape anywhere on the desktop and gives back
// another that stops it. An empty result means that the key could not be registered, so callers
// must test it before calling. The hot key service must outlive both functions.
std::function<std::function<void()>(std::function<void()>)> escapeHotKey(platform::GlobalHotKeys& hotKeys,
                                                                         std::uint32_t signature) {
    return [&hotKeys, signature](std::function<void()> pressed) -> std::function<void()> {
        const platform::HotKeyID id{signature, 1};
        constexpr std::int64_t escape = 53;
        if (!hotKeys.registerHotKey(id, platform::HotKey{escape, {}})) return {};
        // Shared because a std::function must be copyable: copies of the stop function then refer
        // to one and the same subscription.
        auto heard = std::make_shared<platform::ScopedCancellable>(
            hotKeys.onPressed([id, pressed = std::move(pressed)](platform::HotKeyID key) {
                // The service reports presses by identifier and other hot keys may be registered
                // with it, so foreign ones are filtered out here.
                if (key == id) pressed();
            }));
        return [&hotKeys, id, heard] {
            // The listener goes first, then the key, so no press is passed on while the
            // registration is being taken back. Until this function is called, the key stays
            // registered.
            heard->cancel();
            hotKeys.unregisterHotKey(id);
        };
    };
}

// Works like escapeHotKey, but for Return and the keypad's Enter, and is content with either. It
// gives an empty function just when neither key could be registered.
std::function<std::function<void()>(std::function<void()>)> finishHotKeys(platform::GlobalHotKeys& hotKeys,
                                                                          std::uint32_t signature) {
    return [&hotKeys, signature](std::function<void()> pressed) -> std::function<void()> {
        constexpr std::int64_t returnKey = 36, keypadEnter = 76;
        std::vector<platform::HotKeyID> held;
        for (const std::int64_t code : {returnKey, keypadEnter}) {
            // Numbers follow the successful registrations and not the keys. With both granted,
            // Return has 1 and Enter 2; if Return is refused, Enter gets 1. A number alone
            // therefore doesn't tell which key was pressed, and both lead to the same callback.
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
            // Goes through the keys that were granted, so a key refused at the start is never
            // unregistered.
            for (const platform::HotKeyID& id : held) hotKeys.unregisterHotKey(id);
        };
    };
}

// Reports whether the text really arrived. Setting the clipboard returns nothing, so the text is
// read back and compared; a missing clipboard or different text gives false.
bool copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString written = QString::fromStdString(text);
    clipboard->setText(written);
    return clipboard->text() == written;
}

// Adds what dragging an item out of the Dock needs: where the Dock and this program's windows lie,
// the button state, the label, the shrinking picture and the keys. The label and the shrink are
// shared with their callbacks and live as long as a copy of the bundle holds them.
DockBarServices withItemRemoval(DockBarServices bars, const DockCoordinatorFactory::Services& services,
                                std::function<std::vector<zavorovu::Rect>()> dockFrames) {
    platform::Platform* platform = &services.platform;
    auto label = std::make_shared<RemovalLabel>(platform->displays());
    bars.itemRemoval.dockFrames = std::move(dockFrames);
    bars.itemRemoval.applicationWindows = [platform] {
        // Taken afresh at each call, since Qt's window rectangles must be converted with the
        // screen arrangement of the moment.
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
        // The location returned is dropped: the query is made for its effect on the pointer
        // service, before the buttons are read. Keep this order.
        pointer.queryLocation();
        // The pressed buttons are a bit mask, so the left one counts as down even when others are
        // held with it.
        return (pointer.pressedButtons() & platform::mouseButtonBit(platform::leftMouseButton)) != 0;
    };
    // An empty point is passed on as it is, so the label itself handles both having a place and
    // having none.
    bars.itemRemoval.removalLabel = [label](std::optional<zavorovu::Point> at) { label->show(at); };
    auto shrink = std::make_shared<RemovalShrink>(services.scheduler, platform->displays());
    bars.removalShrink = [shrink](const QImage& image, zavorovu::Point at, double size) {
        shrink->play(image, at, size);
    };
    // The two signatures must differ. Both functions number their keys from 1, so with a common
    // signature Escape and the first finishing key would carry the same identifier, and one press
    // would be taken for the other.
    bars.itemRemoval.escape = escapeHotKey(platform->globalHotKeys(), platform::hotKeySignature("VSKR"));
    bars.itemRemoval.finishKeys = finishHotKeys(platform->globalHotKeys(), platform::hotKeySignature("VSKE"));
    return bars;
}

// Returns a function listing the trash folders on mounted volumes, without the home one. Without a
// home trash the function itself is empty, which emptyTrash tests for. The mounts are read at
// every call, so a disk attached later is found.
DockTrashWatch::VolumeTrashes volumeTrashes(const zavorovu::StorageFiles& files, const std::string& homeTrash) {
    if (homeTrash.empty()) return {};
    return [files, homeTrash] {
        std::optional<std::string> mounts;
        try {
            // Reads at most 4 << 20 = 4194304 bytes. If the read throws or gives no value, the
            // list is empty, and a caller that adds the home trash itself carries on with that
            // alone.
            mounts = files.readAtMost("/proc/self/mounts", 4u << 20);
        } catch (const std::exception&) {
            return std::vector<std::string>();
        }
        if (!mounts) return std::vector<std::string>();
        auto folders =
            FileActions::trashFolders(homeTrash, *mounts, static_cast<unsigned>(::getuid()), files.fileSystem());
        // trashFolders is given the home trash too and may list it. emptyTrash puts that folder
        // first on its own, so leaving it in would name it twice.
        std::erase(folders, homeTrash);
        return folders;
    };
}

// Gives an empty function when there are no actions, no trash folder or no desktop, so callers can
// use it to tell whether emptying is on offer. Otherwise the function keeps the actions pointer,
// which must stay valid.
std::function<void()> emptyTrash(FileActions* actions, std::string trashFolder, DockTrashWatch::VolumeTrashes volumes,
                                 bool backgroundTest) {
    if (!actions || trashFolder.empty() || backgroundTest) return {};
    return [actions, trashFolder = std::move(trashFolder), volumes = std::move(volumes)] {
        // The list is put together when the user asks, home trash first and then the volumes. With
        // /home/t and one volume trash /media/d/t it holds those two in that order.
        std::vector<std::string> folders{trashFolder};
        if (volumes)
            for (std::string& folder : volumes()) folders.push_back(std::move(folder));
        // The question is passed as a callback that answers true for consent. The box is modal and
        // runs its own event loop until it is closed.
        actions->requestEmptyTrash(folders, [] {
            QMessageBox box(QMessageBox::Warning, QString::fromStdString(zavorovu::L("Empty Trash…")),
                            QString::fromStdString(zavorovu::L("确定要永久抹掉废纸篓中的项目吗？")),
                            QMessageBox::Cancel);
            QPushButton* empty =
                box.addButton(QString::fromStdString(zavorovu::L("清倒废纸篓")), QMessageBox::DestructiveRole);
            // Cancel answers to the Return key, so a stray press deletes nothing.
            box.setDefaultButton(QMessageBox::Cancel);
            box.exec();
            // Compares the button itself, as one added with custom text has no standard button
            // value for exec to return. Closing the box with Escape counts as Cancel and gives
            // false.
            return box.clickedButton() == empty;
        });
    };
}

// Adds the menu anchors and the handling of the overflow browser. The menus are held by reference
// and must outlive the bars; the table of open browsers is shared with the callback.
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
    // Called for both opening and closing. An existing browser of this bar is removed first in
    // either case, so a bar has at most one, and a second opening replaces the first.
    bars.overflowShown = [browsers, platform, scheduler, background, icons](DockBarContent& bar, bool shown) {
        if (const auto open = browsers->find(&bar); open != browsers->end()) {
            // It may be the one telling of its close: freed once it has returned.
            open->second->detach();
            // release must come before erase: otherwise the table's unique_ptr would delete the
            // browser at once, while one of its own functions may still be running.
            open->second.release()->deleteLater();
            browsers->erase(open);
        }
        if (!shown) return;
        // Without text and makePanel, as in a headless run, the coordinator still has its
        // scheduler and its clock.
        DockNameCoordinator::Environment names;
        names.scheduler = scheduler;
        names.now = [scheduler] { return scheduler->uptime(); };
        // Headless runs never make the label's window.
        if (!background) {
            names.text = DockNameLabel::text();
            names.makePanel = [platform] {
                return std::make_unique<DockNameLabel>(platform->displays(), platform->appearance());
            };
        }
        DockOverflowBrowser::Services made{*scheduler,
                                           platform->appearance(),
                                           platform->displays(),
                                           background ? nullptr : &platform->pointerInput(),
                                           icons,
                                           !background,
                                           std::move(names)};
        (*browsers)[&bar] =
            std::make_unique<DockOverflowBrowser>(made, bar, [view = &bar.view()] { view->closeOverflow(); });
    };
    return bars;
}

std::string gripTitle(const DockWindowsFactory::BundleInfo& bundleInfo) {
    return DockPanel::title(ProductIdentity::displayName(bundleInfo), std::nullopt, zavorovu::L("移动把手"));
}

// Sets makeEntryParts, presentedDock and shownItems. One resizing object serves them, so the bar,
// the hover handling and the coordinator all see the same size while icons are being resized.
void addBarParts(DockCoordinatorParts& parts, const DockCoordinatorFactory::Services& services,
                 const DockBarServices& bars, const std::string& gripTitle, WindowPreviewController* previews,
                 const BubbleMenus* menus) {
    auto resizing = std::make_shared<DockIconResizing>(services.store, services.scheduler);
    // A copy, because the caller's bundle is const and must stay without this callback.
    DockBarServices presenting = bars;
    presenting.presentedDock = [resizing](const zavorovu::DockConfig& dock) {
        return resizing->dockForPresentation(dock);
    };
    // Stays empty in a headless run, and hover.gripWindow then receives an empty function.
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
        // Hover parts get a plain pointer to the resizing object. The factory function holds a
        // shared reference to it, as does the callback in the bundle, so it doesn't vanish when
        // this function returns.
        DockHoverServices hover{platform->displays(), &platform->pointerInput(), resizing.get(), bars.frameTrace};
        hover.gripWindow = gripWindow;
        hover.previews = previews;
        hover.onCurrentSpace = [spaces](std::uint32_t window) { return spaces->isOnCurrentSpace(window, nullptr); };
        // Set just when there are menus; otherwise menuOpen keeps its default, and the null
        // pointer is never followed.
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

// Puts the whole set together. addDesktopParts and addBarParts fill different fields and read none
// of each other's, so their order is free. The services, the engine, the previews and the menus
// must outlive the result.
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

// Finds the identifier of an installed application from its path, or nullopt. The application
// folders are worked out at the first call and then kept, so later changes to the environment have
// no effect. The language makes this first setup safe when several threads call at once.
std::optional<std::string> installedIdentifier(const std::string& path) {
    static const std::vector<std::string> folders =
        platform::x11::DesktopEnvironment::fromEnvironment([](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        }).applicationDirectories;
    return platform::x11::installedApplicationIdentity(path, folders);
}

// Locates the browsers' profiles from the environment's configuration and home folders. In a
// headless run the configuration folder is passed a second time as the optional last argument,
// which is otherwise nullopt.
ChromiumProfileDirectory browserProfiles(bool backgroundTest) {
    const auto base = platform::x11::XdgBaseDirectories::fromEnvironment([](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    return ChromiumProfileDirectory(base.configHome, base.home,
                                    backgroundTest ? std::optional<std::string>(base.configHome) : std::nullopt);
}

namespace {

// Presses the application's own New Window command. As a coroutine it takes its arguments by
// value: they move into its frame and last across the wait, where references to a caller's locals
// could dangle. The shared queue stays alive for the same reason, while the workspace must outlive
// the task.
platform::Task<WindowActionResult> pressOwnNewWindow(AppMenuServices services,
                                                     std::shared_ptr<platform::SerialQueue> queue,
                                                     platform::Workspace* workspace,
                                                     platform::RunningApplicationPtr application) {
    // An application that exports no menu bar has no command to press, so this ends at once as
    // unavailable and nothing is queued.
    if (!services.bar.exports(application->pid()))
        co_return WindowActionResult::failed(WindowActionFailure::unavailable);
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    platform::Task<WindowActionResult> press =
        performCommand(services, *queue, *workspace, AppMenuCommand::newWindow, application, true);
    const WindowActionResult pressed = co_await std::move(press);
    co_return pressed;
}

}  // namespace

// Returns the function that starts the press. The work sits in a separate coroutine and not in the
// lambda, because a coroutine lambda reads its captures from the lambda object, which may be gone
// before the task ends.
decltype(NativeWindowCreationServices::pressNewWindow) ownNewWindow(const DockCoordinatorFactory::Services& services,
                                                                    std::shared_ptr<platform::SerialQueue> queue) {
    AppMenuServices menus{services.platform.menuBar(),
                          [scheduler = &services.scheduler] { return scheduler->uptime(); },
                          [permissions = &services.permissions] { return permissions->accessibility(); },
                          static_cast<std::int32_t>(QCoreApplication::applicationPid()), services.backgroundTest};
    return [menus, queue, workspace = &services.platform.workspace()](platform::RunningApplicationPtr application) {
        return pressOwnNewWindow(menus, queue, workspace, std::move(application));
    };
}

// The second name is tried only if the first reports false, so a successful first action doesn't
// open two windows. The workspace must outlive the function.
decltype(NativeWindowCreationServices::newWindowAction) newWindowAction(platform::Workspace& workspace) {
    return [&workspace](const std::string& path) {
        // The names the desktops give the action.
        return workspace.runAction(path, "new-window") || workspace.runAction(path, "NewWindow");
    };
}

// The item's target, its Dock and the display are passed on, so the opening can be traced to the
// place it was asked from. The openings object must outlive the bars.
DockBarServices withNewWindows(DockBarServices bars, WindowOpenings& openings) {
    bars.openNewWindow = [&openings](const zavorovu::DockItem& item, const zavorovu::Uuid& dock,
                                     const std::string& displayID) {
        openings.openApplicationWindow(item.target, dock, displayID);
    };
    return bars;
}

// Adds browser windows and profiles to the item menus. The lookup of an application's identifier
// is the same in the menus and in the profile reader, so both agree on which browser a path means.
// The parts must outlive the menus.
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

// Adds what reading other programs' menu bars takes. The reads get a serial queue of their own, so
// a slow application holds up further menu reads and not the work on other queues.
ItemMenus::Services withMenuBar(ItemMenus::Services items, const DockCoordinatorFactory::Services& services) {
    items.menuBar = &services.platform.menuBar();
    items.menuReads =
        std::make_shared<platform::ThreadedSerialQueue>(services.scheduler, "zidiv.edadadova.application-menus");
    items.ownPid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    return items;
}

// Offers browser rows in a menu opened from a stack. The path is turned into an identifier and
// that into a known browser; if either step fails, the menu is left unchanged and the result is an
// empty function.
decltype(StackBrowserView::Services::applicationRows) browserRowsInMenus(NewWindowParts& parts) {
    return [&parts](QMenu& menu, const std::string& path, const zavorovu::Uuid& dock) -> std::function<void()> {
        const auto id = installedIdentifier(path);
        const auto browser = id ? ChromiumBrowser::matching(*id) : std::nullopt;
        if (!browser) return nullptr;
        return addBrowserProfileRows(menu, BrowserProfileRequest{path, *browser},
                                     browserProfileRead(*parts.reads, parts.profiles, installedIdentifier),
                                     [openings = &parts.openings, path, browser = *browser, dock](
                                         const std::optional<ChromiumProfile>& profile, bool privateWindow) {
                                         // No display is named here, unlike in withBrowserRows,
                                         // where the caller's choice is passed on.
                                         openings->openBrowserWindow(path, browser, profile, privateWindow, dock,
                                                                     std::nullopt);
                                     });
    };
}

// Takes the bubbles from the new-window parts as they are at this moment, so those must have been
// made before this call.
DockCoordinatorParts withBubbles(DockCoordinatorParts parts, const NewWindowParts& newWindows) {
    parts.windowOpeningBubble = newWindows.bubble;
    parts.applicationDropBubble = newWindows.dropBubble;
    return parts;
}

// Chooses the area for a folder conflict's window: the display the opening came from, if still
// present, otherwise the primary one, otherwise nullopt. With an origin on B after B was
// unplugged, the primary A is used.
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
    // Uses the visible frame and not the full one, and converts it from the platform's coordinates
    // to the global ones of Qt, which the caller's window is placed in.
    return platform::qtGlobalRect(platform::globalCoordinatesOf(screens), chosen->visibleFrame);
}
}  // namespace veskadock::dockwindows
