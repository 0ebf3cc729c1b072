/*
 * Builds the context menu of one Dock item, with rows chosen by the item's kind, its running state
 * and the commands it was given. Control starts in itemMenu, which picks a builder for the kind;
 * the application and file manager builders then share the window list, the application's own
 * commands and the show/hide pair. Building a menu changes nothing: edits happen when a row is
 * clicked, through the store. The click handlers written here therefore copy the ids, paths and
 * commands they need and keep the store by reference, so the store must outlive the menu while the
 * inputs need not.
 */
#include "VeskaDock/menus/ItemMenuContent.h"

#include "VeskaDock/menus/DockMenuContent.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/windows/WindowMenuTitles.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veskadock::itemMenuContent {

using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::L;

namespace {

// Matches by id alone. An item can have a menu without being stored in the Dock, such as a running
// application that is not kept there; the callers then choose other rows or leave removal out.
bool held(const Inputs& inputs) {
    return std::any_of(inputs.dock.items.begin(), inputs.dock.items.end(),
                       [&](const DockItem& item) { return item.id == inputs.item.id; });
}

// The handler keeps the two ids rather than the item or its position, so a click still removes the
// right item when the Dock was reordered while the menu was open.
DockMenuItem removal(const Inputs& inputs, const char* title) {
    return DockMenuItem::button(L(title), [&store = inputs.store, dock = inputs.dock.id, item = inputs.item.id] {
        removeFromDock(store, dock, item);
    });
}

// A row whose command may be missing: left out then.
void addCommand(std::vector<DockMenuItem>& items, const char* title, const std::function<void()>& command) {
    // An empty std::function counts as false, so a caller withholds a row simply by not setting
    // its command.
    if (command) items.push_back(DockMenuItem::button(L(title), command));
}

// The alternate of the row before it, shown in its place while Option is held.
std::string alternate(const char* key) { return std::string(menuMarkers::alternate) + L(key); }

// One line, as a menu row shows it.
// Every line break a title holds (U+2028 too) as a space; nothing for a title of only
// spaces, controls and format characters such as zero-width joiners.
std::string oneLine(const std::string& title) { return readableTitle(title).value_or(std::string()); }

// Unlike addCommand, this keeps the row when the command is missing and shows it disabled, so a
// menu that consists of Open alone still has a row.
DockMenuItem openRow(const Inputs& inputs) {
    return DockMenuItem::button(L("Open"), inputs.commands.open, static_cast<bool>(inputs.commands.open));
}

// A running application gets recent documents, windows, its own commands, new-window rows,
// Options, then the show, hide and quit rows. One that is not running skips the documents and
// windows and ends with Open right after Options.
std::vector<DockMenuItem> applicationMenu(const Inputs& inputs) {
    std::vector<DockMenuItem> items;
    const Commands& commands = inputs.commands;
    if (inputs.running) {
        // Documents are listed just when something can open them; the separator belongs to this
        // group and goes with it.
        if (commands.openDocument && !inputs.recentDocuments.empty()) {
            for (const Document& document : inputs.recentDocuments)
                items.push_back(DockMenuItem::button(
                    oneLine(document.title), [open = commands.openDocument, path = document.path] { open(path); }));
            items.push_back(DockMenuItem::separator());
        }
        std::vector<DockMenuItem> windows = windowList(inputs);
        std::move(windows.begin(), windows.end(), std::back_inserter(items));
        items.push_back(DockMenuItem::separator());
    }
    // The separator is added inside the test, so an application without commands of its own leaves
    // no gap here.
    if (std::vector<DockMenuItem> own = applicationCommands(inputs); !own.empty()) {
        std::move(own.begin(), own.end(), std::back_inserter(items));
        items.push_back(DockMenuItem::separator());
    }
    // A browser's profile rows stand for its one new-window row.
    if (!inputs.newWindows.empty())
        items.insert(items.end(), inputs.newWindows.begin(), inputs.newWindows.end());
    else if (inputs.offersNewWindow)
        addCommand(items, "新建窗口", commands.newWindow);
    // The submenu can't be empty: options begins with either a removal row or the Keep in Dock
    // toggle, whatever the inputs.
    items.push_back(DockMenuItem::menu(L("Options"), DockMenu::make(options(inputs))));
    items.push_back(DockMenuItem::separator());
    if (!inputs.running) {
        items.push_back(openRow(inputs));
        return items;
    }
    // Its windows come forward on the menu's display, as the cell's Open brings them.
    addCommand(items, "Show All Windows", commands.open);
    // Gathering needs accessibility access, at least one window elsewhere and a known display to
    // bring the windows to; addCommand then still drops the row if the command itself is missing.
    if (inputs.accessibility && inputs.windowsElsewhere && inputs.displayID)
        addCommand(items, "Bring All Windows Here", commands.gather);
    std::vector<DockMenuItem> pair = visibility(inputs);
    std::move(pair.begin(), pair.end(), std::back_inserter(items));
    addCommand(items, "Quit", commands.quit);
    // An alternate stands in for the row directly before it, so Force Quit is added just after
    // Quit and not without it. With Quit missing it would attach itself to whatever row came
    // before.
    if (commands.quit && commands.forceQuit)
        items.push_back(DockMenuItem::button(alternate("Force Quit"), commands.forceQuit));
    return items;
}

// Differs from an application's menu in having no Options, Quit or recent documents: nothing here
// removes the item from the Dock.
std::vector<DockMenuItem> finderMenu(const Inputs& inputs) {
    std::vector<DockMenuItem> items;
    if (inputs.running) {
        std::vector<DockMenuItem> windows = windowList(inputs);
        std::move(windows.begin(), windows.end(), std::back_inserter(items));
        items.push_back(DockMenuItem::separator());
    }
    addCommand(items, "New Finder Window", inputs.commands.newFinderWindow);
    // The commands of the file manager's own menus, where it exports them.
    if (const auto& run = inputs.commands.fileManagerCommand; run && inputs.running && inputs.accessibility) {
        // The inner handler copies both the function and the command value, because the references
        // this helper works with end when the menu is built.
        const auto row = [&](const char* title, AppMenuCommand command) {
            items.push_back(DockMenuItem::button(L(title), [run, command] { run(command); }));
        };
        row("New Smart Folder", AppMenuCommand::newSmartFolder);
        row("Find…", AppMenuCommand::find);
        items.push_back(DockMenuItem::separator());
        row("Go to Folder…", AppMenuCommand::goToFolder);
        row("Connect to Server…", AppMenuCommand::connectToServer);
    }
    // The file manager's own commands, as its launcher offers them.
    std::vector<DockMenuItem> own = applicationCommands(inputs);
    std::move(own.begin(), own.end(), std::back_inserter(items));
    if (inputs.commands.open || inputs.running) items.push_back(DockMenuItem::separator());
    addCommand(items, "Show All Windows", inputs.commands.open);
    if (inputs.running) {
        std::vector<DockMenuItem> pair = visibility(inputs);
        std::move(pair.begin(), pair.end(), std::back_inserter(items));
    }
    return items;
}

// The Dock's own separator rows come first, then removal. With always set, removal is offered
// without looking the item up; otherwise it needs the item to be stored, as there would be nothing
// to erase.
std::vector<DockMenuItem> separatorItemMenu(const Inputs& inputs, const char* removeTitle, bool always) {
    const dockMenuContent::Inputs dock{inputs.store, inputs.uuids, inputs.dock, inputs.displayID,
                                       inputs.commands.manage, inputs.minimizeEffect};
    std::vector<DockMenuItem> items = dockMenuContent::separatorEntries(dock);
    if (always || held(inputs)) {
        items.push_back(DockMenuItem::separator());
        items.push_back(removal(inputs, removeTitle));
    }
    return items;
}

}  // namespace

// Erases every item with that id inside one store edit; an id the Dock no longer holds leaves its
// items as they were, so a late click does no harm to the others.
void removeFromDock(DockStore& store, const zavorovu::Uuid& dockID, const zavorovu::Uuid& itemID) {
    store.edit(dockID, [itemID](DockConfig& dock) {
        std::erase_if(dock.items, [&](const DockItem& item) { return item.id == itemID; });
    });
}

// Returns copies in the configuration's order, so the result stays valid when the store changes
// afterwards. If no Dock has the given id, all of them are returned.
std::vector<DockConfig> otherDocks(const zavorovu::AppConfig& config, const zavorovu::Uuid& dockID) {
    std::vector<DockConfig> others;
    for (const DockConfig& dock : config.docks)
        if (dock.id != dockID) others.push_back(dock);
    return others;
}

// Joins two sources: the new-document command found in the application's menus and the commands
// its entry declares. Both the application and the file manager menus use it, and an empty result
// means there is nothing to show.
std::vector<DockMenuItem> applicationCommands(const Inputs& inputs) {
    std::vector<DockMenuItem> items;
    // The new-document command of the application's own menus stands for the entry's.
    const bool ownNewDocument = inputs.newDocument && inputs.commands.newDocument && inputs.running &&
                                inputs.accessibility && !inputs.offersNewWindow;
    if (ownNewDocument) {
        const std::string title = oneLine(inputs.newDocument->title);
        if (!title.empty())
            items.push_back(DockMenuItem::button(title, inputs.commands.newDocument, inputs.newDocument->enabled));
    }
    const auto& run = inputs.commands.runCommand;
    // Without a runner the declared commands are left out, but a new-document row added above
    // still stands.
    if (!run) return items;
    // Mirrors the test by which applicationMenu adds its own new-window rows; the two must stay in
    // step, or the menu would show New Window twice or not at all.
    const bool newWindowRow = (inputs.offersNewWindow && inputs.commands.newWindow) || !inputs.newWindows.empty();
    std::vector<ApplicationCommand> ordered;
    for (const ApplicationCommand& command : inputs.applicationCommands) {
        if (newWindowRow && command.id == applicationCommandIDs::newWindow) continue;
        if (ownNewDocument && command.id == applicationCommandIDs::newDocument) continue;
        // New document goes to the front and the rest keep their order. With a new-window row
        // present, declared commands new-window, print, new-document become new-document, print.
        if (command.id == applicationCommandIDs::newDocument)
            ordered.insert(ordered.begin(), command);
        else
            ordered.push_back(command);
    }
    for (const ApplicationCommand& command : ordered) {
        const std::string title = oneLine(command.title);
        if (title.empty()) continue;
        // The entry's new-window action opens a window the Dock watches for and places.
        if (command.id == applicationCommandIDs::newWindow && inputs.commands.newWindow)
            items.push_back(DockMenuItem::button(title, inputs.commands.newWindow));
        else
            items.push_back(DockMenuItem::button(title, [run, id = command.id] { run(id); }));
    }
    return items;
}

// Rows follow the order of the given windows, and at most one is checked: the first with a title
// that is on screen and not minimized. For A minimized, B off screen, C and D on screen, A gets a
// diamond, B is plain, C is checked and D is plain.
std::vector<DockMenuItem> windowList(const Inputs& inputs) {
    std::vector<DockMenuItem> items;
    bool mainFound = false;
    for (const WindowInfo& window : inputs.windows) {
        const std::string title = oneLine(window.title);
        // Skipped before the check for the front window, so an untitled window in front passes the
        // check mark on to the next one that qualifies.
        if (title.empty()) continue;
        // Holds its own copy of the window and the command. A missing command is tested at the
        // click, so the windows stay listed even when they can't be raised.
        const auto raise = [command = inputs.commands.raise, window] {
            if (command) command(window);
        };
        // Tested before the on-screen state, so a minimized window can't take the check mark.
        if (inputs.minimized.contains(window.id)) {
            items.push_back(DockMenuItem::button(std::string(menuMarkers::diamond) + title, raise));
        } else if (!mainFound && window.onScreen) {
            // The front window of the application reads as on; choosing it raises it too.
            mainFound = true;
            // The new toggle state is ignored: the row is checked just to mark the window, and
            // choosing it must raise the window rather than switch anything off.
            items.push_back(DockMenuItem::toggle(title, true, [raise](bool) { raise(); }));
        } else {
            items.push_back(DockMenuItem::button(title, raise));
        }
    }
    return items;
}

// Copies the item and the Dock's id because the handlers run after the inputs may be gone.
std::vector<DockMenuItem> options(const Inputs& inputs) {
    DockStore& store = inputs.store;
    const zavorovu::Uuid dockID = inputs.dock.id;
    const DockItem item = inputs.item;
    std::vector<DockMenuItem> items;
    const bool pinned = held(inputs);
    // A stored item that isn't running gets a plain removal row. In the other cases a toggle shows
    // whether it is kept: a running application stays in view when unpinned, so it can be switched
    // either way.
    if (pinned && !inputs.running) {
        items.push_back(removal(inputs, "Remove from Dock"));
    } else {
        items.push_back(
            DockMenuItem::toggle(L("Keep in Dock"), pinned, [&store, dockID, item, source = inputs.sourceID](bool on) {
                if (on)
                    store.pinContextApplication(item, dockID, source);
                else
                    removeFromDock(store, dockID, item.id);
            }));
    }
    if (!item.target.empty() && inputs.targetExists) addCommand(items, "Show in Finder", inputs.commands.reveal);
    const zavorovu::AppConfig& config = store.config();
    const std::vector<DockConfig> others = otherDocks(config, dockID);
    // Copying and moving make sense just for a stored item, when Docks keep separate items and
    // there is another Dock to receive it.
    if (pinned && config.itemsMode == zavorovu::ItemsMode::separate && !others.empty()) {
        items.push_back(DockMenuItem::separator());
        items.push_back(DockMenuItem::button(L("Copy to All Displays"), [&store, dockID, itemID = item.id] {
            // The other Docks as they are at the click.
            std::set<zavorovu::Uuid> targets;
            for (const DockConfig& dock : otherDocks(store.config(), dockID)) targets.insert(dock.id);
            store.transferItems({itemID}, targets, false);
        }));
        std::vector<DockMenuItem> moves;
        for (const DockConfig& dock : others)
            moves.push_back(DockMenuItem::button(dock.name, [&store, target = dock.id, itemID = item.id] {
                // The last argument is what separates this from the copy above: true moves the
                // item to the one chosen Dock, false leaves it here as well.
                store.transferItems({itemID}, {target}, true);
            }));
        items.push_back(DockMenuItem::menu(L("Move to Display"), DockMenu::make(std::move(moves))));
    }
    return items;
}

// Hide Others is the alternate of the Show or Hide row, so without that row the result is empty
// even if hideOthers is set.
std::vector<DockMenuItem> visibility(const Inputs& inputs) {
    std::vector<DockMenuItem> items;
    const Commands& commands = inputs.commands;
    if (!commands.showOrHide) return items;
    items.push_back(DockMenuItem::button(L(inputs.hidden ? "Show" : "Hide"), commands.showOrHide));
    if (commands.hideOthers) items.push_back(DockMenuItem::button(alternate("Hide Others"), commands.hideOthers));
    return items;
}

std::vector<DockMenuItem> folderMenu(const Inputs& inputs) {
    DockStore& store = inputs.store;
    const DockItem& item = inputs.item;
    const zavorovu::Uuid dockID = inputs.dock.id;
    const std::optional<std::string> directory = zavorovu::stackDirectory(item);
    const auto stored = item.options.find("sort");
    // A stored choice wins. With none, a stack backed by a directory counts as sorted by name and
    // any other as manual, so the menu checks a row before the user has chosen anything.
    const std::string sort = stored != item.options.end() ? stored->second : directory ? "name" : "manual";
    const std::string display(zavorovu::rawValue(zavorovu::stackIconMode(item)));
    const std::string layout(zavorovu::rawValue(zavorovu::stackLayout(item)));
    // Writes the option when a choice is turned on; the chosen one chosen again does nothing.
    const auto choice = [&](const char* title, const char* key, const char* value, const std::string& selected) {
        return DockMenuItem::choice(
            L(title), selected == value,
            [&store, dockID, itemID = item.id, key = std::string(key), value = std::string(value)] {
                store.editItem(dockID, itemID, [&](DockItem& edited) { edited.options[key] = value; });
            });
    };
    // A disabled row without a command, flagged so it can be drawn as a heading.
    const auto header = [](const char* title) {
        DockMenuItem heading = DockMenuItem::button(L(title), nullptr, false);
        heading.sectionHeader = true;
        return heading;
    };

    std::vector<DockMenuItem> items;
    items.push_back(header("Sort by"));
    for (const auto& [title, value] : std::array<std::pair<const char*, const char*>, 5>{{{"名称", "name"},
                                                                                          {"添加日期", "added"},
                                                                                          {"修改日期", "modified"},
                                                                                          {"创建日期", "created"},
                                                                                          {"类型", "kind"}}})
        items.push_back(choice(title, "sort", value, sort));
    // Manual order is offered just for a stack without a directory, matching the default chosen
    // above.
    if (!directory) items.push_back(choice("手动顺序", "sort", "manual", sort));
    items.push_back(DockMenuItem::separator());
    items.push_back(header("显示为"));
    items.push_back(choice("Folder", "displayAs", "folder", display));
    items.push_back(choice("叠放", "displayAs", "stack", display));
    items.push_back(DockMenuItem::separator());
    items.push_back(header("显示内容为"));
    // Uses the edge in force on this display. Fan is left out for a Dock on the left or right; if
    // fan is still the item's layout there, none of the layout rows is checked.
    const Edge edge = dockMenuContent::edgeInForce(inputs.dock, inputs.displayID);
    if (edge != Edge::left && edge != Edge::right) items.push_back(choice("Fan", "layout", "fan", layout));
    items.push_back(choice("Grid", "layout", "grid", layout));
    items.push_back(choice("List", "layout", "list", layout));
    items.push_back(choice("自动", "layout", "automatic", layout));
    items.push_back(DockMenuItem::separator());

    std::vector<DockMenuItem> optionRows;
    optionRows.push_back(removal(inputs, "Remove from Dock"));
    if (!item.target.empty() && inputs.targetExists) addCommand(optionRows, "Show in Finder", inputs.commands.reveal);
    items.push_back(DockMenuItem::menu(L("Options"), DockMenu::make(std::move(optionRows))));
    // The path is copied out of the optional into the handler; an item that yields no folder path
    // gets no such row.
    if (const auto folder = zavorovu::folderDropTargetPath(item); folder && inputs.commands.openFolder)
        items.push_back(
            DockMenuItem::button(L("在访达打开"), [open = inputs.commands.openFolder, path = *folder] { open(path); }));
    return items;
}

DockMenuPtr itemMenu(const Inputs& inputs) {
    const Commands& commands = inputs.commands;
    std::vector<DockMenuItem> items;
    // Comes before the switch on purpose: a minimized window's tile gets Open alone, whatever kind
    // its item has.
    if (inputs.minimizedTile) {
        items.push_back(openRow(inputs));
        return DockMenu::make(std::move(items));
    }
    switch (inputs.item.kind) {
        case ItemKind::app: items = applicationMenu(inputs); break;
        case ItemKind::finder: items = finderMenu(inputs); break;
        case ItemKind::trash:
            items.push_back(openRow(inputs));
            // Stays visible but disabled when there is no command to run, like Open above it.
            items.push_back(
                DockMenuItem::button(L("Empty Trash…"), commands.emptyTrash, static_cast<bool>(commands.emptyTrash)));
            break;
        case ItemKind::folder:
        case ItemKind::folderStack: items = folderMenu(inputs); break;
        case ItemKind::file:
            items.push_back(openRow(inputs));
            if (inputs.targetExists) addCommand(items, "Show in Finder", commands.reveal);
            items.push_back(DockMenuItem::separator());
            items.push_back(removal(inputs, "Remove from Dock"));
            break;
        case ItemKind::link:
            items.push_back(openRow(inputs));
            addCommand(items, "Copy Link", commands.copyLink);
            items.push_back(DockMenuItem::separator());
            items.push_back(removal(inputs, "Remove from Dock"));
            break;
        // A divider offers removal just when the Dock stores it, while a spacer offers it in every
        // case.
        case ItemKind::divider: items = separatorItemMenu(inputs, "Remove Separator", false); break;
        case ItemKind::spacer: items = separatorItemMenu(inputs, "Remove Spacer", true); break;
        // Any kind without a case of its own still gets Open, plus removal if the Dock stores the
        // item.
        default:
            items.push_back(openRow(inputs));
            if (held(inputs)) {
                items.push_back(DockMenuItem::separator());
                items.push_back(removal(inputs, "Remove from Dock"));
            }
            break;
    }
    return DockMenu::make(std::move(items));
}

}  // namespace veskadock::itemMenuContent
