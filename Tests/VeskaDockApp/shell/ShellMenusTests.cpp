/*
 * Checks the menus on two levels: ShellMenuModel as plain data computed from a state, and
 * ShellMenus as real Qt menus working on a DockStore. Both are reduced to lists of titles in one
 * notation, so the expected menus read alike. On the Qt side a test prepares the store, builds the
 * menus, simulates the opening of the status menu, triggers an action and then looks at the store
 * or at the fixture's counters. The status menu takes up changes when it opens, so each change of
 * state needs another opening before titles are compared.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>

#include "Platform/Bundle.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/shell/ShellMenus.h"
#include "VeskaDock/store/FileTransferState.h"

namespace veskadock::test {
namespace {

using platform::Modifier;
using Titles = std::vector<std::string>;

// Titles of the items, separators as "-", a check mark as "[x] " or "[ ] ".
Titles titles(const std::vector<ShellMenuItem>& items) {
    Titles result;
    for (const ShellMenuItem& item : items) {
        if (item.separator) {
            result.push_back("-");
            continue;
        }
        std::string title = item.title;
        if (item.checked) title = (*item.checked ? "[x] " : "[ ] ") + title;
        result.push_back(title);
    }
    return result;
}

// The same notation for a real menu. An item that cannot be checked gets no mark at all, so a
// plain item and an unticked one stay distinct.
Titles titles(const QMenu& menu) {
    Titles result;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            result.push_back("-");
            continue;
        }
        std::string title = action->text().toStdString();
        if (action->isCheckable()) title = (action->isChecked() ? "[x] " : "[ ] ") + title;
        result.push_back(title);
    }
    return result;
}

// Gives the first action with exactly this text, or null. Among items of equal title only the
// first can be reached this way, so tests with duplicates go by index. An ampersand in a title has
// to be given doubled, as the menu stores it.
QAction* action(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

ShellMenuState menuState(std::string name, bool hidden = false, bool offersSystemDock = false,
                         std::vector<FileTransferActivity> transfers = {}) {
    ShellMenuState state;
    state.displayName = std::move(name);
    state.globallyHidden = hidden;
    state.offersShowSystemDock = offersSystemDock;
    state.transfers = std::move(transfers);
    return state;
}

TEST(ShellMenuModelTest, StatusMenuItemsAndSeparators) {
    const zavorovu::Uuid first = zavorovu::Uuid::random();
    const zavorovu::Uuid second = zavorovu::Uuid::random();
    struct Case {
        const char* name;
        ShellMenuState state;
        Titles expected;
    };
    const std::vector<Case> cases{
        {"nothing running",
         menuState("Wharfline"),
         {"[x] Show Docks", "-", "Dock Settings…", "-", "About Wharfline", "Quit Wharfline"}},
        {"all hidden", menuState("W", true), {"[ ] Show Docks", "-", "Dock Settings…", "-", "About W", "Quit W"}},
        {"one Dock hidden on its own",
         [] {
             // The Docks are not hidden globally here, yet the tick has to go: it stands for all
             // Docks being shown.
             ShellMenuState state = menuState("W");
             state.docksHiddenOneByOne = true;
             return state;
         }(),
         {"[ ] Show Docks", "-", "Dock Settings…", "-", "About W", "Quit W"}},
        {"system Dock kept hidden",
         menuState("W", false, true),
         {"[x] Show Docks", "-", "Dock Settings…", "Show the macOS Dock", "-", "About W", "Quit W"}},
        {"two transfers of one title",
         menuState("W", false, false, {{first, "Photos"}, {second, "Photos"}}),
         {"[x] Show Docks", "-", "Dock Settings…", "-", "Cancel “Photos”", "Cancel “Photos”", "-", "About W",
          "Quit W"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(titles(ShellMenuModel::statusMenu(testCase.state)), testCase.expected);
    }

    // Case 4 has two transfers of one title, which take places 4 and 5 after "Show Docks", a
    // separator, the settings and another separator. Since the titles are equal, only the
    // represented UUID tells which transfer an item cancels.
    const auto items = ShellMenuModel::statusMenu(cases[4].state);
    EXPECT_EQ(items[4].represented, first.text());
    EXPECT_EQ(items[5].represented, second.text());
    EXPECT_EQ(items[0].key, "d");
    EXPECT_EQ(items[0].modifiers, Modifier::control | Modifier::option | Modifier::command);
}

TEST(ShellMenuModelTest, MainMenuHasNoUpdaterAndRedoIsShiftCommandZ) {
    const auto menus = ShellMenuModel::mainMenu(menuState("Wharfline"));
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(titles(menus[0].items),
              (Titles{"About Wharfline", "-", "Settings…", "-", "Hide Wharfline", "Quit Wharfline"}));
    EXPECT_EQ(titles(menus[1].items), (Titles{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(menus[2].items), (Titles{"Minimize", "Close"}));
    EXPECT_TRUE(menus[2].windowsMenu);
    EXPECT_EQ(menus[1].items[1].key, "z");
    EXPECT_EQ(menus[1].items[1].modifiers, Modifier::command | Modifier::shift);
    // The flags have to be equal as a whole, so Undo is command alone; Shift is all that separates
    // it from Redo.
    EXPECT_EQ(menus[1].items[0].modifiers, platform::ModifierFlags(Modifier::command));
}

TEST(ShellMenuModelTest, UndoGoesToTheFocusedTextEditorFirst) {
    struct Case {
        // Empty when no text editor has the focus. Otherwise it holds whether the editor can undo
        // and whether it can redo, in that order.
        std::optional<TextEditorHistory> editor;
        bool storeHasStep;
        bool redo;
        UndoRoute expected;
    };
    // A focused editor decides alone, and the store is never a fallback for it. With {true, false}
    // an undo goes to the editor, but a redo goes nowhere even though the store has a step. Only
    // without an editor does the store's own step count.
    const std::vector<Case> cases{
        {std::nullopt, true, false, UndoRoute::store},
        {std::nullopt, false, false, UndoRoute::nothing},
        {TextEditorHistory{true, false}, true, false, UndoRoute::textEditor},
        // A field with nothing to undo still keeps the Dock edit from being reverted.
        {TextEditorHistory{false, false}, true, false, UndoRoute::nothing},
        {TextEditorHistory{true, false}, true, true, UndoRoute::nothing},
        {TextEditorHistory{false, true}, false, true, UndoRoute::textEditor},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        const Case& c = cases[index];
        EXPECT_EQ(undoRoute(c.editor, c.storeHasStep, c.redo), c.expected);
    }
}

TEST(ProductIdentityVersionTest, TheBuildsVersionStandsInForAMissingBundleVersion) {
    // A bundle that knows none of the keys asked for.
    const ProductIdentity::BundleInfo none = [](const std::string&) { return std::nullopt; };
    const ProductIdentity::BundleInfo bundled = [](const std::string& key) -> std::optional<std::string> {
        if (key == "CFBundleShortVersionString") return "2.0";
        return std::nullopt;
    };
    EXPECT_EQ(ProductIdentity::version(none, "4.5.6"), "4.5.6");
    // With no lookup given at all, the build's version has to be used just as when the lookup
    // finds nothing.
    EXPECT_EQ(ProductIdentity::version({}, "4.5.6"), "4.5.6");
    // The bundle's own value wins over the build's whenever it has one.
    EXPECT_EQ(ProductIdentity::version(bundled, "4.5.6"), "2.0");
    EXPECT_EQ(ProductIdentity::displayName(none), "Wharfline");
    EXPECT_EQ(ProductIdentity::displayName([](const std::string& key) -> std::optional<std::string> {
                  return key == "CFBundleName" ? std::optional<std::string>("Named") : std::nullopt;
              }),
              "Named");
}

TEST(ProductIdentityVersionTest, TheBundleSaysTheBuildsVersion) {
    const auto bundle = platform::Bundle::ofRunningExecutable();
    // Needs the test executable itself to have a bundle; the checks below read its information and
    // would have nothing to work on without it.
    ASSERT_NE(bundle, nullptr);
    // The version is found in three places: the bundle, ProductIdentity and DockStore. These two
    // checks tie the other two to buildVersion, so a change to just one of them fails here.
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), ProductIdentity::buildVersion);
    EXPECT_EQ(std::string(DockStore::applicationVersion), ProductIdentity::buildVersion);
}

// Gives each test a store with two Docks and no pending setup. The menus are not built in SetUp(),
// so a test can first change the store or choose a version. What the menus ask of the rest of the
// program ends up in the counters and in cancelled.
class ShellMenusTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig(2));
        store = makeStore();
    }

    // The callbacks go in by position, and several have the same form: exchanging two counters
    // would still compile, but count the wrong thing. offersSystemDock and focus are read through
    // callbacks when needed, so a test may change them after the menus are built.
    ShellMenus& makeMenus(std::string version = "4.5.6") {
        menus = std::make_unique<ShellMenus>(ShellMenus::Environment{
            *store, "Wharfline", std::move(version), [this] { ++passes; }, [this] { ++managers; }, [this] { ++quits; },
            [this] { return offersSystemDock; }, [this] { ++systemDockShown; },
            [this](const zavorovu::Uuid& id) { cancelled.push_back(id); }, [this] { return focus; }});
        return *menus;
    }

    // Sends the signal Qt gives just before a menu appears, without putting one on screen.
    // makeMenus() has to come first, as menus is null until then.
    void openStatusMenu() { emit menus->statusMenu()->aboutToShow(); }

    // Declared before menus and so destroyed after it, because the menus hold a reference to the
    // store.
    std::unique_ptr<DockStore> store;
    std::unique_ptr<ShellMenus> menus;
    // The widget reported as focused; null means none. Setting it here spares the tests real
    // window focus, which a test run may not get.
    QWidget* focus = nullptr;
    bool offersSystemDock = false;
    int passes = 0, managers = 0, quits = 0, systemDockShown = 0;
    std::vector<zavorovu::Uuid> cancelled;
};

TEST_F(ShellMenusTest, ShowDocksTogglesFromTheMenuBarAndTheMenuFollowsWhenItOpens) {
    ShellMenus& shell = makeMenus();
    openStatusMenu();
    QMenu& menu = *shell.statusMenu();
    EXPECT_EQ(titles(menu),
              (Titles{"[x] Show Docks", "-", "Dock Settings…", "-", "About Wharfline", "Quit Wharfline"}));
    QAction* show = action(menu, "Show Docks");
    ASSERT_NE(show, nullptr);
    // The model's command arrives as Qt's Control modifier, its option as Alt and its control as
    // Meta.
    EXPECT_EQ(show->shortcut(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_D));
    show->trigger();
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(store->globalHiddenSource(), DockVisibilitySource::menuBar);
    EXPECT_EQ(passes, 1);

    // Changed while the menu exists: the new item, like the tick removed by the choice above,
    // shows only after the next opening.
    offersSystemDock = true;
    openStatusMenu();
    EXPECT_EQ(titles(menu), (Titles{"[ ] Show Docks", "-", "Dock Settings…", "Show the macOS Dock", "-",
                                    "About Wharfline", "Quit Wharfline"}));
    // Looked up again after the reopening, since the actions may have been rebuilt and an earlier
    // pointer could be stale.
    action(menu, "Dock Settings…")->trigger();
    action(menu, "Quit Wharfline")->trigger();
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(quits, 1);
}

// A Dock hidden with its own command unticks "Show Docks"; choosing it then shows that
// Dock and the others rather than hiding every Dock.
TEST_F(ShellMenusTest, ShowDocksIsUntickedWhileADockIsHiddenOnItsOwnAndBringsItBack) {
    const zavorovu::Uuid first = store->config().docks.at(0).id;
    const zavorovu::Uuid second = store->config().docks.at(1).id;
    // Done before the menus exist, so the first opening already has to reflect it.
    store->hideDock(first, DockVisibilitySource::dockMenu);
    ShellMenus& shell = makeMenus();
    openStatusMenu();
    QMenu& menu = *shell.statusMenu();
    EXPECT_EQ(titles(menu).front(), "[ ] Show Docks");
    action(menu, "Show Docks")->trigger();
    EXPECT_TRUE(store->hiddenDocks().empty());
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_TRUE(store->displayAllowed(store->config().docks.at(0)));
    // Both Docks get a request to be revealed, also the second, which was never hidden: the choice
    // means all Docks, not just the one that was missing.
    EXPECT_TRUE(store->overlapRevealRequests().contains(first));
    EXPECT_TRUE(store->overlapRevealRequests().contains(second));
    EXPECT_EQ(passes, 1);
    openStatusMenu();
    EXPECT_EQ(titles(menu).front(), "[x] Show Docks");

    // Hidden all at once and one by one: one choice shows them all.
    store->hideDock(second, DockVisibilitySource::url);
    // Now the second Dock is hidden for two reasons, its own and the global one. A single choice
    // has to clear both, or that Dock would stay away while the others return.
    store->toggleAllDocks(DockVisibilitySource::keyboardShortcut);
    openStatusMenu();
    EXPECT_EQ(titles(menu).front(), "[ ] Show Docks");
    action(menu, "Show Docks")->trigger();
    EXPECT_TRUE(store->hiddenDocks().empty());
    EXPECT_FALSE(store->globallyHidden());
}

TEST_F(ShellMenusTest, ShowingTheSystemDockTurnsItsSettingOffFirst) {
    store->setHidesMacOSDock(true);
    // Has to be set before the opening: the item is listed only while it is offered, and action()
    // gives null for one that is not.
    offersSystemDock = true;
    ShellMenus& shell = makeMenus();
    openStatusMenu();
    action(*shell.statusMenu(), "Show the macOS Dock")->trigger();
    EXPECT_FALSE(store->hidesMacOSDock());
    EXPECT_EQ(systemDockShown, 1);
}

TEST_F(ShellMenusTest, ACancelItemCancelsOnlyItsTransferWhileItIsListed) {
    const zavorovu::Uuid first = zavorovu::Uuid::random();
    const zavorovu::Uuid second = zavorovu::Uuid::random();
    store->fileOperations().setTransfers({{first, "A & B"}, {second, "A & B"}});
    ShellMenus& shell = makeMenus();
    openStatusMenu();
    const QList<QAction*> actions = shell.statusMenu()->actions();
    // Show Docks, a separator, the settings, a separator, two cancel items, a separator, About and
    // Quit make nine, so indices 4 and 5 are the transfers.
    ASSERT_EQ(actions.size(), 9);
    // Qt takes a single "&" in a menu text as the mark of a keyboard mnemonic; doubled, it is
    // shown as one ampersand.
    EXPECT_EQ(actions[4]->text(), "Cancel “A && B”");
    // Both items read the same, so cancelling the second one alone shows that the choice goes by
    // UUID and not by title.
    actions[5]->trigger();
    EXPECT_EQ(cancelled, std::vector<zavorovu::Uuid>{second});

    // The transfer ended after the menu was built.
    store->fileOperations().setTransfers({{first, "A & B"}});
    // The menu is deliberately not reopened, so this is the old item of a transfer no longer
    // listed. Choosing it must not cancel anything, which means the list is looked at when the
    // item is chosen, not only when the menu is built.
    actions[5]->trigger();
    ShellMenuItem unnamed;
    unnamed.action = ShellMenuAction::cancelTransfer;
    unnamed.represented = "not a UUID";
    // Bypasses the menu to pass an item whose represented text cannot be read as a UUID; it has to
    // be ignored as well.
    shell.perform(unnamed);
    EXPECT_EQ(cancelled, std::vector<zavorovu::Uuid>{second});
}

// A running file task the store lists (a drop on a folder, say) is offered for
// cancelling, and choosing it stops that task's own work.
TEST_F(ShellMenusTest, ARunningTransferIsOfferedAndItsCancelItemStopsItsWork) {
    FileTransferState& transfers = store->fileOperations();
    // Two transfers run at once, so the test can see that cancelling one leaves the control of the
    // other alone.
    const auto kept = transfers.beginTransfer("复制到 Kept", scheduler);
    const auto stopped = transfers.beginTransfer("复制到 Documents", scheduler);
    ShellMenus& shell = makeMenus();
    openStatusMenu();
    EXPECT_EQ(titles(*shell.statusMenu()),
              (Titles{"[x] Show Docks", "-", "Dock Settings…", "-", "Cancel “复制到 Kept”", "Cancel “复制到 Documents”",
                      "-", "About Wharfline", "Quit Wharfline"}));
    action(*shell.statusMenu(), "Cancel “复制到 Documents”")->trigger();
    EXPECT_TRUE(stopped->control->isCancelled());
    EXPECT_FALSE(kept->control->isCancelled());
    EXPECT_EQ(cancelled, std::vector<zavorovu::Uuid>{stopped->id});
    EXPECT_EQ(transfers.transfers().size(), 2u) << "listed until its work has ended";

    // The end of the work, not the cancelling, takes the transfer off the list; the next opening
    // then has no item for it.
    transfers.finishTransfer(stopped->id);
    openStatusMenu();
    EXPECT_EQ(action(*shell.statusMenu(), "Cancel “复制到 Documents”"), nullptr);
}

TEST_F(ShellMenusTest, UndoFromTheEditMenuUndoesTheFocusedTextFieldNotTheDockEdit) {
    ShellMenus& shell = makeMenus();
    // The menu bar follows the order of the model's main menu: the application at 0, Edit at 1.
    QMenu* edit = shell.mainMenuBar()->actions()[1]->menu();
    ASSERT_NE(edit, nullptr);
    QAction* undo = action(*edit, "Undo");
    QAction* redo = action(*edit, "Redo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z));

    const std::string name = store->config().docks[0].name;
    // Leaves an undoable step in the store before any typing. An undo sent the wrong way would
    // bring back the old name and be noticed.
    store->edit(store->config().docks[0].id, [](zavorovu::DockConfig& dock) { dock.name = "Renamed"; });

    QLineEdit line;
    QPlainTextEdit plain;
    for (QWidget* editor : std::vector<QWidget*>{&line, &plain}) {
        SCOPED_TRACE(editor->metaObject()->className());
        // Text is inserted and not set as a whole, because that leaves a step in the editor's undo
        // history, whereas QLineEdit::setText() and QPlainTextEdit::setPlainText() clear it.
        if (editor == &line)
            line.insert(QStringLiteral("typed"));
        else
            plain.insertPlainText(QStringLiteral("typed"));
        const auto typed = [&] { return editor == &line ? line.text() : plain.toPlainText(); };
        focus = editor;
        undo->trigger();
        EXPECT_EQ(typed(), QString());
        EXPECT_EQ(store->config().docks[0].name, "Renamed");
        // Nothing left to undo in the field: the Dock edit still stands.
        undo->trigger();
        EXPECT_EQ(store->config().docks[0].name, "Renamed");
        // The second undo did nothing, so the redo step of the field is still there and brings
        // "typed" back.
        redo->trigger();
        EXPECT_EQ(typed(), QStringLiteral("typed"));
    }

    // A read-only field keeps no history of its own: the configuration's applies.
    line.setReadOnly(true);
    // The same line edit as before, now read-only. The undo passes it by and reaches the store,
    // which takes back the renaming; the redo without any focus then restores it.
    focus = &line;
    undo->trigger();
    EXPECT_EQ(store->config().docks[0].name, name);
    focus = nullptr;
    redo->trigger();
    EXPECT_EQ(store->config().docks[0].name, "Renamed");
}

TEST_F(ShellMenusTest, TheAboutPanelShowsTheVersionItWasGiven) {
    // The lookup finds nothing, so the version passed to the menus is the build's "4.5.6", the
    // text expected in the panel.
    ShellMenus& shell = makeMenus(ProductIdentity::version([](const std::string&) { return std::nullopt; }, "4.5.6"));
    QMenu* application = shell.mainMenuBar()->actions()[0]->menu();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->title(), "Wharfline");
    action(*application, "About Wharfline")->trigger();
    // Read right after trigger(), so the panel has to open without blocking; one that waited to be
    // closed would hang the test here.
    ASSERT_NE(shell.aboutPanel(), nullptr);
    EXPECT_EQ(shell.aboutPanel()->windowTitle(), "About Wharfline");
    EXPECT_TRUE(shell.aboutPanel()->informativeText().contains("Version 4.5.6"))
        << shell.aboutPanel()->informativeText().toStdString();
    EXPECT_TRUE(shell.aboutPanel()->informativeText().contains("A Dock on every display."));
}

TEST_F(ShellMenusTest, NoStatusItemWithoutASystemTray) {
    ShellMenus& shell = makeMenus();
    // Compares with what Qt reports for the machine the test runs on, so it holds with a system
    // tray and without one: the item exists exactly when there is a tray to put it in.
    EXPECT_EQ(shell.installStatusItem(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(shell.statusItem() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace
}  // namespace veskadock::test
