#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <functional>

#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using zavorovu::Uuid;
using Source = DockVisibilitySource;

// Two Docks with two items each, settled on disk.
class DockStoreEditingTest : public DockStoreTest {
protected:
    void SetUp() override {
        zavorovu::AppConfig config = settledConfig(2);
        for (auto& dock : config.docks)
            for (int i = 0; i < 2; ++i)
                dock.items.emplace_back(zavorovu::ItemKind::app, "App " + std::to_string(i),
                                        "/apps/" + std::to_string(i) + ".desktop", zavorovu::ItemsMode::separate,
                                        uuids);
        writeSettled(config);
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
    }

    DockEditState& editing() { return store->editing(); }
    const Uuid& revision() { return editing().dockEditRevision(); }
    std::vector<Uuid> items(std::size_t dock) const {
        std::vector<Uuid> ids;
        for (const auto& item : store->config().docks.at(dock).items) ids.push_back(item.id);
        return ids;
    }

    std::unique_ptr<DockStore> store;
    Uuid a, b;
};

// Every way an explicit session may not start gives the one text, and nothing changes.
TEST_F(DockStoreEditingTest, AnExplicitSessionIsRefusedWithOneTextWhileTheDockCannotBeEdited) {
    const std::string refusal = zavorovu::L("请先显示这个 Dock，再进入编辑。");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> undo;
        Uuid dock;
    };
    const std::vector<Case> cases{
        {"hidden", [&] { store->hideDock(a, Source::dockMenu); }, [&] { store->setHiddenDocks({}); }, a},
        {"all hidden", [&] { store->setGloballyHidden(true); }, [&] { store->setGloballyHidden(false); }, a},
        {"first-run setup", [&] { store->setSetupPending(true); }, [&] { store->setSetupPending(false); }, a},
        {"unknown Dock", [] {}, [] {}, Uuid::random()},
        {"quitting", [&] { store->fileOperations().setFileOperationsClosing(true); },
         [&] { store->fileOperations().setFileOperationsClosing(false); }, a},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.prepare();
        store->setMessage({});
        const Uuid before = revision();
        EXPECT_FALSE(store->beginDockEditing(each.dock, "A", false));
        EXPECT_EQ(store->message(), refusal);
        EXPECT_FALSE(editing().dockEditSession());
        EXPECT_EQ(revision(), before);
        // A drag's quiet session is refused too, and says nothing.
        store->setMessage({});
        EXPECT_FALSE(store->beginDockEditing(each.dock, "A", true));
        EXPECT_EQ(store->message(), "");
        each.undo();
    }
}

// Each start and end renews the revision; a session replacing another renews it twice;
// the explicit session already on a Dock is kept as it is; a late finish of an ended
// session that looked the same ends nothing.
TEST_F(DockStoreEditingTest, SessionsRenewTheRevisionAtEveryStartAndEndAndEndOnlyByTheirOwnID) {
    const Uuid initial = revision();
    const auto first = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(first);
    EXPECT_NE(revision(), initial);
    EXPECT_EQ(first->id, revision());
    const Uuid afterFirst = revision();
    editing().setDockEditHint(DockEditHint{b, "locked", {}});

    // The same Dock again: nothing changes, the hint stays.
    EXPECT_EQ(store->beginDockEditing(a, "A", false), first);
    EXPECT_EQ(revision(), afterFirst);
    EXPECT_TRUE(editing().dockEditHint());

    // Dock B over A: A's session ends (one renewal), B's starts (another), the hint goes.
    std::vector<Uuid> seen;
    QObject::connect(&editing(), &DockEditState::dockEditSessionChanged,
                     [&](const std::optional<DockEditSession>&) { seen.push_back(revision()); });
    const auto second = store->beginDockEditing(b, "A", false);
    ASSERT_TRUE(second);
    ASSERT_EQ(seen.size(), 2u) << "ended, then begun";
    EXPECT_NE(seen[0], afterFirst);
    EXPECT_NE(seen[1], seen[0]);
    EXPECT_FALSE(editing().dockEditHint());

    // A late finish from A's panel leaves B's session running.
    store->finishDockEditing(*first);
    EXPECT_EQ(editing().dockEditSession(), second);
    // A quiet session may not start while an explicit one is open, on any Dock.
    EXPECT_FALSE(store->beginDockEditing(a, "A", true));
    EXPECT_FALSE(store->beginDockEditing(b, "A", true));
    store->finishDockEditing(*second);
    EXPECT_FALSE(editing().dockEditSession());

    // A quiet session of a drag still running blocks the next drag; a leftover whose drag
    // is over gives way to it, and to an explicit session on its Dock.
    const auto quiet = store->beginDockEditing(a, "A", true);
    ASSERT_TRUE(quiet && quiet->quiet);
    editing().setDirectDragRunning(true);
    EXPECT_FALSE(store->beginDockEditing(b, "A", true));
    editing().setDirectDragRunning(false);
    const auto next = store->beginDockEditing(b, "A", true);
    ASSERT_TRUE(next);
    EXPECT_NE(next->id, quiet->id);
    const auto explicitOne = store->beginDockEditing(b, "A", false);
    ASSERT_TRUE(explicitOne);
    EXPECT_FALSE(explicitOne->quiet);
    store->finishDockEditing(*next);
    EXPECT_EQ(editing().dockEditSession(), explicitOne) << "the drag's late end leaves the explicit session";
}

// Hiding the edited Dock, one by one, all at once or by Focus, ends its session; so does
// removing it. Hiding another Dock does not.
TEST_F(DockStoreEditingTest, ASessionEndsWhenItsDockIsHiddenOrGone) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool ends;
    };
    const std::vector<Case> cases{
        {"another Dock hidden", [&] { store->hideDock(b, Source::dockMenu); }, false},
        {"hidden by the user", [&] { store->hideDock(a, Source::dockMenu); }, true},
        {"all hidden", [&] { store->setGloballyHidden(true); }, true},
        {"Focus shows only the other",
         [&] {
             store->setFocusSelection(zavorovu::FocusDockSelection{std::set<Uuid>{b}, {}, {}});
         },
         true},
        {"removed", [&] { store->removeDock(a); }, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(store->beginDockEditing(a, "A", false));
        each.act();
        EXPECT_EQ(editing().dockEditSession().has_value(), !each.ends);
        if (const auto& left = editing().dockEditSession()) store->finishDockEditing(*left);
        store->setHiddenDocks({});
        store->setGloballyHidden(false);
        store->setFocusSelection(std::nullopt);
    }
}

// An item goes only by the session that is open, and the save follows at once when the
// session ends.
TEST_F(DockStoreEditingTest, AnItemIsRemovedOnlyInTheSessionNamedAndTheEndSavesAtOnce) {
    const auto session = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(session);
    const std::vector<Uuid> before = items(0);
    EXPECT_FALSE(store->removeEditingItem(before[0], a, Uuid::random())) << "another session";
    EXPECT_FALSE(store->removeEditingItem(before[0], b, session->id)) << "another Dock";
    EXPECT_FALSE(store->removeEditingItem(items(1)[0], a, session->id)) << "an item of another Dock";
    EXPECT_EQ(items(0), before);
    EXPECT_TRUE(store->removeEditingItem(before[0], a, session->id));
    EXPECT_EQ(items(0), std::vector<Uuid>{before[1]});
    EXPECT_FALSE(store->removeEditingItem(before[0], a, session->id)) << "gone already";

    store->finishDockEditing(*session);
    // No waiting for the delayed save.
    const zavorovu::AppConfig saved = decoded(read("config.json"));
    ASSERT_EQ(saved.docks.size(), 2u);
    EXPECT_EQ(saved.docks[0].items.size(), 1u);
    store->finishDockEditing(*session);
    EXPECT_FALSE(store->removeEditingItem(before[1], a, session->id)) << "after the end";
}

}  // namespace
}  // namespace veskadock::test
