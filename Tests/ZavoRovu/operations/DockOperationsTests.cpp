/*
 * Checks the edits that change a configuration's Docks and their items: transferring items between
 * Docks, reordering Docks, and pasting one Dock's settings onto another. A transfer takes a
 * constant configuration and either returns a new one or throws a ConfigError, so the tests
 * compare whole configurations to see that nothing else changed. reorderDock instead edits the
 * configuration it is given. Ids come from a sequential generator shared by a test's setup and its
 * calls, which lets a test tell a copied item from a moved one by id.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/operations/DockOperations.h"
#include "ZavoRovu/operations/DockSettingsClipboard.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"

using namespace zavorovu;
using opstest::ids;
using opstest::makeDock;
using opstest::makeItem;
using opstest::names;

namespace {

// Copies get their new ids only from a generator the caller hands in.
template <typename Config>
concept makesIdsOfItsOwn = requires(const Config& config, const std::set<Uuid>& ids) {
    // The calls have to depend on the template parameter Config. Outside a template, an ill-formed
    // call in a requires expression is a compile error instead of a false result.
    transferringItems(config, ids, ids, false);
}
|| requires(Config& config, const Config& previous) { synchronizeDisplayItems(config, previous, std::nullopt); };
// Neither call may compile without a generator. A default argument or an overload that drops it,
// on either function, would satisfy the concept and stop the build here.
static_assert(!makesIdsOfItsOwn<AppConfig>);

// Dock A holds Mail and a Trash, B holds Notes, and C holds a Trash named Bin, so B can accept the
// Trash from A while C has to refuse it. The members initialize in declaration order, so uuids
// must stay first: config and the items draw on it.
struct TransferFixture {
    SequentialUuidGenerator uuids{1};
    AppConfig config{uuids};
    DockItem mail = makeItem(uuids, ItemKind::app, "Mail", "/Applications/Mail.app");
    DockItem trash = makeItem(uuids, ItemKind::trash, "Trash");
    DockItem notes = makeItem(uuids, ItemKind::file, "Notes", "/n.txt");

    TransferFixture() {
        config.docks.push_back(makeDock(uuids, "A", {}, {mail, trash}));
        config.docks.push_back(makeDock(uuids, "B", {}, {notes}));
        config.docks.push_back(makeDock(uuids, "C", {}, {makeItem(uuids, ItemKind::trash, "Bin")}));
        // Repairs made by validation go into the starting point here. A difference that a test
        // sees later then comes from the transfer itself and not from tidying up the setup.
        config = config.validated();
    }

    Uuid dockID(std::size_t index) const { return config.docks[index].id; }
};

// Turns a refusal into its message so that a table can compare it. A call that succeeds gives a
// marker text, which makes a missing refusal show up as an ordinary mismatch. Exceptions other
// than ConfigError pass through and fail the test.
std::string transferError(const AppConfig& config, std::set<Uuid> items, std::set<Uuid> targets, bool move,
                          UuidGenerator& uuids) {
    try {
        transferringItems(config, items, targets, move, uuids);
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "<no error>";
}

}  // namespace

TEST(TransferringItems, RefusalsNameTheProblemAndChangeNothing) {
    TransferFixture f;
    const AppConfig before = f.config;
    struct Case {
        const char* name;
        std::set<Uuid> items;
        std::set<Uuid> targets;
        bool move;
        std::string message;
    };
    // A fresh id from the generator stands for a Dock or item that has since been deleted. Both
    // such rows also pass a valid id, so one stale id among good ones is enough to refuse the
    // whole request.
    const Case cases[] = {
        {"no items", {}, {f.dockID(1)}, false, "请选择有效的目标 Dock"},
        {"no targets", {f.mail.id}, {}, false, "请选择有效的目标 Dock"},
        {"a target that is gone", {f.mail.id}, {f.dockID(1), f.uuids.next()}, true, "请选择有效的目标 Dock"},
        {"an item that is gone", {f.mail.id, f.uuids.next()}, {f.dockID(1)}, false, "所选组件已发生变化，请重新选择"},
        // The Trash fails in C after Mail was already placed: all or nothing.
        {"a Trash into a Dock with one",
         {f.mail.id, f.trash.id},
         {f.dockID(1), f.dockID(2)},
         false,
         "每个 Dock 只能有一个废纸篓。"},
        {"moving a Trash into a Dock with one", {f.trash.id}, {f.dockID(2)}, true, "每个 Dock 只能有一个废纸篓。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transferError(f.config, c.items, c.targets, c.move, f.uuids), c.message) << c.name;
        EXPECT_EQ(f.config, before) << c.name;
    }

    // A target filled to the limit refuses the one item too many.
    AppConfig full = f.config;
    // B already holds Notes, so spacers are added only until the count equals the limit. With 256
    // items in place, Mail would be the 257th.
    while (full.docks[1].items.size() < DockConfig::maximumItems) {
        full.docks[1].items.push_back(makeItem(f.uuids, ItemKind::spacer, "Spacer"));
    }
    EXPECT_EQ(transferError(full, {f.mail.id}, {f.dockID(1)}, false, f.uuids), "每个 Dock 最多 256 个组件。");
}

TEST(TransferringItems, CopiesGetNewIdsAndAMoveKeepsItsIdInTheFirstTarget) {
    TransferFixture f;

    // Copy into the item's own Dock: a duplicate at the end.
    AppConfig copied = transferringItems(f.config, {f.mail.id}, {f.dockID(0)}, false, f.uuids);
    EXPECT_EQ(names(copied.docks[0]), (std::vector<std::string>{"Mail", "Trash", "Mail"}));
    EXPECT_NE(copied.docks[0].items[2].id, f.mail.id);

    // Move into its own Dock: nothing changes, and the same configuration comes back.
    EXPECT_EQ(transferringItems(f.config, {f.mail.id}, {f.dockID(0)}, true, f.uuids), f.config);

    // Move to B and C: the item leaves A, keeps its id in B, and C gets a copy.
    AppConfig moved = transferringItems(f.config, {f.mail.id, f.notes.id}, {f.dockID(1), f.dockID(2)}, true, f.uuids);
    EXPECT_EQ(names(moved.docks[0]), std::vector<std::string>{"Trash"});
    // Notes is selected although it already lives in B, one of the targets. It is neither moved
    // nor duplicated there, and Mail is appended after it.
    EXPECT_EQ(names(moved.docks[1]), (std::vector<std::string>{"Notes", "Mail"}));
    EXPECT_EQ(moved.docks[1].items[1].id, f.mail.id);
    EXPECT_EQ(moved.docks[1].items[0].id, f.notes.id);  // already there, left in place
    EXPECT_EQ(names(moved.docks[2]), (std::vector<std::string>{"Bin", "Mail", "Notes"}));
    EXPECT_NE(moved.docks[2].items[1].id, f.mail.id);
    EXPECT_NE(moved.docks[2].items[2].id, f.notes.id);

    // Move from A to A and B: the item stays in A and B gets a copy with a new id.
    AppConfig kept = transferringItems(f.config, {f.mail.id}, {f.dockID(0), f.dockID(1)}, true, f.uuids);
    // Comparing the ids of the whole Dock shows that Mail keeps both its id and its place before
    // the Trash, where a removal followed by an append would have put it last.
    EXPECT_EQ(ids(kept.docks[0]), ids(f.config.docks[0]));
    EXPECT_EQ(names(kept.docks[1]), (std::vector<std::string>{"Notes", "Mail"}));
    EXPECT_NE(kept.docks[1].items[1].id, f.mail.id);
}

TEST(TransferringItems, TheResultIsValidated) {
    TransferFixture f;
    // A repair that validation makes shows the result went through it.
    f.config.docks[0].items[0].span = 20;
    // The span was changed after the fixture had validated, so it is still 20 when the transfer
    // starts. Both the copy in B and the original in A come back as 8, so the repair covers the
    // entire configuration and not just the target Dock.
    AppConfig copied = transferringItems(f.config, {f.mail.id}, {f.dockID(1)}, false, f.uuids);
    EXPECT_EQ(copied.docks[1].items.back().span, 8);
    EXPECT_EQ(copied.docks[0].items[0].span, 8);
}

TEST(ReorderDock, MovesBeforeTheTargetOrToTheEnd) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    for (const char* name : {"A", "B", "C", "D"}) config.docks.push_back(makeDock(uuids, name, {}));
    auto order = [](const AppConfig& c) {
        std::string text;
        for (const auto& dock : c.docks) text += dock.name;
        return text;
    };
    const Uuid a = config.docks[0].id, c = config.docks[2].id, d = config.docks[3].id;
    struct Case {
        const char* name;
        Uuid dock;
        std::optional<Uuid> before;
        const char* expected;
    };
    // Places are counted after the moved Dock has been taken out. Moving A before D leaves BCD,
    // and inserting in front of D gives BCAD; using D's old index 3 would give BCDA. A missing
    // target means the end, while an unknown Dock or a Dock placed before itself leaves the order
    // alone.
    const Case cases[] = {
        {"before a later Dock", a, d, "BCAD"},  {"before an earlier Dock", d, a, "DABC"},
        {"no target", a, std::nullopt, "BCDA"}, {"a target that is gone", c, uuids.next(), "ABDC"},
        {"before itself", c, c, "ABCD"},        {"an unknown Dock", uuids.next(), a, "ABCD"},
    };
    for (const auto& kase : cases) {
        // reorderDock works in place, so each row starts from its own copy and does not inherit
        // the order left by the row before.
        AppConfig changed = config;
        reorderDock(changed, kase.dock, kase.before);
        EXPECT_EQ(order(changed), kase.expected) << kase.name;
    }
}

TEST(DockSettingsClipboard, PastesLookAndBehaviourButNotPlaceOrShortcut) {
    SequentialUuidGenerator uuids;
    DockConfig source = makeDock(uuids, "Source", {"D1"});
    source.style.iconSize = 64;
    source.style.tint = "#112233";
    source.style.vertical = true;
    source.style.fullWidth = true;
    source.style.notch = true;
    source.behavior.hideDelay = 2;
    source.behavior.badges = false;
    source.behavior.autoHide = true;
    source.behavior.allSpaces = false;
    source.behavior.spaceID = 9;
    source.behavior.level = "floating";
    source.behavior.reserveSpace = false;
    source.behavior.shortcutKey = 12;
    source.behavior.shortcutModifiers = 256;
    source.behavior.shortcutLabel = "⌘Q";
    source.behavior.positionLocked = true;

    // The target differs from the source in name, display, items and edge, all of which have to
    // survive the paste.
    DockConfig target =
        makeDock(uuids, "Target", {"D2"}, {DockItem(ItemKind::app, "x", "/x", ItemsMode::separate, uuids)});
    target.placement.edge = Edge::left;
    const DockSettingsClipboard clipboard(source);
    const DockConfig pasted = clipboard.applying(target);

    // Only icon size, tint, hide delay and badges are taken over. The comparison covers the whole
    // Dock, so carrying over any other setting that differs, such as the notch, Space, level,
    // shortcut or position lock, makes it fail.
    DockConfig expected = target;
    expected.style.iconSize = 64;
    expected.style.tint = "#112233";
    expected.behavior.hideDelay = 2;
    expected.behavior.badges = false;
    EXPECT_EQ(pasted, expected);
}
