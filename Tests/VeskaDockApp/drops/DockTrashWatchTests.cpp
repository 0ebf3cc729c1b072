#include "VeskaDock/drops/DockTrashWatch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/store/DockTrashState.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;

// Folder changes the test tells of: the folders watched now, and their callbacks.
class TestFolderChanges final : public FolderChanges {
public:
    struct Watch final : platform::Cancellable::Target {
        std::string folder;
        std::function<void()> changed;
        bool pending = true;
        void cancel() override { pending = false; }
        bool isPending() const override { return pending; }
    };

    platform::Cancellable watch(const std::string& folder, std::function<void()> changed) override {
        // A folder the kernel will not watch: a handle that is not pending.
        if (refuse) return {};
        auto made = std::make_shared<Watch>();
        made->folder = folder;
        made->changed = std::move(changed);
        watches.push_back(made);
        return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(made));
    }

    // The folders watched now.
    std::vector<std::string> live() const {
        std::vector<std::string> folders;
        for (const auto& watch : watches)
            if (watch->pending) folders.push_back(watch->folder);
        return folders;
    }
    // Tells every watch of a change, as the kernel does, live or not.
    void change() {
        for (const auto& watch : std::vector(watches)) watch->changed();
    }

    std::vector<std::shared_ptr<Watch>> watches;
    bool refuse = false;
};

struct Harness {
    QTemporaryDir dir;
    std::string data = dir.path().toStdString() + "/share";
    std::string trash = data + "/Trash";
    std::string files = trash + "/files";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    DockTrashState state;
    TestFolderChanges changes;
    // The other volumes' Trashes the system lists now.
    std::vector<std::string> volumes;
    DockTrashWatch watch{state, zavorovu::FileSystem::system(), scheduler, changes, trash, [this] { return volumes; }};

    Harness() { fs::create_directories(data); }
    void put(const std::string& name) {
        fs::create_directories(files);
        std::ofstream(files + "/" + name) << "x";
    }
    // A change the watched folder tells of, and the read it brings.
    void changed() {
        changes.change();
        scheduler.advance(0);
    }
};

TEST(DockTrashWatch, TheTrashShowsFullWhileItsFilesFolderHoldsAnything) {
    Harness h;
    h.put("report.txt");
    h.watch.watch(true);
    EXPECT_TRUE(h.state.trashFull()) << "read at once";
    EXPECT_EQ(h.state.trashArtworkReadable(), true);
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.files});

    fs::remove(h.files + "/report.txt");
    h.changed();
    EXPECT_FALSE(h.state.trashFull()) << "emptied";
    std::ofstream(h.files + "/.DS_Store") << "x";
    h.changed();
    EXPECT_FALSE(h.state.trashFull()) << "what a file manager keeps there counts as nothing";
    h.put("notes");
    h.changed();
    EXPECT_TRUE(h.state.trashFull());
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.files}) << "one watch all along";
}

// Nothing is read between changes: no timer stays behind a read.
TEST(DockTrashWatch, NothingRunsWhileNothingChanges) {
    Harness h;
    h.put("a");
    h.watch.watch(true);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
    h.scheduler.advance(3600);
    fs::remove(h.files + "/a");
    h.scheduler.advance(3600);
    EXPECT_TRUE(h.state.trashFull()) << "no read without a change";
    // A burst of changes is one read.
    h.changes.change();
    h.changes.change();
    EXPECT_TRUE(h.state.trashFull()) << "read after the burst, not inside it";
    h.scheduler.advance(0);
    EXPECT_FALSE(h.state.trashFull());
}

// A home without a Trash yet: empty, and its coming is watched from the nearest folder.
TEST(DockTrashWatch, ATrashMadeLaterIsFollowedFromTheFolderAboveIt) {
    Harness h;
    h.watch.watch(true);
    EXPECT_FALSE(h.state.trashFull());
    EXPECT_EQ(h.state.trashArtworkReadable(), true);
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.data});
    fs::create_directories(h.trash + "/info");
    h.changed();
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.trash});
    h.put("moved-here.txt");
    h.changed();
    EXPECT_TRUE(h.state.trashFull());
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.files});

    // Emptied by removing its folders: watched from above again.
    fs::remove_all(h.trash);
    h.changed();
    EXPECT_FALSE(h.state.trashFull());
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.data});
}

TEST(DockTrashWatch, OffOrUnreadableTheTrashShowsEmptyAndIsNotWatched) {
    Harness h;
    h.put("a");
    h.watch.watch(true);
    ASSERT_TRUE(h.state.trashFull());
    h.watch.watch(false);
    EXPECT_FALSE(h.state.trashFull());
    EXPECT_EQ(h.state.trashArtworkReadable(), std::nullopt);
    EXPECT_TRUE(h.changes.live().empty());
    h.changed();
    EXPECT_FALSE(h.state.trashFull()) << "a change after the watch stopped reads nothing";

    // "files" is no folder: the Trash cannot be read.
    fs::remove_all(h.files);
    std::ofstream(h.files) << "not a folder";
    h.watch.watch(true);
    EXPECT_FALSE(h.state.trashFull());
    EXPECT_EQ(h.state.trashArtworkReadable(), false);
    EXPECT_TRUE(h.changes.live().empty());
}

// A Trash that cannot be read is read again after 3 s, the wait doubling up to 60 s, and
// shows full once a read finds it readable and holding something.
TEST(DockTrashWatch, AnUnreadableTrashIsReadAgainLessAndLessOftenUntilItCanBe) {
    struct Case {
        double fixedAt;  // when the Trash becomes readable
        double seenAt;   // the read that finds it so
    };
    // Reads at 3, 9, 21, 45, 93, then every 60 s.
    for (const Case& each : {Case{0.5, 3}, Case{21.5, 45}, Case{93.5, 153}, Case{153.5, 213}}) {
        SCOPED_TRACE(each.seenAt);
        Harness h;
        fs::create_directories(h.trash);
        std::ofstream(h.files) << "not a folder";
        h.watch.watch(true);
        ASSERT_EQ(h.state.trashArtworkReadable(), false);
        h.scheduler.advance(each.fixedAt);
        fs::remove(h.files);
        h.put("report.txt");
        h.scheduler.advance(each.seenAt - each.fixedAt - 0.1);
        EXPECT_FALSE(h.state.trashFull()) << "not read yet";
        h.scheduler.advance(0.1);
        EXPECT_TRUE(h.state.trashFull());
        EXPECT_EQ(h.state.trashArtworkReadable(), true);
        EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.files}) << "watched again";
        EXPECT_EQ(h.scheduler.pendingCount(), 0u) << "no more waits";
    }
}

// A folder the system will not watch is read every 3 s instead.
TEST(DockTrashWatch, ATrashThatCannotBeWatchedIsReadOnATimer) {
    Harness h;
    h.changes.refuse = true;
    h.put("a");
    h.watch.watch(true);
    ASSERT_TRUE(h.state.trashFull());
    fs::remove(h.files + "/a");
    h.scheduler.advance(2.9);
    EXPECT_TRUE(h.state.trashFull());
    h.scheduler.advance(0.1);
    EXPECT_FALSE(h.state.trashFull());
    h.watch.watch(false);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u) << "off: nothing runs";
}

// Every volume's Trash counts: the item shows full while any of them holds something, and
// each is watched, from the Trash itself until it has a "files" folder. A volume's Trash
// that cannot be listed counts as empty and leaves the home Trash readable; one no longer
// listed (its volume unmounted) is no longer watched.
TEST(DockTrashWatch, EveryVolumesTrashCountsAndIsWatched) {
    Harness h;
    const std::string volume = h.dir.path().toStdString() + "/media/stick/.Trash-1000";
    const std::string other = h.dir.path().toStdString() + "/srv/.Trash/1000";
    fs::create_directories(volume);
    fs::create_directories(h.files);
    h.volumes = {volume, other};
    fs::create_directories(other + "/files");
    h.watch.watch(true);
    EXPECT_FALSE(h.state.trashFull());
    EXPECT_EQ(h.watch.watchedVolumes(), (std::vector<std::string>{volume, other + "/files"}));
    EXPECT_EQ(h.changes.live(), (std::vector<std::string>{h.files, volume, other + "/files"}));

    fs::create_directories(volume + "/files");
    std::ofstream(volume + "/files/photo.jpg") << "x";
    h.changed();
    EXPECT_TRUE(h.state.trashFull()) << "a file trashed on the stick";
    EXPECT_EQ(h.watch.watchedVolumes(), (std::vector<std::string>{volume + "/files", other + "/files"}));
    h.put("report.txt");
    fs::remove(volume + "/files/photo.jpg");
    h.changed();
    EXPECT_TRUE(h.state.trashFull()) << "the home Trash alone";
    fs::remove(h.files + "/report.txt");
    std::ofstream(other + "/files/.localized") << "x";
    h.changed();
    EXPECT_FALSE(h.state.trashFull()) << "what a file manager keeps there counts as nothing";

    std::ofstream(other + "/files/kept") << "x";
    fs::remove_all(volume + "/files");
    std::ofstream(volume + "/files") << "not a folder";
    h.changed();
    EXPECT_TRUE(h.state.trashFull());
    EXPECT_EQ(h.state.trashArtworkReadable(), true) << "one volume's Trash unreadable";
    EXPECT_EQ(h.watch.watchedVolumes(), (std::vector<std::string>{other + "/files"}));

    h.volumes = {volume};
    h.changed();
    EXPECT_FALSE(h.state.trashFull()) << "the volume holding something went";
    EXPECT_TRUE(h.watch.watchedVolumes().empty());
    EXPECT_EQ(h.changes.live(), std::vector<std::string>{h.files});
    h.watch.watch(false);
    EXPECT_TRUE(h.changes.live().empty());
}

// A volume's Trash the system will not watch is read every 3 s; the home one, watched,
// sets no timer of its own.
TEST(DockTrashWatch, AVolumesTrashThatCannotBeWatchedIsReadOnATimer) {
    Harness h;
    const std::string volume = h.dir.path().toStdString() + "/media/stick/.Trash-1000";
    fs::create_directories(volume + "/files");
    h.volumes = {volume};
    h.put("a");
    fs::remove(h.files + "/a");
    h.watch.watch(true);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
    // The volume's Trash is listed again; its watch is refused from now on.
    h.changes.refuse = true;
    h.volumes = {volume, volume + "-again"};
    fs::create_directories(volume + "-again/files");
    h.changed();
    std::ofstream(volume + "-again/files/b") << "x";
    h.scheduler.advance(2.9);
    EXPECT_FALSE(h.state.trashFull());
    h.scheduler.advance(0.1);
    EXPECT_TRUE(h.state.trashFull());
    h.watch.watch(false);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u) << "off: nothing runs";
}

// Only what a file manager keeps there leaves the Trash empty, whatever else comes first
// or last; a folder not there is told as such.
TEST(DockTrashWatch, AnEntryCountsUnlessAFileManagerKeepsItThere) {
    const struct {
        std::vector<std::string> names;
        bool full;
    } cases[] = {
        {{}, false},
        {{".DS_Store"}, false},
        {{".localized"}, false},
        {{".DS_Store", ".localized"}, false},
        {{".DS_Store", ".localized", "report.txt"}, true},
        {{".hidden"}, true},
        {{"a", "b", "c"}, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string files = dir.path().toStdString() + "/files";
        fs::create_directories(files);
        for (const std::string& name : c.names) std::ofstream(files + "/" + name) << "x";
        EXPECT_EQ(DockTrashWatch::holdsEntries(zavorovu::FileSystem::system(), files), c.full)
            << testing::PrintToString(c.names);
    }
    QTemporaryDir dir;
    int error = 0;
    EXPECT_EQ(DockTrashWatch::holdsEntries(zavorovu::FileSystem::system(), dir.path().toStdString() + "/none", &error),
              std::nullopt);
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace veskadock
