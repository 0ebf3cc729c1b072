/*
 * Builds the shell's menus as plain values and decides where an undo or redo goes, without
 * touching any toolkit. The two menu functions turn one snapshot of the state into titles, keys,
 * actions and check marks, and both make their entries through `item`. Nothing is kept between
 * calls, so a caller must ask again to see a changed state. The undo routing is just as free of
 * state: it judges only what the caller tells it about the focused editor and the store.
 */
#include "VeskaDock/shell/ShellMenuModel.h"

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using platform::Modifier;
using platform::ModifierFlags;
using zavorovu::L;
using zavorovu::LF;

namespace {

// Makes an enabled entry without a check mark. Command is the default modifier, so most callers
// pass only the key.
ShellMenuItem item(std::string title, ShellMenuAction action, std::string key = {},
                   ModifierFlags modifiers = Modifier::command) {
    ShellMenuItem made;
    made.title = std::move(title);
    made.action = action;
    made.key = std::move(key);
    // An entry without a key keeps empty modifiers, so the Command default never shows up on items
    // such as About, nor in comparisons of two items.
    if (!made.key.empty()) made.modifiers = modifiers;
    return made;
}

}  // namespace

std::vector<ShellMenu> ShellMenuModel::mainMenu(const ShellMenuState& state) {
    ShellMenu application;
    // The application menu carries the application's name: a menu bar here has no
    // place that names the application by itself.
    application.title = state.displayName;
    application.items.push_back(item(LF("About %@", state.displayName), ShellMenuAction::about));
    // Left out altogether rather than shown disabled when no check is possible.
    if (state.canCheckForUpdates)
        application.items.push_back(item(L("Check for Updates…"), ShellMenuAction::checkForUpdates));
    application.items.push_back(ShellMenuItem::separatorItem());
    application.items.push_back(item(L("Settings…"), ShellMenuAction::showManager, ","));
    application.items.push_back(ShellMenuItem::separatorItem());
    application.items.push_back(item(LF("Hide %@", state.displayName), ShellMenuAction::hideApplication, "h"));
    application.items.push_back(item(LF("Quit %@", state.displayName), ShellMenuAction::quit, "q"));

    ShellMenu edit;
    edit.title = L("Edit");
    // Undo and Redo share the key "z"; only the added Shift tells their shortcuts apart.
    edit.items = {item(L("Undo"), ShellMenuAction::undo, "z"),
                  item(L("Redo"), ShellMenuAction::redo, "z", Modifier::command | Modifier::shift),
                  ShellMenuItem::separatorItem(),
                  item(L("Cut"), ShellMenuAction::cut, "x"),
                  item(L("Copy"), ShellMenuAction::copy, "c"),
                  item(L("Paste"), ShellMenuAction::paste, "v"),
                  item(L("Select All"), ShellMenuAction::selectAll, "a")};

    ShellMenu window;
    window.title = L("Window");
    window.windowsMenu = true;
    window.items = {item(L("Minimize"), ShellMenuAction::minimize, "m"), item(L("Close"), ShellMenuAction::close, "w")};
    return {application, edit, window};
}

std::vector<ShellMenuItem> ShellMenuModel::statusMenu(const ShellMenuState& state) {
    std::vector<ShellMenuItem> items;
    ShellMenuItem show =
        item(L("Show Docks"), ShellMenuAction::toggle, "d", Modifier::control | Modifier::option | Modifier::command);
    // Ticked only while every Dock is shown: a Dock hidden on its own unticks it, and
    // choosing it then brings that Dock back too.
    show.checked = !state.globallyHidden && !state.docksHiddenOneByOne;
    items.push_back(show);
    items.push_back(ShellMenuItem::separatorItem());
    items.push_back(item(L("Dock Settings…"), ShellMenuAction::showManager, ","));
    if (state.offersShowSystemDock) items.push_back(item(L("Show the macOS Dock"), ShellMenuAction::restoreSystemDock));
    // Only added with at least one transfer: the separator after the loop is unconditional, so
    // without this test an empty list would leave two separators in a row.
    if (!state.transfers.empty()) items.push_back(ShellMenuItem::separatorItem());
    for (const FileTransferActivity& transfer : state.transfers) {
        ShellMenuItem cancel = item(LF("Cancel “%@”", transfer.title), ShellMenuAction::cancelTransfer);
        // Two transfers may carry the same title, so the id travels with the item as text and is
        // what identifies the transfer when the item is chosen.
        cancel.represented = transfer.id.text();
        items.push_back(cancel);
    }
    items.push_back(ShellMenuItem::separatorItem());
    items.push_back(item(LF("About %@", state.displayName), ShellMenuAction::about));
    if (state.canCheckForUpdates) items.push_back(item(L("Check for Updates…"), ShellMenuAction::checkForUpdates));
    items.push_back(item(LF("Quit %@", state.displayName), ShellMenuAction::quit, "q"));
    return items;
}

// Example: with a focused editor that can undo but not redo, a redo gives `nothing` even if the
// store has a step to redo; without an editor the same call gives `store`.
UndoRoute undoRoute(const std::optional<TextEditorHistory>& focusedEditor, bool storeHasStep, bool redo) {
    if (focusedEditor)
        return (redo ? focusedEditor->canRedo : focusedEditor->canUndo) ? UndoRoute::textEditor : UndoRoute::nothing;
    return storeHasStep ? UndoRoute::store : UndoRoute::nothing;
}

}  // namespace veskadock
