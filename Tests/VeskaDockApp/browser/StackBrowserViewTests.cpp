#include "VeskaDock/browser/StackBrowserView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "Platform/QtCoordinates.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/BrowserInspector.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "VeskaDock/browser/StackBrowserShelf.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::L;
using zavorovu::LF;

// The clipboard as a list of addresses and a text.
class Board final : public Pasteboard {
public:
    std::string name() const override { return "clipboard"; }
    std::int64_t changeCount() const override { return change; }
    std::optional<std::size_t> itemCount() const override { return addresses.size(); }
    std::vector<std::string> urls() const override { return addresses; }
    bool writeURLs(const std::vector<std::string>& urls) override {
        ++change;
        addresses = urls;
        return true;
    }
    bool writeText(const std::string& value) override {
        ++change;
        addresses.clear();
        text = value;
        return true;
    }
    bool addString(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> string(const std::string&) const override { return std::nullopt; }
    std::int64_t change = 0;
    std::vector<std::string> addresses;
    std::string text;
};

// A browser of a folder item "work" holding a file and a subfolder, over the simulated
// desktop, its listing read on the spot.
class StackBrowserViewTest : public test::DockStoreTest {
protected:
    void SetUp() override {
        write("work/a.txt", "a");
        write("work/inner/b.txt", "b");
        zavorovu::AppConfig config = settledConfig(1);
        DockItem folder(ItemKind::folder, std::string("Work"), path("work"), zavorovu::ItemsMode::separate, uuids);
        folder.options = {{"sort", "name"}, {"reverse", "true"}};
        config.docks[0].items = {folder};
        writeSettled(config.validated());
        store = makeStore();
        makeBrowser(nullptr);
    }

    void makeBrowser(FileActions* actions, Pasteboard* board = nullptr,
                     const std::function<void(StackBrowserView::Services&)>& adjust = {}, PanelState* panel = nullptr) {
        browser.reset();
        const zavorovu::DockConfig& dock = store->config().docks[0];
        StackBrowserView::Services services{*store,
                                            scheduler,
                                            listing,
                                            watcher,
                                            desktop.workspace(),
                                            desktop.displays(),
                                            zavorovu::FileSystem::system(),
                                            nullptr,
                                            actions,
                                            {}};
        services.pasteboard = board;
        if (adjust) adjust(services);
        browser = std::make_unique<StackBrowserView>(services, dock.items[0], dock.id, StackBrowserView::Placement{},
                                                     panel, [this] { ++closings; });
        settle();
    }

    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &down);
    }

    // Runs what the store's announcements, the reads and their results set going, until
    // nothing is left.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            scheduler.runPending();
            listing.drain();
            scheduler.runPending();
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : browser->model().entries()) found.push_back(entry.name);
        return found;
    }

    platform::sim::Desktop desktop{scheduler};
    platform::InlineSerialQueue listing{scheduler, "listing", platform::InlineSerialQueue::Mode::onDrain};
    InotifyFolderWatcher watcher;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<StackBrowserView> browser;
    int closings = 0;
};

// Options are read from the live item: a change in the store reads the folder again.
TEST_F(StackBrowserViewTest, TheListingFollowsTheLiveItemsOptions) {
    EXPECT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    store->editItem(dock, item, [](DockItem& edited) { edited.options["reverse"] = "false"; });
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "inner"}));
    EXPECT_FALSE(browser->request().reverse);
}

// An item that leaves the configuration while its browser is open: the browser keeps
// the item it was built with and lists as before.
TEST_F(StackBrowserViewTest, AVanishedItemKeepsItsSnapshot) {
    const zavorovu::BrowserReadRequest before = browser->request();
    const zavorovu::Uuid dock = store->config().docks[0].id;
    store->edit(dock, [](zavorovu::DockConfig& edited) { edited.items.clear(); });
    settle();
    ASSERT_TRUE(store->config().docks[0].items.empty());
    EXPECT_EQ(browser->itemInUse().name, "Work");
    EXPECT_EQ(browser->request(), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));
}

// A folder entry is entered with the search cleared; back returns to the item's folder.
TEST_F(StackBrowserViewTest, AFolderEntryIsEnteredAndBackReturns) {
    browser->setQuery("inn");
    settle();
    EXPECT_EQ(names(), std::vector<std::string>{"inner"});
    browser->open(browser->model().entries().front());
    settle();
    EXPECT_EQ(browser->directory(), path("work/inner"));
    EXPECT_EQ(browser->query(), "");
    EXPECT_EQ(names(), std::vector<std::string>{"b.txt"});
    browser->back();
    settle();
    EXPECT_EQ(browser->directory(), path("work"));
    EXPECT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));
}

// Return over a fan or a list names the one selected entry anew in a field over it; a
// name that is taken or no name leaves the file as it was and says why; Escape changes
// nothing. In the grid, Return opens.
TEST_F(StackBrowserViewTest, ReturnRenamesInTheFanAndTheListAndOpensInTheGrid) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    for (const char* layout : {"fan", "list"}) {
        SCOPED_TRACE(layout);
        store->editItem(dock, item, [&](DockItem& edited) { edited.options["layout"] = layout; });
        makeBrowser(&actions);
        ASSERT_EQ(browser->layoutWord(), layout);
        auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
        ASSERT_TRUE(area);
        const std::string before = path("work/a.txt");
        browser->model().setSelection({before});

        press(area, Qt::Key_Return);
        QLineEdit* field = browser->renameField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "a.txt");
        EXPECT_EQ(field->selectedText(), "a") << "the name without its extension, ready to be typed over";
        press(field, Qt::Key_Escape);
        EXPECT_FALSE(browser->renameField());

        const struct {
            const char* typed;
            std::string_view message;
        } refused[] = {{"inner", zavorovu::BrowserTexts::nameTaken},
                       {"x/y", zavorovu::BrowserTexts::invalidName},
                       {"", zavorovu::BrowserTexts::invalidName}};
        for (const auto& [typed, message] : refused) {
            store->setMessage("");
            press(area, Qt::Key_Return);
            ASSERT_TRUE(browser->renameField());
            browser->renameField()->setText(QString::fromUtf8(typed));
            press(browser->renameField(), Qt::Key_Return);
            settle();
            EXPECT_EQ(store->message(), zavorovu::L(message)) << typed;
            EXPECT_EQ(read("work/a.txt"), "a") << typed;
        }

        press(area, Qt::Key_Return);
        browser->renameField()->setText("renamed.txt");
        press(browser->renameField(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(browser->renameField());
        EXPECT_EQ(read("work/renamed.txt"), "a");
        EXPECT_EQ(browser->model().selection(), std::set<std::string>{path("work/renamed.txt")});
        EXPECT_EQ(names(), (std::vector<std::string>{"renamed.txt", "inner"}));
        std::filesystem::rename(path("work/renamed.txt"), before);
        settle();
    }

    store->editItem(dock, item, [&](DockItem& edited) { edited.options["layout"] = "grid"; });
    makeBrowser(&actions);
    browser->model().setSelection({path("work/a.txt")});
    press(browser->findChild<QWidget*>(QStringLiteral("StackFileArea")), Qt::Key_Return);
    EXPECT_FALSE(browser->renameField());
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].argument, " " + path("work/a.txt"));
}

// Control-I opens the sheet of the selection; Control-O opens every selected entry: a
// file with its application, a folder in the browser.
TEST_F(StackBrowserViewTest, ControlIShowsTheInformationAndControlOOpensTheSelection) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    makeBrowser(&actions);
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    ASSERT_TRUE(area);
    browser->model().setSelection({path("work/a.txt")});
    press(area, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(browser->inspector());
    settle();

    press(area, Qt::Key_O, Qt::ControlModifier);
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].argument, " " + path("work/a.txt"));
    browser->model().setSelection({path("work/inner")});
    press(area, Qt::Key_O, Qt::ControlModifier);
    settle();
    EXPECT_EQ(browser->directory(), path("work/inner"));
}

// Turning the labels off takes the names away in every layout.
TEST_F(StackBrowserViewTest, LabelsHideInEveryLayout) {
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    for (const char* layout : {"fan", "grid", "list"}) {
        SCOPED_TRACE(layout);
        std::map<std::string, QImage> drawn;
        for (const char* labels : {"true", "false"}) {
            store->editItem(dock, item, [&](DockItem& edited) {
                edited.options["layout"] = layout;
                edited.options["showLabels"] = labels;
            });
            makeBrowser(nullptr);
            auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
            ASSERT_TRUE(area);
            area->resize(400, 300);
            drawn[labels] = area->grab().toImage();
        }
        EXPECT_NE(drawn["true"], drawn["false"]);
    }
}

// Open With in the menu opens the sheet of the applications that open the selection, each
// named as its desktop entry names it; a row opens the selection with its application,
// and Other Application… with any one chosen.
TEST_F(StackBrowserViewTest, OpenWithListsTheApplicationsByNameAndOffersAnyOther) {
    write("apps/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Fine Editor\nExec=editor %F\n");
    write("apps/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %F\n");
    const std::string editor = path("apps/org.example.Editor.desktop"), viewer = path("apps/viewer.desktop");
    makeBrowser(nullptr, nullptr, [&](StackBrowserView::Services& services) {
        services.applicationsFor = [editor](const std::string&) { return std::vector<std::string>{editor}; };
    });
    browser->model().setSelection({path("work/a.txt")});
    QMenu menu;
    browser->fillMenu(menu);
    const QList<QAction*> rows = menu.actions();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const QAction* action) { return action->text().toStdString() == L("打开方式…"); });
    ASSERT_NE(row, rows.end());
    EXPECT_FALSE((*row)->menu()) << "a row of its own, not a submenu";
    (*row)->trigger();
    settle();
    BrowserInspector* sheet = browser->inspector();
    ASSERT_TRUE(sheet);
    const auto applications = sheet->findChildren<QPushButton*>(QStringLiteral("StackBrowserInspectorApplication"));
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications[0]->text().toStdString(), "Fine Editor");
    applications[0]->click();
    settle();
    // Nothing of the simulated desktop's takes it: the sheet stays, and says so.
    EXPECT_EQ(sheet->message(), L("打开失败：") + L("无法启动所选应用"));

    auto* other = sheet->findChild<QPushButton*>(QStringLiteral("StackBrowserInspectorOtherApplication"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text().toStdString(), L("其他应用…"));
    other->click();
    auto* chooser = sheet->findChild<QFileDialog*>(QStringLiteral("StackBrowserInspectorChooser"));
    ASSERT_TRUE(chooser);
    emit chooser->fileSelected(QString::fromStdString(viewer));
    settle();
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].argument, editor + " " + path("work/a.txt"));
    EXPECT_EQ(opened[1].argument, viewer + " " + path("work/a.txt"));
}

// A name that is no text is never put in the field, whose text would give other bytes
// back: the user is told, and the file keeps its name.
TEST_F(StackBrowserViewTest, ANameThatIsNoTextIsNotEditedInTheField) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    const std::string name = "caf\xe9 \xff.txt";
    write("work/" + name, "bytes");
    store->editItem(store->config().docks[0].id, store->config().docks[0].items[0].id,
                    [](DockItem& edited) { edited.options["layout"] = "list"; });
    makeBrowser(&actions);
    browser->model().setSelection({path("work/" + name)});
    press(browser->findChild<QWidget*>(QStringLiteral("StackFileArea")), Qt::Key_Return);
    settle();
    EXPECT_FALSE(browser->renameField());
    EXPECT_EQ(store->message(), L("此名称含有不是文字的字节，无法在这里重命名"));
    EXPECT_EQ(read("work/" + name), "bytes");
}

// Show in File Manager asks the file manager on the bus to show the entries selected;
// where none takes the call, their folders open, each once.
TEST_F(StackBrowserViewTest, ShowInFileManagerSelectsTheEntriesOrOpensTheirFolders) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        desktop.applicationBus().scriptFileManager(
            answered ? std::optional(platform::sim::SimApplicationBus::Script{platform::ApplicationBus::Reply::taken})
                     : std::nullopt);
        desktop.calls().clear();
        makeBrowser(&actions, nullptr,
                    [&](StackBrowserView::Services& services) { services.bus = &desktop.applicationBus(); });
        browser->model().setSelection({path("work/a.txt"), path("work/inner")});
        browser->command("reveal");
        settle();
        const auto shown = desktop.calls().callsTo("ApplicationBus", "showItems");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].argument, "file://" + path("work/inner") + "\nfile://" + path("work/a.txt"));
        const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
        if (answered) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].argument, " " + path("work"));
        }
    }
}

// The menu's rows follow what is selected and what the browser was given: without the
// file verbs only the rows that need none; Rename only for one entry; Paste only with
// files on the clipboard; Share always, disabled without the desktop's sharing.
TEST_F(StackBrowserViewTest, TheMenuOffersTheVerbsTheSelectionAndTheClipboardAllow) {
    const auto rows = [&] {
        QMenu menu;
        browser->fillMenu(menu);
        std::vector<std::pair<std::string, bool>> found;
        for (const QAction* action : menu.actions())
            found.emplace_back(action->text().toStdString(), action->isEnabled());
        return found;
    };
    using Rows = std::vector<std::pair<std::string, bool>>;
    const std::string a = path("work/a.txt"), inner = path("work/inner");
    browser->model().setSelection({a});
    EXPECT_EQ(rows(), (Rows{{L("打开"), true},
                            {L("打开方式…"), true},
                            {L("快速查看"), true},
                            {L("在访达中显示"), true},
                            {L("共享…"), false}}));

    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    Board board;
    makeBrowser(&actions, &board);
    const std::vector<std::string> verbs{"打开",         "打开方式…", "显示简介", "标签…",       "快速查看",
                                         "在访达中显示", "复制",      "剪切",     "拷贝路径",    "创建副本",
                                         "共享…",        "重新命名…", "压缩",     "移到废纸篓…", "粘贴"};
    const struct {
        std::set<std::string> selected;
        bool onClipboard;
        std::set<std::string> disabled;
    } cases[] = {
        {{a}, false, {"共享…", "粘贴"}},
        {{a}, true, {"共享…"}},
        {{a, inner}, true, {"共享…", "重新命名…"}},
        {{},
         false,
         {"打开", "打开方式…", "显示简介", "标签…", "快速查看", "在访达中显示", "复制", "剪切", "拷贝路径", "创建副本",
          "共享…", "重新命名…", "压缩", "移到废纸篓…", "粘贴"}},
    };
    for (const auto& [selected, onClipboard, disabled] : cases) {
        SCOPED_TRACE(selected.size());
        board.addresses = onClipboard ? std::vector<std::string>{BrowserClipboard::fileURL(path("work/inner/b.txt"))}
                                      : std::vector<std::string>{};
        browser->model().setSelection(selected);
        Rows expected;
        for (const std::string& verb : verbs) expected.emplace_back(L(verb), !disabled.contains(verb));
        EXPECT_EQ(rows(), expected);
    }
}

// Delete asks in the browser whether to move the selection to the Trash: Cancel keeps
// everything, the Move button moves exactly the entries asked about.
TEST_F(StackBrowserViewTest, TheTrashIsAskedInTheBrowserAndOnlyTheMoveButtonMovesTheFiles) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    std::vector<std::string> trashed;
    FileActions actions(*store, files, ArchiveLibrary::system(), [&](const std::string& item) -> std::optional<int> {
        trashed.push_back(item);
        std::filesystem::remove_all(item);
        return std::nullopt;
    });
    makeBrowser(&actions);
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    const auto button = [&](const std::string& title) {
        for (QPushButton* each : browser->trashQuestion()->findChildren<QPushButton*>())
            if (each->text().toStdString() == title) return each;
        return static_cast<QPushButton*>(nullptr);
    };
    browser->model().setSelection({path("work/a.txt"), path("work/inner")});
    // What an earlier action said is no answer to the question that comes now.
    store->setMessage(L("已重新命名。"));
    settle();
    press(area, Qt::Key_Delete);
    ASSERT_FALSE(browser->trashQuestion()->isHidden());
    settle();
    EXPECT_EQ(store->message(), "") << "no stale status line under the question";
    EXPECT_TRUE(browser->trashQuestion()->findChild<QLabel*>()->text().toStdString().starts_with(
        LF("将 %@ 个项目移到废纸篓？", "2")));
    button(L("取消"))->click();
    settle();
    EXPECT_TRUE(browser->trashQuestion()->isHidden());
    EXPECT_TRUE(trashed.empty());

    // Asked about one entry; the selection changing meanwhile moves only that one.
    browser->model().setSelection({path("work/a.txt")});
    press(area, Qt::Key_Delete);
    browser->model().setSelection({path("work/a.txt"), path("work/inner")});
    button(L("移到废纸篓"))->click();
    settle();
    EXPECT_EQ(trashed, std::vector<std::string>{path("work/a.txt")});
    EXPECT_EQ(names(), std::vector<std::string>{"inner"});
}

// Home and End select the first and the last entry; a page up or down moves as far as
// the listing goes.
TEST_F(StackBrowserViewTest, HomeEndAndThePageKeysMoveTheSelection) {
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    const std::set<std::string> first{path("work/inner")}, last{path("work/a.txt")};
    const std::pair<int, std::set<std::string>> keys[] = {
        {Qt::Key_End, last}, {Qt::Key_Home, first}, {Qt::Key_PageDown, last}, {Qt::Key_PageUp, first}};
    for (const auto& [key, selected] : keys) {
        press(area, key);
        EXPECT_EQ(browser->model().selection(), selected) << key;
    }
}

// Control-A selects every entry, Control-C puts them on the clipboard as files and
// Control-Alt-C as paths; Control-V copies the clipboard's files into the folder shown,
// beside themselves under a duplicate's name.
TEST_F(StackBrowserViewTest, TheClipboardKeysCopyTheSelectionAndPasteIntoTheFolderShown) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    Board board;
    makeBrowser(&actions, &board);
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    press(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(browser->model().selection(), (std::set<std::string>{path("work/a.txt"), path("work/inner")}));
    press(area, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(board.text, path("work/inner") + "\n" + path("work/a.txt")) << "in the order shown";
    browser->model().setSelection({path("work/a.txt")});
    press(area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(board.addresses, std::vector<std::string>{BrowserClipboard::fileURL(path("work/a.txt"))});
    EXPECT_EQ(store->message(), LF("已复制 %@ 个文件引用，可粘贴到访达。", "1"));
    press(area, Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(read("work/a 副本.txt"), "a");
    EXPECT_EQ(read("work/a.txt"), "a");
}

// The footer: Select All selects every entry and then none; Paste is offered while the
// clipboard holds files and copies them into the folder shown; a row tells of file work
// while it runs.
TEST_F(StackBrowserViewTest, TheFooterSelectsAllPastesAndTellsOfRunningFileWork) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    Board board;
    makeBrowser(&actions, &board);
    auto* selectAll = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserSelectAll"));
    auto* paste = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserPaste"));
    auto* transfers = browser->findChild<QLabel*>(QStringLiteral("StackBrowserTransfers"));
    ASSERT_TRUE(selectAll && paste && transfers);

    // Actions follows the selection at once: a click on it right after the one that
    // selected, before the footer's texts are redone, finds it on.
    auto* actionsButton = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserActions"));
    ASSERT_TRUE(actionsButton);
    EXPECT_FALSE(actionsButton->isEnabled());
    browser->model().setSelection({path("work/a.txt")});
    EXPECT_TRUE(actionsButton->isEnabled());
    browser->model().setSelection({});
    EXPECT_FALSE(actionsButton->isEnabled());

    EXPECT_EQ(selectAll->text().toStdString(), L("全选"));
    selectAll->click();
    settle();
    EXPECT_EQ(browser->model().selection(), (std::set<std::string>{path("work/a.txt"), path("work/inner")}));
    EXPECT_EQ(selectAll->text().toStdString(), L("取消全选"));
    selectAll->click();
    settle();
    EXPECT_TRUE(browser->model().selection().empty());

    EXPECT_FALSE(paste->isEnabled());
    board.addresses = {BrowserClipboard::fileURL(path("work/inner/b.txt"))};
    // Looked at again when the desktop's clipboard says it changed.
    QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
    ASSERT_TRUE(paste->isEnabled());
    EXPECT_EQ(paste->text().toStdString(), L("粘贴"));
    paste->click();
    settle();
    EXPECT_EQ(read("work/b.txt"), "b");
    EXPECT_EQ(read("work/inner/b.txt"), "b");

    EXPECT_TRUE(transfers->isHidden());
    store->fileOperations().countFileTask(1);
    settle();
    EXPECT_FALSE(transfers->isHidden());
    store->fileOperations().countFileTask(-1);
    settle();
    EXPECT_TRUE(transfers->isHidden());
}

// The options menu shows the listing's switches as the item holds them; each writes its
// option, and the folder is read again with it.
TEST_F(StackBrowserViewTest, TheOptionsMenuSwitchesTheItemsListingOptions) {
    write("work/.secret", "s");
    browser->reload();
    settle();
    auto* options = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserOptions"));
    ASSERT_TRUE(options && options->menu());
    const auto flags = [&] {
        emit options->menu()->aboutToShow();
        std::vector<std::pair<std::string, bool>> found;
        for (const QAction* action : options->menu()->actions())
            found.emplace_back(action->text().toStdString(), action->isChecked());
        return found;
    };
    using Flags = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(flags(), (Flags{{L("反向排序"), true}, {L("文件夹优先"), false}, {L("显示隐藏文件"), false}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));

    flags();
    options->menu()->actions()[2]->toggle();
    settle();
    EXPECT_EQ(store->config().docks[0].items[0].options.at("hidden"), "true");
    EXPECT_EQ(names(), (std::vector<std::string>{"inner", "a.txt", ".secret"}));
    flags();
    options->menu()->actions()[0]->toggle();
    settle();
    EXPECT_EQ(store->config().docks[0].items[0].options.at("reverse"), "false") << "written when switched off too";
    EXPECT_EQ(names(), (std::vector<std::string>{".secret", "a.txt", "inner"}));
    EXPECT_EQ(flags(), (Flags{{L("反向排序"), false}, {L("文件夹优先"), false}, {L("显示隐藏文件"), true}}));
}

// Files dropped on the entries: beside them they are copied into the folder shown, on a
// folder entry into that folder; the dropped files stay where they were. While the
// application quits no drop is taken, and nothing is copied.
TEST_F(StackBrowserViewTest, DroppedFilesAreCopiedIntoTheFolderOrTheFolderEntryAndNeverMoved) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    store->editItem(store->config().docks[0].id, store->config().docks[0].items[0].id,
                    [](DockItem& edited) { edited.options["layout"] = "list"; });
    makeBrowser(&actions);
    ASSERT_EQ(browser->layoutWord(), "list");
    write("outside/x.txt", "x");
    write("outside/y.txt", "y");
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    ASSERT_TRUE(area);
    ASSERT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));
    const auto drop = [&](const std::string& file, QPointF at) {
        QMimeData data;
        data.setUrls({QUrl::fromEncoded(QByteArray::fromStdString(BrowserClipboard::fileURL(path(file))))});
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &enter);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &dropped);
        settle();
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    };
    // The list's rows from the top: "inner", then "a.txt"; below them, nothing.
    const QPointF onInner(60, 14), belowTheRows(60, area->height() - 4);
    EXPECT_EQ(drop("outside/y.txt", onInner), Qt::CopyAction);
    EXPECT_EQ(read("work/inner/y.txt"), "y");
    EXPECT_FALSE(std::filesystem::exists(path("work/y.txt")));
    EXPECT_EQ(drop("outside/x.txt", belowTheRows), Qt::CopyAction);
    EXPECT_EQ(read("work/x.txt"), "x");
    EXPECT_EQ(read("outside/x.txt"), "x") << "copied, not moved";
    EXPECT_EQ(read("outside/y.txt"), "y") << "copied, not moved";

    const std::vector<std::string> innerURL{BrowserClipboard::fileURL(path("work/inner"))};
    const auto& listed = browser->model().entries();
    const auto inner = std::find_if(listed.begin(), listed.end(), [&](const auto& entry) { return entry.directory; });
    ASSERT_NE(inner, listed.end());
    EXPECT_FALSE(browser->proposeDrop(innerURL, inner - listed.begin(), true, false))
        << "a folder never goes into itself";

    store->fileOperations().setFileOperationsClosing(true);
    write("outside/z.txt", "z");
    EXPECT_EQ(drop("outside/z.txt", belowTheRows), Qt::IgnoreAction);
    browser->receive({BrowserClipboard::fileURL(path("outside/z.txt"))}, std::nullopt);
    settle();
    EXPECT_FALSE(std::filesystem::exists(path("work/z.txt"))) << "nothing is copied while quitting";
}

// A press and release elsewhere close the browser; presses in it or in its own windows do
// not, nor does the release that ends a drag of files over it.
TEST_F(StackBrowserViewTest, AClickOutsideClosesTheBrowserButADragInDoesNot) {
    makeBrowser(nullptr, nullptr, [&](StackBrowserView::Services& services) { services.pointer = &desktop.pointer(); });
    browser->show();
    settle();
    auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
    ASSERT_TRUE(area);
    platform::sim::SimPointer& pointer = desktop.pointer();
    const zavorovu::Rect frame =
        platform::screenRectOf(platform::globalCoordinatesOf(desktop.displays()), browser->frameGeometry());
    bool ownWindow = true;
    pointer.setOwnWindowTest([&](zavorovu::Point) { return ownWindow; });
    const auto clickAt = [&](zavorovu::Point at) {
        pointer.moveTo(at);
        pointer.press(1);
        pointer.release(1);
        settle();
    };

    clickAt({frame.midX(), frame.midY()});
    EXPECT_TRUE(browser->isVisible()) << "a click in the browser";

    // A drag from another application, over the entries when its button goes up.
    QMimeData data;
    data.setUrls({QUrl::fromEncoded(QByteArray::fromStdString(BrowserClipboard::fileURL(path("work/a.txt"))))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    ownWindow = false;
    clickAt({frame.maxX() + 300, frame.midY()});
    EXPECT_TRUE(browser->isVisible()) << "the release ends the drag, not the browser";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(area, &leave);
    EXPECT_EQ(closings, 0);

    clickAt({frame.maxX() + 300, frame.midY()});
    EXPECT_FALSE(browser->isVisible()) << "a click in another application";
    EXPECT_EQ(closings, 1);

    // In another window of ours, away from the browser.
    makeBrowser(nullptr, nullptr, [&](StackBrowserView::Services& services) { services.pointer = &desktop.pointer(); });
    browser->show();
    settle();
    ownWindow = true;
    clickAt({frame.maxX() + 300, frame.midY()});
    EXPECT_FALSE(browser->isVisible()) << "a click on a Dock";
}

// The browser holds its Dock revealed while it is open, and closes as soon as the Dock
// stops granting it: the Dock hides or slides out, is edited, or has its popovers
// cancelled (as when it is presented anew); a Dock that refuses it closes it at once.
TEST_F(StackBrowserViewTest, TheBrowserClosesWhenItsDockStopsGrantingIt) {
    struct Case {
        const char* name;
        std::function<void(PanelState&)> change;
        bool refusedAtOnce = false;
    };
    const zavorovu::DockConfig dock = store->config().docks[0];
    const std::vector<Case> cases{
        {"the Dock hides", [](PanelState& s) { s.setPanelVisible(false); }},
        {"it slides out", [](PanelState& s) { s.setRevealed(false); }},
        {"it is edited", [&](PanelState& s) { s.setEditing(true, &dock); }},
        {"its popovers are cancelled", [](PanelState& s) { s.cancelPopoverInteractions(); }},
        {"a context menu is open first", [&](PanelState& s) { (void)s.beginContextMenu(dock, [] {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelState panel(scheduler, {});
        panel.setPanelVisible(true);
        panel.setRevealed(true);
        panel.assignExpanded(true);
        if (c.refusedAtOnce) c.change(panel);
        closings = 0;
        makeBrowser(nullptr, nullptr, {}, &panel);
        browser->show();
        settle();
        if (c.refusedAtOnce) {
            EXPECT_FALSE(browser->isVisible());
            EXPECT_EQ(closings, 1);
            EXPECT_EQ(panel.popoverCount(), 0);
            browser.reset();
            continue;
        }
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(panel.popoverCount(), 1) << "the Dock is held";
        panel.setReduceMotion(true);
        settle();
        EXPECT_TRUE(browser->isVisible()) << "a change that keeps it granted";
        c.change(panel);
        settle();
        EXPECT_FALSE(browser->isVisible());
        EXPECT_EQ(closings, 1);
        EXPECT_EQ(panel.popoverCount(), 0) << "its token went back";
        browser.reset();
        settle();
    }
}

// The key hint shows under the fan and the list, not the grid.
TEST_F(StackBrowserViewTest, TheKeyHintShowsInTheFanAndTheListOnly) {
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    for (const auto& [layout, shown] : {std::pair{"fan", true}, std::pair{"list", true}, std::pair{"grid", false}}) {
        store->editItem(dock, item, [&](DockItem& edited) { edited.options["layout"] = layout; });
        settle();
        auto* hint = browser->findChild<QLabel*>(QStringLiteral("StackBrowserHint"));
        ASSERT_TRUE(hint);
        EXPECT_EQ(browser->layoutWord(), layout);
        EXPECT_EQ(!hint->isHidden(), shown) << layout;
    }
}

// Copy To… asks for a folder in a chooser of the browser's and copies the selection there,
// the originals left as they are; the Actions menu offers it second.
TEST_F(StackBrowserViewTest, CopyToCopiesTheSelectionIntoTheChosenFolder) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    makeBrowser(&actions);
    auto* actionsButton = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserActions"));
    ASSERT_TRUE(actionsButton && actionsButton->menu());
    emit actionsButton->menu()->aboutToShow();
    std::vector<std::string> rows;
    for (const QAction* action : actionsButton->menu()->actions()) rows.push_back(action->text().toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{L("打开"), L("复制到…"), L("移除引用"), L("移到废纸篓…")}));

    std::filesystem::create_directories(path("dest"));
    browser->model().setSelection({path("work/a.txt")});
    actionsButton->menu()->actions()[1]->trigger();
    auto* chooser = browser->findChild<QFileDialog*>(QStringLiteral("StackBrowserCopyTo"));
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    emit chooser->fileSelected(QString::fromStdString(path("dest")));
    settle();
    EXPECT_EQ(read("dest/a.txt"), "a");
    EXPECT_EQ(read("work/a.txt"), "a");
}

// Each file task under way has a row with its title and progress, and a button that
// cancels it; the row goes with the task.
TEST_F(StackBrowserViewTest, TheTransfersListShowsEachTaskAndCancelsIt) {
    auto transfer = store->fileOperations().beginTransfer("复制「a.txt」", scheduler);
    ASSERT_TRUE(transfer);
    settle();
    auto* list = browser->findChild<QWidget*>(QStringLiteral("StackBrowserTransferList"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isHidden());
    const auto labels = list->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.front()->text().startsWith(QStringLiteral("复制「a.txt」")));
    auto* cancel = list->findChild<QPushButton*>(QStringLiteral("StackBrowserCancelTransfer"));
    ASSERT_TRUE(cancel && transfer->control);
    cancel->click();
    EXPECT_TRUE(transfer->control->isCancelled());
    store->fileOperations().finishTransfer(transfer->id);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list->isHidden());
    EXPECT_TRUE(list->findChildren<QLabel*>().empty());
}

// A browser closed but not yet deleted when the parts it was made with go is deleted
// before them, so it never reaches for a queue, a watcher or a cut that is gone.
TEST_F(StackBrowserViewTest, ABrowserNeverOutlivesThePartsItWasMadeWith) {
    browser.reset();
    auto shelf = std::make_unique<StackBrowserShelf>(scheduler);
    const zavorovu::DockConfig& dock = store->config().docks[0];
    StackBrowserView::Services services{*store,
                                        scheduler,
                                        shelf->listing(),
                                        shelf->watcher(),
                                        desktop.workspace(),
                                        desktop.displays(),
                                        zavorovu::FileSystem::system(),
                                        nullptr,
                                        nullptr,
                                        {}};
    services.cutSession = &shelf->cutSession();
    services.thumbnailQueue = &shelf->thumbnails();
    auto* made = new StackBrowserView(services, dock.items[0], dock.id, StackBrowserView::Placement{}, nullptr, {});
    shelf->keep(made);
    const QPointer<StackBrowserView> watched(made);
    made->show();
    made->hide();
    made->deleteLater();
    EXPECT_EQ(shelf->living(), 1u);
    shelf.reset();
    EXPECT_TRUE(watched.isNull()) << "deleted with the parts, not after them";
    // The deferred deletion finds nothing left to delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scheduler.runPending();
}

// Tags kept in memory, as the files' attributes would keep them.
class MemoryTags final : public zavorovu::TagStore {
public:
    std::vector<std::string> tags(const std::string& path) override {
        const std::lock_guard lock(mutex);
        const auto found = kept.find(path);
        return found == kept.end() ? std::vector<std::string>{} : found->second;
    }
    void setTags(const std::string& path, const std::vector<std::string>& tags) override {
        const std::lock_guard lock(mutex);
        kept[path] = tags;
    }
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> kept;
};

// Get Info on three files of which one is gone by then: a block for each file that could
// be read, and one line that names the one that could not.
TEST_F(StackBrowserViewTest, GetInfoShowsABlockForEachFileReadAndALineForTheOneGone) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    auto tags = std::make_shared<MemoryTags>();
    tags->kept[path("work/a.txt")] = {"Red", "Blue"};
    makeBrowser(&actions, nullptr, [&](StackBrowserView::Services& services) { services.tags = tags; });
    write("work/c.txt", "1234");
    browser->reload();
    settle();
    browser->model().setSelection({path("work/a.txt"), path("work/c.txt"), path("work/inner")});
    std::filesystem::remove(path("work/c.txt"));
    browser->command("information");
    BrowserInspector* sheet = browser->inspector();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->loading());
    settle();
    ASSERT_FALSE(sheet->loading());
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("StackBrowserInspectorBlock")).size(), 2);
    ASSERT_EQ(sheet->failures().size(), 1u);
    EXPECT_EQ(sheet->failures().begin()->first, path("work/c.txt"));
    auto* failures = sheet->findChild<QWidget*>(QStringLiteral("StackBrowserInspectorFailures"));
    ASSERT_TRUE(failures);
    const auto lines = failures->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front()->text().startsWith(QStringLiteral("c.txt：")));
    EXPECT_TRUE(sheet->findChild<QLabel*>() != nullptr);

    // The rows of one entry: the folder has no size counted, the file its tags.
    const auto rowsOf = [&](const std::string& wanted) {
        for (const auto& record : sheet->information())
            if (record.path == wanted) return BrowserInspector::rows(record);
        return std::vector<std::pair<std::string, std::string>>{};
    };
    const auto valueOf = [](const std::vector<std::pair<std::string, std::string>>& rows, const std::string& label) {
        for (const auto& [key, value] : rows)
            if (key == L(label)) return value;
        return std::string("(absent)");
    };
    EXPECT_EQ(valueOf(rowsOf(path("work/inner")), "大小"), L("未计算文件夹内容大小"));
    EXPECT_EQ(valueOf(rowsOf(path("work/a.txt")), "标签"), "Red、Blue");
    EXPECT_EQ(valueOf(rowsOf(path("work/inner")), "标签"), L("无"));
    EXPECT_TRUE(valueOf(rowsOf(path("work/a.txt")), "大小").ends_with(LF("（%@ 字节）", "1")))
        << "a.txt holds one byte";

    // Done closes it, and the browser has the keys again.
    sheet->findChild<QPushButton*>(QStringLiteral("StackBrowserInspectorDone"))->click();
    EXPECT_FALSE(browser->inspector());
}

// The tags sheet adds the tags typed and removes those ticked, keeping the others; the
// apply button waits for something to do, and the result is told.
TEST_F(StackBrowserViewTest, TheTagsSheetAddsTheTypedTagsAndRemovesTheTickedOnes) {
    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files, ArchiveLibrary::system());
    auto tags = std::make_shared<MemoryTags>();
    tags->kept[path("work/a.txt")] = {"Red", "Blue"};
    tags->kept[path("work/inner")] = {"blue"};
    makeBrowser(&actions, nullptr, [&](StackBrowserView::Services& services) { services.tags = tags; });
    browser->model().setSelection({path("work/a.txt"), path("work/inner")});
    browser->command("tags");
    BrowserInspector* sheet = browser->inspector();
    ASSERT_TRUE(sheet);
    settle();
    EXPECT_EQ(sheet->allTags().size(), 3u) << "only exact duplicates merge";
    auto* typed = sheet->findChild<QLineEdit*>(QStringLiteral("StackBrowserInspectorTags"));
    auto* apply = sheet->findChild<QPushButton*>(QStringLiteral("StackBrowserInspectorApply"));
    ASSERT_TRUE(typed && apply);
    EXPECT_FALSE(apply->isEnabled());
    typed->setText(QStringLiteral("   "));
    EXPECT_FALSE(apply->isEnabled()) << "only spaces typed";
    typed->setText(QStringLiteral("Green，Work"));
    for (QCheckBox* tick : sheet->findChildren<QCheckBox*>())
        if (tick->text() == QStringLiteral("Red")) tick->setChecked(true);
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_TRUE(sheet->busy());
    sheet->finish();
    EXPECT_TRUE(browser->inspector()) << "not closed while the tags are written";
    settle();
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(tags->tags(path("work/a.txt")), (std::vector<std::string>{"Blue", "Green", "Work"}));
    EXPECT_EQ(tags->tags(path("work/inner")), (std::vector<std::string>{"blue", "Green", "Work"}));
    EXPECT_EQ(sheet->message(), LF("已更新 %@ 个项目。", "2"));
    typed = sheet->findChild<QLineEdit*>(QStringLiteral("StackBrowserInspectorTags"));
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->text().isEmpty());
    EXPECT_EQ(BrowserInspector::pieces("a, b，c\nd"), (std::vector<std::string>{"a", " b", "c", "d"}));
}

// The list's rows are 42 points high, 30 with "compact": a click 36 points down lands on
// the first row, or on the second once the rows are compact.
TEST_F(StackBrowserViewTest, CompactListRowsAreThirtyPointsHighAndOtherwiseFortyTwo) {
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    for (const auto& [compact, chosen] : {std::pair{"false", "inner"}, std::pair{"true", "a.txt"}}) {
        SCOPED_TRACE(compact);
        store->editItem(dock, item, [&](DockItem& edited) {
            edited.options["layout"] = "list";
            edited.options["compact"] = compact;
        });
        makeBrowser(nullptr);
        ASSERT_EQ(names(), (std::vector<std::string>{"inner", "a.txt"}));
        auto* area = browser->findChild<QWidget*>(QStringLiteral("StackFileArea"));
        ASSERT_TRUE(area);
        const QPointF at(60, 36);
        QMouseEvent down(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(area, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(area, &up);
        settle();
        EXPECT_EQ(browser->model().selection(), (std::set<std::string>{path(std::string("work/") + chosen)}));
    }
}

}  // namespace
}  // namespace veskadock
