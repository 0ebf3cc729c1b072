#include "VeskaDock/browser/StackBrowserView.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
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

    void makeBrowser(FileActions* actions, Pasteboard* board = nullptr) {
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
        browser = std::make_unique<StackBrowserView>(services, dock.items[0], dock.id, StackBrowserView::Placement{},
                                                     nullptr, [] {});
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
    FileActions actions(*store, files);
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

// The menu's rows follow what is selected and what the browser was given: without the
// file verbs only the rows that need none; Rename only for one entry; Paste only with
// files on the clipboard.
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
    EXPECT_EQ(rows(),
              (Rows{{L("打开"), true}, {L("打开方式…"), true}, {L("快速查看"), true}, {L("在访达中显示"), true}}));

    platform::InlineSerialQueue files{scheduler, "zidiv.edadadova.folder-copy"};
    FileActions actions(*store, files);
    Board board;
    makeBrowser(&actions, &board);
    const std::vector<std::string> verbs{"打开",     "打开方式…", "快速查看",  "在访达中显示", "复制",        "剪切",
                                         "拷贝路径", "创建副本",  "重新命名…", "压缩",         "移到废纸篓…", "粘贴"};
    const struct {
        std::set<std::string> selected;
        bool onClipboard;
        std::set<std::string> disabled;
    } cases[] = {
        {{a}, false, {"粘贴"}},
        {{a}, true, {}},
        {{a, inner}, true, {"重新命名…"}},
        {{},
         false,
         {"打开", "打开方式…", "快速查看", "在访达中显示", "复制", "剪切", "拷贝路径", "创建副本", "重新命名…", "压缩",
          "移到废纸篓…", "粘贴"}},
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
    FileActions actions(*store, files, [&](const std::string& item) -> std::optional<int> {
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
    press(area, Qt::Key_Delete);
    ASSERT_FALSE(browser->trashQuestion()->isHidden());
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
    FileActions actions(*store, files);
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
    FileActions actions(*store, files);
    Board board;
    makeBrowser(&actions, &board);
    auto* selectAll = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserSelectAll"));
    auto* paste = browser->findChild<QPushButton*>(QStringLiteral("StackBrowserPaste"));
    auto* transfers = browser->findChild<QLabel*>(QStringLiteral("StackBrowserTransfers"));
    ASSERT_TRUE(selectAll && paste && transfers);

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

}  // namespace
}  // namespace veskadock
