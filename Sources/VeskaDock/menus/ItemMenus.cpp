/*
 * Turns a Dock entry into its context menu: facts about the item, its application and its windows
 * go into one Inputs value together with closures that act on the desktop, and itemMenu makes the
 * rows from it. For a menu on screen, anchor supplies a content source that runs build whenever
 * rows are wanted and a watch source that reports changes. The two share BrowserRows and
 * DocumentRows: building records in request what should be read, watch starts that read and sets
 * open, and a later build shows the result. Content therefore has to run before watch, which
 * otherwise finds no request and reads nothing.
 */
#include "VeskaDock/menus/ItemMenus.h"

#include <QObject>
#include <QPointer>

#include "Platform/ApplicationBus.h"
#include "Platform/MenuBar.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "Platform/linux/RecentlyUsed.h"
#include "VeskaDock/activation/CellActivation.h"
#include "VeskaDock/activation/WindowScreenTopology.h"
#include "VeskaDock/bar/CellActionWiring.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/bar/DockCellActions.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/drops/DockApplicationDrop.h"
#include "VeskaDock/menus/ApplicationWindowSections.h"
#include "VeskaDock/menus/BarMenus.h"
#include "VeskaDock/menus/DockEditItemMenu.h"
#include "VeskaDock/menus/RecentlyUsedDocuments.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockMenuProbeState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/windows/ChromiumProfileDirectory.h"
#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace veskadock {

using platform::RunningApplicationPtr;
using zavorovu::ItemKind;

namespace {

// Empty when the cell has no application or the runtime model knows no owner for it. The owner
// stands beside the hidden flag, so the value says which instance is meant as well as how it is
// shown. An application that has quit yields an empty value, which differs from the state taken
// while it ran.
std::optional<MenuApplicationState> menuApplicationState(const DockCell& cell, const RuntimeService& runtime) {
    const RunningApplicationPtr application = cellApplication(cell, runtime);
    if (!application) return std::nullopt;
    const auto owner = runtime.applicationInstances().owner(application);
    if (!owner) return std::nullopt;
    return MenuApplicationState{*owner, runtime.isApplicationHidden(owner->pid)};
}

// A status that cannot be read, for a file deleted meanwhile say, counts as not a regular file.
// The system error ends here, so one bad path does not break off the building of a menu or the
// handling of a chosen row.
bool regularFile(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        return fileSystem.status(AT_FDCWD, path, 0).isRegular();
    } catch (const std::system_error&) {
        return false;
    }
}

// The screens as the Docks name them, the primary first.
WindowScreenTopology screens(const DisplayService& displays) {
    WindowScreenTopology topology;
    for (const DisplayInfo& display : displays.displays()) {
        const WindowScreenRecord record{display.id, display.frame, display.visibleFrame};
        // The primary goes to the front and the others keep their order: displays A, B (primary),
        // C become B, A, C.
        if (display.primary)
            topology.screens.insert(topology.screens.begin(), record);
        else
            topology.screens.push_back(record);
    }
    return topology;
}

}  // namespace

// Calls changed when the state differs from the one at the time of this call. The comparison is
// with that first state, not with the last one seen: an application hidden and shown again before
// the check runs reports nothing, while one that stays different reports again at later notices.
// The returned closure ends the following.
std::function<void()> followApplicationState(platform::Scheduler& scheduler,
                                             std::function<std::optional<MenuApplicationState>()> now,
                                             const std::function<std::function<void()>(std::function<void()>)>& notices,
                                             std::function<void()> changed) {
    auto pending = std::make_shared<platform::ScopedCancellable>();
    const std::function<void()> stop =
        notices([&scheduler, initial = now(), now, pending, changed = std::move(changed)] {
            // Notices that arrive while a check is waiting are folded into it: three in a row lead
            // to one call of now. The check reads the state when it runs, so the dropped notices
            // lose nothing.
            if (pending->isPending()) return;
            *pending = scheduler.after(0, "item-menu.application", [initial, now, changed] {
                if (now() != initial) changed();
            });
        });
    // The notices stop first and the waiting check is cancelled second; the other way round, a
    // notice in between could schedule a new check that nobody cancels. The check is held by a
    // shared pointer because the notice handler and this closure both need the same one.
    return [stop, pending] {
        if (stop) stop();
        pending->cancel();
    };
}

std::optional<itemMenuContent::Inputs> ItemMenus::inputs(DockBarContent& bar, const std::string& entryID) {
    // Without document rows there is nowhere to record a read of the application's exported menus,
    // so such an application gets its documents from the recently-used list here, like one that
    // exports none.
    return build(bar, entryID, nullptr);
}

// The permission is handed on as a fixed answer, the one the caller has just read or decided on.
// The clock closure holds the scheduler rather than this object.
AppMenuServices ItemMenus::menuServices(bool trusted) const {
    platform::Scheduler* scheduler = &menus_.services().scheduler;
    return AppMenuServices{*services_.menuBar, [scheduler] { return scheduler->uptime(); },
                           [trusted] { return trusted; }, services_.ownPid, services_.backgroundTest};
}

// Gives nothing when the entry has left the bar or has no cell any more, which the content source
// turns into no menu. rows may be null; it is passed through to the part that reads exported
// menus.
std::optional<itemMenuContent::Inputs> ItemMenus::build(DockBarContent& bar, const std::string& entryID,
                                                        DocumentRows* rows) {
    const auto found = bar.entryNamed(entryID);
    if (!found) return std::nullopt;
    const DockRenderedItem entry = *found;
    const auto cell = bar.dockCell(entry);
    if (!cell) return std::nullopt;
    RuntimeService& runtime = services_.runtime;
    // Kinds other than an application or the Finder item get no application, so their windows stay
    // empty, running stays false, and the commands that need a running application are not set.
    const RunningApplicationPtr application = entry.item.kind == ItemKind::app || entry.item.kind == ItemKind::finder
                                                  ? cellApplication(*cell, runtime)
                                                  : nullptr;
    itemMenuContent::Inputs in{services_.store, services_.store.uuids(), cell->dock, entry.item};
    in.sourceID = entry.sourceID;
    in.displayID = bar.displayID();
    in.minimizedTile = entry.minimizedWindow.has_value();
    in.running = application != nullptr;
    in.accessibility = services_.permissions.accessibility();
    if (application) {
        // The windows of every process of the application: xterm runs one per window.
        const std::set<std::int32_t> pids = runtime.applicationInstances().applicationPIDs(application);
        in.hidden = application->isHidden();
        const WindowScreenTopology topology = screens(bars_.displays());
        for (const WindowInfo& window : runtime.allWindows()) {
            // Windows are matched by process against the whole set, so those of sibling processes
            // are listed as well. allWindows decides the order of the rows.
            if (!pids.contains(window.pid)) continue;
            in.windows.push_back(window);
            const auto display = topology.display(window.bounds);
            // One window placed on another display is enough: with the menu on A and windows on A
            // and B the flag becomes true. A window the topology puts on no display leaves it as
            // it was. For a bar without a display id, each window that has a display counts as
            // elsewhere.
            if (display && *display != bar.displayID()) in.windowsElsewhere = true;
        }
        for (const WindowInfo& window : runtime.minimizedWindows())
            if (pids.contains(window.pid)) in.minimized.insert(window.id);
    }
    // An empty target is ruled out before the file system is asked.
    in.targetExists = !entry.item.target.empty() && services_.activation.fileExists(entry.item.target);
    // This assigns the whole set of commands, so it has to come before applicationRows and
    // entryCommands, which add runCommand, openDocument, newDocument and newWindow to it. Assigned
    // later, it would wipe those out and their rows with them.
    in.commands = commands(bar, entry, *cell, application);
    in.minimizeEffect = bars_.minimizeEffect();
    if (entry.item.kind == ItemKind::app && !in.minimizedTile) applicationRows(in, bar, entry, application, rows);
    if (entry.item.kind == ItemKind::finder && !in.minimizedTile && services_.fileManagerEntry &&
        services_.fileSystem) {
        // The Finder item is not an application item, so a copy is recast as one whose target is
        // the file manager's desktop entry. That lets the lookup for application items resolve it;
        // the entry's own item stays unchanged. With no file manager known, the copy's target is
        // empty.
        zavorovu::DockItem manager = entry.item;
        manager.kind = ItemKind::app;
        manager.target = services_.fileManagerEntry().value_or(std::string());
        const auto found = DockApplicationDrop::application(
            manager, DockApplicationDrop::Probe{*services_.fileSystem, services_.homeFolder, services_.searchPath});
        // "New Finder Window" stands for the file manager's own new window.
        if (found && found->entry)
            entryCommands(in, *found->entry, found->path, itemMenuContent::applicationCommandIDs::newWindow,
                          NoticePlace{bar.dockID(), bar.displayID()});
    }
    return in;
}

// Adds the entry's actions in their order, but for the one whose id is leftOut; a null leftOut
// keeps them all. The place is where a failed start is told.
void ItemMenus::entryCommands(itemMenuContent::Inputs& in, const platform::x11::DesktopEntry& desktop,
                              const std::string& path, const char* leftOut, const NoticePlace& place) {
    for (const platform::x11::DesktopAction& action : desktop.actions)
        if (!leftOut || action.id != leftOut) in.applicationCommands.push_back({action.id, action.name});
    // With no command to offer, runCommand stays unset too.
    if (in.applicationCommands.empty()) return;
    // The ids of the actions with an Exec line of their own are noted now, so that the closure can
    // carry this small set instead of the desktop entry. An action without one can run over the
    // bus alone; on the command line it goes straight to the notice.
    std::set<std::string> withExec;
    for (const platform::x11::DesktopAction& action : desktop.actions)
        if (!action.exec.empty()) withExec.insert(action.id);
    // The bus is kept for an entry that declares itself activatable over it, and is null for
    // others, which sends the chosen action directly to its Exec line.
    in.commands.runCommand = [workspace = &services_.workspace, store = &services_.store, path, withExec, place,
                              bus = desktop.dbusActivatable ? services_.bus : nullptr,
                              background = services_.backgroundTest](const std::string& id) {
        if (background) return;
        const auto onCommandLine = [workspace, store, path, id, place, exec = withExec.contains(id)] {
            // The order of the test matters: an action without an Exec line is not handed to
            // runAction at all, and both cases end in the same notice.
            if (!exec || !workspace->runAction(path, id)) store->tellBesideDock(zavorovu::L("应用没能启动。"), place);
        };
        if (!bus) return onCommandLine();
        // An application started on the bus runs the action there; only where nobody takes
        // the call does the action's own Exec line run (one left unanswered is not run twice).
        bus->activateAction(path, id, [onCommandLine](platform::ApplicationBus::Reply reply) {
            if (reply == platform::ApplicationBus::Reply::refused) onCommandLine();
        });
    };
}

// True means the application's documents come from its own menus, even while no rows can be shown
// yet, and the caller then leaves the recently-used list alone. False means there are no exported
// menus to read, and the caller goes on to that list.
bool ItemMenus::menuBarRows(itemMenuContent::Inputs& in, const RunningApplicationPtr& application, DocumentRows& rows,
                            const NoticePlace& place) {
    if (!services_.menuBar || !services_.menuReads || !services_.menuBar->exports(application->pid())) return false;
    // Without the permission to act on other applications there are no document rows.
    if (!in.accessibility) return true;
    // Recorded before the check below, because the first build happens while the menu is not yet
    // open: it returns without rows but leaves the request that watch then reads. When the read
    // answers, the menu is built again and comes past the check.
    rows.request = DocumentRequest{application, true};
    if (!rows.open || !rows.listing->result()) return true;
    const DocumentMenu& menu = *rows.listing->result();
    const AppMenuServices services = menuServices(true);
    const std::shared_ptr<platform::SerialQueue> queue = services_.menuReads;
    platform::Workspace* workspace = &services_.workspace;
    DockCellActions* cells = &services_.cells;
    // The row's path is the position in the list as decimal text, not a file: the third document
    // gets "2". openDocument turns it back into an index into its own copy of the same list, so a
    // later read cannot shift what a row stands for.
    for (std::size_t index = 0; index < menu.recentDocuments.size(); ++index)
        in.recentDocuments.push_back({menu.recentDocuments[index].title, std::to_string(index)});
    if (!menu.recentDocuments.empty())
        in.commands.openDocument = [services, queue, workspace, cells, application, place,
                                    entries = menu.recentDocuments](const std::string& key) {
            std::size_t index = 0;
            // Reads the key digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. An index beyond
            // the copied list is dropped on the next line.
            for (const char c : key) index = index * 10 + static_cast<std::size_t>(c - '0');
            if (index >= entries.size()) return;
            cells->performWindowAction(
                DocumentMenu::perform(services, *queue, *workspace, entries[index], application, true), place);
        };
    // Title and enabled state are those of the application's own menu, so a command greyed out
    // there can be shown the same way here. The entry is copied into the closure, since the
    // listing may hold another result by the time the row is chosen.
    if (menu.newDocument) {
        in.newDocument = itemMenuContent::Inputs::NewDocument{menu.newDocument->title, menu.newDocument->isEnabled};
        in.commands.newDocument = [services, queue, workspace, cells, application, place, entry = *menu.newDocument] {
            cells->performWindowAction(DocumentMenu::perform(services, *queue, *workspace, entry, application, false),
                                       place);
        };
    }
    return true;
}

// Adds what the application's desktop entry offers: its actions, the new window and, for a running
// application, its documents. An item that resolves to no desktop entry keeps the commands it
// already has and gets none of these.
void ItemMenus::applicationRows(itemMenuContent::Inputs& in, DockBarContent& bar, const DockRenderedItem& entry,
                                const RunningApplicationPtr& application, DocumentRows* rows) {
    if (!services_.fileSystem) return;
    zavorovu::FileSystem* fileSystem = services_.fileSystem;
    const DockApplicationDrop::Probe probe{*fileSystem, services_.homeFolder, services_.searchPath};
    const auto found = DockApplicationDrop::application(entry.item, probe);
    if (!found || !found->entry) return;
    const platform::x11::DesktopEntry& desktop = *found->entry;
    const bool background = services_.backgroundTest;
    DockStore* store = &services_.store;

    const NoticePlace place{bar.dockID(), bar.displayID()};
    entryCommands(in, desktop, found->path, nullptr, place);

    const auto identifier = services_.identify ? services_.identify(found->path) : std::nullopt;
    const auto openNewWindow = bar.services().openNewWindow;
    // Three things have to hold: the application is identified, it is one of the matched Chromium
    // browsers, and the bar can open new windows. The newWindow command set below needs the last
    // of these alone, and newWindowRows takes it up as its plain fallback.
    in.offersNewWindow = identifier && ChromiumBrowser::matching(*identifier) && openNewWindow;
    // Also the entry's own New Window row: its window is watched for and placed.
    if (openNewWindow)
        in.commands.newWindow = [openNewWindow, item = entry.item, dock = bar.dockID(), display = bar.displayID()] {
            openNewWindow(item, dock, display);
        };

    // An application that exports its menus has its documents listed from them.
    if (application && rows && menuBarRows(in, application, *rows, place)) return;
    // The recently-used rows are for a running application: openDocument below addresses the
    // running instance by its process id and launch date.
    if (!application || !services_.recent) return;
    // Rows from the list as last read; a fresh read that changes it rebuilds the menu.
    services_.recent->refresh();
    platform::x11::DesktopEntry named = desktop;
    // An entry without an id is given its file name, the part after the last slash:
    // "/usr/share/applications/viewer.desktop" becomes "viewer.desktop". A path without a slash is
    // taken whole, since rfind then gives npos and npos + 1 wraps to 0.
    if (named.id.empty()) named.id = found->path.substr(found->path.rfind('/') + 1);
    // The predicate tests bookmarked paths against the disk, so that documents since deleted, and
    // folders, can be told from files that can still be opened.
    const std::vector<platform::x11::RecentDocument> recent = platform::x11::recentDocuments(
        services_.recent->bookmarks(), named,
        [fileSystem](const std::string& path) { return regularFile(*fileSystem, path); });
    for (const auto& document : recent) in.recentDocuments.push_back({document.title, document.path});
    const zavorovu::BrowserCollation collation;
    // Sorted by title in the collation's order. The sort is stable, so two documents titled
    // "notes.txt" from different folders stay in the order the list gave them.
    std::stable_sort(in.recentDocuments.begin(), in.recentDocuments.end(),
                     [&](const itemMenuContent::Document& a, const itemMenuContent::Document& b) {
                         return collation.compare(a.title, b.title) < 0;
                     });
    // An empty list leaves openDocument unset.
    if (in.recentDocuments.empty()) return;
    // Handed over the way a drop on the item hands files over: the running instance's own
    // Open for an application started on the bus, else the entry's Exec with the file. A
    // bus call left unanswered is not tried again another way, which might open it twice.
    in.commands.openDocument =
        [store, fileSystem, probe, item = entry.item, bus = services_.bus, activation = &services_.activation,
         owner = platform::ApplicationBus::Instance{application->pid(), application->launchDate()},
         background, place](const std::string& path) {
            if (background) return;
            // Asked again at the moment of choice: the file was there when the menu was built, but
            // the menu may have stood open while it was moved or deleted.
            if (!regularFile(*fileSystem, path)) {
                store->tellBesideDock(zavorovu::LF("文件或应用不存在：%@", {path}), place);
                return;
            }
            // The application is looked up afresh as well. Its path and whether it takes files
            // over the bus are then those of the entry as it is now, and one removed meanwhile
            // leads to a notice instead of a failed start.
            const auto now = DockApplicationDrop::application(item, probe);
            if (!now || !now->entry) {
                store->tellBesideDock(zavorovu::L("目标应用不存在或无法运行，请重新选择。"), place);
                return;
            }
            const auto onCommandLine = [store, activation, path, place, application = now->path] {
                if (!activation->openFiles({path}, application))
                    store->tellBesideDock(zavorovu::L("应用没能启动。"), place);
            };
            if (!bus || !now->entry->dbusActivatable) return onCommandLine();
            const std::string uri = zavorovu::fileUrl(path);
            bus->open(now->path, {uri}, owner, [onCommandLine](platform::ApplicationBus::Opened opened) {
                if (opened.outcome == platform::ApplicationBus::Opened::Outcome::refused) onCommandLine();
            });
        };
}

// Sets a command where its row has something to act on and leaves the others empty. The closures
// hold pointers to the services and copies of the entry's facts, because they run when a row is
// chosen, after this method has returned.
itemMenuContent::Commands ItemMenus::commands(DockBarContent& bar, const DockRenderedItem& entry, const DockCell& cell,
                                              const RunningApplicationPtr& application) {
    itemMenuContent::Commands c;
    DockStore* store = &services_.store;
    DockCellActions* cells = &services_.cells;
    CellActivationService* activation = &services_.activation;
    platform::Workspace* workspace = &services_.workspace;
    RuntimeService* runtime = &services_.runtime;
    const bool background = services_.backgroundTest;
    const std::optional<std::string> displayID = bar.displayID();
    // What fails of a row is told beside this Dock.
    const NoticePlace place{bar.dockID(), displayID};
    // The click's target is settled here, from the configuration and runtime state at building
    // time, and is handed over with the decision when Open is chosen.
    const CellTarget target = cellClick(cell, *runtime, store->config(), {}, false, background).target;
    // The bar may be gone by the time a row is chosen.
    const QPointer<DockBarView> view(&bar.view());
    DockBarContent* barContent = &bar;
    // The bar content is a plain pointer, followed only after the guarded view has shown that the
    // bar still exists. This relies on the content living at least as long as its view.
    const auto click = [view, barContent, entry] {
        if (view) barContent->activate(entry, {});
    };

    // The tile of a minimized window has Open and nothing else; the remaining commands stay empty.
    if (entry.minimizedWindow) {
        c.open = click;
        return c;
    }
    ContextOpenFacts facts;
    facts.kind = entry.item.kind;
    facts.fileOperationsClosing = store->fileOperations().fileOperationsClosing();
    facts.instanceBound = entry.instanceBound;
    facts.applicationResolved = application != nullptr;
    facts.backgroundTest = background;
    // The decision is made now, as the closure is created, from the facts just filled in; choosing
    // the row carries it out and does not weigh them again. The click is passed along for
    // openFromContextMenu to use.
    c.open = [cells, store, decision = contextOpen(facts), target, click] {
        cells->openFromContextMenu(decision, target, click, store->menus().contextMenuOpenProbe());
    };
    c.manage = [manage = services_.manage, display = bar.displayID()] {
        if (manage) manage(display);
    };

    if (application) {
        c.raise = [cells, activation, place](const WindowInfo& window) {
            cells->performWindowAction(activation->raise(window), place);
        };
        c.gather = [cells, activation, application, displayID, place] {
            cells->performWindowAction(activation->gatherWindows(application, displayID), place);
        };
        c.showOrHide = [workspace, application, background] {
            if (background) return;
            // The state of the moment decides, not the title the row was given.
            if (application->isHidden())
                workspace->unhide(*application);
            else
                workspace->hide(*application);
        };
        platform::Scheduler* scheduler = &menus_.services().scheduler;
        c.hideOthers = [workspace, activation, scheduler, application, background] {
            // The front application is read before the activation below, which would put this one
            // in its place. hideOthers needs to know which one was in front before.
            const auto front = workspace->frontmostApplication();
            const std::optional<std::int32_t> previous = front ? std::optional(front->pid()) : std::nullopt;
            // Nothing is hidden unless this application could be brought forward first, so a
            // failed activation does not leave the screen with the others gone.
            if (background || !workspace->activate(*application, {})) return;
            platform::start(*scheduler, activation->hideOthers(previous, application));
        };
        // Only the instance the menu was built for, while it is still the one known.
        const auto ending = [runtime, workspace, application, background](bool force) {
            const RunningApplicationInstances& instances = runtime->applicationInstances();
            const auto owner = instances.owner(application);
            if (!owner || background) return;
            const RunningApplicationPtr live = instances.application(*owner);
            if (!live) return;
            if (force)
                workspace->forceTerminate(*live);
            else
                workspace->terminate(*live);
        };
        c.quit = [ending] { ending(false); };
        c.forceQuit = [ending] { ending(true); };
    }
    if (entry.item.kind == ItemKind::finder) {
        // A Finder item with a folder of its own opens that one, any other the home folder.
        // Whether one was set is kept apart from the result, since it also decides below which
        // kind of new window is offered.
        const std::optional<std::string> set = entry.item.finderFolder();
        const std::string folder = set.value_or(services_.homeFolder);
        c.newFinderWindow = [cells, activation, folder, place] {
            cells->performWindowAction(activation->openFinder(folder), place);
        };
        // The file manager's own commands, where it exports its menus.
        if (application && services_.menuBar && services_.menuReads && services_.menuBar->exports(application->pid())) {
            const std::shared_ptr<platform::SerialQueue> queue = services_.menuReads;
            PermissionService* permissions = &services_.permissions;
            // Captures this object, unlike the commands above, so ItemMenus has to outlive the
            // rows that use it.
            const auto services = [this](bool trusted) { return menuServices(trusted); };
            c.fileManagerCommand = [cells, services, queue, workspace, application, permissions,
                                    place](AppMenuCommand command) {
                // The permission is read when the row is chosen, so one granted or withdrawn while
                // the menu stood open counts.
                cells->performWindowAction(performCommand(services(permissions->accessibility()), *queue, *workspace,
                                                          command, application, true),
                                           place);
            };
            // Without a folder of its own, the file manager's own new window, else the home folder.
            if (!set)
                c.newFinderWindow = [cells, activation, services, queue, workspace, application, permissions, folder,
                                     place] {
                    // Choosing a command in the file manager's menus needs the permission; without
                    // it the folder is opened directly. With it, the same opening is still passed
                    // on as the fallback.
                    if (!permissions->accessibility())
                        return cells->performWindowAction(activation->openFinder(folder), place);
                    cells->performWindowAction(
                        newFileManagerWindow(services(true), *queue, *workspace, application,
                                             [activation, folder] { return activation->openFinder(folder); }),
                        place);
                };
        }
    }
    c.reveal = [activation, path = entry.item.target, background] {
        if (!background) activation->revealInFileManager(path);
    };
    // Set only where there is a clipboard to copy to, so the command is empty otherwise. The text
    // is the item's target as it was when the menu was built.
    if (services_.copyText) c.copyLink = [copy = services_.copyText, text = entry.item.target] { copy(text); };
    c.emptyTrash = services_.emptyTrash;
    c.openFolder = [cells, activation, background, place](const std::string& folder) {
        if (!background) cells->performWindowAction(activation->openFinder(folder), place);
    };
    return c;
}

// Must run after build, since it reads the newWindow command put there. The request is cleared
// first: an entry that no longer stands for a known browser then leaves no old request for watch
// to read.
std::vector<DockMenuItem> ItemMenus::newWindowRows(const itemMenuContent::Inputs& inputs, BrowserRows& rows) const {
    rows.request.reset();
    if (inputs.minimizedTile || inputs.item.kind != ItemKind::app || !rows.listing || !services_.bundleIdentifierAt)
        return {};
    const std::string application = inputs.item.target;
    const auto id = services_.bundleIdentifierAt(application);
    const auto browser = id ? ChromiumBrowser::matching(*id) : std::nullopt;
    if (!browser) return {};
    rows.request = BrowserProfileRequest{application, *browser};
    const auto open = [open = services_.openBrowserWindow, application, browser = *browser, dock = inputs.dock.id,
                       display = inputs.displayID, listing = rows.listing, plain = inputs.commands.newWindow](
                          const std::optional<ChromiumProfile>& profile, bool privateWindow) {
        // A browser whose profiles cannot be read (one never started, say) still opens a
        // plain new window, the way a middle click on its icon does.
        if (!profile && !privateWindow && plain) {
            // The listing is asked at the moment of choice, not when the rows were made. A plain
            // window chosen before the read has answered, or after it found no profiles available,
            // goes to plain; once profiles are available it goes to the browser opener without a
            // profile.
            const auto read = listing->result();
            if (!read || !read->available) return plain();
        }
        if (open) open(application, browser, profile, privateWindow, dock, display);
    };
    // Until this opening's read answers, the menu says it is reading.
    return applicationWindowSections::browserProfileItems(rows.open ? rows.listing->result() : std::nullopt, open);
}

// Makes the sources for one entry, addressed by its id and looked up again at each use, as the bar
// may have been rebuilt in between. The closures hold this object and the bar by reference, so
// both have to outlive the anchor. The two row states are shared between the content and watch
// sources.
std::unique_ptr<DockMenuAnchor> ItemMenus::anchor(DockBarContent& bar, const std::string& entryID) {
    DockStore* store = &services_.store;
    RuntimeService* runtime = &services_.runtime;
    auto browserRows = std::make_shared<BrowserRows>();
    if (services_.profileRead) browserRows->listing = std::make_shared<BrowserProfileListing>(services_.profileRead);
    DockContextMenuAnchor::Source source;
    source.owner = &bar.panelState();
    const zavorovu::Uuid dockID = bar.dockID();
    // Looked up by id in the live configuration on each call and returned as a copy; a Dock
    // deleted meanwhile gives nothing.
    source.config = [store, dockID]() -> std::optional<zavorovu::DockConfig> {
        const auto* dock = findDock(store->config(), dockID);
        return dock ? std::optional(*dock) : std::nullopt;
    };
    auto documentRows = std::make_shared<DocumentRows>();
    if (services_.menuBar && services_.menuReads) {
        const std::shared_ptr<platform::SerialQueue> queue = services_.menuReads;
        documentRows->listing = std::make_shared<MenuListing<DocumentRequest, DocumentMenu>>(
            [this, queue](const DocumentRequest& request, std::function<void(DocumentMenu)> done) {
                // The services are put together while the job is being created, before the queue
                // gets it, so the job itself does not touch this object. It holds its own
                // reference to the application, which keeps that alive until the read is done.
                queue->async([services = menuServices(request.trusted),
                              application = request.application] { return DocumentMenu::read(services, *application); },
                             std::move(done));
            });
    }
    source.content = [this, &bar, entryID, browserRows, documentRows]() -> DockMenuPtr {
        // While the Dock is edited in the open, its items' menu is the editing one.
        if (const auto entry = bar.entryNamed(entryID); entry && !entry->dynamic)
            if (dockEditItemMenu::shows(services_.store, bar.dockID(), entry->item.id))
                return dockEditItemMenu::make(services_.store, bar.dockID(), entry->item.id);
        // Cleared before each build, because build can return on many paths without reaching the
        // exported menus. A request left from an earlier build would otherwise be read for an
        // application that no longer offers them.
        documentRows->request.reset();
        auto in = build(bar, entryID, documentRows.get());
        if (!in) return nullptr;
        // Filled in after build, as these rows depend on its commands, and before itemMenu, which
        // takes the finished inputs.
        in->newWindows = newWindowRows(*in, *browserRows);
        return itemMenuContent::itemMenu(*in);
    };
    // The icon covers its cell as the bar presents it, magnified or not: the tail points at
    // that cell's middle. The pose's anchor stays the strip's own.
    source.icon = [&bar, entryID]() -> std::optional<zavorovu::Rect> {
        const StripCellPtr cell = bar.shownCell(entryID);
        if (!cell) return std::nullopt;
        // The presented frame is asked for while the cell is in the view tree. A cell outside it,
        // or one without a presented frame, falls back to the cell's own anchor frame.
        if (cell->hasSuperview())
            if (const auto frame = bar.view().presentedCellScreenFrame(*cell)) return frame;
        return cell->presentedAnchorFrame();
    };
    source.plate = [&bar] { return bar.view().plateScreenFrame(); };
    source.edge = [&bar] { return bar.view().edge(); };
    source.usableArea = [this](zavorovu::Point point) { return bars_.usableArea(point); };
    source.dim = [&bar, entryID](bool dimmed) {
        // A cell no longer shown has nothing to dim or to brighten again.
        if (const StripCellPtr cell = bar.shownCell(entryID)) bar.view().strip()->model().setMenuDimmed(dimmed, cell);
    };
    // What the store holds (the item's options, the other Docks) may change under an open
    // menu: its rows follow. So may the recently-used list, read while the menu opens. The
    // open menu's profile read starts with it, shows when it comes, and is abandoned when
    // the menu closes.
    source.watch = [store, recent = services_.recent, browserRows,
                    documentRows](std::function<void()> changed) -> std::function<void()> {
        const std::function<void()> stopRecent = recent ? recent->subscribe(changed) : nullptr;
        const QMetaObject::Connection connection =
            QObject::connect(store, &DockStore::objectWillChange, store, changed);
        std::function<void()> stopListing;
        // The request is there if the content source found a matching browser. Setting open before
        // the read starts lets the rows built from its answer show it; until then newWindowRows
        // passes on no result.
        if (browserRows->listing && browserRows->request) {
            browserRows->open = true;
            browserRows->listing->refresh(*browserRows->request);
            stopListing = browserRows->listing->observe(changed);
        }
        // The application's own menus are read as the menu opens; their rows come once.
        std::function<void()> stopDocuments;
        // The same steps for the exported menus: an entry without them left no request, so nothing
        // is read or observed for it.
        if (documentRows->listing && documentRows->request) {
            documentRows->open = true;
            documentRows->listing->refresh(*documentRows->request);
            stopDocuments = documentRows->listing->observe(changed);
        }
        // Undoes the whole of watch when the menu closes. Each listing is unobserved before its
        // read is cancelled, so the cancelling cannot ask a closing menu for new rows. The stop
        // closures are set only where a listing and a request were found, so they also tell
        // whether there is a listing to cancel.
        return [connection, stopRecent, browserRows, stopListing, documentRows, stopDocuments] {
            if (stopDocuments) {
                stopDocuments();
                documentRows->listing->cancel();
            }
            documentRows->open = false;
            QObject::disconnect(connection);
            if (stopRecent) stopRecent();
            if (stopListing) {
                stopListing();
                browserRows->listing->cancel();
            }
            // Back to false, so that the next opening's first build shows no result left from this
            // one and waits for its own read.
            browserRows->open = false;
        };
    };
    // Asked once, when the anchor is made: entries of other kinds have no application to follow
    // and get no applicationChanges.
    const auto shown = bar.entryNamed(entryID);
    const bool application = shown && (shown->item.kind == ItemKind::app || shown->item.kind == ItemKind::finder);
    if (application) {
        platform::Scheduler* scheduler = &menus_.services().scheduler;
        source.applicationChanges = [&bar, runtime, scheduler, entryID](std::function<void()> changed) {
            // Goes from the id to the entry and its cell at each check. An entry or cell that has
            // gone gives an empty state, which counts as a change if there was an application
            // before.
            const auto now = [&bar, runtime, entryID]() -> std::optional<MenuApplicationState> {
                const auto entry = bar.entryNamed(entryID);
                const auto dockCell = entry ? bar.dockCell(*entry) : std::nullopt;
                return dockCell ? menuApplicationState(*dockCell, *runtime) : std::nullopt;
            };
            // Wraps the runtime's signal as a subscription whose returned closure disconnects it,
            // the form followApplicationState expects. The signal covers more than this entry's
            // application; the comparison of states sorts out the notices that do not concern it.
            const auto notices = [runtime](std::function<void()> notice) -> std::function<void()> {
                const QMetaObject::Connection connection =
                    QObject::connect(runtime, &RuntimeService::cellChanges, runtime, std::move(notice));
                return [connection] { QObject::disconnect(connection); };
            };
            return followApplicationState(*scheduler, now, notices, std::move(changed));
        };
    }
    return std::make_unique<DockContextMenuAnchor>(menus_, std::move(source));
}

}  // namespace veskadock
