#include "VeskaDock/browser/StackBrowserView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;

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

    void makeBrowser(FileActions* actions) {
        browser.reset();
        const zavorovu::DockConfig& dock = store->config().docks[0];
        browser =
            std::make_unique<StackBrowserView>(StackBrowserView::Services{*store,
                                                                          scheduler,
                                                                          listing,
                                                                          watcher,
                                                                          desktop.workspace(),
                                                                          desktop.displays(),
                                                                          zavorovu::FileSystem::system(),
                                                                          nullptr,
                                                                          actions,
                                                                          {}},
                                               dock.items[0], dock.id, StackBrowserView::Placement{}, nullptr, [] {});
        settle();
    }

    static void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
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

}  // namespace
}  // namespace veskadock
