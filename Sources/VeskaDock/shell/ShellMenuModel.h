#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Modifiers.h"
#include "VeskaDock/store/FileTransferActivity.h"

namespace veskadock {

// What a menu item of the shell asks for when chosen.
enum class ShellMenuAction {
    about,
    checkForUpdates,
    showManager,
    hideApplication,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    minimize,
    close,
    toggle,
    restoreSystemDock,
    cancelTransfer,
};

// One item of the main menu or the status menu, before any toolkit draws it.
struct ShellMenuItem {
    bool separator = false;
    std::string title;
    // The key equivalent ("z", ","), with `modifiers` beside it; empty: none.
    std::string key;
    platform::ModifierFlags modifiers;
    std::optional<ShellMenuAction> action;
    bool enabled = true;
    // None: the item carries no check mark at all.
    std::optional<bool> checked;
    // What the item names: a transfer's id for a cancel item.
    std::string represented;

    static ShellMenuItem separatorItem() {
        ShellMenuItem item;
        item.separator = true;
        return item;
    }

    friend bool operator==(const ShellMenuItem&, const ShellMenuItem&) = default;
};

struct ShellMenu {
    std::string title;
    std::vector<ShellMenuItem> items;
    // The menu that lists and handles the application's windows.
    bool windowsMenu = false;

    friend bool operator==(const ShellMenu&, const ShellMenu&) = default;
};

// What the menus are built from, read when they are built.
struct ShellMenuState {
    std::string displayName;
    // Whether an updater is there and may check now; this desktop has none.
    bool canCheckForUpdates = false;
    bool globallyHidden = false;
    // Some Dock is hidden on its own ("Hide This Dock", its hot key, a URL).
    bool docksHiddenOneByOne = false;
    // Whether the system Dock is kept hidden or still has something to give back; never
    // on a desktop without a system Dock.
    bool offersShowSystemDock = false;
    std::vector<FileTransferActivity> transfers;
};

// The content of the application's menus: titles (localized), keys, actions and states.
namespace ShellMenuModel {

// The application, Edit and Window menus, in that order.
std::vector<ShellMenu> mainMenu(const ShellMenuState& state);
// The status menu, as it is rebuilt each time it opens.
std::vector<ShellMenuItem> statusMenu(const ShellMenuState& state);

}  // namespace ShellMenuModel

// The undo history of the text editor that has the keyboard focus.
struct TextEditorHistory {
    bool canUndo = false;
    bool canRedo = false;
};

enum class UndoRoute { textEditor, store, nothing };

// Where Undo (or Redo) goes: to the focused text editor whenever there is one, so typing
// in a field never reverts a Dock edit, even when the field has nothing to undo; else to
// the configuration history when it has a step.
UndoRoute undoRoute(const std::optional<TextEditorHistory>& focusedEditor, bool storeHasStep, bool redo);

}  // namespace veskadock
