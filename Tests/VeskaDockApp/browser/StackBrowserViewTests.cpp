#include "VeskaDock/browser/StackBrowserView.h"

#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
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
                                                                          nullptr,
                                                                          {}},
                                               dock.items[0], dock.id, StackBrowserView::Placement{}, nullptr, [] {});
        settle();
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

}  // namespace
}  // namespace veskadock
