#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/menus/DockEditItemMenu.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using zavorovu::ItemKind;
using zavorovu::Uuid;

class DockEditItemMenuTest : public DockStoreTest {
protected:
    void SetUp() override {
        zavorovu::AppConfig config = settledConfig(2);
        for (const char* name : {"a.txt", "b.txt"})
            config.docks[0].items.emplace_back(ItemKind::file, std::string(name), "/tmp/" + std::string(name),
                                               zavorovu::ItemsMode::separate, uuids);
        writeSettled(config);
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        first = store->config().docks[0].items.at(0).id;
        second = store->config().docks[0].items.at(1).id;
    }

    std::vector<Uuid> items() const {
        std::vector<Uuid> ids;
        for (const auto& item : store->config().docks[0].items) ids.push_back(item.id);
        return ids;
    }

    static void choose(const DockMenuPtr& menu, std::size_t row) { menu->items.at(row).action(); }

    std::unique_ptr<DockStore> store;
    Uuid a, b, first, second;
};

// Only an explicit session on the item's own Dock shows the editing menu: not a drag's
// quiet session, not a session on another Dock, not an item the Dock no longer holds.
TEST_F(DockEditItemMenuTest, ShowsOnlyInTheOpenSessionOfTheItemsDock) {
    EXPECT_FALSE(dockEditItemMenu::make(*store, a, first)) << "no session";
    const auto quiet = store->beginDockEditing(a, "A", true);
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(dockEditItemMenu::shows(*store, a, first)) << "a drag's session";
    store->finishDockEditing(*quiet);
    ASSERT_TRUE(store->beginDockEditing(b, "A", false));
    EXPECT_FALSE(dockEditItemMenu::shows(*store, a, first)) << "another Dock's session";
    ASSERT_TRUE(store->beginDockEditing(a, "A", false));
    EXPECT_FALSE(dockEditItemMenu::shows(*store, a, uuids.next())) << "an item not on the Dock";

    const DockMenuPtr menu = dockEditItemMenu::make(*store, a, first);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0].title, zavorovu::L("设置组件…"));
    EXPECT_EQ(menu->items[1].title, zavorovu::L("移除此组件"));
    EXPECT_EQ(menu->items[2].title, zavorovu::L("完成编辑"));
    for (const DockMenuItem& row : menu->items) EXPECT_TRUE(row.enabled && row.action);
}

// Each row acts on the session open as the menu was built: set up opens the item's
// editor, remove takes the item off, done ends the session. Chosen after that session
// ended (a new one open), none of them changes anything.
TEST_F(DockEditItemMenuTest, RowsActOnlyForTheSessionTheMenuWasBuiltIn) {
    const auto session = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(session);
    const DockMenuPtr menu = dockEditItemMenu::make(*store, a, first);
    ASSERT_TRUE(menu);

    choose(menu, 0);
    EXPECT_EQ(store->settingsRequests().requestedEditor(), (ItemEditorRequest{a, first}));
    choose(menu, 1);
    EXPECT_EQ(items(), std::vector<Uuid>{second});
    EXPECT_EQ(store->editing().dockEditSession(), session) << "removing keeps editing";
    choose(menu, 2);
    EXPECT_FALSE(store->editing().dockEditSession());

    const auto next = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(next);
    const DockMenuPtr old = dockEditItemMenu::make(*store, a, second);
    ASSERT_TRUE(old);
    store->finishDockEditing(*next);
    const auto current = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(current);
    store->settingsRequests().setRequestedEditor(std::nullopt);
    for (std::size_t row : {0u, 1u, 2u}) choose(old, row);
    EXPECT_FALSE(store->settingsRequests().requestedEditor()) << "no editor for a session gone";
    EXPECT_EQ(items(), std::vector<Uuid>{second}) << "no removal for a session gone";
    EXPECT_EQ(store->editing().dockEditSession(), current) << "the newer session stays";
}

}  // namespace
}  // namespace veskadock::test
