/*
 * Draws the menu model with Qt and carries out what the chosen items ask for. A snapshot from
 * `state()` goes through `ShellMenuModel` into `fill`, which makes the actions; a triggered action
 * comes back to `perform` with its item, and from there reaches the store, the focused widget or a
 * hook of the environment. Menus, tray item and about panel are created on first use. The main
 * menu is then kept as built, while the status menu is refilled before each opening.
 */
#include "VeskaDock/shell/ShellMenus.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTextEdit>

#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Handles a single lowercase letter or a comma; anything else gives an empty sequence, which means
// no shortcut. A new kind of key in the model needs a branch here too.
QKeySequence keySequence(const ShellMenuItem& item) {
    if (item.key.size() != 1) return {};
    const char key = item.key[0];
    int code = 0;
    // Qt's letter key codes are consecutive, so the offset from 'a' carries over: "c" is 2 past
    // 'a' and becomes `Qt::Key_A + 2`, which is `Qt::Key_C`.
    if (key >= 'a' && key <= 'z')
        code = Qt::Key_A + (key - 'a');
    else if (key == ',')
        code = Qt::Key_Comma;
    else
        return {};
    return QKeySequence(QKeyCombination(platform::qtModifiers(item.modifiers), static_cast<Qt::Key>(code)));
}

// Adds the items to the menu; a chosen item is handed to `chosen`.
void fill(QMenu& menu, const std::vector<ShellMenuItem>& items,
          const std::function<void(const ShellMenuItem&)>& chosen) {
    for (const ShellMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        // A transfer's title may hold "&", which Qt would take for a mnemonic.
        QAction* action = menu.addAction(text(item.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setShortcut(keySequence(item));
        action->setEnabled(item.enabled);
        // Three cases: no value leaves a plain action, while false still makes it checkable but
        // unticked.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
        if (!item.represented.empty()) action->setData(text(item.represented));
        // Both are captured by value because the item list may be a temporary that is gone by the
        // time the user chooses. The action is also the connection's context, so the handler goes
        // when the action is deleted.
        QObject::connect(action, &QAction::triggered, action, [chosen, item] { chosen(item); });
    }
}

// A text editor with an undo history of its own, editable by the user.
struct TextEditor {
    // Exactly one of `line` and `document` is set; code that finds `line` null uses `document`
    // without a further test.
    QWidget* widget = nullptr;
    QLineEdit* line = nullptr;
    QTextDocument* document = nullptr;
};

// Finds the editor behind the focused widget. A read-only field does not count as one, so undo
// while it has the focus goes to the store instead.
std::optional<TextEditor> textEditor(QWidget* focus) {
    if (!focus) return std::nullopt;
    // An editable combo box can hold the focus itself while its inner line edit holds the text and
    // the undo history.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->isEditable() && combo->lineEdit())
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly())
        return TextEditor{line, line, nullptr};
    if (auto* edit = qobject_cast<QTextEdit*>(focus); edit && !edit->isReadOnly())
        return TextEditor{edit, nullptr, edit->document()};
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly())
        return TextEditor{plain, nullptr, plain->document()};
    return std::nullopt;
}

TextEditorHistory history(const TextEditor& editor) {
    if (editor.line) return {editor.line->isUndoAvailable(), editor.line->isRedoAvailable()};
    return {editor.document->isUndoAvailable(), editor.document->isRedoAvailable()};
}

// The status item's picture: a Dock along the bottom of a screen.
QIcon statusIcon() {
    // An icon from the desktop's theme wins; the drawing below is the fallback when the theme has
    // none of that name.
    QIcon themed = QIcon::fromTheme(QStringLiteral("dock.rectangle"));
    if (!themed.isNull()) return themed;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 220, 220), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 5, 26, 22), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 220, 220));
    painter.drawRoundedRect(QRectF(8, 20, 16, 4), 1.5, 1.5);
    // Painting must be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

ShellMenus::ShellMenus(Environment environment) : environment_(std::move(environment)) {}

// Fills the menu once when it is made, so it has items even before its first `aboutToShow`; that
// signal then refreshes it at each opening.
QMenu* ShellMenus::statusMenu() {
    // Only the status item opens it: a desktop without a tray never builds it.
    if (!statusMenu_) {
        statusMenu_ = std::make_unique<QMenu>();
        QObject::connect(statusMenu_.get(), &QMenu::aboutToShow, statusMenu_.get(), [this] { populateStatusMenu(); });
        populateStatusMenu();
    }
    return statusMenu_.get();
}

// Building once is enough because the main menu depends only on the display name and the update
// flag, and `state()` gives the same values for both each time.
QMenuBar* ShellMenus::mainMenuBar() {
    // Only the settings window shows it: a start without that window draws none of it.
    if (!mainMenu_) {
        const auto chosen = [this](const ShellMenuItem& item) { perform(item); };
        mainMenu_ = std::make_unique<QMenuBar>();
        for (const ShellMenu& menu : ShellMenuModel::mainMenu(state())) {
            QMenu* submenu = mainMenu_->addMenu(text(menu.title));
            fill(*submenu, menu.items, chosen);
        }
    }
    return mainMenu_.get();
}

// The panel has no parent, so one still open has to be deleted here. If the user closed it and it
// was deleted, the `QPointer` is already null.
ShellMenus::~ShellMenus() {
    if (about_) delete about_.data();
}

QMessageBox* ShellMenus::aboutPanel() const { return about_.data(); }

// Takes a fresh snapshot at each call. Without the system Dock hook the item is not offered.
ShellMenuState ShellMenus::state() const {
    ShellMenuState state;
    state.displayName = environment_.displayName;
    // No software updater runs on this desktop.
    state.canCheckForUpdates = false;
    state.globallyHidden = environment_.store.globallyHidden();
    state.docksHiddenOneByOne = !environment_.store.hiddenDocks().empty();
    state.offersShowSystemDock = environment_.offersShowSystemDock && environment_.offersShowSystemDock();
    state.transfers = environment_.store.fileOperations().transfers();
    return state;
}

// `clear()` deletes the actions the menu owns, and their connections with them, so entries of
// ended transfers do not pile up from one opening to the next.
void ShellMenus::populateStatusMenu() {
    statusMenu_->clear();
    fill(*statusMenu_, ShellMenuModel::statusMenu(state()), [this](const ShellMenuItem& item) { perform(item); });
}

// Calling it again once the item is installed changes nothing and returns true. Without a tray
// nothing has been created yet, so a later call can try again.
bool ShellMenus::installStatusItem() {
    if (statusItem_) return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    statusItem_ = std::make_unique<QSystemTrayIcon>(statusIcon());
    statusItem_->setToolTip(text(environment_.displayName));
    // The right button opens the context menu; the left opens the same menu.
    statusItem_->setContextMenu(statusMenu());
    // `statusMenu()` has to run before this: it creates the `statusMenu_` that serves as context
    // here and is opened by the handler.
    QObject::connect(statusItem_.get(), &QSystemTrayIcon::activated, statusMenu_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
                     });
    statusItem_->show();
    return true;
}

// Prefers the window around the focused widget and falls back to Qt's active window. The result
// may be null, which callers have to test.
QWidget* ShellMenus::activeWindow() const {
    QWidget* focus = environment_.focusWidget ? environment_.focusWidget() : nullptr;
    return focus ? focus->window() : QApplication::activeWindow();
}

// Looks only at the item's action and, for a cancel, at `represented`; an item without an action,
// such as a separator, is ignored.
void ShellMenus::perform(const ShellMenuItem& item) {
    if (!item.action) return;
    QWidget* focus = environment_.focusWidget ? environment_.focusWidget() : nullptr;
    // Calls the edit slot by name, since the text widgets share no base class that declares it.
    // The direct connection runs it before this returns; a widget without such a slot is left
    // unchanged.
    const auto toFocus = [focus](const char* slot) {
        if (focus) QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
    };
    switch (*item.action) {
        case ShellMenuAction::about: showAbout(); break;
        // Nothing to do: `state()` never sets the flag that would offer this item.
        case ShellMenuAction::checkForUpdates: break;
        case ShellMenuAction::showManager:
            if (environment_.showManager) environment_.showManager();
            break;
        case ShellMenuAction::hideApplication:
            if (QWidget* window = activeWindow()) window->hide();
            break;
        case ShellMenuAction::quit:
            if (environment_.quit) environment_.quit();
            break;
        case ShellMenuAction::undo: undo(false); break;
        case ShellMenuAction::redo: undo(true); break;
        case ShellMenuAction::cut: toFocus("cut"); break;
        case ShellMenuAction::copy: toFocus("copy"); break;
        case ShellMenuAction::paste: toFocus("paste"); break;
        case ShellMenuAction::selectAll: toFocus("selectAll"); break;
        case ShellMenuAction::minimize:
            if (QWidget* window = activeWindow()) window->showMinimized();
            break;
        case ShellMenuAction::close:
            if (QWidget* window = activeWindow()) window->close();
            break;
        case ShellMenuAction::toggle:
            showOrHideDocks();
            // Comes after the store's change, so that the pass sees the new visibility.
            if (environment_.visibilityPass) environment_.visibilityPass();
            break;
        case ShellMenuAction::restoreSystemDock: restoreSystemDock(); break;
        case ShellMenuAction::cancelTransfer: cancelTransfer(item.represented); break;
    }
}

void ShellMenus::showOrHideDocks() {
    DockStore& store = environment_.store;
    // A copy of the set, so revealing Docks in the loop cannot alter what is being walked.
    const DockStore::DockIDSet hidden = store.hiddenDocks();
    // With no Dock hidden on its own, the item is a plain switch between all shown and all hidden.
    if (hidden.empty()) return store.toggleAllDocks(DockVisibilitySource::menuBar);
    // The item is unticked while a Dock is hidden on its own: choosing it shows every
    // Dock, that one too, rather than hiding the rest.
    for (const zavorovu::Uuid& dockID : hidden) store.revealDock(dockID, true);
    store.showAllDocks();
}

void ShellMenus::undo(bool redo) {
    DockStore& store = environment_.store;
    const std::optional<TextEditor> editor =
        textEditor(environment_.focusWidget ? environment_.focusWidget() : nullptr);
    // Reads the stack that matches the direction, just as `undoRoute` picks `canRedo` or `canUndo`
    // for the editor.
    const bool storeHasStep = redo ? !store.redoStack().empty() : !store.undoStack().empty();
    switch (undoRoute(editor ? std::optional(history(*editor)) : std::nullopt, storeHasStep, redo)) {
        case UndoRoute::textEditor:
            // This route is returned only when an editor was passed in, so `editor` holds a value
            // here.
            if (editor->line)
                redo ? editor->line->redo() : editor->line->undo();
            else
                redo ? editor->document->redo() : editor->document->undo();
            break;
        case UndoRoute::store: redo ? store.redo() : store.undo(); break;
        case UndoRoute::nothing: break;
    }
}

void ShellMenus::showAbout() {
    // At most one panel exists: while it is open, a further request only brings it to the front.
    if (!about_) {
        about_ = new QMessageBox(QMessageBox::NoIcon, text(LF("About %@", environment_.displayName)), QString());
        // Closing deletes the panel, which resets `about_`; the next request then builds a new
        // one.
        about_->setAttribute(Qt::WA_DeleteOnClose);
        about_->setStandardButtons(QMessageBox::Close);
        // The text is rich text, so the name is escaped to keep characters such as "<" from being
        // read as markup.
        about_->setText(QStringLiteral("<b>%1</b>").arg(text(environment_.displayName).toHtmlEscaped()));
        about_->setInformativeText(text(LF("Version %@", environment_.version)) + QStringLiteral("\n") +
                                   text(L("A Dock on every display.")));
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void ShellMenus::restoreSystemDock() {
    // A refused edit shows the store's message; the system Dock comes back all the same.
    environment_.store.setHidesMacOSDock(false);
    if (environment_.showSystemDock) environment_.showSystemDock();
}

// Turns the item's text back into an id and looks it up in the current list; text that is no id,
// or an id no longer listed, ends the call without effect.
void ShellMenus::cancelTransfer(const std::string& represented) {
    const std::optional<zavorovu::Uuid> id = zavorovu::Uuid::parse(represented);
    if (!id) return;
    const auto& transfers = environment_.store.fileOperations().transfers();
    // The transfer may have ended after the menu was built.
    const auto listed = std::find_if(transfers.begin(), transfers.end(),
                                     [&](const FileTransferActivity& transfer) { return transfer.id == *id; });
    if (listed == transfers.end()) return;
    // Held on to: cancelling reports at once, and the report may change the list.
    if (const auto control = listed->control) control->cancel();
    // Uses the parsed id and not `listed`, which the cancel above may have invalidated by changing
    // the list.
    if (environment_.cancelTransfer) environment_.cancelTransfer(*id);
}

}  // namespace veskadock
