/*
 * Drives a ShortcutsRegistration on a store with two Docks and checks when it hands a catalog to
 * its push callback. A start or a store change leads to a check that waits in the scheduler, so
 * nothing arrives until runPending is called. The fixture collects the pushed catalogs in a
 * vector, and the tests read its size as the count of pushes so far.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/shell/ShortcutsRegistration.h"

namespace veskadock::test {
namespace {

class ShortcutsRegistrationTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig(2));
        store = makeStore();
    }

    ShortcutsRegistration& makeRegistration(bool allowed = true) {
        registration = std::make_unique<ShortcutsRegistration>(
            scheduler, [allowed] { return allowed; },
            [this](const DockCatalog& catalog) { pushes.push_back(catalog); });
        return *registration;
    }

    void rename(std::size_t index, const std::string& name) {
        // The Dock is looked up by its position at the moment of the call and then edited by id,
        // so after a reorder the same index reaches another Dock.
        store->edit(store->config().docks[index].id, [&](zavorovu::DockConfig& dock) { dock.name = name; });
    }

    std::unique_ptr<DockStore> store;
    // Declared after the store, so it is destroyed first, while the store it was started on still
    // exists.
    std::unique_ptr<ShortcutsRegistration> registration;
    std::vector<DockCatalog> pushes;
};

TEST_F(ShortcutsRegistrationTest, PushesAtStartAndOnceAfterEachChangeOfTheCatalog) {
    ShortcutsRegistration& shortcuts = makeRegistration();
    shortcuts.start(*store);
    // A second start while running must not add a second push: one is expected below.
    shortcuts.start(*store);
    EXPECT_TRUE(pushes.empty());
    scheduler.runPending();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], dockCatalog(store->config()));

    // Renamed and renamed back before the check runs: the catalog is the one pushed.
    const std::string name = store->config().docks[0].name;
    rename(0, "Other");
    rename(0, name);
    scheduler.runPending();
    EXPECT_EQ(pushes.size(), 1u);

    rename(0, "Other");
    scheduler.runPending();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[1][0].name, "Other");

    // Items and style are no part of the catalog.
    store->edit(store->config().docks[1].id, [](zavorovu::DockConfig& dock) { dock.style.iconSize += 4; });
    scheduler.runPending();
    EXPECT_EQ(pushes.size(), 2u);

    // Reordering pushes; several Docks added in one turn push once.
    store->mutate([](zavorovu::AppConfig& config) { std::swap(config.docks[0], config.docks[1]); });
    scheduler.runPending();
    EXPECT_EQ(pushes.size(), 3u);
    store->addDock();
    store->addDock();
    scheduler.runPending();
    // The fourth push follows those for the start, the rename and the swap. Its catalog holds the
    // two Docks of the settled config plus the two added.
    ASSERT_EQ(pushes.size(), 4u);
    EXPECT_EQ(pushes[3].size(), 4u);
}

TEST_F(ShortcutsRegistrationTest, StopDropsTheCheckUnderWayAndARestartPushesAgain) {
    ShortcutsRegistration& shortcuts = makeRegistration();
    shortcuts.start(*store);
    // The check asked for by start is still waiting here; stop has to drop it, and an edit made
    // while stopped must not bring it back.
    shortcuts.stop();
    scheduler.runPending();
    EXPECT_TRUE(pushes.empty());
    rename(0, "Other");
    scheduler.runPending();
    EXPECT_TRUE(pushes.empty());

    shortcuts.start(*store);
    scheduler.runPending();
    shortcuts.stop();
    shortcuts.start(*store);
    scheduler.runPending();
    // One push for each of the last two starts, although the catalog is the same both times: what
    // was pushed before a stop does not hold back the push after a restart.
    EXPECT_EQ(pushes.size(), 2u);
}

TEST_F(ShortcutsRegistrationTest, NothingIsPushedWhereItIsNotAllowed) {
    ShortcutsRegistration& shortcuts = makeRegistration(false);
    shortcuts.start(*store);
    rename(0, "Other");
    scheduler.runPending();
    // With the permission denied, start leaves the registration not running, so the rename has
    // nothing to set off.
    EXPECT_FALSE(shortcuts.isRunning());
    EXPECT_TRUE(pushes.empty());
}

}  // namespace
}  // namespace veskadock::test
