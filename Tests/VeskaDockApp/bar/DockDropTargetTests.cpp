/*
 * Checks what a drop zone on a Dock does with a drag, from hovering to delivery, against a
 * scripted store and a scheduler moved by hand. A zone turns the dragged data into a preview and a
 * proposal. On release, files get a ticket that records what they were admitted under, and they
 * are delivered at a later scheduler step if that ticket still stands. Items dragged inside the
 * program travel as text or as an edit payload and end in a move or a reorder. Zones share one
 * environment, so a change to the fixture's fields shows in the next call to a zone.
 */
#include "VeskaDock/bar/DockDropTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDockApp/bar/FakeDropCatalog.h"
#include "VeskaDockApp/runtime/FakeApplication.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {
namespace {

using platform::Modifier;
using platform::ModifierFlags;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::FolderDropOperation;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;
using zavorovu::Uuid;
using Action = DockDropPreview::Action;

// The store as drops see it, scripted by the test; edits change its configuration.
class FakeDropStore final : public DockDropStore {
public:
    // Hands out the live configuration, so an edit by a test or by moveItem shows in the next
    // check of a ticket.
    const zavorovu::AppConfig& config() const override { return configuration; }
    bool fileOperationsClosing() const override { return closing; }
    // A Dock shows unless a test has put its id in `hidden`. The Dock need not be configured, so
    // removing one does not by itself count as hiding it.
    bool displayAllowed(const DockConfig& dock) const override { return !hidden.contains(dock.id); }
    std::optional<DropEditSession> editSession() const override { return session; }
    Uuid editRevision() const override { return revision; }
    // An item resolves to its own target if that is listed in `applications`. The kind is not
    // looked at, so clearing the set is enough to make the editor on Dock 1 unresolvable.
    std::optional<std::string> application(const DockItem& item) const override {
        if (!applications.contains(item.target)) return std::nullopt;
        return item.target;
    }
    bool isDirectory(const std::string& path) const override { return directories.contains(path); }
    // Records the Dock, so a test can tell a drop refused with an explanation from one refused
    // silently.
    void explainLockedDock(const Uuid& dock) override { explained.push_back(dock); }
    void explainMissingFiles(const DockDropTicket&) override {}
    // Moves the item for real, so tests can check the resulting order as well as the call. No
    // value for `before` means the end of the Dock.
    void moveItem(const Uuid& item, const Uuid& dockID, const std::optional<Uuid>& before) override {
        // Logged before the item is looked up, so even a request for an unknown item leaves a
        // trace in `calls`.
        calls.push_back("move " + item.text() + " " + dockID.text() + " " + (before ? before->text() : "end"));
        std::optional<DockItem> moved;
        // Every Dock is searched, because the item may come from another Dock than the one it goes
        // to.
        for (DockConfig& dock : configuration.docks) {
            const auto found = std::find_if(dock.items.begin(), dock.items.end(),
                                            [&](const DockItem& each) { return each.id == item; });
            if (found == dock.items.end()) continue;
            // A copy is needed, since erasing destroys the element that `found` points at.
            moved = *found;
            // The item goes out before the new place is looked up. Erasing from a vector
            // invalidates later iterators, so a place found earlier in the same Dock could not be
            // used for the insertion.
            dock.items.erase(found);
        }
        // An id that no Dock holds leaves the configuration as it was.
        if (!moved) return;
        for (DockConfig& dock : configuration.docks) {
            if (dock.id != dockID) continue;
            // If `before` names an item this Dock does not hold, the search gives the end, and the
            // moved item is appended.
            auto at = before ? std::find_if(dock.items.begin(), dock.items.end(),
                                            [&](const DockItem& each) { return each.id == *before; })
                             : dock.items.end();
            dock.items.insert(at, *moved);
        }
    }
    // Only logs the request; the order of the Docks in `configuration` stays the same.
    void reorderDock(const Uuid& dock, const Uuid& before) override {
        calls.push_back("reorder " + dock.text() + " " + before.text());
    }
    // Logs one line per delivery and adds nothing to a Dock. Two files given to an item read "give
    // <id> /tmp/a /tmp/b", and one pinned on the background reads "pin end /tmp/c".
    bool deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) override {
        std::string call =
            std::string(ticket.pin ? "pin" : "give") + " " + (ticket.before ? ticket.before->text() : "end");
        for (const std::string& path : paths) call += " " + path;
        calls.push_back(call);
        return true;
    }
    const Trace& trace() const override { return observer; }

    zavorovu::AppConfig configuration;
    bool closing = false;
    std::set<Uuid> hidden;
    // Names the Dock being edited. The flag is true for the quiet session of a direct drag and
    // false while the user arranges the Dock, and drops are treated differently in the two.
    std::optional<DropEditSession> session;
    // Not tied to `session`: setting a session leaves it alone, so a test that needs a new edit
    // revision must change it by hand.
    Uuid revision;
    // Targets that resolve to an application, whether or not an item on a Dock has them.
    std::set<std::string> applications;
    std::set<std::string> directories;
    std::vector<Uuid> explained;
    std::vector<std::string> calls;
    Trace observer;
};

// Dock 1: an application, a folder, a folder stack, a spacer, the Trash and a running-
// applications group; Dock 2: a file.
class DockDropTargetTest : public ::testing::Test {
protected:
    DockDropTargetTest() {
        DockConfig first("Dock 1", uuids);
        // Tests pick these items by index: 0 application, 1 folder, 2 folder stack, 3 spacer, 4
        // Trash, 5 running applications. Adding or moving one here shifts what zone(n) and item(n)
        // mean throughout.
        first.items = {newItem(ItemKind::app, "/apps/editor.desktop"),
                       newItem(ItemKind::folder, "/home/u/Projects"),
                       newItem(ItemKind::folderStack, "/home/u/Downloads"),
                       newItem(ItemKind::spacer, ""),
                       newItem(ItemKind::trash, ""),
                       newItem(ItemKind::runningApps, "")};
        DockConfig second("Dock 2", uuids);
        second.items = {newItem(ItemKind::file, "/home/u/notes.txt")};
        store.configuration.docks = {first, second};
        store.revision = uuids.next();
        // No Dock holds the viewer. It is listed for dynamicZone(), whose entry stands for a
        // running application that is not pinned.
        store.applications = {"/apps/editor.desktop", "/apps/viewer.desktop"};
        store.directories = {"/home/u/Projects", "/home/u/Downloads"};
        environment = std::make_shared<DockDropEnvironment>(
            DockDropEnvironment{store, scheduler, false, {}, nullptr, {}, {}, {}});
        // Reads the field at each call, so a test can press a key in the middle of a drag and the
        // same zone sees it.
        environment->modifiers = [this] { return modifiers; };
        environment->hover = &hover;
        environment->reveal = [this](bool shown) { reveals.push_back(shown); };
        environment->expand = [this] { ++expansions; };
        // The fixture keeps its own pointer as well, so a test can take the catalog from the
        // environment and put it back afterwards.
        environment->catalog = catalog;
    }

    // Each call draws a new id, so two items with the same kind and target still count as
    // different.
    DockItem newItem(ItemKind kind, std::string target) {
        return DockItem(kind, std::nullopt, std::move(target), ItemsMode::separate, uuids);
    }
    const DockConfig& dock(std::size_t index) const { return store.configuration.docks.at(index); }
    // The reference leads into the store's live vector. A move or an erase there can leave it
    // stale or on another item, so tests copy the id before they change a Dock.
    const DockItem& item(std::size_t index, std::size_t dockIndex = 0) const { return dock(dockIndex).items.at(index); }

    // Builds a zone on the item at index `before`, or on the Dock's background without one.
    // Calling it twice with the same arguments gives two objects with the same owner key, which
    // lets one enter and the other leave.
    ItemDrop zone(std::optional<std::size_t> before = std::nullopt, std::size_t dockIndex = 0) const {
        ItemDrop drop(environment, dock(dockIndex).id);
        if (before) drop.before = item(*before, dockIndex).id;
        drop.displayID = "DISPLAY-1";
        return drop;
    }

    // Builds a zone on an entry of the running-applications group, item 5. `bound` ties the entry
    // to one instance; `terminated` says that this instance has ended.
    ItemDrop dynamicZone(bool bound, bool terminated) {
        auto application = testing::fakeApplication(42, "/apps/viewer.desktop");
        application->terminated = terminated;
        ItemDrop drop(environment, dock(0).id);
        DockItem entry = newItem(ItemKind::app, "/apps/viewer.desktop");
        // The zone must lie on the very entry it stands for; a dynamic drop with another item here
        // gets no ticket.
        drop.before = entry.id;
        drop.dynamicEntry = ItemDrop::DynamicEntry{item(5).id, entry, application, bound};
        // The catalog shows the same entry as the zone, so the two agree until a test changes one
        // of them. This replaces the whole list, so changes to `shown` must come after the call.
        catalog->shown = {{item(5).id, entry, application, bound}};
        return drop;
    }

    static DockDropInfo files(std::vector<std::string> paths) {
        DockDropInfo info;
        // Flag and count are taken before the paths are moved out, while the list is still full.
        // An empty list gives a drag without files.
        info.hasFiles = !paths.empty();
        info.fileCount = paths.size();
        info.files = std::move(paths);
        return info;
    }
    static DockDropInfo text(std::string value) {
        DockDropInfo info;
        info.text = std::move(value);
        // Marked as the program's own drag, since text from elsewhere may not move items.
        info.origin = zavorovu::DragOrigin::thisProcess;
        return info;
    }

    zavorovu::SequentialUuidGenerator uuids;
    // Nothing that is put off runs until a test advances it, which leaves room to change the store
    // between a drop and its effect.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    FakeDropStore store;
    DockFileDropHover hover;
    std::shared_ptr<testing::FakeDropCatalog> catalog = std::make_shared<testing::FakeDropCatalog>();
    std::shared_ptr<DockDropEnvironment> environment;
    ModifierFlags modifiers{};
    // One entry per call in order, true to show the Dock and false to let it go.
    std::vector<bool> reveals;
    int expansions = 0;
};

TEST_F(DockDropTargetTest, TheOwnerKeyJoinsDockSourceAndSlot) {
    const Uuid dockID = dock(0).id;
    const Uuid other = dock(1).id;
    const Uuid source = item(5).id;
    const Uuid before = item(0).id;
    // A missing source leaves its part empty instead of dropping it, hence the two slashes, and a
    // missing item reads as "end".
    EXPECT_EQ(dropOwnerKey(dockID, std::nullopt, std::nullopt), dockID.text() + "//end");
    EXPECT_EQ(dropOwnerKey(dockID, std::nullopt, before), dockID.text() + "//" + before.text());
    EXPECT_EQ(dropOwnerKey(dockID, source, before), dockID.text() + "/" + source.text() + "/" + before.text());
    EXPECT_NE(dropOwnerKey(dockID, std::nullopt, std::nullopt), dropOwnerKey(other, std::nullopt, std::nullopt));
    EXPECT_NE(dropOwnerKey(dockID, source, before), dropOwnerKey(other, source, before));

    // A dynamic entry without a source shares the key of the plain slot.
    ItemDrop plain = zone(0);
    ItemDrop dynamic = zone(0);
    // The zones differ in nothing but this entry. Its item is the one in `before` and it has no
    // source, so nothing is left to set the keys apart.
    dynamic.dynamicEntry = ItemDrop::DynamicEntry{std::nullopt, item(0), nullptr, false};
    EXPECT_EQ(dynamic.owner(), plain.owner());
}

TEST_F(DockDropTargetTest, TheFolderOperationFollowsOptionAndCommand) {
    const std::optional<FolderDropOperation> none;
    struct Case {
        ModifierFlags modifiers;
        FolderOperationChoice expected;
    };
    // The flag tells an automatic move from a chosen one. Command alone and no key at all both
    // give a move, but Command counts as a choice and makes it false. Shift and Control do not
    // count as a choice.
    const std::vector<Case> cases = {
        {{}, {FolderDropOperation::move, true}},
        {Modifier::shift | Modifier::control, {FolderDropOperation::move, true}},
        {ModifierFlags(Modifier::option), {FolderDropOperation::copy, false}},
        {Modifier::option | Modifier::command, {FolderDropOperation::alias, false}},
        {ModifierFlags(Modifier::command), {FolderDropOperation::move, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(folderOperation(none, false, c.modifiers), c.expected);
    // Option is held and would give a copy, so the move shows that the keys are not consulted
    // here.
    EXPECT_EQ(folderOperation(none, true, ModifierFlags(Modifier::option)),
              (FolderOperationChoice{FolderDropOperation::move, true}))
        << "headless drops always move";
    EXPECT_EQ(folderOperation(FolderDropOperation::copy, false, {}),
              (FolderOperationChoice{FolderDropOperation::copy, false}))
        << "a decided operation counts as chosen";
}

TEST_F(DockDropTargetTest, PreviewsOfFileDrops) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // A function and not a ready zone, so that the zone is built after `arrange` has changed
        // the store.
        std::function<ItemDrop()> zone;
        std::optional<DockDropPreview> expected;
    };
    // The inner function keeps its own copy of the index, because the outer parameter is gone by
    // the time the case runs.
    const auto at = [this](std::optional<std::size_t> before) { return [this, before] { return zone(before); }; };
    const auto nothing = [] {};
    // In this table the flag is true in the rows where a folder receives the files, also when the
    // keys chose the operation, and false in the others.
    const DockDropPreview pin{Action::pin, false};
    const std::vector<Case> cases = {
        {"the background pins", nothing, at(std::nullopt), pin},
        {"an application opens them", nothing, at(0), DockDropPreview{Action::open, false}},
        {"a folder takes them by moving", nothing, at(1), DockDropPreview{Action::move, true}},
        {"a folder stack of one folder too", nothing, at(2), DockDropPreview{Action::move, true}},
        {"a spacer takes none", nothing, at(3), std::nullopt},
        {"the Trash trashes", nothing, at(4), DockDropPreview{Action::trash, false}},
        {"an insertion gap pins", nothing,
         [this] {
             ItemDrop drop = zone(3);
             // The same spacer refuses files a few rows above. Marking the drop as an insertion
             // makes it a place between items, so the spacer is not asked.
             drop.insertion = true;
             return drop;
         },
         pin},
        {"a vanished item takes none", nothing,
         [this] {
             ItemDrop drop = zone();
             // A new id that no item has, as when the item goes away under the pointer.
             drop.before = uuids.next();
             return drop;
         },
         std::nullopt},
        {"an application that does not resolve takes none", [this] { store.applications.clear(); }, at(0),
         std::nullopt},
        {"a deleted folder takes none", [this] { store.directories.erase("/home/u/Projects"); }, at(1), std::nullopt},
        {"while arranging an item's files are pinned before it",
         [this] {
             // Index 3 is the spacer again. While its Dock is arranged, an item marks a place and
             // is not a receiver.
             store.session = DropEditSession{dock(0).id, false};
         },
         at(3), pin},
        {"Option copies into a folder", [this] { modifiers = ModifierFlags(Modifier::option); }, at(1),
         DockDropPreview{Action::copy, true}},
        {"Option and Command make aliases", [this] { modifiers = Modifier::option | Modifier::command; }, at(1),
         DockDropPreview{Action::alias, true}},
        {"Command alone moves", [this] { modifiers = ModifierFlags(Modifier::command); }, at(1),
         DockDropPreview{Action::move, true}},
        {"nothing while file operations close", [this] { store.closing = true; }, at(std::nullopt), std::nullopt},
        {"nothing on a Dock that may not show", [this] { store.hidden.insert(dock(0).id); }, at(std::nullopt),
         std::nullopt},
        {"a running entry opens them", nothing, [this] { return dynamicZone(true, false); },
         DockDropPreview{Action::open, false}},
        {"an ended bound instance takes none", nothing, [this] { return dynamicZone(true, true); }, std::nullopt},
        {"an ended unbound entry still opens them", nothing, [this] { return dynamicZone(false, true); },
         DockDropPreview{Action::open, false}},
        {"a running entry takes none while its Dock is edited",
         [this] {
             store.session = DropEditSession{dock(0).id, false};
         },
         [this] { return dynamicZone(true, false); }, std::nullopt},
        {"but it does during a direct drag",
         [this] {
             // The same zone as in the row above; the flag of the session alone turns the refusal
             // into an open.
             store.session = DropEditSession{dock(0).id, true};
         },
         [this] { return dynamicZone(true, false); }, DockDropPreview{Action::open, false}},
    };
    for (const Case& c : cases) {
        // Cases erase from these three, so each is copied first and put back afterwards. A case
        // that changes another field must have it reset below too, or it leaks into the next one.
        const auto configuration = store.configuration;
        const auto applications = store.applications;
        const auto directories = store.directories;
        // Has to run before c.zone(), which reads the item ids from the store as it then stands.
        c.arrange();
        EXPECT_EQ(c.zone().preview(), c.expected) << c.name;
        store.configuration = configuration;
        store.applications = applications;
        store.directories = directories;
        store.session.reset();
        store.closing = false;
        store.hidden.clear();
        modifiers = {};
    }
}

TEST_F(DockDropTargetTest, AFolderStackOfAnApplicationOrARelativePathTakesNoFiles) {
    for (const char* target : {"/apps/Tool.app", "relative/folder"}) {
        DockItem stack = newItem(ItemKind::folderStack, target);
        // The store is not passed in, so the refusal comes from the item's own target and not from
        // a lookup of directories.
        EXPECT_EQ(DockDropPreview::resolve(stack, false, FolderDropOperation::move), std::nullopt) << target;
    }
    DockItem twoFolders = newItem(ItemKind::folderStack, "/a");
    // A stack can stand for a folder only while its list names a single one. /a and /b leave no
    // clear receiver, while /a listed twice still means /a.
    twoFolders.files = {"/a", "/b"};
    EXPECT_EQ(dropFolder(twoFolders), std::nullopt);
    twoFolders.files = {"/a", "/a"};
    EXPECT_EQ(dropFolder(twoFolders), "/a");
}

TEST_F(DockDropTargetTest, ProposalsFollowThePreviewOrTheArrangement) {
    EXPECT_EQ(proposal(std::nullopt), DropProposal::forbidden);
    // Actions that take the dragged thing away from its old place show as a move. The loop further
    // down covers those that leave it there, which show as a copy.
    for (const Action action : {Action::move, Action::trash, Action::eject})
        EXPECT_EQ(proposal(DockDropPreview{action, false}), DropProposal::move);
    for (const Action action : {Action::pin, Action::open, Action::copy, Action::alias})
        EXPECT_EQ(proposal(DockDropPreview{action, false}), DropProposal::copy);

    // The text form of an item drag is a prefix and the id. This one comes from Dock 2 and is held
    // over Dock 1.
    const DockDropInfo internal = text("veskadock:" + item(0, 1).id.text());
    EXPECT_EQ(zone(0).dropUpdated(internal), DropProposal::forbidden) << "not arranged";
    EXPECT_FALSE(zone(0).validateDrop(internal));
    // The session is on the Dock under the pointer, not on the one the item comes from, and that
    // is enough to let it in.
    store.session = DropEditSession{dock(0).id, false};
    EXPECT_EQ(zone(0).dropUpdated(internal), DropProposal::move);
    EXPECT_TRUE(zone(0).validateDrop(internal));
    // An entry for a running application is no place in the configured list, so it refuses items
    // even while its Dock is arranged.
    EXPECT_EQ(dynamicZone(true, false).dropUpdated(internal), DropProposal::forbidden);
    // The session is still open here, so closing file operations outweighs it.
    store.closing = true;
    EXPECT_EQ(zone(0).dropUpdated(internal), DropProposal::forbidden);
}

TEST_F(DockDropTargetTest, TicketsPinOrNameTheirReceiver) {
    const auto ticket = zone(1).fileTicket();
    ASSERT_TRUE(ticket);
    // Item 1 is a folder that takes the files itself. The ticket then names it in `before` as the
    // receiver and not as a place to pin at.
    EXPECT_FALSE(ticket->pin);
    EXPECT_EQ(ticket->before, item(1).id);
    EXPECT_EQ(ticket->editRevision, store.revision);
    EXPECT_EQ(ticket->display, "DISPLAY-1");
    // The background has no receiver, so the files can only be pinned.
    EXPECT_TRUE(zone().fileTicket()->pin);

    // A spacer takes no files: the store says where to drop instead.
    EXPECT_FALSE(zone(3).fileTicket());
    // One entry in all: the tickets given above were not explained, the refused one was.
    EXPECT_EQ(store.explained, std::vector<Uuid>{dock(0).id});

    store.session = DropEditSession{dock(0).id, false};
    // The spacer that just refused now serves as a place, as it does in the preview.
    EXPECT_TRUE(zone(3).fileTicket()->pin) << "arranging pins";
    store.session.reset();

    ItemDrop manager = zone(1);
    // Turns the zone into one of a manager's list, where dropping on the folder pins in front of
    // it and does not put files into it.
    manager.dispatchFileActions = false;
    EXPECT_TRUE(manager.fileTicket()->pin);

    EXPECT_FALSE(dynamicZone(true, true).fileTicket());
    const auto dynamic = dynamicZone(true, false).fileTicket();
    ASSERT_TRUE(dynamic);
    EXPECT_FALSE(dynamic->pin);
    // The ticket carries the running application itself; 42 is the process id that dynamicZone()
    // gives it.
    EXPECT_EQ(dynamic->dynamicApplication->pid(), 42);

    store.closing = true;
    EXPECT_FALSE(zone().fileTicket());
}

TEST_F(DockDropTargetTest, ATicketNoLongerStandsOnceWhatItWasAdmittedUnderChanged) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Each case starts from a ticket for the folder at index 1, so the edits to items[1] touch its
    // receiver and the erase takes that very item away.
    const std::vector<Case> cases = {
        {"file operations close", [this] { store.closing = true; }},
        {"the target item goes",
         [this] { store.configuration.docks[0].items.erase(store.configuration.docks[0].items.begin() + 1); }},
        {"the Dock goes", [this] { store.configuration.docks.erase(store.configuration.docks.begin()); }},
        {"an edit session begins", [this] { store.revision = uuids.next(); }},
        {"the Dock may no longer show", [this] { store.hidden.insert(dock(0).id); }},
        {"the receiver is renamed", [this] { store.configuration.docks[0].items[1].name = "Work"; }},
        {"the receiver points elsewhere", [this] { store.configuration.docks[0].items[1].target = "/home/u/Other"; }},
        {"the user arranges the Dock",
         [this] {
             store.session = DropEditSession{dock(0).id, false};
         }},
    };
    for (const Case& c : cases) {
        // Saved before the change because several cases rewrite the Docks. The revision is saved
        // apart, as it is no part of the configuration.
        const auto configuration = store.configuration;
        const Uuid revision = store.revision;
        const auto ticket = zone(1).fileTicket();
        ASSERT_TRUE(ticket);
        // Checked before the change as well, so the refusal that follows can be put down to that
        // one change.
        EXPECT_TRUE(store.acceptsDockDrop(*ticket));
        c.change();
        EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << c.name;
        store.configuration = configuration;
        store.revision = revision;
        store.closing = false;
        store.hidden.clear();
        store.session.reset();
    }
    {
        const auto ticket = zone(1).fileTicket();
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->receiver, item(1)) << "the receiver as admitted";
        store.session = DropEditSession{dock(1).id, false};
        EXPECT_TRUE(store.acceptsDockDrop(*ticket)) << "arranging another Dock leaves it alone";
        store.session = DropEditSession{dock(0).id, true};
        EXPECT_TRUE(store.acceptsDockDrop(*ticket)) << "a direct drag's quiet session lets it through";
        store.session.reset();
    }
    // A manager's pin outlives a new edit revision and a hidden Dock, not its Dock or place.
    ItemDrop managed = zone(1);
    managed.dispatchFileActions = false;
    const auto pin = managed.fileTicket();
    ASSERT_TRUE(pin);
    // With no receiver recorded, the ticket depends on a place and not on what the folder there is
    // called or points to.
    EXPECT_FALSE(pin->receiver);
    const auto configuration = store.configuration;
    // Either change ended the folder's ticket in the cases above; the manager's pin stands through
    // both together.
    store.revision = uuids.next();
    store.hidden.insert(dock(0).id);
    EXPECT_TRUE(store.acceptsDockDrop(*pin));
    // Removes the folder that the ticket names as its place. The Dock itself is still there.
    store.configuration.docks[0].items.erase(store.configuration.docks[0].items.begin() + 1);
    EXPECT_FALSE(store.acceptsDockDrop(*pin)) << "its place left the Dock";
    store.configuration = configuration;
    store.hidden.clear();
    // dynamicZone() makes an application of its own. The test needs one object that it, the zone
    // and the catalog share, so that ending it later is seen by all three.
    auto application = testing::fakeApplication(42, "/apps/viewer.desktop");
    ItemDrop drop = dynamicZone(true, false);
    drop.dynamicEntry->application = application;
    catalog->shown.at(0).application = application;
    const auto ticket = drop.fileTicket();
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(store.acceptsDockDrop(*ticket)) << "the entry's own item is not configured";
    store.session = DropEditSession{dock(0).id, true};
    EXPECT_TRUE(store.acceptsDockDrop(*ticket)) << "a quiet session on its Dock";
    store.session = DropEditSession{dock(0).id, false};
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "the user arranges its Dock";
    store.session.reset();
    ASSERT_TRUE(ticket->dynamic);
    // The snapshot holds the whole group and not just its id, so that renaming it can be noticed.
    EXPECT_EQ(ticket->dynamic->source, item(5)) << "the group as it stood";
    EXPECT_EQ(ticket->dynamic->receiver, drop.dynamicEntry->item);
    EXPECT_EQ(ticket->dynamic->display, ticket->display);
    EXPECT_EQ(ticket->dynamic->pid, 42);
    // A process id can be used again after a process ends, so the launch date is kept beside it.
    EXPECT_EQ(ticket->dynamic->launched, application->launchDate());
    EXPECT_EQ(ticket->dynamic->path, "/apps/viewer.desktop");
    EXPECT_EQ(ticket->dynamic->owner, catalog->owner(application)) << "that instance's handle";
    // The group edited in any field, or gone, ends the drop; as it was, it stands again.
    const auto asAdmitted = store.configuration;
    store.configuration.docks[0].items[5].name = "Open Now";
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "the group was renamed";
    store.configuration = asAdmitted;
    EXPECT_TRUE(store.acceptsDockDrop(*ticket));
    store.configuration.docks[0].items[5].kind = ItemKind::folder;
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "the group is no group of running applications";
    store.configuration = asAdmitted;
    // Process id and path are the same as before, and still the ticket falls, so those two alone
    // do not identify the instance.
    catalog->shown.at(0).application = testing::fakeApplication(42, "/apps/viewer.desktop", 9);
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "another run under the same pid";
    catalog->shown.at(0).application = application;
    EXPECT_TRUE(store.acceptsDockDrop(*ticket));
    // The catalog holds this same object, so the list it shows stays unchanged while the instance
    // in it has ended.
    application->terminated = true;
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "the instance ended";
}

// A running instance takes files only from a Dock that shows and that the user is not
// arranging, and never through a manager's drop.
TEST_F(DockDropTargetTest, ADynamicEntryIsAdmittedOnlyOnAShownDockOutsideTheUsersArranging) {
    struct Case {
        const char* name;
        // Takes the zone by reference, since the manager's case alters the drop itself while
        // others alter the store.
        std::function<void(ItemDrop&)> change;
        bool admitted;
    };
    const std::vector<Case> cases = {
        {"as it is", [](ItemDrop&) {}, true},
        {"a manager's drop", [](ItemDrop& drop) { drop.dispatchFileActions = false; }, false},
        {"the user arranges its Dock",
         [this](ItemDrop&) {
             store.session = DropEditSession{dock(0).id, false};
         },
         false},
        {"a quiet session on its Dock",
         [this](ItemDrop&) {
             store.session = DropEditSession{dock(0).id, true};
         },
         true},
        {"the user arranges another Dock",
         [this](ItemDrop&) {
             store.session = DropEditSession{dock(1).id, false};
         },
         true},
        {"its Dock is hidden", [this](ItemDrop&) { store.hidden.insert(dock(0).id); }, false},
    };
    for (const Case& c : cases) {
        ItemDrop drop = dynamicZone(true, false);
        // The zone already exists when the session or the hiding comes, so the ticket has to look
        // at the store anew and not at what held when the zone was made.
        c.change(drop);
        EXPECT_EQ(drop.fileTicket().has_value(), c.admitted) << c.name;
        store.session.reset();
        store.hidden.clear();
    }
}

// A drop on a running-application entry stands for the entry as the Dock shows it on its
// display at the drop, read from the runtime's entries rather than from the zone dropped
// on: an entry not shown there, shown otherwise or for another instance gives no drop, nor
// does a runtime that is gone.
TEST_F(DockDropTargetTest, ADynamicDropIsReadFromTheEntriesTheDockShowsNow) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool admitted;
    };
    const std::vector<Case> cases = {
        {"as shown", [] {}, true},
        {"shown on its display",
         [this] {
             // The zone's display is among those connected. In the first case the list is empty,
             // and that does not refuse the drop either.
             catalog->displays = {"DISPLAY-1", "DISPLAY-2"};
         },
         true},
        {"its display is not connected", [this] { catalog->displays = {"DISPLAY-2"}; }, false},
        {"no longer shown", [this] { catalog->shown.clear(); }, false},
        {"shown under another name", [this] { catalog->shown.at(0).item.name = "Viewer 2"; }, false},
        {"shown for no one instance", [this] { catalog->shown.at(0).instanceBound = false; }, false},
        {"shown for another instance",
         [this] { catalog->shown.at(0).application = testing::fakeApplication(43, "/apps/viewer.desktop"); }, false},
        {"the runtime is gone", [this] { environment->catalog.reset(); }, false},
    };
    for (const Case& c : cases) {
        ItemDrop drop = dynamicZone(true, false);
        // dynamicZone() leaves the display unset, and the cases about displays need one to
        // compare.
        drop.displayID = "DISPLAY-1";
        // Must follow dynamicZone(), which refills catalog->shown and would undo the change.
        c.change();
        EXPECT_EQ(drop.fileTicket().has_value(), c.admitted) << c.name;
        catalog->displays.clear();
        environment->catalog = catalog;
    }

    // An entry of no one instance names no process, and stands while its group shows it.
    ItemDrop unbound = dynamicZone(false, false);
    // The application goes from both the zone and the catalog; removed from one alone, the two
    // would no longer describe the same entry.
    unbound.dynamicEntry->application = nullptr;
    catalog->shown.at(0).application = nullptr;
    const auto ticket = unbound.fileTicket();
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(ticket->dynamic->owner);
    EXPECT_FALSE(ticket->dynamicApplication);
    EXPECT_TRUE(store.acceptsDockDrop(*ticket));
    catalog->shown.clear();
    EXPECT_FALSE(store.acceptsDockDrop(*ticket)) << "the entry left its group";

    // A snapshot whose handle and process name different pids never stands.
    auto bound = dynamicZone(true, false).fileTicket();
    ASSERT_TRUE(bound);
    EXPECT_TRUE(store.acceptsDockDrop(*bound));
    // The handle still belongs to process 42, so the snapshot now contradicts itself although
    // everything shown is unchanged.
    bound->dynamic->pid = 41;
    EXPECT_FALSE(store.acceptsDockDrop(*bound));

    // The ticket names the entry it captured, as its receiver and as the item dropped on.
    const auto named = dynamicZone(true, false).fileTicket();
    ASSERT_TRUE(named);
    // The entry is named three times in a ticket, as receiver, as `before` and in the snapshot.
    // The copies below break one of these at a time.
    EXPECT_EQ(named->receiver, named->dynamic->receiver);
    EXPECT_EQ(named->before, named->dynamic->receiver.id);
    // Changes are made to copies, so that `named` can be checked once more at the end and shown to
    // stand still.
    auto renamed = *named;
    renamed.receiver->name = "Other";
    EXPECT_FALSE(store.acceptsDockDrop(renamed)) << "its receiver changed";
    auto unnamed = *named;
    unnamed.receiver.reset();
    EXPECT_FALSE(store.acceptsDockDrop(unnamed)) << "it names no receiver";
    auto elsewhere = *named;
    // The folder is a real item on the same Dock, so the refusal comes from the mismatch and not
    // from a missing item.
    elsewhere.before = item(1).id;
    EXPECT_FALSE(store.acceptsDockDrop(elsewhere)) << "it lands on another item";
    EXPECT_TRUE(store.acceptsDockDrop(*named));
    ItemDrop aside = dynamicZone(true, false);
    aside.before = item(1).id;
    EXPECT_FALSE(aside.fileTicket()) << "dropped beside the entry it stands for";
}

TEST_F(DockDropTargetTest, FileDropsAreDeliveredLaterOnlyWhileTheirTicketStands) {
    // The answer comes at once, before any file is delivered; true means the drop was taken up,
    // not that it has been carried out.
    EXPECT_TRUE(zone(1).performDrop(files({"/tmp/a", "/tmp/b"})));
    EXPECT_TRUE(store.calls.empty()) << "the files are read after the drop returns";
    scheduler.advance(0);
    EXPECT_EQ(store.calls, std::vector<std::string>{"give " + item(1).id.text() + " /tmp/a /tmp/b"});

    store.calls.clear();
    EXPECT_TRUE(zone().performDrop(files({"/tmp/c"})));
    // Closing falls between the accepted drop and its delivery. The ticket is checked again at
    // that point, so nothing reaches the store although performDrop returned true.
    store.closing = true;
    scheduler.advance(0);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(DockDropTargetTest, AtMost128FilesAreTaken) {
    // The same path 128 times: the limit counts entries, and repeated paths are not refused.
    const std::vector<std::string> many(128, "/tmp/f");
    EXPECT_TRUE(zone().acceptFiles(many, many.size()));
    EXPECT_FALSE(zone().acceptFiles(std::vector<std::string>(129, "/tmp/f"), 129));
    EXPECT_FALSE(zone().acceptFiles({}, 0));
    // A drag past the limit reaches the zone with its count but no paths.
    DockDropInfo tooMany = files({});
    // Set by hand, because files({}) gives no files and a count of 0, which would be refused for
    // another reason.
    tooMany.hasFiles = true;
    tooMany.fileCount = 129;
    EXPECT_FALSE(zone().performDrop(tooMany));
    scheduler.advance(0);
    // The single entry is the delivery of the 128 files; none of the three refused drops left any
    // work behind.
    EXPECT_EQ(store.calls.size(), 1u);
}

TEST_F(DockDropTargetTest, TheModifiersAtTheDropChooseTheOperation) {
    // The drag hovered without modifiers; Option went down before the release, with no
    // new position to tell.
    ItemDrop folder = zone(1);
    EXPECT_EQ(folder.dropUpdated(files({"/tmp/a"})), DropProposal::move);
    modifiers = ModifierFlags(Modifier::option);
    // The keys are read again for the ticket. The move proposed a moment ago is not carried over,
    // although it is the same zone.
    EXPECT_EQ(folder.fileTicket()->operation, FolderDropOperation::copy);
    // Holding Option is a choice, so the operation no longer counts as automatic.
    EXPECT_FALSE(folder.fileTicket()->automaticOperation);
    EXPECT_EQ(folder.dropUpdated(files({"/tmp/a"})), DropProposal::copy);
}

TEST_F(DockDropTargetTest, TheWholeDockResolvesFilesToTheItemDrawnUnderThePointer) {
    std::optional<ItemDrop::DrawnItem> drawn;
    ItemDrop bar = zone();
    // Asked again on each update, so changing `drawn` plays the part of the pointer moving to
    // another item within one zone.
    bar.drawnItem = [&] { return drawn; };
    EXPECT_EQ(bar.dropUpdated(files({"/tmp/a"})), DropProposal::copy);
    EXPECT_EQ(hover.target()->owner, bar.owner()) << "over an empty part the Dock pins";
    drawn = ItemDrop::DrawnItem{item(4), std::nullopt};
    EXPECT_EQ(bar.dropUpdated(files({"/tmp/a"})), DropProposal::move);
    // The highlight carries the key of the Trash's own zone and not that of the bar, so the item
    // lights up just as if it had been entered directly.
    EXPECT_EQ(hover.target(), (DockFileDropHover::Target{zone(4).owner(), {Action::trash, false}}));
    drawn = ItemDrop::DrawnItem{item(3), std::nullopt};
    EXPECT_EQ(bar.dropUpdated(files({"/tmp/a"})), DropProposal::forbidden);
    // The Trash was highlighted until now. A refused position must clear it, or the old item would
    // stay lit.
    EXPECT_FALSE(hover.target());
    // Internal drags are never resolved to an item.
    store.session = DropEditSession{dock(0).id, false};
    // The pointer is over the application, which would take files. The item dragged here goes to
    // the end of the Dock instead, the bar's own place.
    drawn = ItemDrop::DrawnItem{item(0), std::nullopt};
    const std::string moving = item(0, 1).id.text();
    EXPECT_TRUE(bar.performDrop(text("veskadock:" + moving)));
    scheduler.advance(0);
    EXPECT_EQ(store.calls, std::vector<std::string>{"move " + moving + " " + dock(0).id.text() + " end"});
}

TEST_F(DockDropTargetTest, EnteringRevealsAndExpandsTheDockAndLeavingLetsItGo) {
    // Each call makes a new zone. Entering and leaving still match, because the hover is held in
    // the shared environment under the owner key.
    zone().dropEntered(files({"/tmp/a"}));
    EXPECT_EQ(reveals, std::vector<bool>{true});
    EXPECT_EQ(expansions, 0) << "a Dock that expands on hover expands as the pointer reveals it";
    EXPECT_EQ(hover.target()->owner, zone().owner());
    zone().dropExited({});
    EXPECT_FALSE(hover.target());
    EXPECT_EQ(reveals, (std::vector<bool>{true, false}));

    // A refused drag neither reveals nor highlights.
    zone(3).dropEntered(files({"/tmp/a"}));
    // Still the two entries from before, so the refused drag added neither a reveal nor a release.
    EXPECT_EQ(reveals.size(), 2u);
    EXPECT_FALSE(hover.target());
}

TEST_F(DockDropTargetTest, MovingToANeighbourThatEnteredFirstKeepsItsHoverAndTheDock) {
    zone(0).dropEntered(files({"/tmp/a"}));
    // The new zone is entered before the old one is left, so for a moment both have the pointer.
    zone(1).dropEntered(files({"/tmp/a"}));
    // Drops what the two entries recorded, so that anything in the list afterwards comes from the
    // exit.
    reveals.clear();
    zone(0).dropExited({});
    // Zone 0 leaves when the hover already belongs to zone 1. It compares owners, and so neither
    // clears the hover nor lets the Dock go.
    EXPECT_EQ(hover.target()->owner, zone(1).owner());
    EXPECT_TRUE(reveals.empty());
}

TEST_F(DockDropTargetTest, AnInternalDropThatWouldNotPinIsExplained) {
    // Arranging pins everywhere, so only a receiver on a live Dock gives such a ticket.
    const DockDropInfo internal = text("veskadock:" + item(0, 1).id.text());
    // With no session the folder counts as a receiver. The ticket would hand something over and
    // not pin it, which is no use for an item.
    ItemDrop spot = zone(1);
    EXPECT_FALSE(spot.performDrop(internal));
    EXPECT_EQ(store.explained, std::vector<Uuid>{dock(0).id});
    scheduler.advance(0);
    // Refused within the call itself, so nothing was put off for the scheduler either.
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(DockDropTargetTest, AnEditItemDropIsAppliedLaterAfterItsTicketAndPayloadAreCheckedAgain) {
    store.session = DropEditSession{dock(0).id, false};
    const Uuid moving = item(0).id;
    std::vector<std::string> events;
    store.observer = [&](const std::string& event, const std::map<std::string, std::string>& details) {
        std::string line = event;
        // The map hands out its keys in sorted order, so a line always has the same form, with
        // "before" ahead of "dock".
        for (const auto& [key, value] : details) line += " " + key + "=" + value;
        events.push_back(line);
    };
    DockDropInfo info;
    // The payload names the edit session by its revision, then the Dock and the item. All three
    // are compared with the store when it is applied.
    info.editItem = DockEditDragPayload{store.revision, dock(0).id, moving}.text();

    EXPECT_TRUE(zone(4).performDrop(info));
    EXPECT_EQ(events.back(), "native-drop-entered before=" + item(4).id.text() + " dock=" + dock(0).id.text());
    EXPECT_EQ(item(0).id, moving) << "nothing moves before the payload is applied";
    scheduler.advance(0);
    // Taking item 0 out shifts the Trash from index 4 to 3. Inserting in front of it puts the item
    // at 3 and the Trash back at 4.
    EXPECT_EQ(item(3).id, moving) << "it moved before the Trash";
    EXPECT_EQ(events.back(), "native-drop-applied changed=true item=" + moving.text());

    // The session ends between the drop and the payload: nothing changes.
    store.calls.clear();
    info.editItem = DockEditDragPayload{store.revision, dock(0).id, item(1).id}.text();
    EXPECT_TRUE(zone().performDrop(info));
    store.session.reset();
    // Changed along with the session, as a real end would do; the payload still carries the old
    // revision.
    store.revision = uuids.next();
    scheduler.advance(0);
    EXPECT_TRUE(store.calls.empty());

    // A payload of another session, and one that does not parse, change nothing either.
    store.session = DropEditSession{dock(0).id, false};
    // The Dock and the item are right and a session is open, so the foreign session id alone must
    // stop it.
    info.editItem = DockEditDragPayload{uuids.next(), dock(0).id, item(1).id}.text();
    EXPECT_TRUE(zone().performDrop(info));
    info.editItem = "not:a:payload";
    // Even text that cannot be read is accepted at this point, since the payload is examined
    // later. The one advance below then runs both drops.
    EXPECT_TRUE(zone().performDrop(info));
    scheduler.advance(0);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(DockDropTargetTest, ADirectDragAppliesItsOwnMove) {
    store.session = DropEditSession{dock(0).id, true};
    DockDropInfo info;
    info.editItem = DockEditDragPayload{store.revision, dock(0).id, item(0).id}.text();
    // The drop is taken, but a quiet session means the drag itself makes the move. A second move
    // from here would be one too many.
    EXPECT_TRUE(zone(4).performDrop(info));
    scheduler.advance(0);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(DockDropTargetTest, InternalTextMovesItemsAndOnlyAListOutsideADockReordersDocks) {
    store.session = DropEditSession{dock(1).id, false};
    // Copied, because item(0) means another item once this one has moved away.
    const Uuid moving = item(0).id;
    EXPECT_TRUE(zone(0, 1).performDrop(text("veskadock:" + moving.text())));
    // A drag from another application may not move anything.
    DockDropInfo foreign = text("veskadock:" + item(1).id.text());
    // The text is well formed and the Dock is being arranged, so the origin is all that keeps the
    // item where it is.
    foreign.origin = zavorovu::DragOrigin::elsewhere;
    EXPECT_TRUE(zone(0, 1).performDrop(foreign));
    // This text names a Dock and not an item. A zone on a Dock takes the drop but reorders
    // nothing.
    EXPECT_TRUE(zone(0, 1).performDrop(text("veskadock-dock:" + dock(0).id.text())));
    scheduler.advance(0);
    // Three drops and one call. The text is built after the move, when the file that was alone on
    // Dock 2 is last, so back() is the item that the move went in front of.
    EXPECT_EQ(store.calls, std::vector<std::string>{"move " + moving.text() + " " + dock(1).id.text() + " " +
                                                    dock(1).items.back().id.text()});
    EXPECT_EQ(dock(1).items.front().id, moving);

    store.calls.clear();
    ItemDrop list(environment, dock(1).id);
    list.dispatchFileActions = false;
    // Says which Dock the dragged one goes in front of; the zones on a Dock above leave it unset.
    list.reorderBeforeDock = dock(0).id;
    EXPECT_TRUE(list.performDrop(text("veskadock-dock:" + dock(1).id.text())));
    scheduler.advance(0);
    // The fake store only logs a reorder, so the request is checked here and not the resulting
    // order.
    EXPECT_EQ(store.calls, std::vector<std::string>{"reorder " + dock(1).id.text() + " " + dock(0).id.text()});
}

// Files pinned without a place of their own go before the first group, else before the
// first divider, folder, folder stack or Trash, else at the end.
TEST_F(DockDropTargetTest, PinnedFilesWithoutAPlaceGoBeforeTheFirstGroupOrDivider) {
    // A Dock with no group, where the Trash at index 2 and the divider at 3 compete and the first
    // in order wins.
    DockConfig third("Dock 3", uuids);
    third.items = {newItem(ItemKind::app, "/apps/editor.desktop"), newItem(ItemKind::file, "/home/u/a.txt"),
                   newItem(ItemKind::trash, ""), newItem(ItemKind::divider, "")};
    store.configuration.docks.push_back(third);
    // On Dock 1 the folder is at index 1 and the group at 5. The group is looked for first over
    // the whole Dock, so its later position does not matter.
    EXPECT_EQ(store.releaseInsertionPoint(dock(0).id), item(5).id) << "the group, though the folder comes first";
    EXPECT_EQ(store.releaseInsertionPoint(dock(1).id), std::nullopt) << "a Dock of files: the end";
    EXPECT_EQ(store.releaseInsertionPoint(dock(2).id), item(2, 2).id) << "the Trash before the divider";
    EXPECT_EQ(store.releaseInsertionPoint(uuids.next()), std::nullopt) << "a Dock that is gone";
}

TEST_F(DockDropTargetTest, TheEditPayloadTextIsThreeUuids) {
    const DockEditDragPayload payload{uuids.next(), uuids.next(), uuids.next()};
    // Three UUIDs of 36 characters and two colons between them: 3 * 36 + 2 = 110.
    EXPECT_EQ(payload.text().size(), 110u);
    auto lower = payload.text();
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The three parts on their own, to build texts with pieces missing, added or damaged.
    const std::string s = payload.session.text(), d = payload.dock.text(), i = payload.item.text();
    // Empty pieces do not count; anything else must be exactly three UUIDs.
    for (const std::string& good : {payload.text(), lower, payload.text() + ":", ":" + payload.text(),
                                    s + "::" + d + ":" + i, "::" + payload.text() + "::"})
        EXPECT_EQ(DockEditDragPayload::parse(good), payload) << good;
    // The bad texts have no pieces, one, two or four, a piece that is no UUID, a space in front of
    // one, and one cut to 35 characters. None of them is repaired or read in part.
    for (const std::string& bad :
         {std::string(), std::string(":::"), s, s + ":" + d, payload.text() + ":" + i, "x:" + d + ":" + i,
          s + ":" + d + ":" + i + ":x", s + ": " + d + ":" + i, s + ":" + d + ":" + i.substr(1)})
        EXPECT_EQ(DockEditDragPayload::parse(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace veskadock
