/*
 * Runs FileActions against a store and files in a test folder, and checks what is on disk, what
 * the store's message says and what is left of the transfer records. A verb judges its batch at
 * once and queues the work. Nothing runs until settle drains the queue and then lets the scheduler
 * deliver the outcome to the test's callback. Tests therefore look at listed and counted transfers
 * before settle, and at files and messages after it. Cancelling happens in the middle of a drain,
 * through the scheduler's onReport. The compress tests read the finished archives back to compare
 * their entries.
 */
#include "VeskaDock/browser/FileActions.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDockApp/browser/ZipNames.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <map>

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::L;
using zavorovu::LF;
using Paths = std::vector<std::string>;

// Hands every progress report of a transfer over at once, as a worker's post that the
// main thread runs right away, and lets the test act on it.
class ReportingScheduler final : public platform::Scheduler {
public:
    explicit ReportingScheduler(platform::Scheduler& inner) : Scheduler(platform::failTestOnReport()), inner_(inner) {}
    double uptime() const override { return inner_.uptime(); }
    void post(std::string label, std::function<void()> work) override {
        // The label alone decides. Other posts go to the inner scheduler and wait there until
        // settle runs them.
        if (label != "transfers.progress") return inner_.post(std::move(label), std::move(work));
        work();
        // Comes after the work, so the test already sees the progress just reported. The check is
        // needed because calling an empty std::function throws.
        if (onReport) onReport();
    }
    platform::Cancellable after(double seconds, std::string label, std::function<void()> work) override {
        return inner_.after(seconds, std::move(label), std::move(work));
    }
    platform::Cancellable every(double interval, std::string label, std::function<void()> work) override {
        return inner_.every(interval, std::move(label), std::move(work));
    }
    std::function<void()> onReport;

private:
    // Borrowed, so the inner scheduler must outlive this one. In the fixture it belongs to the
    // base class, which is built first and destroyed last.
    platform::Scheduler& inner_;
};

// A store whose first Dock holds a folder item for "work/docs", and the verbs over an
// inline file queue and a Trash that refuses the names it is told to.
class FileActionsTest : public test::DockStoreTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(path("work/docs"));
        zavorovu::AppConfig config = settledConfig(1);
        config.docks[0].items = {
            DockItem(ItemKind::folder, std::string("Docs"), path("work/docs"), zavorovu::ItemsMode::separate, uuids)};
        // Must come before makeStore, since the store takes its Docks and items from what is
        // written here.
        writeSettled(config.validated());
        store = makeStore();
        actions =
            std::make_unique<FileActions>(*store, queue, ArchiveLibrary::system(), [this](const std::string& path) {
                // Compares the bare file name, not the path. A refusal is an error number and
                // success is an empty optional. Nothing is moved: the path is only noted, so the
                // files given to it need not exist.
                if (untrashable.contains(std::filesystem::path(path).filename().string()))
                    return std::optional<int>(EACCES);
                trashed.push_back(path);
                return std::optional<int>();
            });
    }

    // Runs the queued work and delivers its outcome.
    void settle() {
        // The order matters: draining runs the file work, which posts its outcome, and runPending
        // then delivers it. The other way round, the outcome would still be waiting when the test
        // looks.
        queue.drain();
        scheduler.runPending();
    }

    Paths duplicate(const Paths& paths) {
        // A value no verb produces, so an empty result can be told from a callback that never ran.
        // The callback writes into this local, which is why settle comes before the return.
        Paths made{"not called"};
        actions->enqueueDuplicate(paths, [&](Paths copies) { made = std::move(copies); });
        settle();
        return made;
    }

    const std::string& folderTarget() const { return store->config().docks[0].items[0].target; }

    ReportingScheduler reporting{scheduler};
    // Built on the reporting scheduler, so that progress posts pass through its label check. In
    // onDrain mode the work stays queued until drain, which lets tests look at queuedCount first.
    platform::InlineSerialQueue queue{reporting, "zidiv.edadadova.folder-copy",
                                      platform::InlineSerialQueue::Mode::onDrain};
    std::unique_ptr<DockStore> store;
    std::unique_ptr<FileActions> actions;
    std::set<std::string> untrashable;
    Paths trashed;
};

TEST_F(FileActionsTest, DuplicatesTakeTheNextFreeNameAndLeaveTheOriginal) {
    write("work/a.txt", "alpha");
    EXPECT_EQ(duplicate({path("work/a.txt")}), Paths{path("work/a 副本.txt")});
    EXPECT_EQ(store->message(), LF("已创建 %@ 个副本，原文件保留。", "1"));
    // "a 副本.txt" now exists, so the second copy takes the number 2, placed before the extension.
    EXPECT_EQ(duplicate({path("work/a.txt")}), Paths{path("work/a 副本 2.txt")});
    // Still "1", although two copies exist: the message counts what this call made, not the total.
    EXPECT_EQ(store->message(), LF("已创建 %@ 个副本，原文件保留。", "1"));
    EXPECT_EQ(read("work/a.txt"), "alpha");
    EXPECT_EQ(read("work/a 副本 2.txt"), "alpha");
    EXPECT_TRUE(store->fileOperations().transfers().empty());
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    EXPECT_TRUE(names("PendingCopies").empty()) << "the copies' records go when they are done";
}

TEST_F(FileActionsTest, ABatchOutsideOneTo128ItemsStartsNothing) {
    write("work/a.txt", "alpha");
    // The nearest counts outside the range on either side, 0 and 129.
    for (const std::size_t count : {std::size_t{0}, std::size_t{129}}) {
        // Cleared so that the second pass cannot succeed on the message left by the first.
        store->setMessage("");
        EXPECT_EQ(duplicate(Paths(count, path("work/a.txt"))), Paths{}) << count;
        EXPECT_EQ(store->message(), L("一次最多复制 128 个项目")) << count;
        EXPECT_EQ(queue.queuedCount(), 0u);
    }
    int called = 0;
    actions->enqueueDeposit(Paths(129, path("work/a.txt")), path("work/docs"), [&] { ++called; });
    EXPECT_EQ(store->message(), L("一次最多拖入 128 个项目"));
    actions->enqueueDeposit({}, path("work/docs"), [&] { ++called; });
    // No settle has run, so a refused deposit calls back within the call itself. A caller waiting
    // for the end is not left hanging.
    EXPECT_EQ(called, 2);
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(names("work"), (Paths{"a.txt", "docs"}));
}

// The first item is copied, then the user cancels: that copy stays, nothing more is
// made, and the message says so first.
TEST_F(FileActionsTest, ACancelledDuplicateKeepsWhatItFinishedAndSaysSoFirst) {
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) write(std::string("work/") + name, name);
    // Called in the middle of the drain. The list may be empty at that moment, and front() on an
    // empty list is undefined, so that is asked first. The isCancelled check keeps a later report
    // from cancelling a second time.
    reporting.onReport = [&] {
        const auto listed = store->fileOperations().transfers();
        if (!listed.empty() && listed.front().progress.completedItems == 1 && !listed.front().control->isCancelled())
            listed.front().control->cancel();
    };
    // "one.txt" completes and raises completedItems to 1, the hook cancels, and "two.txt" and
    // "three.txt" are never copied. The callback still receives the copy that was made.
    EXPECT_EQ(duplicate({path("work/one.txt"), path("work/two.txt"), path("work/three.txt")}),
              Paths{path("work/one 副本.txt")});
    EXPECT_EQ(store->message(), L("已取消。") + LF("已创建 %@ 个副本，原文件保留。", "1"));
    EXPECT_EQ(names("work").size(), 5u) << "three originals, one copy and the folder";
    EXPECT_TRUE(store->fileOperations().transfers().empty());
}

// A name taken in the folder is never overwritten: that item is told of, the others
// are copied.
TEST_F(FileActionsTest, CopyingIntoAFolderNeverReplacesAndTellsEachFailure) {
    write("work/a.txt", "new");
    write("work/b.txt", "b");
    // Holds the name of the first item already, with other bytes, so replacing it would show in
    // the check below.
    write("work/docs/a.txt", "kept");
    bool done = false;
    actions->enqueueDeposit({path("work/a.txt"), path("work/b.txt")}, path("work/docs"), [&] { done = true; });
    // The transfer is listed as soon as it is queued, before any byte is copied, and its title
    // shows only the last part of the folder's path.
    ASSERT_EQ(store->fileOperations().transfers().size(), 1u);
    EXPECT_EQ(store->fileOperations().transfers().front().title, L("复制到 ") + "docs");
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(read("work/docs/a.txt"), "kept");
    EXPECT_EQ(read("work/docs/b.txt"), "b");
    EXPECT_EQ(read("work/a.txt"), "new");
    const std::string message = store->message();
    // The count of successes comes first and the failures after it. Only the failed item's name is
    // looked for, so the wording of the reason stays open.
    EXPECT_TRUE(message.starts_with(LF("已复制 %@ 个项目到 %@，原文件保留。", "1", "docs"))) << message;
    EXPECT_NE(message.find("a.txt"), std::string::npos) << message;
}

TEST_F(FileActionsTest, NoCopyStartsWhileQuittingOrPastTheTransferLimit) {
    write("work/a.txt", "alpha");
    // Nothing ends these transfers, so the list stays full for the rest of the test.
    for (std::size_t index = 0; index < FileTransferState::transferLimit; ++index)
        ASSERT_TRUE(store->fileOperations().beginTransfer("held", reporting));
    EXPECT_EQ(duplicate({path("work/a.txt")}), Paths{});
    EXPECT_EQ(store->message(), L("已有 32 个文件任务，请稍后再试。"));
    // The list is still full here, yet the message below is the one about quitting: that check
    // comes before the limit.
    store->fileOperations().setFileOperationsClosing(true);
    EXPECT_EQ(duplicate({path("work/a.txt")}), Paths{});
    EXPECT_EQ(store->message(), L("正在退出，请稍后重新打开 VeskaDock 再操作文件。"));
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(names("work"), (Paths{"a.txt", "docs"}));
}

// Renaming the folder an item names moves the item's path along, in the configuration
// and in the history: undoing an earlier edit keeps the new path.
TEST_F(FileActionsTest, ARenameMovesTheStoredPathsAlongUndoIncluded) {
    write("work/docs/inside.txt", "inside");
    const zavorovu::Uuid dock = store->config().docks[0].id, item = store->config().docks[0].items[0].id;
    // Puts a step into the history from the time when the item still pointed at "work/docs".
    // Without it, the undo below would have nothing to bring back.
    store->editItem(dock, item, [](DockItem& folder) { folder.name = "Renamed item"; });
    std::pair<std::string, std::string> reported;
    actions->rename(path("work/docs"), "papers", [&](std::string from, std::string to) { reported = {from, to}; });
    EXPECT_EQ(store->fileOperations().fileTransfers(), 1) << "counted while it runs";
    settle();
    EXPECT_EQ(reported, std::pair(path("work/docs"), path("work/papers")));
    EXPECT_EQ(read("work/papers/inside.txt"), "inside");
    EXPECT_EQ(folderTarget(), path("work/papers"));
    EXPECT_EQ(store->message(), L("已重新命名。"));
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    // Takes back the name "Renamed item" but not the path. Had the rename changed only the current
    // configuration, the undo would restore "work/docs", a folder that is no longer there.
    store->undo();
    EXPECT_EQ(store->config().docks[0].items[0].name, "Docs");
    EXPECT_EQ(folderTarget(), path("work/papers"));
}

TEST_F(FileActionsTest, ARefusedRenameTellsWhyAndChangesNothing) {
    write("work/a.txt", "a");
    write("work/b.txt", "b");
    bool called = false;
    actions->rename(path("work/a.txt"), "b.txt", [&](std::string, std::string) { called = true; });
    settle();
    // A failed rename does not call back, so a caller learns of it only through the store's
    // message.
    EXPECT_FALSE(called);
    EXPECT_FALSE(store->message().empty());
    EXPECT_EQ(read("work/a.txt"), "a");
    EXPECT_EQ(read("work/b.txt"), "b");
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);

    // While quitting nothing at all happens.
    store->fileOperations().setFileOperationsClosing(true);
    // Removes the message of the failed rename, so that the empty one at the end proves this call
    // said nothing. A duplicate refused while quitting does set a message.
    store->setMessage("");
    actions->rename(path("work/a.txt"), "c.txt", [&](std::string, std::string) { called = true; });
    // Looked at before settle, because draining would empty the queue and hide work that had been
    // queued.
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(store->message(), "");
}

TEST_F(FileActionsTest, TrashingTellsTheItemsThatCouldNotGo) {
    untrashable = {"locked.txt", "sealed.txt"};
    int done = 0;
    actions->enqueueTrash({path("work/a.txt"), path("work/locked.txt"), path("work/sealed.txt")}, [&] { ++done; });
    // The batch counts as one, although it holds three items.
    EXPECT_EQ(store->fileOperations().fileTransfers(), 1);
    EXPECT_TRUE(store->fileOperations().transfers().empty()) << "counted, never listed";
    settle();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(trashed, Paths{path("work/a.txt")});
    const std::string denied = zavorovu::errnoText(EACCES);
    // The failures are joined in the order the items were given. "a.txt" did go to the Trash, but
    // with failures to tell the message does not mention it.
    EXPECT_EQ(store->message(), "locked.txt：" + denied + "；sealed.txt：" + denied);
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);

    untrashable.clear();
    actions->enqueueTrash({path("work/b.txt")}, [&] { ++done; });
    settle();
    EXPECT_EQ(store->message(), L("已移到系统废纸篓。"));
    store->fileOperations().setFileOperationsClosing(true);
    actions->enqueueTrash({path("work/c.txt")}, [&] { ++done; });
    // The third call comes from the batch refused while quitting, straight away and without a
    // settle. The Trash has still seen only "a.txt" and "b.txt".
    EXPECT_EQ(done, 3);
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(trashed.size(), 2u);
}

BrowserCutEntry cut(const std::string& path) {
    // Notes which file stands at the path at this moment. The paste compares against it later, so
    // a cut has to be taken before the test changes the file.
    return {path, zavorovu::FileEntryIdentity::read(path, zavorovu::FileSystem::system())};
}

// A cut pasted back into its own folder moves nothing and says so for each item.
TEST_F(FileActionsTest, ACutPastedIntoItsOwnFolderMovesNothing) {
    write("work/a.txt", "a");
    write("work/b.txt", "b");
    // Starts with one pair, so that an empty list afterwards proves the callback ran and reported
    // no move.
    FileActions::Moved moved{{"not", "called"}};
    actions->enqueuePasteMove({cut(path("work/a.txt")), cut(path("work/b.txt"))}, path("work"),
                              [&](FileActions::Moved pairs) { moved = std::move(pairs); });
    ASSERT_EQ(store->fileOperations().transfers().size(), 1u);
    EXPECT_EQ(store->fileOperations().transfers().front().title, L("移动到 ") + "work");
    settle();
    EXPECT_TRUE(moved.empty());
    const std::string same = L("源和目标相同，文件未移动");
    // The count of 0 is followed by the same reason twice, once for each item, without naming
    // them.
    EXPECT_EQ(store->message(), LF("已移动 %@ 个项目。", "0") + same + "；" + same);
    EXPECT_EQ(read("work/a.txt"), "a");
    EXPECT_TRUE(store->fileOperations().transfers().empty());
}

// The folder the Dock item names moves into another: the item follows it, an entry
// replaced after the cut stays where it is, and pasting the same again copies nothing.
TEST_F(FileActionsTest, APasteMoveCarriesStoredPathsAlongAndRefusesAReplacedEntry) {
    write("work/docs/inside.txt", "inside");
    write("work/replaced.txt", "first");
    std::filesystem::create_directories(path("drop"));
    const std::vector<BrowserCutEntry> entries{cut(path("work/docs")), cut(path("work/replaced.txt"))};
    // Removed before it is written again, so that a new file stands at the old path. The cut above
    // still carries the identity of the first one.
    std::filesystem::remove(path("work/replaced.txt"));
    write("work/replaced.txt", "second");

    FileActions::Moved moved;
    actions->enqueuePasteMove(entries, path("drop"), [&](FileActions::Moved pairs) { moved = std::move(pairs); });
    settle();
    // Only the folder is listed. The refused file shows up in the message alone, so a caller can
    // follow these pairs without checking them.
    EXPECT_EQ(moved, (FileActions::Moved{{path("work/docs"), path("drop/docs")}}));
    EXPECT_EQ(read("drop/docs/inside.txt"), "inside");
    EXPECT_EQ(folderTarget(), path("drop/docs"));
    EXPECT_EQ(read("work/replaced.txt"), "second");
    EXPECT_EQ(store->message(), LF("已移动 %@ 个项目。", "1") + L("剪切后的源文件已被替换，请重新剪切"));

    Paths copies{"not called"};
    // The source has moved to "drop/docs", so nothing is left at "work/docs" to copy. The callback
    // gets an empty list, and the message tells of 0 items and then the failure.
    actions->enqueuePasteCopy({path("work/docs")}, path("drop"), [&](Paths made) { copies = std::move(made); });
    settle();
    EXPECT_EQ(copies, Paths{});
    EXPECT_TRUE(store->message().starts_with(LF("已粘贴 %@ 个项目，原文件保留。", "0"))) << store->message();
    // Being longer than the bare count shows that a reason follows, without fixing its wording.
    EXPECT_GT(store->message().size(), LF("已粘贴 %@ 个项目，原文件保留。", "0").size()) << "the failure is told";
}

// The folder is reached through a link here: still its own folder to the item in it.
TEST_F(FileActionsTest, CopiesPastedIntoTheirOwnFolderBecomeDuplicates) {
    write("work/a.txt", "a");
    write("work/docs/b.txt", "b");
    // Comparing the paths as text would take "linked" and "work" for two folders. "a.txt" would
    // then find its own name taken instead of becoming a duplicate.
    std::filesystem::create_directory_symlink(path("work"), path("linked"));
    Paths copies;
    actions->enqueuePasteCopy({path("work/a.txt"), path("work/docs/b.txt")}, path("linked"),
                              [&](Paths made) { copies = std::move(made); });
    ASSERT_EQ(store->fileOperations().transfers().size(), 1u);
    settle();
    // "a.txt" already lives in the target and gets the suffix. "b.txt" comes from "work/docs",
    // where the name is free in the target, and keeps it.
    EXPECT_EQ(copies, (Paths{path("work/a 副本.txt"), path("work/b.txt")})) << "where the copy went, links resolved";
    EXPECT_EQ(read("work/b.txt"), "b");
    EXPECT_EQ(store->message(), LF("已粘贴 %@ 个项目，原文件保留。", "2"));
    EXPECT_EQ(read("work/docs/b.txt"), "b");

    // No path, too many, a relative path, and a path with a null byte at its end. One message
    // answers all four, and the callback comes at once with an empty list.
    for (const Paths& refused : {Paths{}, Paths(129, path("work/a.txt")), Paths{"work/a.txt"},
                                 Paths{path("work/a.txt") + std::string(1, '\0')}}) {
        store->setMessage("");
        copies = {"not called"};
        actions->enqueuePasteCopy(refused, path("work"), [&](Paths made) { copies = std::move(made); });
        EXPECT_EQ(store->message(), L("一次最多处理 128 个本机文件")) << refused.size();
        EXPECT_EQ(copies, Paths{});
    }
    EXPECT_EQ(queue.queuedCount(), 0u);
}

// A Trash as the desktop keeps it, holding a folder and a file with their infos.
void fillTrash(const std::function<void(const std::string&, const std::string&)>& write, const std::string& trash) {
    // A folder with something in it, so emptying has to go down into folders and not just remove
    // plain files.
    write(trash + "/files/old/inside.txt", "inside");
    write(trash + "/files/note.txt", "note");
    write(trash + "/info/old.trashinfo", "[Trash Info]");
    write(trash + "/info/note.trashinfo", "[Trash Info]");
    // Lies beside "files" and "info" rather than inside them, so it has to be removed on its own.
    write(trash + "/directorysizes", "4 0 old");
}

TEST_F(FileActionsTest, EmptyingTheTrashRemovesWhatItHoldsOnlyWhenConfirmed) {
    // write belongs to the fixture, and fillTrash is a free function that cannot reach it, so it
    // is handed over as a callable.
    const auto writer = [this](const std::string& name, const std::string& bytes) { write(name, bytes); };
    fillTrash(writer, "share/Trash");
    fillTrash(writer, "volume/.Trash-1000");
    // The last folder does not exist. It must be passed over without turning the emptying into a
    // failure.
    const Paths trashes{path("share/Trash"), path("volume/.Trash-1000"), path("absent/Trash")};
    actions->requestEmptyTrash(trashes, [] { return false; });
    settle();
    EXPECT_EQ(names("share/Trash/files").size(), 2u) << "declined: nothing goes";
    EXPECT_EQ(store->message(), "");

    actions->requestEmptyTrash(trashes, [] { return true; });
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0) << "not counted";
    settle();
    for (const char* trash : {"share/Trash", "volume/.Trash-1000"}) {
        // The two folders stay, empty, and "directorysizes" is gone.
        EXPECT_EQ(names(std::string(trash)), (Paths{"files", "info"})) << trash;
        EXPECT_TRUE(names(std::string(trash) + "/files").empty()) << trash;
        EXPECT_TRUE(names(std::string(trash) + "/info").empty()) << trash;
    }
    EXPECT_EQ(store->message(), L("系统废纸篓已清倒。"));
}

// An item that cannot be removed fails the emptying, and the user is told why.
TEST_F(FileActionsTest, AnyErrorWhileEmptyingTheTrashIsAFailure) {
    fillTrash([this](const std::string& name, const std::string& bytes) { write(name, bytes); }, "share/Trash");
    // Makes the first unlink fail with EIO, as a disk error would, while the confirmation is given
    // as usual.
    fileSystem.failCall(1, EIO, zavorovu::FileSystemCall::unlink);
    actions->requestEmptyTrash({path("share/Trash")}, [] { return true; });
    settle();
    EXPECT_EQ(store->message(), L("清倒失败：") + zavorovu::errnoText(EIO));
}

TEST(FileActionsTrashFolders, TheHomeTrashThenEachMountsOwnWhereItExists) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    // The folders cover both forms a mount's Trash can take for user 1000, ".Trash-1000" and
    // ".Trash/1000". The one ending in 1001 belongs to another user and must be left out.
    std::filesystem::create_directories(base + "/disk one/.Trash-1000");
    std::filesystem::create_directories(base + "/shared/.Trash/1000");
    std::filesystem::create_directories(base + "/other/.Trash-1001");
    // The table escapes only blanks, tabs, line ends and backslashes: a vertical tab stays
    // as it is, inside the mount point.
    std::filesystem::create_directories(base + "/tab\vbed/.Trash-1000");
    // Written as the system's mount table is: a blank inside a mount point appears as the octal
    // escape \040, so "disk\040one" has to be read back as "disk one" before its Trash can be
    // found.
    const std::string mounts = "/dev/sda1 " + base + "/disk\\040one ext4 rw 0 0\n" + "/dev/sdb1 " + base +
                               "/shared ext4 rw 0 0\n" + "/dev/sdc1 " + base + "/other ext4 rw 0 0\n" +
                               "proc proc proc rw 0 0\n" + "/dev/sdd1 " + base + "/tab\vbed vfat rw 0 0\n";
    // The home Trash comes first, although the test never creates it. The others follow in the
    // order of the table. Splitting lines at any white space would cut the last mount point at its
    // vertical tab and lose it.
    EXPECT_EQ(FileActions::trashFolders("/home/u/.local/share/Trash", mounts, 1000, zavorovu::FileSystem::system()),
              (Paths{"/home/u/.local/share/Trash", base + "/disk one/.Trash-1000", base + "/shared/.Trash/1000",
                     base + "/tab\vbed/.Trash-1000"}));
}

// Compressing: what the archive holds (each entry's name and, for files, its bytes).
std::map<std::string, std::string> zipEntries(const std::string& archive) {
    // Keyed by name, so the order in which the archive stores its entries does not matter to a
    // comparison.
    std::map<std::string, std::string> entries;
    struct archive* reader = archive_read_new();
    // Only zip is enabled, so an archive in another format cannot be read and fails the test.
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, archive.c_str(), 1 << 16) != ARCHIVE_OK) {
        archive_read_free(reader);
        // ASSERT macros cannot be used in a function that returns a value. This marks the test as
        // failed and lets it go on with an empty map.
        ADD_FAILURE() << "no archive at " << archive;
        return entries;
    }
    archive_entry* entry = nullptr;
    // Whatever is not ARCHIVE_OK ends the loop, the end of the archive and an error alike. A
    // damaged archive therefore shows up as missing entries.
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        std::string bytes;
        // A link has a target instead of bytes. The arrow keeps it apart from a file that holds
        // the same text.
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            bytes = std::string("->") + archive_entry_symlink(entry);
        } else {
            char buffer[4096];
            // Returns 0 at the end of the entry and a negative value on an error, and both stop
            // the reading.
            for (la_ssize_t read; (read = archive_read_data(reader, buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, static_cast<std::size_t>(read));
        }
        entries[archive_entry_pathname(entry)] = bytes;
    }
    archive_read_free(reader);
    return entries;
}

// Adds a compress call that runs to its end and a search for staging folders left behind.
class CompressTest : public FileActionsTest {
protected:
    // Returns how often the callback ran. The tests expect 1 after success, failure, cancelling
    // and refusal alike.
    int compress(const Paths& paths) {
        int called = 0;
        actions->compress(paths, [&] { ++called; });
        settle();
        return called;
    }
    Paths staging(const std::string& folder) const {
        Paths found;
        for (const std::string& name : names(folder))
            if (name.starts_with(".veskadock-archive-")) found.push_back(name);
        return found;
    }
};

// Photos.zip and Photos 2.zip are taken: the archive is Photos 3.zip, with the folder
// at its top level; the folder is untouched and no staging folder stays.
TEST_F(CompressTest, ANameTakenCountsOnAndTheArchiveHoldsTheItemItself) {
    write("work/Photos/one.jpg", "jpeg");
    write("work/Photos/深/two.jpg", "second");
    // The target is relative and must go into the archive as a link, not as a second copy of
    // "one.jpg".
    std::filesystem::create_symlink("one.jpg", path("work/Photos/link"));
    write("work/Photos.zip", "first");
    write("work/Photos 2.zip", "second");
    EXPECT_EQ(compress({path("work/Photos")}), 1);
    EXPECT_EQ(store->message(), LF("已创建 %@，原文件保留。", "Photos 3.zip"));
    // Names start at the compressed folder itself, not at "work". Folders have entries of their
    // own, ending in a slash and holding nothing.
    EXPECT_EQ(zipEntries(path("work/Photos 3.zip")),
              (std::map<std::string, std::string>{{"Photos/", ""},
                                                  {"Photos/link", "->one.jpg"},
                                                  {"Photos/one.jpg", "jpeg"},
                                                  {"Photos/深/", ""},
                                                  {"Photos/深/two.jpg", "second"}}));
    EXPECT_EQ(read("work/Photos.zip"), "first");
    EXPECT_EQ(read("work/Photos/one.jpg"), "jpeg");
    EXPECT_EQ(staging("work"), Paths{});
    EXPECT_TRUE(names("PendingArchives").empty());
    EXPECT_TRUE(store->fileOperations().transfers().empty());
    EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
}

TEST_F(CompressTest, OneFileIsNamedWithoutItsExtensionSeveralByTheWordForArchive) {
    write("work/report.pdf", "pdf");
    write("work/b.txt", "b");
    write("work/docs/c.txt", "c");
    compress({path("work/report.pdf")});
    EXPECT_EQ(zipEntries(path("work/report.zip")), (std::map<std::string, std::string>{{"report.pdf", "pdf"}}));
    compress({path("work/report.pdf"), path("work/b.txt"), path("work/docs/c.txt")});
    EXPECT_EQ(store->message(), LF("已创建 %@，原文件保留。", L("归档") + ".zip"));
    // "c.txt" came from "work/docs" but lies at the top of the archive: several items are placed
    // side by side without their folders.
    EXPECT_EQ(zipEntries(path("work/" + L("归档") + ".zip")),
              (std::map<std::string, std::string>{{"report.pdf", "pdf"}, {"b.txt", "b"}, {"c.txt", "c"}}));
}

// A write that fails halfway, and a compress cancelled while it writes: no archive, no
// staging folder, the items as they were, and the user told which.
TEST_F(CompressTest, AFailedOrCancelledCompressLeavesNoArchiveAndNoStaging) {
    // Bytes that do not compress, so the archive is written in many blocks.
    std::string noise(3 << 20, '\0');
    std::uint32_t state = 1;
    // A fixed start gives the same bytes on each run, and the unsigned state wraps at 32 bits. The
    // first state is 1 * 1664525 + 1013904223 = 1015568748, whose top byte is 60. The top byte is
    // used because the low bits of such a sequence repeat after a few steps.
    for (char& byte : noise) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    write("work/big.bin", noise);
    // Starts the count of calls anew, so that writes made while preparing the files do not use up
    // the three.
    fileSystem.reset();
    fileSystem.failCall(3, ENOSPC, zavorovu::FileSystemCall::write);
    EXPECT_EQ(compress({path("work/big.bin")}), 1);
    // Confirms that the third write was reached and refused, so the missing archive below is the
    // result of that failure.
    EXPECT_TRUE(fileSystem.failed());
    EXPECT_EQ(store->message(), zavorovu::failureText(std::system_error(ENOSPC, std::generic_category())));
    EXPECT_EQ(staging("work"), Paths{});
    EXPECT_FALSE(std::filesystem::exists(path("work/big.zip")));
    fileSystem.reset();

    // Waits for copied bytes rather than a completed item: the batch is a single file, and the
    // cancel has to fall in the middle of it.
    reporting.onReport = [&] {
        const auto listed = store->fileOperations().transfers();
        if (!listed.empty() && listed.front().progress.copiedBytes > 0 && !listed.front().control->isCancelled())
            listed.front().control->cancel();
    };
    EXPECT_EQ(compress({path("work/big.bin")}), 1);
    EXPECT_EQ(store->message(), L("已取消。") + L("未创建压缩文件，原文件保留。"));
    // Neither "big.zip" nor a staging folder is left. The exact list would show anything else the
    // two attempts had dropped there.
    EXPECT_EQ(names("work"), (Paths{"big.bin", "docs"}));
    EXPECT_EQ(read("work/big.bin"), noise);
    EXPECT_TRUE(names("PendingArchives").empty());
    EXPECT_TRUE(store->fileOperations().transfers().empty());
}

// Without libarchive (not installed, or one lacking a function) Compress makes nothing,
// leaves nothing behind and tells which library it could not load.
TEST_F(CompressTest, WithoutTheLibraryNothingIsMadeAndTheLibraryIsNamed) {
    write("work/report.pdf", "pdf");
    // A name that cannot be loaded. The message repeats it, so the user can tell which library is
    // wanted.
    const ArchiveLibrary missing("libarchive.so.0-not-installed");
    actions = std::make_unique<FileActions>(*store, queue, missing);
    // The second attempt shows that the first left nothing that changes the outcome: no record, no
    // listed transfer and no count.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(compress({path("work/report.pdf")}), 1);
        EXPECT_EQ(store->message(), LF("压缩失败：无法载入 %@，原文件保留", "libarchive.so.0-not-installed"));
        EXPECT_EQ(names("work"), (Paths{"docs", "report.pdf"}));
        EXPECT_EQ(read("work/report.pdf"), "pdf");
        EXPECT_TRUE(names("PendingArchives").empty());
        EXPECT_TRUE(store->fileOperations().transfers().empty());
        EXPECT_EQ(store->fileOperations().fileTransfers(), 0);
    }
}

// A name is bytes: each goes into the archive exactly, marked UTF-8 only when it is
// UTF-8, whether it names the item itself or lies inside a compressed folder.
TEST_F(CompressTest, EveryNameGoesInAsItsBytesMarkedUtf8OnlyWhenItIsText) {
    // Plain ASCII needs no mark. The others without one are not valid UTF-8: a lone byte E9, good
    // text ended by FF, a lead byte C3 with nothing after it, and the encoding of a surrogate.
    const struct {
        std::string name;
        bool utf8;
    } cases[] = {
        {"plain.txt", false},        {"深.txt", true}, {"\xe9.txt", false},
        {"caf\xc3\xa9 \xff", false}, {"\xc3", false},  {"\xed\xa0\x80", false},
    };
    for (const auto& entry : cases) {
        // Prints the bytes escaped, since several of these names could not be shown as text.
        SCOPED_TRACE(testing::PrintToString(entry.name));
        // Clears the files and archives of the previous case, so that the archive gets its plain
        // name without a number.
        std::filesystem::remove_all(path("work/box"));
        write("work/box/" + entry.name, "x");
        ASSERT_EQ(compress({path("work/box/" + entry.name)}), 1);
        // "plain.txt" gives "plain". A name without a dot makes rfind return npos, and substr then
        // keeps the whole name.
        const std::string stem = entry.name.substr(0, entry.name.rfind('.'));
        EXPECT_EQ(test::zipNames(read("work/box/" + stem + ".zip")),
                  (std::vector<test::ZipName>{{entry.name, entry.utf8}}));

        write("work/box/inner/" + entry.name, "y");
        ASSERT_EQ(compress({path("work/box/inner")}), 1);
        // The folder's own entry is ASCII and stays unmarked even when the name inside it is
        // marked: the mark belongs to the entry, not to the archive.
        EXPECT_EQ(test::zipNames(read("work/box/inner.zip")),
                  (std::vector<test::ZipName>{{"inner/", false}, {"inner/" + entry.name, entry.utf8}}));
    }
}

TEST_F(CompressTest, NothingIsMadeWhileQuitting) {
    write("work/a.txt", "alpha");
    store->fileOperations().setFileOperationsClosing(true);
    store->setMessage("");
    // The callback still comes once, although nothing was queued, and the message stays empty.
    EXPECT_EQ(compress({path("work/a.txt")}), 1);
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(names("work"), (Paths{"a.txt", "docs"}));
}

}  // namespace
}  // namespace veskadock
