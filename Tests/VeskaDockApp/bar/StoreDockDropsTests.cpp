#include "VeskaDock/bar/StoreDockDrops.h"

#include "VeskaDockApp/bar/StoreDockDropsTestSupport.h"

namespace veskadock::test {
namespace {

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

}  // namespace
}  // namespace veskadock::test
