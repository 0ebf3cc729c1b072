#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "VeskaDock/shell/ShellMenuModel.h"
#include "ZavoRovu/foundation/Uuid.h"

class QMenu;
class QMenuBar;
class QMessageBox;
class QSystemTrayIcon;
class QWidget;

namespace veskadock {

class DockStore;

// The main menu and the status item with its menu, drawn with Qt from the shell's menu
// model, and what their items do. Main thread only.
class ShellMenus final {
public:
    struct Environment {
        DockStore& store;
        std::string displayName;
        // Shown by the about panel: the bundle's version, else the build's.
        std::string version;
        // The Dock windows follow a visibility change at once.
        std::function<void()> visibilityPass;
        std::function<void()> showManager;
        std::function<void()> quit;
        // Whether "Show the macOS Dock" belongs in the status menu, and what gives the
        // system Dock back once the setting is off. Empty: there is no system Dock.
        std::function<bool()> offersShowSystemDock;
        std::function<void()> showSystemDock;
        // Also told of a listed transfer the user cancels (its own control is cancelled
        // first). Empty: only the control hears of it.
        std::function<void(const zavorovu::Uuid&)> cancelTransfer;
        // The widget that has the keyboard focus now, if any.
        std::function<QWidget*()> focusWidget;
    };

    explicit ShellMenus(Environment environment);
    ~ShellMenus();
    ShellMenus(const ShellMenus&) = delete;
    ShellMenus& operator=(const ShellMenus&) = delete;

    // Built once, when first asked for; the shell window takes it as its menu bar.
    QMenuBar* mainMenuBar();
    // Built when first asked for, rebuilt each time it opens.
    QMenu* statusMenu();
    // Puts the status item into the system tray; false when the desktop has no tray.
    bool installStatusItem();
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }

    ShellMenuState state() const;
    void perform(const ShellMenuItem& item);

    // The about panel while it is open.
    QMessageBox* aboutPanel() const;

private:
    void populateStatusMenu();
    void showOrHideDocks();
    void undo(bool redo);
    void showAbout();
    void restoreSystemDock();
    void cancelTransfer(const std::string& represented);
    QWidget* activeWindow() const;

    Environment environment_;
    std::unique_ptr<QMenuBar> mainMenu_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    QPointer<QMessageBox> about_;
};

}  // namespace veskadock
