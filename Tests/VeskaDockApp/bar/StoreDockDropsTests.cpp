#include "VeskaDock/bar/StoreDockDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimApplicationBus.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/bar/BarDropWiring.h"
#include "VeskaDock/bar/DockBarRules.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/bar/DockDropReads.h"
#include "VeskaDock/drops/DockFolderDrop.h"
#include "VeskaDock/drops/DockFolderDropSession.h"
#include "VeskaDock/shell/ApplicationExitGate.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/bar/FakeDropCatalog.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using platform::Modifier;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;

// Drops on the Docks of a started store over the simulated desktop: "Dock 1" holds an
// installed application and a spacer, "Dock 2" nothing.
class StoreDockDropsTest : public DockStoreTest {
protected:
    void SetUp() override {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        application = path("viewer.desktop");
        program("viewer");
        write("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + path("viewer") + " %F\n");
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = application;
        setup.name = "Viewer";
        desktop.install(setup);
        zavorovu::AppConfig config = settledConfig();
        config.docks[0].items = {DockItem(ItemKind::app, "Viewer", application, ItemsMode::separate, uuids),
                                 DockItem(ItemKind::spacer, std::nullopt, "", ItemsMode::separate, uuids)};
        writeSettled(config.validated());
        store = makeStore();
        windows = test::windowActions(scheduler, desktop, fileSystem, directory);
        activation = std::make_unique<NativeCellActivation>(scheduler, desktop.workspace(), desktop.windowServer(),
                                                            fileSystem, directory, *windows);
        drops = std::make_unique<StoreDockDrops>(
            *store, *activation, fileSystem,
            StoreDockDrops::FileWork{scheduler,
                                     &fileQueue,
                                     [this](const std::string& path) {
                                         trashed.push_back(path);
                                         const auto refused = refusedByTrash.find(path);
                                         return refused == refusedByTrash.end() ? std::optional<int>()
                                                                                : refused->second;
                                     },
                                     {},
                                     &desktop.applicationBus()});
        environment = std::make_shared<DockDropEnvironment>(
            DockDropEnvironment{*drops, scheduler, false, [this] { return modifiers; }, nullptr, {}, {}, {}});
        environment->catalog = catalog;
        catalog->fileSystem = &fileSystem;
    }

    // An executable file of that name.
    void program(const std::string& name) const {
        write(name, "#!/bin/true\n");
        std::filesystem::permissions(path(name), std::filesystem::perms::owner_all);
    }

    const zavorovu::DockConfig& dock(std::size_t index) const { return store->config().docks.at(index); }
    ItemDrop zone(std::size_t dockIndex, std::optional<std::size_t> before = std::nullopt) const {
        ItemDrop drop(environment, dock(dockIndex).id);
        if (before) drop.before = dock(dockIndex).items.at(*before).id;
        return drop;
    }
    static DockDropInfo files(std::vector<std::string> paths) {
        DockDropInfo info;
        info.hasFiles = true;
        info.fileCount = paths.size();
        info.files = std::move(paths);
        return info;
    }

    // A drop on the entry of a running instance, shown by a group of running applications
    // in Dock 2.
    DockDropTicket instanceTicket(platform::RunningApplicationPtr instance) {
        secondDock({DockItem(ItemKind::runningApps, "Running", "", ItemsMode::separate, uuids)});
        const DockItem receiver(ItemKind::app, instance->localizedName(), instance->bundlePath().value_or(""),
                                ItemsMode::separate, uuids);
        catalog->shown.push_back({dock(1).items.at(0).id, receiver, instance, true});
        return admitted(receiver, std::move(instance));
    }
    // The ticket the store admits for a drop on the entry of `receiver` in Dock 2's group.
    DockDropTicket admitted(const DockItem& receiver, platform::RunningApplicationPtr instance) {
        DockDropAdmission admission;
        admission.dock = dock(1).id;
        admission.before = receiver.id;
        admission.dynamicSource = dock(1).items.at(0).id;
        admission.dynamicReceiver = receiver;
        admission.dynamicInstanceBound = instance != nullptr;
        admission.dynamicApplication = std::move(instance);
        admission.catalog = catalog;
        const auto ticket = drops->admitDockDrop(admission);
        EXPECT_TRUE(ticket);
        return ticket.value_or(DockDropTicket{});
    }

    // Runs the file queue and the main thread until the work they pass between them is
    // done: a drop into a folder takes several turns of each.
    void settle() {
        for (int round = 0; round < 32 && (fileQueue.queuedCount() > 0 || round < 2); ++round) {
            fileQueue.drain();
            scheduler.advance(0);
        }
    }

    // Puts the given items into Dock 2.
    void secondDock(std::vector<DockItem> items) {
        zavorovu::AppConfig config = store->config();
        config.docks[1].items = std::move(items);
        store->mutate([&](zavorovu::AppConfig& edited) { edited = config; });
    }

    platform::sim::Desktop desktop{scheduler};
    platform::InlineSerialQueue fileQueue{scheduler, "files", platform::InlineSerialQueue::Mode::onDrain};
    std::vector<std::string> trashed;
    std::map<std::string, int> refusedByTrash;  // path → why it stays
    std::string application;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<WindowActions> windows;
    std::unique_ptr<NativeCellActivation> activation;
    std::unique_ptr<StoreDockDrops> drops;
    std::shared_ptr<veskadock::testing::FakeDropCatalog> catalog =
        std::make_shared<veskadock::testing::FakeDropCatalog>();
    std::shared_ptr<DockDropEnvironment> environment;
    platform::ModifierFlags modifiers{};
};

TEST_F(StoreDockDropsTest, FilesDroppedOnTheBackgroundBecomeItemsAtTheEnd) {
    write("notes.txt", "n");
    EXPECT_TRUE(zone(1).performDrop(files({path("notes.txt")})));
    EXPECT_TRUE(dock(1).items.empty()) << "the files are taken after the drop returns";
    scheduler.advance(0);
    ASSERT_EQ(dock(1).items.size(), 1u);
    EXPECT_EQ(dock(1).items.front().target, path("notes.txt"));
}

TEST_F(StoreDockDropsTest, FilesDroppedOnAnApplicationOpenWithIt) {
    write("a.txt", "a");
    EXPECT_EQ(zone(0, 0).preview(), (DockDropPreview{DockDropPreview::Action::open, false}));
    EXPECT_TRUE(zone(0, 0).performDrop(files({path("a.txt")})));
    scheduler.advance(0);
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().argument, application + " " + path("a.txt"));
    EXPECT_EQ(dock(0).items.size(), 2u) << "nothing was pinned";
}

TEST_F(StoreDockDropsTest, AnInternalDropOnAnItemOfALiveDockIsExplainedAtTheDock) {
    DockDropInfo internal;
    internal.text = "veskadock:" + dock(0).items.at(1).id.text();
    internal.origin = zavorovu::DragOrigin::thisProcess;
    EXPECT_FALSE(zone(0, 0).performDrop(internal));
    const std::string hint = zavorovu::L("Drop on an empty part of the Dock to keep it there.");
    EXPECT_EQ(store->message(), hint);
    const auto first = store->editing().dockEditHint();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dock, dock(0).id);
    EXPECT_EQ(first->text, hint);

    // The same refusal again is a second hint, which shows again.
    int published = 0;
    QObject::connect(&store->editing(), &DockEditState::dockEditHintChanged, [&] { ++published; });
    EXPECT_FALSE(zone(0, 0).performDrop(internal));
    EXPECT_EQ(published, 1);
    const auto second = store->editing().dockEditHint();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, hint);
    EXPECT_NE(second->id, first->id);
}

TEST_F(StoreDockDropsTest, AnEditDragStandsOnlyForTheSessionThatIssuedIt) {
    const DockEditSession session{dock(0).id, "DISPLAY-1", false, {}};
    store->editing().setDockEditSession(session);
    store->editing().renewDockEditRevision();
    const zavorovu::Uuid item = dock(0).items.at(1).id;
    const DockEditDragPayload payload{store->editing().dockEditRevision(), dock(0).id, item};
    EXPECT_TRUE(drops->acceptsEditDrag(payload));
    EXPECT_TRUE(drops->isDockArranging(dock(0).id));
    EXPECT_FALSE(drops->isDockArranging(dock(1).id));

    // The spacer dropped on the application while arranged moves before it.
    DockDropInfo info;
    info.editItem = payload.text();
    EXPECT_TRUE(zone(0, 0).performDrop(info));
    scheduler.advance(0);
    EXPECT_EQ(dock(0).items.at(0).id, item);
    // Let go on the whole bar, it is left to its drag, which moves it to where the gap is.
    EXPECT_TRUE(zone(0).performDrop(info));
    scheduler.advance(0);
    EXPECT_EQ(dock(0).items.at(0).id, item);

    store->finishDockEditing(session);
    EXPECT_FALSE(drops->acceptsEditDrag(payload));
}

// A direct icon drag opens a quiet session on its Dock: another Dock takes the icon as
// a move through the store, its own Dock leaves the move to the drag.
TEST_F(StoreDockDropsTest, AQuietSessionsIconMovesOntoAnotherDockThroughThatDock) {
    EXPECT_FALSE(store->beginDockEditing(zavorovu::Uuid::random(), "DISPLAY-1", true)) << "no such Dock";
    const zavorovu::Uuid before = store->editing().dockEditRevision();
    const auto session = store->beginDockEditing(dock(0).id, "DISPLAY-1", true);
    ASSERT_TRUE(session);
    EXPECT_EQ(store->editing().dockEditSession(), session);
    EXPECT_NE(store->editing().dockEditRevision(), before) << "a new revision for the session";
    // While its drag runs no other drag opens a session.
    store->editing().setDirectDragRunning(true);
    EXPECT_FALSE(store->beginDockEditing(dock(1).id, "DISPLAY-1", true)) << "one drag at a time";
    ASSERT_TRUE(drops->editSession());
    EXPECT_TRUE(drops->editSession()->quiet) << "drops tell the direct drag's session from explicit editing";

    const zavorovu::Uuid item = dock(0).items.at(0).id;
    DockDropInfo info;
    info.editItem = DockEditDragPayload{store->editing().dockEditRevision(), dock(0).id, item}.text();
    info.text = "veskadock:" + item.text();
    info.origin = zavorovu::DragOrigin::thisProcess;
    const std::size_t steps = store->undoStack().size();

    // Its own Dock answers, and the drag moves the item itself.
    EXPECT_TRUE(zone(0).validateDrop(info));
    EXPECT_TRUE(zone(0).performDrop(info));
    scheduler.advance(0);
    EXPECT_EQ(dock(0).items.at(0).id, item);

    // Another Dock, though not arranged, takes it where the pointer let it go.
    ItemDrop other = zone(1);
    EXPECT_TRUE(other.validateDrop(info));
    EXPECT_EQ(other.dropUpdated(info), DropProposal::move);
    EXPECT_TRUE(other.performDrop(info));
    EXPECT_EQ(dock(0).items.size(), 2u) << "moved on the next turn";
    scheduler.advance(0);
    ASSERT_EQ(dock(1).items.size(), 1u);
    EXPECT_EQ(dock(1).items.at(0).id, item);
    EXPECT_EQ(dock(0).items.size(), 1u);
    EXPECT_EQ(store->undoStack().size(), steps + 1) << "one undo step";

    // Back before the spacer, at the place the zone names.
    store->finishDockEditing(*session);
    ASSERT_TRUE(store->beginDockEditing(dock(1).id, "DISPLAY-1", true));
    info.editItem = DockEditDragPayload{store->editing().dockEditRevision(), dock(1).id, item}.text();
    ItemDrop back = zone(0);
    const zavorovu::Uuid spacer = dock(0).items.at(0).id;
    back.itemTarget = [spacer] { return std::optional(spacer); };
    EXPECT_TRUE(back.performDrop(info));
    scheduler.advance(0);
    ASSERT_EQ(dock(0).items.size(), 2u);
    EXPECT_EQ(dock(0).items.at(0).id, item);
    EXPECT_EQ(dock(0).items.at(1).id, spacer);
}

TEST_F(StoreDockDropsTest, AnotherDocksIconIsRefusedOutsideADirectDrag) {
    const zavorovu::Uuid item = dock(0).items.at(0).id;
    DockDropInfo info;
    info.origin = zavorovu::DragOrigin::thisProcess;
    // Explicit editing of the first Dock arranges only that one.
    const auto session = store->beginDockEditing(dock(0).id, "DISPLAY-1", false);
    ASSERT_TRUE(session);
    info.editItem = DockEditDragPayload{store->editing().dockEditRevision(), dock(0).id, item}.text();
    EXPECT_FALSE(zone(1).validateDrop(info));
    EXPECT_EQ(zone(1).dropUpdated(info), DropProposal::forbidden);
    store->finishDockEditing(*session);

    // A quiet session's payload once that session ended.
    const auto quiet = store->beginDockEditing(dock(0).id, "DISPLAY-1", true);
    ASSERT_TRUE(quiet);
    info.editItem = DockEditDragPayload{store->editing().dockEditRevision(), dock(0).id, item}.text();
    store->finishDockEditing(*quiet);
    EXPECT_FALSE(zone(1).validateDrop(info));
    zone(1).performDrop(info);
    scheduler.advance(0);
    EXPECT_TRUE(dock(1).items.empty());
}

// What a Qt drag carries reaches the zone as it is, and the drop reads the keyboard again.
TEST_F(StoreDockDropsTest, QtDragsCarryFilesTextAndTheEditItemType) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt"))), QUrl("https://example.com/")});
    DockDropInfo info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
    EXPECT_TRUE(info.hasFiles);
    EXPECT_EQ(info.fileCount, 2u);
    EXPECT_TRUE(info.files.empty()) << "an address that is no file refuses the drop whole";

    QList<QUrl> many;
    for (int i = 0; i < 129; ++i) many.push_back(QUrl::fromLocalFile("/tmp/f" + QString::number(i)));
    mime.setUrls(many);
    info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
    EXPECT_EQ(info.fileCount, 129u);
    EXPECT_FALSE(zone(1).acceptFiles(info.files, info.fileCount));
    many.removeLast();
    mime.setUrls(many);
    info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
    EXPECT_EQ(info.files.size(), 128u);
    EXPECT_EQ(info.files.front(), "/tmp/f0");

    const DockEditDragPayload payload{uuids.next(), dock(0).id, dock(0).items.at(0).id};
    std::unique_ptr<QMimeData> item(
        itemDragMimeData(zavorovu::InternalDragPayload::item(payload.item), std::optional(payload)));
    info = dropInfo(*item, zavorovu::DragOrigin::thisProcess);
    EXPECT_FALSE(info.hasFiles);
    EXPECT_EQ(info.editItem, payload.text());
    EXPECT_EQ(info.origin, zavorovu::DragOrigin::thisProcess);
    // An item's drag carries nothing another program reads: no file to copy, no text.
    EXPECT_EQ(item->formats(), QStringList{QString::fromStdString(std::string(DockBarRules::editItemDropType))});
    EXPECT_TRUE(carriesDockItem(*item));
    EXPECT_FALSE(carriesDockItem(mime));
    // Without an edit payload, the internal drag text.
    std::unique_ptr<QMimeData> plain(itemDragMimeData(zavorovu::InternalDragPayload::item(payload.item)));
    info = dropInfo(*plain, zavorovu::DragOrigin::thisProcess);
    EXPECT_EQ(info.text, "veskadock:" + payload.item.text());
    EXPECT_FALSE(info.editItem);
}

// A dragged list of addresses is read from its own bytes: a name is the bytes its escapes
// stand for, comment lines are no files, and one address that names no local file
// refuses the drop whole.
TEST_F(StoreDockDropsTest, DraggedAddressesNameTheBytesTheyEscape) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string list;
        std::size_t count;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"a Latin-1 byte", "file:///tmp/caf%E9.txt\r\n", 1, {"/tmp/caf\xE9.txt"}},
        {"UTF-8 and spaces", "file:///tmp/caf%C3%A9%20au%20lait\r\n", 1, {"/tmp/caf\xC3\xA9 au lait"}},
        {"comment lines",
         "# from a file manager\r\nfile:///tmp/a\r\n#file:///tmp/b\r\nfile:///tmp/c",
         2,
         {"/tmp/a", "/tmp/c"}},
        {"localhost", "file://localhost/tmp/a\n", 1, {"/tmp/a"}},
        {"another host", "file://example.com/tmp/a\r\nfile:///tmp/b\r\n", 2, {}},
        {"a relative path", "file:tmp/a\r\n", 1, {}},
        {"a NUL byte", "file:///tmp/a%00b.txt\r\n", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        mime.setData("text/uri-list", QByteArray::fromStdString(c.list));
        const DockDropInfo info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
        EXPECT_TRUE(info.hasFiles);
        EXPECT_EQ(info.fileCount, c.count);
        EXPECT_EQ(info.files, c.files);
    }
}

TEST_F(StoreDockDropsTest, TheDropReadsTheModifiersAgain) {
    std::filesystem::create_directories(path("Folder"));
    zavorovu::AppConfig config = store->config();
    config.docks[1].items = {DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)};
    store->mutate([&](zavorovu::AppConfig& edited) { edited = config; });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt")))});
    // The event still has the modifiers of the last position; Option went down since.
    QDragMoveEvent move(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    std::optional<DockDropInfo> drag;
    dragMoved(zone(1, 0), move, drag);
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    modifiers = platform::ModifierFlags(Modifier::option);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    EXPECT_EQ(zone(1, 0).fileTicket()->operation, zavorovu::FolderDropOperation::copy);
    dropped(zone(1, 0), drop, drag);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
}

// Files dropped on a folder item go through the file engine on the file queue: copied
// with Option, moved when left to themselves on one volume.
TEST_F(StoreDockDropsTest, FilesDroppedOnAFolderAreCopiedOrMovedIntoItOnTheFileQueue) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("copied.txt", "c");
    write("moved.txt", "m");

    modifiers = platform::ModifierFlags(Modifier::option);
    EXPECT_TRUE(zone(1, 0).performDrop(files({path("copied.txt")})));
    scheduler.advance(0);
    EXPECT_FALSE(exists("Folder/copied.txt")) << "the work waits for the file queue";
    settle();
    EXPECT_EQ(read("Folder/copied.txt"), "c");
    EXPECT_TRUE(exists("copied.txt")) << "a copy keeps its source";

    modifiers = {};
    EXPECT_TRUE(zone(1, 0).performDrop(files({path("moved.txt")})));
    scheduler.advance(0);
    settle();
    EXPECT_EQ(read("Folder/moved.txt"), "m");
    EXPECT_FALSE(exists("moved.txt"));
    EXPECT_EQ(dock(1).items.size(), 1u) << "nothing was pinned";
    EXPECT_EQ(store->message(), "已移动 1 个项目。") << "the drop's summary";
}

// A folder drop is planned whole on the file queue, not on the main thread. One the
// folder cannot take at all does nothing and tells, beside the Dock, the summary of a
// drop that did nothing, with why.
TEST_F(StoreDockDropsTest, AFolderDropIsPlannedOnTheFileQueueAndARefusedPlanIsToldBesideTheDock) {
    std::filesystem::create_directories(path("Folder/Inner"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder/Inner"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "a");
    const std::vector<std::string> dropped{path("Folder"), path("Folder/a.txt")};
    const std::string refusal = DockFolderDrop::expected(dropped, path("Folder/Inner"),
                                                         zavorovu::FolderDropOperation::move, store->fileContext())
                                    .error;
    ASSERT_FALSE(refusal.empty()) << "a folder dropped into its own inside";

    EXPECT_TRUE(zone(1, 0).performDrop(files(dropped)));
    scheduler.advance(0);
    FileTransferState& transfers = store->fileOperations();
    EXPECT_EQ(transfers.fileTransfers(), 1) << "listed while it is planned";
    EXPECT_FALSE(store->drops().dockApplicationDropFeedback()) << "the plan waits for the file queue";
    settle();
    EXPECT_EQ(transfers.fileTransfers(), 0);
    const auto notice = store->drops().dockApplicationDropFeedback();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->message,
              DockFolderDropSession::text(zavorovu::FolderDropOperation::move, {0, 0, {refusal}, false}, ""));
    EXPECT_EQ(store->message(), notice->message);
    EXPECT_EQ(names("Folder"), (std::vector<std::string>{"Inner", "a.txt"})) << "nothing was touched";
}

// Files dropped on the Trash are moved there on the file queue; those that would not go
// are named with why, the others still go.
TEST_F(StoreDockDropsTest, FilesDroppedOnTheTrashGoToTheTrash) {
    secondDock({DockItem(ItemKind::trash, "Trash", "", ItemsMode::separate, uuids)});
    write("a.txt", "a");
    write("b.txt", "b");
    EXPECT_EQ(zone(1, 0).preview(), (DockDropPreview{DockDropPreview::Action::trash, false}));
    EXPECT_TRUE(zone(1, 0).performDrop(files({path("a.txt"), path("b.txt")})));
    scheduler.advance(0);
    EXPECT_TRUE(trashed.empty());
    fileQueue.drain();
    scheduler.advance(0);
    EXPECT_EQ(trashed, (std::vector<std::string>{path("a.txt"), path("b.txt")}));
    EXPECT_EQ(store->message(), "");

    write("c\xE9.txt", "c");
    write("d.txt", "d");
    write("e.txt", "e");
    refusedByTrash = {{path("c\xE9.txt"), EROFS}, {path("e.txt"), EACCES}};
    trashed.clear();
    EXPECT_TRUE(zone(1, 0).performDrop(files({path("c\xE9.txt"), path("d.txt"), path("e.txt")})));
    scheduler.advance(0);
    fileQueue.drain();
    scheduler.advance(0);
    EXPECT_EQ(trashed, (std::vector<std::string>{path("c\xE9.txt"), path("d.txt"), path("e.txt")}));
    EXPECT_EQ(store->message(),
              zavorovu::LF("无法移到废纸篓：%@", {"c\\xE9.txt：Read-only file system；e.txt：Permission denied"}));
}

// A drop on a folder is a transfer the user sees and may cancel, listed until it has
// ended; quitting cancels it and waits for it to end before it lets the application go.
TEST_F(StoreDockDropsTest, QuittingCancelsAFolderDropAndWaitsUntilItHasEnded) {
    using Phase = zavorovu::FileTransferControl::Phase;
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("big.bin", std::string(4096, 'b'));
    FileTransferState& transfers = store->fileOperations();
    modifiers = platform::ModifierFlags(Modifier::option);
    ASSERT_TRUE(zone(1, 0).performDrop(files({path("big.bin")})));
    scheduler.advance(0);
    ASSERT_EQ(transfers.transfers().size(), 1u);
    const FileTransferActivity listed = transfers.transfers().front();
    EXPECT_EQ(listed.title, zavorovu::L("复制到 ") + "Folder");
    EXPECT_EQ(transfers.fileTransfers(), 1);

    FileTransferExitGate gate(scheduler);
    int finished = 0;
    EXPECT_TRUE(gate.request(*store, [&] { ++finished; })) << "the quit waits for the drop";
    ASSERT_TRUE(listed.control->isCancelled());
    scheduler.advance(0);
    ASSERT_EQ(transfers.transfers().size(), 1u) << "listed until it has ended";
    EXPECT_EQ(transfers.transfers().front().progress.phase, Phase::cancelling);
    scheduler.advance(5);
    EXPECT_EQ(finished, 0);

    settle();
    EXPECT_TRUE(transfers.transfers().empty());
    EXPECT_EQ(transfers.fileTransfers(), 0);
    EXPECT_EQ(finished, 1) << "the quit goes on once the drop has ended";
    EXPECT_EQ(names("Folder"), std::vector<std::string>{}) << "the cancelled copy left nothing in the folder";
    EXPECT_EQ(read("big.bin"), std::string(4096, 'b'));

    EXPECT_FALSE(zone(1, 0).performDrop(files({path("big.bin")}))) << "no drop starts while quitting";
    EXPECT_EQ(transfers.fileTransfers(), 0);
}

// Each drop that puts files somewhere counts as running file work until it has ended,
// done or failed; a folder drop is listed meanwhile.
TEST_F(StoreDockDropsTest, ADropCountsAsRunningFileWorkUntilItEndsAlsoWhenItFails) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids),
                DockItem(ItemKind::trash, "Trash", "", ItemsMode::separate, uuids)});
    struct Case {
        const char* what;
        std::size_t item;
        std::string file;
        std::function<void()> beforeTheQueue;
        bool listed;
        bool fails;
        // What a success says: a folder drop's summary, nothing of the Trash's.
        std::string said = {};
    };
    const Case cases[] = {
        {"copied into the folder", 0, "a.txt", {}, true, false, "已复制 1 个项目。"},
        {"its folder went", 0, "b.txt", [this] { std::filesystem::rename(path("Folder"), path("Gone")); }, true, true},
        {"put in the Trash", 1, "c.txt", {}, false, false},
        {"refused by the Trash", 1, "d.txt",
         [this] {
             refusedByTrash = {{path("d.txt"), EIO}};
         },
         false, true},
    };
    FileTransferState& transfers = store->fileOperations();
    modifiers = platform::ModifierFlags(Modifier::option);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (exists("Gone")) std::filesystem::rename(path("Gone"), path("Folder"));
        store->setMessage("");
        write(c.file, c.file);
        ASSERT_TRUE(zone(1, c.item).performDrop(files({path(c.file)})));
        scheduler.advance(0);
        EXPECT_EQ(transfers.fileTransfers(), 1);
        EXPECT_EQ(transfers.transfers().size(), c.listed ? 1u : 0u);
        if (c.beforeTheQueue) c.beforeTheQueue();
        settle();
        EXPECT_EQ(transfers.fileTransfers(), 0);
        EXPECT_TRUE(transfers.transfers().empty());
        if (c.fails)
            EXPECT_FALSE(store->message().empty());
        else
            EXPECT_EQ(store->message(), c.said);
    }
    EXPECT_EQ(read("Folder/a.txt"), "a.txt");
    EXPECT_FALSE(exists("Folder/b.txt"));
}

// A receiver that cannot take the files when they arrive says why.
TEST_F(StoreDockDropsTest, AReceiverWithoutAFolderExplainsTheRefusal) {
    secondDock({DockItem(ItemKind::folder, "Folder", "", ItemsMode::separate, uuids),
                DockItem(ItemKind::folderStack, "Stack", "", ItemsMode::separate, uuids)});
    zavorovu::AppConfig config = store->config();
    config.docks[1].items[1].files = {path("One"), path("Two")};
    store->mutate([&](zavorovu::AppConfig& edited) { edited = config; });
    struct Case {
        std::size_t item;
        std::string message;
    } cases[] = {{0, zavorovu::L("目标文件夹无效，请重新选择。")},
                 {1, zavorovu::L("请先展开文件夹堆栈，再拖到其中的目标文件夹行。")}};
    for (const Case& c : cases) {
        DockDropTicket ticket;
        ticket.dock = dock(1).id;
        ticket.before = dock(1).items.at(c.item).id;
        ticket.pin = false;
        EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, ticket)) << c.item;
        EXPECT_EQ(store->message(), c.message) << c.item;
    }
    EXPECT_EQ(fileQueue.queuedCount(), 0u);
}

// The application a dropped file is handed to must be able to run: the drop on an item that
// cannot is refused with why, as is a drop of no files or of more than 128 at once.
TEST_F(StoreDockDropsTest, FilesForAnApplicationThatCannotTakeThemAreRefusedWithWhy) {
    write("hidden.desktop",
          "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=" + path("viewer") + " %F\n");
    const std::string unresolved = zavorovu::L("目标应用不存在或无法运行，请重新选择。");
    const std::string tooMany = zavorovu::LF("一次只能把 1 到 %@ 个文件交给应用。", {"128"});
    std::vector<std::string> many;
    for (int index = 0; index < 129; ++index) many.push_back(path("a.txt"));
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {"a hidden entry", path("hidden.desktop"), {path("a.txt")}, unresolved},
        {"a relative target", "viewer.desktop", {path("a.txt")}, unresolved},
        {"no files", application, {}, tooMany},
        {"129 files", application, many, tooMany},
    };
    for (const Case& c : cases) {
        secondDock({DockItem(ItemKind::app, "Viewer", c.target, ItemsMode::separate, uuids)});
        DockDropTicket ticket;
        ticket.dock = dock(1).id;
        ticket.before = dock(1).items.at(0).id;
        ticket.pin = false;
        ticket.editRevision = store->editing().dockEditRevision();
        store->setMessage("");
        EXPECT_FALSE(drops->deliverFiles(c.files, ticket)) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty()) << c.what;
    }
    many.pop_back();
    DockDropTicket ticket;
    ticket.dock = dock(0).id;
    ticket.before = dock(0).items.at(0).id;
    ticket.pin = false;
    EXPECT_TRUE(drops->deliverFiles(many, ticket)) << "128 files are taken";
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), 1u);
}

// A name with spaces, however the drag's source wrote it in its list, is one file from the
// list's reading through the entry's type check to the application's command line.
TEST_F(StoreDockDropsTest, ANameWithSpacesReachesTheApplicationWhole) {
    write("typed.desktop",
          "[Desktop Entry]\nType=Application\nName=Typed\nMimeType=text/plain;\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("typed.desktop");
    secondDock({DockItem(ItemKind::app, "Typed", entry, ItemsMode::separate, uuids)});
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> names;
    } cases[] = {
        {"escaped, as file managers write it",
         "file://" + directory + "/meeting%20notes.txt\r\n",
         {"meeting notes.txt"}},
        {"left as it is", "file://" + directory + "/meeting notes.txt\r\n", {"meeting notes.txt"}},
        {"two of them",
         "file://" + directory + "/a%20b.txt\r\nfile://" + directory + "/c%20%20d.txt\r\n",
         {"a b.txt", "c  d.txt"}},
        {"beside a percent sign", "file://" + directory + "/100%25%20done.txt\r\n", {"100% done.txt"}},
        {"a plus that is no space", "file://" + directory + "/a+b.txt\r\n", {"a+b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        std::string joined;
        for (const std::string& name : c.names) {
            write(name, "text\n");
            paths.push_back(path(name));
            joined += " " + path(name);
        }
        QMimeData mime;
        mime.setData("text/uri-list", QByteArray::fromStdString(c.list));
        const DockDropInfo info = dropInfo(mime, zavorovu::DragOrigin::elsewhere);
        EXPECT_EQ(info.files, paths);
        EXPECT_TRUE(BarDropWiring::desktopEntryOpens(fileSystem, entry, info.files)) << "taken by its type";
        DockDropTicket ticket;
        ticket.dock = dock(1).id;
        ticket.before = dock(1).items.at(0).id;
        ticket.pin = false;
        ticket.editRevision = store->editing().dockEditRevision();
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        EXPECT_TRUE(drops->deliverFiles(info.files, ticket));
        const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
        ASSERT_EQ(opened.size(), launched + 1);
        EXPECT_EQ(opened.back().argument, entry + joined);
    }
}

// An application item whose target starts with "~" is found in the home folder: its
// entry's types decide whether a drag over it is taken, as for the same entry named whole,
// and a program named directly takes any file.
TEST_F(StoreDockDropsTest, AnApplicationUnderTheHomeFolderTakesADragByItsTypes) {
    write("typed.desktop",
          "[Desktop Entry]\nType=Application\nName=Typed\nMimeType=text/plain;\nExec=" + path("viewer") + " %F\n");
    write("notes.txt", "text\n");
    write("picture.png", "\x89PNG\r\n\x1a\n");
    const std::vector<std::string> notes{path("notes.txt")}, picture{path("picture.png")};
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> files;
        bool opens;
    } cases[] = {
        {"an entry under ~ takes its type", "~/typed.desktop", notes, true},
        {"not another type", "~/typed.desktop", picture, false},
        {"the same entry named whole", path("typed.desktop"), notes, true},
        {"a program under ~ takes any file", "~/viewer", picture, true},
        {"~ alone names no application", "~", notes, false},
        {"a relative target names none", "typed.desktop", notes, false},
    };
    for (const Case& c : cases) {
        const DockItem item(ItemKind::app, "Typed", c.target, ItemsMode::separate, uuids);
        EXPECT_EQ(BarDropWiring::itemOpens(*drops, fileSystem, item, c.files), c.opens) << c.what;
    }
}

// An entry of a group that stands for no one instance names no process: its files go to
// its application as its item's would, on the entry's command line.
TEST_F(StoreDockDropsTest, AnEntryOfNoOneInstanceHandsFilesToItsApplication) {
    secondDock({DockItem(ItemKind::runningApps, "Running", "", ItemsMode::separate, uuids)});
    const zavorovu::Uuid group = dock(1).items.at(0).id;
    const DockItem receiver(ItemKind::app, "Viewer", application, ItemsMode::separate, uuids);
    catalog->shown.push_back({group, receiver, nullptr, false});
    const DockDropTicket ticket = admitted(receiver, nullptr);
    ASSERT_TRUE(ticket.dynamic);
    EXPECT_FALSE(ticket.dynamic->owner);
    ASSERT_TRUE(drops->acceptsDockDrop(ticket));
    write("a.txt", "a");
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const auto opened = desktop.calls().callsTo("Workspace", "openFiles");
    ASSERT_EQ(opened.size(), launched + 1);
    EXPECT_EQ(opened.back().argument, application + " " + path("a.txt"));
    catalog->shown.clear();
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "the entry left its group";
}

// An application started on the session bus gets dropped files through its running
// instance's Open, as file URIs; with no instance on the bus its command line starts it;
// an Open that is never answered says so, and the item's pending hand-over ends either way.
TEST_F(StoreDockDropsTest, ABusApplicationGetsDroppedFilesThroughItsRunningInstance) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    desktop.install(setup);
    secondDock({DockItem(ItemKind::app, "Bus", entry, ItemsMode::separate, uuids)});
    // A name that is not UTF-8 reaches the application as its bytes.
    const std::string name = "a b\xE9.txt";
    write(name, "a");
    DockDropTicket ticket;
    ticket.dock = dock(1).id;
    ticket.before = dock(1).items.at(0).id;
    ticket.pin = false;
    ticket.editRevision = store->editing().dockEditRevision();
    const std::string uri = "file://" + directory + "/a%20b%E9.txt";
    using Reply = platform::ApplicationBus::Reply;
    struct Case {
        const char* what;
        std::optional<platform::sim::SimApplicationBus::Script> instance;
        std::size_t started;  // launches through the command line
        std::string message;
    } cases[] = {
        {"nobody on the bus", std::nullopt, 1, ""},
        {"an instance on the bus", platform::sim::SimApplicationBus::Script{Reply::taken, 0.2}, 0, ""},
        {"an instance that never answers", platform::sim::SimApplicationBus::Script{Reply::taken, 9}, 0,
         zavorovu::LF("无法把文件交给 %@：%@",
                      {"Bus", zavorovu::L("尚未收到应用确认，请先检查文件是否已打开，避免重复投递。")})},
    };
    for (const Case& c : cases) {
        if (c.instance) desktop.applicationBus().scriptApplication(entry, *c.instance);
        const std::size_t opened = desktop.calls().callsTo("ApplicationBus", "open").size();
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path(name)}, ticket)) << c.what;
        EXPECT_EQ(store->drops().dockApplicationDropRequests().size(), 1u) << c.what << ": pending";
        scheduler.advance(10);
        const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
        ASSERT_EQ(asked.size(), opened + 1) << c.what;
        EXPECT_EQ(asked.back().argument, entry + "\n" + uri) << c.what;
        EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched + c.started) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty()) << c.what << ": ended";
    }
}

// A newer drop on the same item takes the item's place in the pending hand-overs; the older
// one's failure is still told, under its own id, and the newer one's success says nothing.
TEST_F(StoreDockDropsTest, AnOlderHandOverStillTellsOfItsFailureUnderItsOwnId) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    secondDock({DockItem(ItemKind::app, "Bus", entry, ItemsMode::separate, uuids)});
    write("a.txt", "a");
    DockDropTicket ticket;
    ticket.dock = dock(1).id;
    ticket.before = dock(1).items.at(0).id;
    ticket.pin = false;
    ticket.editRevision = store->editing().dockEditRevision();
    using Script = platform::sim::SimApplicationBus::Script;
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 9});
    store->setMessage("");
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid older = store->drops().dockApplicationDropRequests().at(*ticket.before).id;
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 0.1});
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid newer = store->drops().dockApplicationDropRequests().at(*ticket.before).id;
    EXPECT_NE(older, newer);
    scheduler.advance(1);
    EXPECT_EQ(store->message(), "") << "the newer one went through";
    EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    scheduler.advance(10);
    EXPECT_NE(store->message(), "") << "the older one timed out";
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback().has_value());
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, older);
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->item, std::optional(*ticket.before));
}

// A drop on a running instance's entry reaches that process over the bus, and only that
// very run of it: a name held by another process, or by another run under the same pid,
// or by nobody, says the instance quit; a quit or relaunched instance is not stood in for.
TEST_F(StoreDockDropsTest, ADropOnARunningInstanceReachesThatProcess) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr first = desktop.launch(setup, 300);
    ASSERT_TRUE(first->launchDate());
    write("a.txt", "a");
    desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1});
    DockDropTicket ticket = instanceTicket(first);
    const std::string quit =
        zavorovu::LF("无法把文件交给 %@：%@", {"Bus", zavorovu::L("所选应用实例已退出，请重新选择。")});
    using Instance = platform::ApplicationBus::Instance;
    struct Case {
        const char* what;
        std::optional<Instance> holder;
        std::string message;
    } cases[] = {
        {"that very run", Instance{300, first->launchDate()}, ""},
        {"another process", Instance{301, first->launchDate()}, quit},
        {"another run under that pid", Instance{300, *first->launchDate() + std::chrono::seconds(3)}, quit},
    };
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
    for (const Case& c : cases) {
        if (c.holder) desktop.applicationBus().scriptOwner(entry, *c.holder);
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket)) << c.what;
        scheduler.advance(1);
        const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().argument, entry + " pid=300\nfile://" + path("a.txt")) << c.what;
        EXPECT_EQ(store->message(), c.message) << c.what;
    }
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched) << "no other instance got them";

    // Started again under the same pid: a new process all the same.
    const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
    ASSERT_EQ(desktop.relaunch(first)->pid(), 300);
    store->setMessage("");
    EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_EQ(store->message(), quit);
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent) << "nothing more was sent";
}

// A drop on a running instance of an application whose entry is not started on the bus
// reaches that run on the bus where it holds its id there (as a GApplication does); where
// no road reaches it, the Dock says so and starts no other process.
TEST_F(StoreDockDropsTest, ADropOnAnInstanceNotStartedOnTheBusReachesItThereOrIsTold) {
    write("org.example.Plain.desktop",
          "[Desktop Entry]\nType=Application\nName=Plain\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Plain.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Plain";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 310);
    write("a.txt", "a");
    const DockDropTicket ticket = instanceTicket(running);
    const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();

    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    scheduler.advance(1);
    EXPECT_EQ(store->message(),
              zavorovu::LF("无法把文件交给 %@：%@", {"Plain", zavorovu::L("所选应用实例不能直接接收文件。")}))
        << "nothing on the bus holds its id";
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback().has_value()) << "told beside the Dock";

    desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1});
    desktop.applicationBus().scriptOwner(entry, {310, running->launchDate()});
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    scheduler.advance(1);
    EXPECT_EQ(store->message(), "");
    const auto asked = desktop.calls().callsTo("ApplicationBus", "open");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().argument, entry + " pid=310\nfile://" + path("a.txt"));
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched) << "no other process was started";
}

// A process started through a link is named by the file it runs: the same run through
// another link is the same process, and a link pointed elsewhere names another.
TEST_F(StoreDockDropsTest, ARunningInstanceIsNamedByTheFileItsLinkLeadsTo) {
    program("tool");
    program("other-tool");
    std::filesystem::create_symlink(path("tool"), path("tool-link"));
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = path("tool-link");
    setup.name = "Tool";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 320);
    const DockDropTicket ticket = instanceTicket(running);
    ASSERT_TRUE(ticket.dynamic);
    EXPECT_EQ(ticket.dynamic->path, std::filesystem::canonical(path("tool")).string());
    EXPECT_EQ(ticket.dynamic->pid, 320);
    EXPECT_TRUE(drops->acceptsDockDrop(ticket));

    std::filesystem::remove(path("tool-link"));
    std::filesystem::create_symlink(path("other-tool"), path("tool-link"));
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "the link now leads to another program";
    std::filesystem::remove(path("tool-link"));
    std::filesystem::create_symlink(path("tool"), path("tool-link"));
    EXPECT_TRUE(drops->acceptsDockDrop(ticket)) << "back to the program it ran";
    std::filesystem::remove(path("tool-link"));
    EXPECT_FALSE(drops->acceptsDockDrop(ticket)) << "a link that leads nowhere names the link itself";
}

// What a running instance's Open came to, as the user is told it.
TEST_F(StoreDockDropsTest, AnInstancesAnswerIsToldAsWhatBecameOfTheFiles) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 300);
    desktop.applicationBus().scriptOwner(entry, {300, running->launchDate()});
    write("a.txt", "a");
    DockDropTicket ticket = instanceTicket(running);
    using Opened = platform::ApplicationBus::Opened;
    using Outcome = Opened::Outcome;
    const auto told = [](const std::string& why) { return zavorovu::LF("无法把文件交给 %@：%@", {"Bus", why}); };
    struct Case {
        Opened opened;
        std::string message;
        std::size_t launched;  // by the command line instead
    } cases[] = {
        {{Outcome::taken}, "", 0},
        // Nobody takes them for that run: no other process stands in for it.
        {{Outcome::refused}, told(zavorovu::L("所选应用实例不能直接接收文件。")), 0},
        {{Outcome::unanswered}, told(zavorovu::L("尚未收到应用确认，请先检查文件是否已打开，避免重复投递。")), 0},
        {{Outcome::exited}, told(zavorovu::L("所选应用实例已退出，请重新选择。")), 0},
        {{Outcome::denied}, told(zavorovu::L("会话总线不允许把文件交给所选应用。")), 0},
        {{Outcome::failed, "org.example.Error.Broken"},
         told(zavorovu::LF("所选应用未能接收文件（%@）。", {"org.example.Error.Broken"})),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opened.outcome));
        desktop.applicationBus().scriptApplication(entry, {platform::ApplicationBus::Reply::taken, 0.1, c.opened});
        const std::size_t launched = desktop.calls().callsTo("Workspace", "openFiles").size();
        store->setMessage("");
        EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
        scheduler.advance(1);
        EXPECT_EQ(store->message(), c.message);
        EXPECT_EQ(desktop.calls().callsTo("Workspace", "openFiles").size(), launched + c.launched);
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    }

    // A process that has not told when it started is not sent anything yet.
    setup.reportsLaunchDate = false;
    ticket = instanceTicket(desktop.launch(setup, 310));
    const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_EQ(store->message(), told(zavorovu::L("所选应用仍在启动，请稍后再试。")));
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent);
}

// A second drop on a running instance's entry waits for the first: refused with a notice
// under the first one's id, which goes when the first ends; the first may then tell of its
// own failure. Once the first drop no longer stands, it keeps nothing waiting.
TEST_F(StoreDockDropsTest, ASecondDropOnABusyInstanceWaitsForTheFirst) {
    write("org.example.Bus.desktop",
          "[Desktop Entry]\nType=Application\nName=Bus\nDBusActivatable=true\nExec=" + path("viewer") + " %F\n");
    const std::string entry = path("org.example.Bus.desktop");
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = entry;
    setup.name = "Bus";
    const platform::RunningApplicationPtr running = desktop.launch(setup, 300);
    desktop.applicationBus().scriptOwner(entry, {300, running->launchDate()});
    write("a.txt", "a");
    DockDropTicket ticket = instanceTicket(running);
    const std::string busy = zavorovu::L("正在把上一批文件交给这个应用，请等它处理完再拖入。");
    using Opened = platform::ApplicationBus::Opened;
    using Script = platform::sim::SimApplicationBus::Script;
    const auto key = *ticket.dynamicSource;

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the first fails" : "the first goes through");
        desktop.applicationBus().scriptApplication(
            entry, Script{platform::ApplicationBus::Reply::taken, 2,
                          Opened{fails ? Opened::Outcome::denied : Opened::Outcome::taken}});
        store->setMessage("");
        ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
        const zavorovu::Uuid first = store->drops().dockApplicationDropRequests().at(key).id;
        const std::size_t sent = desktop.calls().callsTo("ApplicationBus", "open").size();
        scheduler.advance(1);
        EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, ticket));
        EXPECT_EQ(store->message(), busy);
        ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
        EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, first) << "the blocker's id";
        EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "open").size(), sent) << "nothing more was sent";
        scheduler.advance(2);
        EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
        if (fails) {
            EXPECT_EQ(store->message(), zavorovu::LF("无法把文件交给 %@：%@",
                                                     {"Bus", zavorovu::L("会话总线不允许把文件交给所选应用。")}));
            ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
            EXPECT_EQ(store->drops().dockApplicationDropFeedback()->id, first);
        } else {
            EXPECT_EQ(store->message(), "") << "the busy notice went with the first";
            EXPECT_FALSE(store->drops().dockApplicationDropFeedback());
        }
    }

    // A first drop whose ticket no longer stands (the Dock was edited since) blocks nothing.
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken, 2});
    ASSERT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    const zavorovu::Uuid stale = store->drops().dockApplicationDropRequests().at(key).id;
    store->editing().renewDockEditRevision();
    ticket.editRevision = store->editing().dockEditRevision();
    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    EXPECT_NE(store->drops().dockApplicationDropRequests().at(key).id, stale);
    EXPECT_EQ(store->message(), "");
    scheduler.advance(3);
}

// A pin that leaves the configuration as it was (its Dock went) was not taken.
TEST_F(StoreDockDropsTest, APinThatChangesNothingIsNotTaken) {
    write("notes.txt", "n");
    DockDropTicket ticket;
    ticket.dock = dock(1).id;
    EXPECT_TRUE(drops->deliverFiles({path("notes.txt")}, ticket));
    EXPECT_EQ(dock(1).items.size(), 1u);
    ticket.dock = uuids.next();
    EXPECT_FALSE(drops->deliverFiles({path("notes.txt")}, ticket));
}

// The Dock windows may shut down while a drop waits to be applied: the drop then does
// nothing.
TEST_F(StoreDockDropsTest, ADropAppliedAfterTheDropsAreGoneDoesNothing) {
    write("notes.txt", "n");
    const auto text = "veskadock:" + dock(0).items.at(1).id.text();
    store->editing().setDockEditSession(DockEditSession{dock(1).id, "DISPLAY-1", false, {}});
    DockDropInfo internal;
    internal.text = text;
    internal.origin = zavorovu::DragOrigin::thisProcess;
    EXPECT_TRUE(zone(1).performDrop(files({path("notes.txt")})));
    EXPECT_TRUE(zone(1).performDrop(internal));
    drops.reset();
    scheduler.advance(0);
    EXPECT_TRUE(dock(1).items.empty());
}

// A clash in a drop onto a folder, with nobody to answer it (headless), stops the drop
// there: its source keeps the file, the items before it stay moved, and the summary
// says so. A drop the folder cannot take at all is not taken.
TEST_F(StoreDockDropsTest, AClashWithNobodyToAskStopsTheDropAndTheSourceKeepsItsFile) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "old a");
    write("a.txt", "new a");
    write("b.txt", "new b");
    DockDropTicket ticket = *zone(1, 0).fileTicket();
    ASSERT_FALSE(ticket.pin);
    EXPECT_TRUE(drops->deliverFiles({path("a.txt")}, ticket));
    settle();
    EXPECT_EQ(store->message(), "已取消剩余项目。已移动 0 个项目。");
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a");
    EXPECT_TRUE(store->drops().dockFolderDropSessions().empty());
    EXPECT_TRUE(store->fileOperations().transfers().empty());

    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("b.txt"), path("a.txt")}, ticket));
    settle();
    EXPECT_EQ(store->message(), "已取消剩余项目。已移动 1 个项目。");
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a");
    EXPECT_EQ(read("Folder/b.txt"), "new b");
    EXPECT_FALSE(exists("b.txt"));

    store->setMessage("");
    EXPECT_TRUE(drops->deliverFiles({path("Folder")}, ticket)) << "a folder into itself";
    settle();
    EXPECT_FALSE(store->message().empty()) << "refused when planned";
    EXPECT_TRUE(exists("Folder/a.txt")) << "nothing was moved";
}

// The clashes of a drop onto a folder are asked through the store's one queue: one
// answer for all skips the later ones, and the summary counts what went and what
// stayed; a success summary gives way to a message said meanwhile.
TEST_F(StoreDockDropsTest, TheClashesOfADropAreAskedAndTheAnswerIsHonoured) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "old a");
    write("Folder/b.txt", "old b");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) write(name, std::string("new ") + name);
    struct Prompt final : DockFolderConflictQueue::Prompt {};
    std::vector<std::string> asked;
    store->drops().folderConflicts().setPresenter(
        scheduler,
        [&](const zavorovu::Uuid&, const DockFolderConflict& conflict, const std::optional<WindowOpeningOrigin>&,
            std::function<void(const DockFolderDecision&)> answer) {
            asked.push_back(conflict.destination);
            scheduler.post([answer] { answer({zavorovu::FolderDropChoice::skip, true}); });
            return std::make_unique<Prompt>();
        });
    const DockDropTicket ticket = *zone(1, 0).fileTicket();
    const auto settle = [&] {
        for (int round = 0; round < 16; ++round) {
            fileQueue.drain();
            scheduler.advance(0);
        }
    };

    EXPECT_TRUE(drops->deliverFiles({path("a.txt"), path("b.txt"), path("c.txt")}, ticket));
    settle();
    EXPECT_EQ(asked, (std::vector<std::string>{path("Folder/a.txt")}));
    EXPECT_EQ(store->message(), "已移动 1 个项目。跳过 2 个项目。");
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a.txt");
    EXPECT_EQ(read("Folder/c.txt"), "new c.txt");

    EXPECT_TRUE(drops->deliverFiles({path("d.txt")}, ticket));
    store->setMessage("said meanwhile");
    settle();
    EXPECT_EQ(store->message(), "said meanwhile");
    EXPECT_EQ(read("Folder/d.txt"), "new d.txt");
}

// A drop into a folder waiting on its clash prompt stops when its ticket falls (here an
// edit session of its Dock begins): the prompt is taken down, the files after it stay
// where they were, and an answer that comes late changes nothing.
TEST_F(StoreDockDropsTest, AFolderDropWaitingOnAClashStopsWhenItsTicketFalls) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "old a");
    for (const char* name : {"a.txt", "b.txt"}) write(name, std::string("new ") + name);
    struct Prompt final : DockFolderConflictQueue::Prompt {
        explicit Prompt(int& alive) : alive(alive) { ++alive; }
        ~Prompt() override { --alive; }
        int& alive;
    };
    int shown = 0;
    std::function<void(const DockFolderDecision&)> held;
    store->drops().folderConflicts().setPresenter(
        scheduler, [&](const zavorovu::Uuid&, const DockFolderConflict&, const std::optional<WindowOpeningOrigin>&,
                       std::function<void(const DockFolderDecision&)> answer) {
            held = std::move(answer);
            return std::make_unique<Prompt>(shown);
        });
    const DockDropTicket ticket = *zone(1, 0).fileTicket();
    const auto settle = [&] {
        for (int round = 0; round < 16; ++round) {
            fileQueue.drain();
            scheduler.advance(0);
        }
    };
    EXPECT_TRUE(drops->deliverFiles({path("a.txt"), path("b.txt")}, ticket));
    settle();
    ASSERT_TRUE(held) << "the clash is asked";
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(store->drops().dockFolderDropSessions().size(), 1u);

    ASSERT_TRUE(store->beginDockEditing(dock(1).id, "DISPLAY-1", false));
    settle();
    EXPECT_EQ(shown, 0) << "the prompt is taken down";
    EXPECT_TRUE(store->drops().dockFolderDropSessions().empty());
    EXPECT_TRUE(store->fileOperations().transfers().empty());
    held({zavorovu::FolderDropChoice::replace, true});
    settle();
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a.txt");
    EXPECT_EQ(read("b.txt"), "new b.txt");
    EXPECT_FALSE(exists("Folder/b.txt"));
}

// A folder drop is admitted with the Space its display shows, and stops before its next
// item once that display shows another: the answer to a clash asked meanwhile no longer
// counts, and neither that item nor the later ones are touched. A drop admitted on one
// Space stops at once when its display went back to another before it started.
TEST_F(StoreDockDropsTest, AFolderDropStopsWhenItsDisplaySwitchesSpaces) {
    const zavorovu::Uuid display = zavorovu::Uuid::random();
    desktop.displays().addDisplay(platform::Screen{.uuid = display, .frame = {1920, 0, 1280, 1024}});
    const std::uint64_t first = desktop.addSpace(display.text());
    const std::uint64_t second = desktop.addSpace(display.text());
    const WindowCreationDesktop spaces(
        WindowCreationDesktop::Services{desktop.displays(), &desktop.spaces(), [] { return zavorovu::Point{}; }});
    StoreDockDrops spaceDrops(
        *store, *activation, fileSystem,
        StoreDockDrops::FileWork{
            scheduler, &fileQueue, {}, {}, nullptr, {}, {}, [&spaces](const std::optional<std::string>& shown) {
                return spaces.context(shown);
            }});
    const auto zoneEnvironment = std::make_shared<DockDropEnvironment>(DockDropEnvironment{
        spaceDrops, scheduler, false, [] { return platform::ModifierFlags{}; }, nullptr, {}, {}, {}});
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "old a");
    write("a.txt", "new a");
    write("b.txt", "new b");
    struct Prompt final : DockFolderConflictQueue::Prompt {};
    int asked = 0;
    store->drops().folderConflicts().setPresenter(
        scheduler,
        [&](const zavorovu::Uuid&, const DockFolderConflict&, const std::optional<WindowOpeningOrigin>& origin,
            std::function<void(const DockFolderDecision&)> answer) {
            ++asked;
            EXPECT_TRUE(origin && origin->context == (WindowCreationContext{display.text(), first}))
                << "the prompt is placed by the drop's display and Space";
            // The user goes to another Space before answering.
            desktop.switchToSpace(second);
            scheduler.post([answer] { answer({zavorovu::FolderDropChoice::keepBoth, true}); });
            return std::make_unique<Prompt>();
        });
    ItemDrop zone(zoneEnvironment, dock(1).id);
    zone.before = dock(1).items.at(0).id;
    zone.displayID = display.text();
    const DockDropTicket ticket = *zone.fileTicket();
    EXPECT_EQ(ticket.space, (WindowCreationContext{display.text(), first}));

    EXPECT_TRUE(spaceDrops.deliverFiles({path("a.txt"), path("b.txt")}, ticket));
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store->message(), "已取消剩余项目。已移动 0 个项目。");
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a");
    EXPECT_EQ(read("b.txt"), "new b");
    EXPECT_FALSE(exists("Folder/b.txt"));
    EXPECT_TRUE(store->drops().dockFolderDropSessions().empty());

    const DockDropTicket there = *zone.fileTicket();
    EXPECT_EQ(there.space, (WindowCreationContext{display.text(), second}));
    desktop.switchToSpace(first);
    store->setMessage("");
    EXPECT_TRUE(spaceDrops.deliverFiles({path("b.txt")}, there));
    settle();
    EXPECT_EQ(store->message(), "已取消剩余项目。已移动 0 个项目。");
    EXPECT_FALSE(exists("Folder/b.txt"));
    store->setMessage("");
    // Spaces that cannot be read now are no switch.
    const DockDropTicket unread = *zone.fileTicket();
    desktop.setSpacesAvailable(false);
    EXPECT_TRUE(spaceDrops.deliverFiles({path("b.txt")}, unread));
    settle();
    EXPECT_EQ(store->message(), "已移动 1 个项目。");
    EXPECT_EQ(read("Folder/b.txt"), "new b");
}

// A failure is told twice while its drop holds: as the message and as the notice beside
// the drop's Dock, naming the item it landed on and the display it came from; nothing of
// a drop that no longer holds. A notice goes when withdrawn for its own item, taking the
// message along only while nothing else was said, and when its drop stops holding.
TEST_F(StoreDockDropsTest, AFailedDropIsToldBesideItsDockOnlyWhileItsDropHolds) {
    DockDropTicket ticket = *zone(0, 0).fileTicket();
    ticket.display = "DISPLAY-1";
    DockDropTicket stale = ticket;
    stale.editRevision = zavorovu::Uuid::random();
    store->setMessage("");
    const zavorovu::Uuid id = zavorovu::Uuid::random();
    drops->publishApplicationDropFailure("stale", stale, id);
    EXPECT_EQ(store->message(), "");
    EXPECT_FALSE(store->drops().dockApplicationDropFeedback());

    drops->publishApplicationDropFailure("told", ticket, id);
    EXPECT_EQ(store->message(), "told");
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
    EXPECT_EQ(*store->drops().dockApplicationDropFeedback(),
              (DockApplicationDropFeedback{id, ticket.dock, ticket.before, "told",
                                           WindowOpeningOrigin{"DISPLAY-1", std::nullopt, false}}));
    store->clearApplicationDropFeedback(zavorovu::Uuid::random());
    EXPECT_TRUE(store->drops().dockApplicationDropFeedback()) << "another item's withdrawal";
    store->setMessage("said since");
    store->clearApplicationDropFeedback(ticket.before);
    EXPECT_FALSE(store->drops().dockApplicationDropFeedback());
    EXPECT_EQ(store->message(), "said since");

    drops->publishApplicationDropFailure("told again", ticket, id);
    store->clearApplicationDropFeedback(ticket.before);
    EXPECT_EQ(store->message(), "");

    // A drop on an application that cannot run is told as a notice; editing the Dock
    // ends the drop, and its notice with it.
    zavorovu::AppConfig config = store->config();
    config.docks[0].items.at(0).target = path("missing.desktop");
    store->mutate([&](zavorovu::AppConfig& edited) { edited = config; });
    const DockDropTicket missing = *zone(0, 0).fileTicket();
    write("a.txt", "a");
    EXPECT_FALSE(drops->deliverFiles({path("a.txt")}, missing));
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->message, "目标应用不存在或无法运行，请重新选择。");
    store->mutate([&](zavorovu::AppConfig& edited) { edited.docks[0].items.at(0).name = "Renamed"; });
    EXPECT_FALSE(store->drops().dockApplicationDropFeedback());
    EXPECT_EQ(store->message(), "");
}

// A folder drop's summary with a problem is always told: beside the Dock while its drop
// holds, under the drop's id.
TEST_F(StoreDockDropsTest, AFolderDropSummaryWithAProblemIsToldBesideTheDock) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("Folder/a.txt", "old a");
    write("a.txt", "new a");
    write("b.txt", "new b");
    struct Prompt final : DockFolderConflictQueue::Prompt {};
    store->drops().folderConflicts().setPresenter(
        scheduler, [&](const zavorovu::Uuid&, const DockFolderConflict&, const std::optional<WindowOpeningOrigin>&,
                       std::function<void(const DockFolderDecision&)> answer) {
            // While the user decides, the other dropped file goes away.
            std::filesystem::remove(path("b.txt"));
            scheduler.post([answer] { answer({zavorovu::FolderDropChoice::skip, false}); });
            return std::make_unique<Prompt>();
        });
    const DockDropTicket ticket = *zone(1, 0).fileTicket();
    store->setMessage("said before");
    EXPECT_TRUE(drops->deliverFiles({path("a.txt"), path("b.txt")}, ticket));
    store->setMessage("said meanwhile");
    for (int round = 0; round < 16; ++round) {
        fileQueue.drain();
        scheduler.advance(0);
    }
    const std::string told = store->message();
    EXPECT_TRUE(told.starts_with("已移动 0 个项目。跳过 1 个项目。b.txt：")) << told;
    ASSERT_TRUE(store->drops().dockApplicationDropFeedback());
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->message, told);
    EXPECT_EQ(store->drops().dockApplicationDropFeedback()->item, ticket.before);
    EXPECT_EQ(read("Folder/a.txt"), "old a");
    EXPECT_EQ(read("a.txt"), "new a");
}

// The files of a drop are moved by the Dock after the drop returns: the drag source
// hears of a copy, never of a move it would delete after.
TEST_F(StoreDockDropsTest, TheSourceOfFilesDroppedAsAMoveIsToldOfACopy) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("a.txt", "a");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt")))});
    struct Case {
        Qt::DropActions offered;
        Qt::DropAction told;
    } cases[] = {{Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
                 {Qt::MoveAction, Qt::IgnoreAction}};
    for (const Case& c : cases) {
        QDragMoveEvent move(QPoint(1, 1), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        std::optional<DockDropInfo> drag;
        dragMoved(zone(1, 0), move, drag);
        EXPECT_EQ(move.dropAction(), Qt::MoveAction) << "the hover says what the drop does";
        QDropEvent drop(QPointF(1, 1), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        dropped(zone(1, 0), drop, drag);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), c.told);
    }
}

// A drop the Dock does not take is answered as not taken and no action done, so that a
// source reading the answer keeps its files: here an address whose path holds a NUL byte,
// which cut there would name another file.
TEST_F(StoreDockDropsTest, ARefusedDropIsAnsweredAsNotTakenWithNoAction) {
    std::filesystem::create_directories(path("Folder"));
    secondDock({DockItem(ItemKind::folder, "Folder", path("Folder"), ItemsMode::separate, uuids)});
    write("a", "kept");
    QMimeData mime;
    mime.setData("text/uri-list", QByteArray::fromStdString("file://" + path("a") + "%00b.txt\r\n"));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragMoveEvent move(QPoint(1, 1), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    std::optional<DockDropInfo> drag;
    dragMoved(zone(1, 0), move, drag);
    QDropEvent drop(QPointF(1, 1), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    dropped(zone(1, 0), drop, drag);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    fileQueue.drain();
    scheduler.advance(0);
    EXPECT_EQ(read("a"), "kept");
    EXPECT_TRUE(std::filesystem::is_empty(path("Folder")));
}

// The reads of dropped files, driven by hand: each item reports when the test says.
class DockDropReadsTest : public StoreDockDropsTest {
protected:
    struct Started {
        std::vector<DockDropReads::Report> reports;
        std::vector<int> answers;  // 1 performed, 0 not
    };

    // Starts a read of `count` items on Dock 2's empty part; whether it started.
    bool start(Started& started, std::size_t count) {
        const auto ticket = zone(1).fileTicket();
        EXPECT_TRUE(ticket.has_value());
        return drops->reads(scheduler).receive(
            count, [&started](std::size_t, DockDropReads::Report report) { started.reports.push_back(report); },
            *ticket, [&started](bool performed) { started.answers.push_back(performed ? 1 : 0); });
    }
    std::vector<std::string> targets(std::size_t index) const {
        std::vector<std::string> listed;
        for (const DockItem& item : dock(index).items) listed.push_back(item.target);
        return listed;
    }
    std::size_t listed() const { return store->drops().dockDropReads().size(); }
};

TEST_F(DockDropReadsTest, ItemsLandInTheirOrderOnceAllReportedAndOnlyTheFirstReportOfEachCounts) {
    write("a.txt", "a");
    write("b.txt", "b");
    Started read;
    ASSERT_TRUE(start(read, 2));
    ASSERT_EQ(read.reports.size(), 2u) << "one load per item";
    EXPECT_EQ(listed(), 1u) << "the store's sweeps see the read";
    read.reports[1](path("b.txt"));
    read.reports[1](path("a.txt"));  // a second report of item 1: ignored
    EXPECT_TRUE(dock(1).items.empty()) << "nothing lands before every item reported";
    EXPECT_TRUE(read.answers.empty());
    read.reports[0](path("a.txt"));
    EXPECT_EQ(targets(1), (std::vector<std::string>{path("a.txt"), path("b.txt")}));
    EXPECT_EQ(read.answers, std::vector<int>{1});
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(drops->reads(scheduler).count(), 0u);
    read.reports[0](path("b.txt"));
    EXPECT_EQ(read.answers, std::vector<int>{1}) << "told once";
    EXPECT_EQ(dock(1).items.size(), 2u);
}

// A drop is delivered whole or not at all.
TEST_F(DockDropReadsTest, AReadRefusesNoneOrTooManyItemsAndFailsWholeWhenAnItemHoldsNoFile) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{129}}) {
        Started read;
        EXPECT_FALSE(start(read, count)) << count;
        EXPECT_EQ(read.answers, std::vector<int>{0}) << count << " items: answered at once";
        EXPECT_TRUE(read.reports.empty()) << count;
        EXPECT_EQ(listed(), 0u) << count;
    }
    write("a.txt", "a");
    write("c.txt", "c");
    struct Case {
        const char* name;
        std::optional<std::string> middle;
    };
    for (const Case& each :
         {Case{"an item without a file", std::nullopt}, Case{"a file gone by the time all are in", path("gone.txt")}}) {
        Started read;
        ASSERT_TRUE(start(read, 3)) << each.name;
        read.reports[0](path("a.txt"));
        read.reports[2](path("c.txt"));
        read.reports[1](each.middle);
        EXPECT_EQ(read.answers, std::vector<int>{0}) << each.name;
        EXPECT_TRUE(dock(1).items.empty()) << each.name << ": nothing of the drop was added";
        EXPECT_EQ(listed(), 0u) << each.name;
    }
}

// Files let go on the Dock itself go where pinned files belong, in front of the divider;
// files let go in a gap stay there, the one at the end too.
TEST_F(DockDropReadsTest, FilesLetGoOnTheDockGoWherePinnedFilesBelongAndInAGapWhereTheyWereLetGo) {
    write("a.txt", "a");
    write("b.txt", "b");
    struct Case {
        const char* name;
        bool insertion;
        std::vector<std::string> targets;
    } cases[] = {
        {"on the Dock", false, {path("b.txt"), path("a.txt"), ""}},
        {"in the gap at the end", true, {path("b.txt"), "", path("a.txt")}},
    };
    for (const Case& c : cases) {
        secondDock({DockItem(ItemKind::file, "b.txt", path("b.txt"), ItemsMode::separate, uuids),
                    DockItem(ItemKind::divider, std::nullopt, "", ItemsMode::separate, uuids)});
        ItemDrop drop = zone(1);
        drop.insertion = c.insertion;
        const auto ticket = drop.fileTicket();
        ASSERT_TRUE(ticket) << c.name;
        ASSERT_TRUE(drops->receiveDockFiles({path("a.txt")}, *ticket, scheduler)) << c.name;
        scheduler.advance(0);
        EXPECT_EQ(targets(1), c.targets) << c.name;
    }
}

TEST_F(DockDropReadsTest, AnItemThatNeverReportsEndsTheReadAfter15Seconds) {
    write("a.txt", "a");
    Started read;
    ASSERT_TRUE(start(read, 2));
    read.reports[0](path("a.txt"));
    scheduler.advance(14.9);
    EXPECT_TRUE(read.answers.empty());
    EXPECT_EQ(listed(), 1u);
    scheduler.advance(0.2);
    EXPECT_EQ(read.answers, std::vector<int>{0});
    EXPECT_EQ(listed(), 0u);
    read.reports[1](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty()) << "a report after the time-out does nothing";
    EXPECT_EQ(read.answers, std::vector<int>{0});
}

// The store's sweeps reach the reads: one whose ticket fell (an edit session began, the
// Dock was hidden) ends at once; quitting ends all of them.
TEST_F(DockDropReadsTest, AReadWhoseTicketFallsEndsAtOnceAndQuittingEndsEveryRead) {
    write("a.txt", "a");
    Started edited;
    ASSERT_TRUE(start(edited, 1));
    ASSERT_TRUE(store->beginDockEditing(dock(0).id, "DISPLAY-1", false));
    EXPECT_EQ(edited.answers, std::vector<int>{0}) << "the new edit revision ended it";
    EXPECT_EQ(listed(), 0u);
    edited.reports[0](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty());

    Started hidden, standing;
    ASSERT_TRUE(start(hidden, 1));
    store->hideDock(dock(1).id, DockVisibilitySource::manual);
    EXPECT_EQ(hidden.answers, std::vector<int>{0}) << "a hidden Dock takes no drop";
    store->revealDock(dock(1).id, true);
    ASSERT_TRUE(start(standing, 1));
    store->cancelInvalidDockDropReads();
    EXPECT_TRUE(standing.answers.empty()) << "a read whose ticket stands is left alone";

    Started second;
    ASSERT_TRUE(start(second, 2));
    FileTransferExitGate gate(scheduler);
    EXPECT_FALSE(gate.request(*store, [] {}));
    EXPECT_EQ(standing.answers, std::vector<int>{0});
    EXPECT_EQ(second.answers, std::vector<int>{0});
    EXPECT_EQ(listed(), 0u);
    EXPECT_TRUE(store->drops().dockApplicationDropRequests().empty());
    standing.reports[0](path("a.txt"));
    EXPECT_TRUE(dock(1).items.empty()) << "nothing lands after quitting began";
}

}  // namespace
}  // namespace veskadock::test
