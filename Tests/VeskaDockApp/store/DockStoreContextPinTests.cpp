/*
 * Checks how a store copies an application shown in a Dock into that Dock's configured items, and
 * when it refuses to. The fixture writes one Dock holding a Mail application and a
 * running-applications group before it makes the store, so the store starts from that list. The
 * tests then call pinContextApplication and read the outcome back through the store's current
 * configuration and its undo stack.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/FileTransferState.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;

class DockStoreContextPinTest : public DockStoreTest {
protected:
    void SetUp() override {
        AppConfig config = settledConfig(1);
        config.docks[0].items.clear();
        config.docks[0].items.emplace_back(ItemKind::app, "Mail", "/usr/share/applications/mail.desktop",
                                           zavorovu::ItemsMode::separate, uuids);
        config.docks[0].items.emplace_back(ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::separate,
                                           uuids);
        writeSettled(config.validated());
        store = makeStore();
    }

    // Looked up again on each call, so an expectation made after a pin sees the changed list.
    const zavorovu::DockConfig& dock() const { return store->config().docks.front(); }

    // The fixed id lets a test tell the shown item from the pinned copy, which must get another
    // one.
    DockItem application(const std::string& target) const {
        DockItem shown;
        shown.id = zavorovu::Uuid::parse("00000000-0000-0000-0000-0000000000AA").value();
        shown.kind = ItemKind::app;
        shown.name = "Shown";
        shown.target = target;
        return shown;
    }

    std::unique_ptr<DockStore> store;
};

TEST_F(DockStoreContextPinTest, KeepInDockPinsACopyBeforeItsGroupOrAtTheEnd) {
    // Copied before the pin, because the insertion moves the group from index 1 to index 2.
    const zavorovu::Uuid group = dock().items[1].id;
    const DockItem shown = application("/usr/share/applications/editor.desktop");
    EXPECT_TRUE(store->pinContextApplication(shown, dock().id, group));
    ASSERT_EQ(dock().items.size(), 3u);
    EXPECT_EQ(dock().items[1].target, shown.target) << "just before the group that showed it";
    EXPECT_NE(dock().items[1].id, shown.id) << "an id of its own";
    EXPECT_EQ(dock().items[1].name, shown.name);

    const auto gone = zavorovu::Uuid::parse("00000000-0000-0000-0000-0000000000BB").value();
    EXPECT_TRUE(store->pinContextApplication(application("/opt/viewer.desktop"), dock().id, gone))
        << "the Dock's id handed as the configuration holds it";
    EXPECT_EQ(dock().items.back().target, "/opt/viewer.desktop") << "a `before` no longer there: at the end";
}

TEST_F(DockStoreContextPinTest, KeepInDockChangesNothingWhenItCannotOrNeedNot) {
    struct Case {
        const char* name;
        DockItem item;
    };
    DockItem folder = application("/home/user/Documents");
    folder.kind = ItemKind::folder;
    // The first path reduces to /usr/share/applications/mail.desktop, which SetUp already pinned,
    // so a comparison of the raw text would wrongly add it again.
    const std::vector<Case> cases{
        {"the same file spelled otherwise", application("/usr/share/./applications/../applications/mail.desktop")},
        {"not an application", folder},
        {"no path", application("")},
    };
    const AppConfig before = store->config();
    for (const Case& c : cases) {
        EXPECT_FALSE(store->pinContextApplication(c.item, dock().id, std::nullopt)) << c.name;
        EXPECT_EQ(store->config(), before) << c.name;
    }
    const auto unknown = zavorovu::Uuid::parse("00000000-0000-0000-0000-0000000000CC").value();
    EXPECT_FALSE(store->pinContextApplication(application("/opt/x.desktop"), unknown, std::nullopt)) << "no such Dock";
    // Set last, since once file operations are closing a pin is refused whatever its item or Dock.
    store->fileOperations().setFileOperationsClosing(true);
    EXPECT_FALSE(store->pinContextApplication(application("/opt/x.desktop"), dock().id, std::nullopt))
        << "while file operations close";
    // Covers all the refused calls above: none of them may leave an undo step.
    EXPECT_TRUE(store->undoStack().empty());
}

}  // namespace
}  // namespace veskadock::test
