/*
 * Drives the browser model through loads, changes, renames and shutdown, with time and background
 * work under the test's control. A load queues a read, draining the queue runs it, and the
 * scheduler then hands the result back to the model, which publishes the rows and arms a folder
 * watch. A watch event starts a quiet period on the same scheduler before the next read. The
 * fixture tests use a hand-fired watcher and an in-memory listing, while the last two tests use
 * real folders and kernel events.
 */
#include "VeskaDock/browser/StackBrowserModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {
namespace {

using zavorovu::BrowserEntry;
using zavorovu::BrowserReadRequest;

// Watches the test fires by hand.
class TestWatcher final : public FolderWatcher {
public:
    // Cancelling just clears the flag. The record stays in the watcher's list, so a test can tell
    // ended watches from live ones.
    struct Watch final : platform::Cancellable::Target {
        std::string folder;
        std::function<void(Event)> event;
        bool pending = true;
        void cancel() override { pending = false; }
        bool isPending() const override { return pending; }
    };

    platform::Cancellable watch(const std::string& folder, std::function<void(Event)> event) override {
        // An empty handle stands for a folder that can't be watched.
        if (refuse) return {};
        auto made = std::make_shared<Watch>();
        made->folder = folder;
        made->event = std::move(event);
        watches.push_back(made);
        // The handle holds a weak reference, so the list above is what keeps the watch alive.
        return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(made));
    }

    std::vector<std::string> live() const {
        std::vector<std::string> folders;
        for (const auto& watch : watches)
            if (watch->pending) folders.push_back(watch->folder);
        return folders;
    }

    void fire(Event event = Event::changed) {
        // Goes over a copy because a callback may lead the model to arm a new watch, which would
        // grow the list and invalidate the iteration. The pending flag is looked at just before
        // each call, so a watch cancelled by an earlier callback stays silent.
        for (const auto& watch : std::vector(watches))
            if (watch->pending) watch->event(event);
    }

    bool refuse = false;
    std::vector<std::shared_ptr<Watch>> watches;
};

BrowserEntry entry(const std::string& path) {
    BrowserEntry made;
    made.path = path;
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path becomes the
    // name.
    made.name = path.substr(path.rfind('/') + 1);
    return made;
}

BrowserReadRequest folderRequest(const std::string& folder, const std::string& query = "") {
    BrowserReadRequest request;
    request.directory = folder;
    request.sort = "name";
    request.query = query;
    return request;
}

std::vector<std::string> paths(const std::vector<BrowserEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& each : entries) result.push_back(each.path);
    return result;
}

// A model whose reads run when the test drains the queue, reading what the test lists.
class StackBrowserModelTest : public ::testing::Test {
protected:
    StackBrowserModel::Reader reader() {
        return [this](const BrowserReadRequest& request, const zavorovu::BrowserFiles::Cancelled& cancelled) {
            // Counted before the stop flag is asked, so a count that hasn't moved shows the reader
            // was not called at all.
            ++reads;
            seen.push_back(request);
            if (cancelled()) throw zavorovu::CancellationError();
            // A nonzero errno value makes the read fail the way a file system call would, with the
            // matching system message.
            if (failWith) throw std::system_error(failWith, std::generic_category());
            std::vector<BrowserEntry> rows;
            for (const auto& path : listing) rows.push_back(entry(path));
            return rows;
        };
    }

    // Runs the queued reads and hands their results back.
    void settle() {
        queue.drain();
        scheduler.runPending();
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.stack-browser",
                                      platform::InlineSerialQueue::Mode::onDrain};
    TestWatcher watcher;
    int reads = 0;
    int failWith = 0;
    // Requests in the order they were read, so the last one tells which load won.
    std::vector<BrowserReadRequest> seen;
    std::vector<std::string> listing{"/d/a", "/d/b"};
    // Declared last so that the scheduler, queue, watcher and the reader's data exist before the
    // model and outlive it.
    StackBrowserModel model{scheduler, queue, watcher, reader()};
};

TEST_F(StackBrowserModelTest, AReadPublishesItsRowsAndWatchesTheFolderAfterwards) {
    model.load(folderRequest("/d"));
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(watcher.live().empty()) << "watched only after its first good read";
    settle();
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(paths(model.entries()), (std::vector<std::string>{"/d/a", "/d/b"}));
    EXPECT_EQ(watcher.live(), std::vector<std::string>{"/d"});
    // A reference list watches nothing.
    BrowserReadRequest references;
    references.references = {"/x/1"};
    model.load(references);
    EXPECT_TRUE(model.entries().empty()) << "another listing empties the rows at once";
    // The old folder's watch ends with the load itself, before the new read has run.
    EXPECT_TRUE(watcher.live().empty());
    settle();
    EXPECT_TRUE(watcher.live().empty());
}

// Each case starts a second read and disturbs it before it can run. The listing changes to
// "/d/new" first, so the rows show whether a result was applied: the new path appears only where
// another load replaced the read.
TEST_F(StackBrowserModelTest, StaleResultsAreDropped) {
    const struct {
        const char* what;
        std::function<void(StackBrowserModel&)> between;
        bool loadingAfter;
    } cases[] = {
        {"a second load", [](StackBrowserModel& m) { m.load(folderRequest("/d", "b")); }, true},
        {"cancel", [](StackBrowserModel& m) { m.cancel(); }, false},
        {"stop", [](StackBrowserModel& m) { m.stop(); }, false},
        {"a rename of a path that is not listed", [](StackBrowserModel& m) { m.fileRenamed("/d/zz", "/d/yy"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model per case keeps one disturbance from affecting the next, while the queue,
        // watcher and reader data are shared.
        StackBrowserModel fresh{scheduler, queue, watcher, reader()};
        fresh.load(folderRequest("/d"));
        settle();
        listing = {"/d/new"};
        fresh.load(folderRequest("/d", "x"));
        c.between(fresh);
        EXPECT_EQ(fresh.loading(), c.loadingAfter);
        // The first read finds its stop flag and ends; only a newer one is applied.
        queue.drain();
        scheduler.runPending();
        if (c.loadingAfter) {
            EXPECT_EQ(paths(fresh.entries()), std::vector<std::string>{"/d/new"});
            EXPECT_EQ(seen.back().query, "b");
        } else {
            EXPECT_EQ(paths(fresh.entries()), (std::vector<std::string>{"/d/a", "/d/b"}))
                << "the old rows stay, the stale read is dropped";
        }
        EXPECT_FALSE(fresh.loading());
        if (std::string(c.what) == "stop") {
            EXPECT_FALSE(fresh.watching());
        }
        // Put back for the next case, whose first load expects the two original rows.
        listing = {"/d/a", "/d/b"};
    }
}

TEST_F(StackBrowserModelTest, ASearchKeepsTheRowsUntilItsResultAndTheSelectionFollowsWhatIsStillListed) {
    model.load(folderRequest("/d"));
    settle();
    model.setSelection({"/d/a", "/d/b"});
    listing = {"/d/b"};
    model.load(folderRequest("/d", "b"));
    // Same folder with another query, so the rows aren't emptied at once as they are for a
    // different listing.
    EXPECT_EQ(model.entries().size(), 2u) << "the rows stay while the filtered read runs";
    EXPECT_EQ(model.selection().size(), 2u);
    settle();
    EXPECT_EQ(paths(model.entries()), std::vector<std::string>{"/d/b"});
    EXPECT_EQ(model.selection(), std::set<std::string>{"/d/b"});
    // A failed read empties rows and selection and shows why.
    failWith = ENOENT;
    model.load(folderRequest("/d", "b"));
    settle();
    EXPECT_TRUE(model.entries().empty());
    EXPECT_TRUE(model.selection().empty());
    EXPECT_EQ(model.error(), "No such file or directory");
    failWith = 0;
    model.load(folderRequest("/d"));
    // Checked before settling: starting a load clears the old error, without waiting for its
    // result.
    EXPECT_EQ(model.error(), "");
}

TEST_F(StackBrowserModelTest, ABurstOfChangesGivesOneReadQuarterOfASecondAfterTheLast) {
    model.load(folderRequest("/d"));
    settle();
    ASSERT_EQ(reads, 1);
    // Events come at 0, 0.01 and so on up to 0.09 s, and each restarts the wait. The clock then
    // stands at 0.10 s.
    for (int i = 0; i < 10; ++i) {
        watcher.fire();
        scheduler.advance(0.01);
    }
    // The last change came at 0.09 s.
    scheduler.advance(0.23);
    queue.drain();
    EXPECT_EQ(reads, 1) << "still within the quiet time after the last change";
    scheduler.advance(0.02);
    queue.drain();
    scheduler.runPending();
    EXPECT_EQ(reads, 2);
    // A further second brings no more reads, so the burst left no second timer behind.
    scheduler.advance(1);
    queue.drain();
    EXPECT_EQ(reads, 2);
}

TEST_F(StackBrowserModelTest, AFolderThatWentIsReadAgainAndWatchedOnlyOnceItCanBeListed) {
    model.load(folderRequest("/d"));
    settle();
    watcher.fire(FolderWatcher::Event::folderGone);
    EXPECT_TRUE(watcher.live().empty());
    // The directory is still remembered after its watch has ended, and the delayed read below goes
    // back to it.
    EXPECT_EQ(model.watchedDirectory(), "/d");
    failWith = ENOENT;
    scheduler.advance(0.25);
    settle();
    EXPECT_EQ(model.error(), "No such file or directory");
    EXPECT_TRUE(watcher.live().empty()) << "a failed read arms nothing";
    failWith = 0;
    model.load(folderRequest("/d"));
    settle();
    EXPECT_EQ(watcher.live(), std::vector<std::string>{"/d"});
    // A folder that cannot be watched is listed all the same.
    model.stop();
    watcher.refuse = true;
    model.load(folderRequest("/e"));
    settle();
    // The test reader returns its fixed listing for any folder, so the count alone matters here.
    EXPECT_EQ(paths(model.entries()).size(), 2u);
    EXPECT_FALSE(model.watching());
    EXPECT_EQ(model.watchedDirectory(), "/e");
}

TEST_F(StackBrowserModelTest, ARenameFollowsThePathInRowsSelectionAndReferences) {
    BrowserReadRequest references;
    references.references = {"/d/a", "/d/b"};
    references.sort = "manual";
    model.load(references);
    settle();
    model.setSelection({"/d/a"});
    model.fileRenamed("/d/a", "/d/a2");
    EXPECT_EQ(paths(model.entries()), (std::vector<std::string>{"/d/a2", "/d/b"}));
    EXPECT_EQ(model.entries()[0].name, "a2");
    EXPECT_EQ(model.selection(), std::set<std::string>{"/d/a2"});
    // The stored request is rewritten too; otherwise the next load of it would ask for the old
    // path.
    EXPECT_EQ(model.request()->references, (std::vector<std::string>{"/d/a2", "/d/b"}));
    // The same path changes nothing and leaves a running read alone.
    model.load(*model.request());
    model.fileRenamed("/d/b", "/d/b");
    EXPECT_TRUE(model.loading());
}

TEST_F(StackBrowserModelTest, AClosedModelTakesNoResult) {
    auto closing = std::make_unique<StackBrowserModel>(scheduler, queue, watcher, reader());
    closing->load(folderRequest("/d"));
    // Destroyed while its read is still queued, so neither the drain nor the delivery may touch
    // the model.
    closing.reset();
    settle();
    EXPECT_EQ(reads, 0) << "the read that was queued finds its stop flag and lists nothing";
}

// On a real folder: files made in a burst are listed by one read a quarter of a second
// after the last of them.
TEST(StackBrowserModelOnFiles, ABurstOfNewFilesIsListedByOneReadAfterTheLast) {
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    // This queue isn't in the drain mode of the fixture, so the test never drains it and only runs
    // the scheduler.
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.stack-browser"};
    InotifyFolderWatcher watcher;
    int reads = 0;
    const StackBrowserModel::Reader files = StackBrowserModel::filesReader(zavorovu::FileSystem::system());
    StackBrowserModel model{scheduler, queue, watcher,
                            [&](const BrowserReadRequest& request, const zavorovu::BrowserFiles::Cancelled& cancelled) {
                                ++reads;
                                return files(request, cancelled);
                            }};
    model.load(folderRequest(folder));
    scheduler.runPending();
    // Without a live watch the new files would raise no events and the later counts would mean
    // nothing.
    ASSERT_TRUE(model.watching());
    for (int i = 0; i < 10; ++i) {
        std::ofstream(folder + "/file " + std::to_string(i)) << i;
        // Lets the watcher read the kernel's event before the clock moves on, so each file
        // restarts the wait at its own time.
        QCoreApplication::processEvents();
        scheduler.advance(0.01);
    }
    // The last file came at 0.09 s, so the read is due at 0.34 s. This step reaches 0.30 s and the
    // next one 0.35 s.
    scheduler.advance(0.2);
    EXPECT_EQ(reads, 1);
    scheduler.advance(0.05);
    scheduler.runPending();
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(model.entries().size(), 10u);
    // With single digits, name order is the same whether compared as text or as numbers.
    EXPECT_EQ(model.entries()[2].name, "file 2");
    EXPECT_EQ(model.entries()[9].name, "file 9");
}

// The kernel's watch of a real folder: a new file is told, and so is the folder's move.
TEST(InotifyFolderWatcher, TellsOfNewEntriesAndOfTheFolderGoing) {
    QTemporaryDir root;
    const std::string folder = root.path().toStdString() + "/watched";
    std::filesystem::create_directory(folder);
    InotifyFolderWatcher watcher;
    std::vector<FolderWatcher::Event> events;
    platform::Cancellable watch = watcher.watch(folder, [&](FolderWatcher::Event event) { events.push_back(event); });
    ASSERT_TRUE(watch.isPending());
    std::ofstream(folder + "/new.txt") << "x";
    // The kernel queues the event with the change itself: one pass of the loop reads it.
    QCoreApplication::processEvents();
    ASSERT_FALSE(events.empty());
    // Creating and writing one file can raise several events, so the first is checked and not
    // their number.
    EXPECT_EQ(events.front(), FolderWatcher::Event::changed);
    // The new name is still inside the temporary directory, so it is removed with it.
    std::filesystem::rename(folder, folder + "-moved");
    QCoreApplication::processEvents();
    EXPECT_EQ(events.back(), FolderWatcher::Event::folderGone);
    // The watch ends by itself once the folder has gone, with no cancel from the caller.
    EXPECT_FALSE(watch.isPending());
    EXPECT_FALSE(watcher.watch(root.path().toStdString() + "/missing", [](FolderWatcher::Event) {}).isPending());
}

}  // namespace
}  // namespace veskadock
