/*
 * Runs folder drops against real files in a temporary tree and compares the reported outcome with
 * what is on disk afterwards. Each test puts sources in the root of a fresh Folders and passes
 * them to DockFolderDrop::run, which copies or moves them into the folder, or to
 * DockFolderDrop::expected, which only foretells the result. The outcome counts items placed and
 * skipped, and keeps an error text and a cancelled flag apart from those counts. A name already
 * taken is a skip, not an error.
 */
#include "VeskaDock/drops/DockFolderDrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;
using zavorovu::FolderDropOperation;

// A temporary tree with the drop's folder and a separate data folder beside it. Member order
// matters: root is built from dir, and folder and data from root, so each must be declared after
// what it reads. The tree is deleted with dir, so paths taken from a Folders are of use only while
// it lives.
struct Folders {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string folder = root + "/Folder", data = root + "/data";
    zavorovu::MoveContext context{zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system(),
                                  zavorovu::VolumeIdentifier::system()};
    Folders() {
        fs::create_directories(folder);
        fs::create_directories(data);
    }
    // Writes a source into the root, not the drop's folder, and returns its full path. The
    // temporary stream closes at the end of its statement, so the text is on disk before a drop
    // reads it.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
    // proves that the file is there.
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(DockFolderDrop, CopiesIntoTheFolderAndKeepsTheSource) {
    Folders f;
    const auto source = f.file("report.txt", "quarterly");
    const auto outcome =
        DockFolderDrop::run({source}, f.folder, FolderDropOperation::copy, f.context, f.data, [] { return 0.0; });
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.placed, 1);
    EXPECT_EQ(Folders::read(f.folder + "/report.txt"), "quarterly");
    EXPECT_TRUE(fs::exists(source));
}

TEST(DockFolderDrop, MovesAndNeverOverwrites) {
    Folders f;
    const auto moved = f.file("a.txt", "new a");
    const auto clash = f.file("b.txt", "new b");
    // Takes the name b.txt in the folder beforehand, so of the two sources only a.txt can go in.
    // The skipped source must keep its own text, or the move would have lost "new b".
    std::ofstream(f.folder + "/b.txt") << "old b";
    const auto outcome =
        DockFolderDrop::run({moved, clash}, f.folder, FolderDropOperation::move, f.context, f.data, [] { return 0.0; });
    EXPECT_EQ(outcome.placed, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(Folders::read(f.folder + "/a.txt"), "new a");
    EXPECT_EQ(Folders::read(f.folder + "/b.txt"), "old b");
    EXPECT_EQ(Folders::read(clash), "new b");
}

TEST(DockFolderDrop, AMissingFolderRefusesTheWholeDrop) {
    Folders f;
    const auto source = f.file("a.txt", "a");
    // Nothing creates "nowhere", and the drop must report an error instead of making the folder
    // itself.
    const auto outcome = DockFolderDrop::run({source}, f.root + "/nowhere", FolderDropOperation::copy, f.context,
                                             f.data, [] { return 0.0; });
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(outcome.placed, 0);
    EXPECT_TRUE(fs::exists(source));
}

// Cancelling the drop's transfer stops it before the next item: what was placed stays,
// the rest stays with its source, and the outcome says it was cancelled, not failed.
TEST(DockFolderDrop, ACancelledTransferStopsBeforeTheNextItem) {
    Folders f;
    const auto a = f.file("a.txt", "a"), b = f.file("b.txt", "b");
    // The callback has to cancel the very control it belongs to, which does not exist yet when the
    // lambda is written. It reaches it through this pointer, which must be set before the run
    // reports a completed item.
    zavorovu::FileTransferControl* control = nullptr;
    zavorovu::FileTransferControl cancelling(
        [&](const zavorovu::FileTransferControl::Snapshot& snapshot) {
            // Cancels once the first item is complete. The isCancelled check keeps it to one
            // cancel, even if a snapshot with the same count is reported again.
            if (snapshot.completedItems == 1 && !control->isCancelled()) control->cancel();
        },
        [] { return 0.0; });
    control = &cancelling;
    const auto outcome =
        DockFolderDrop::run({a, b}, f.folder, FolderDropOperation::copy, f.context, f.data, cancelling);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.placed, 1);
    EXPECT_EQ(Folders::read(f.folder + "/a.txt"), "a");
    EXPECT_FALSE(fs::exists(f.folder + "/b.txt"));
    EXPECT_EQ(Folders::read(b), "b");

    // Uses the same control, which stays cancelled. The name b.txt is still free in the folder, so
    // only the cancellation can keep the file out.
    const auto late = DockFolderDrop::run({b}, f.folder, FolderDropOperation::copy, f.context, f.data, cancelling);
    EXPECT_TRUE(late.cancelled) << "a transfer cancelled before it starts places nothing";
    EXPECT_EQ(late.placed, 0);
    EXPECT_FALSE(fs::exists(f.folder + "/b.txt"));
}

// What a drop would do is known before anything moves, by the checks the run makes.
TEST(DockFolderDrop, TheExpectedOutcomeCountsTheNamesTheFolderHoldsAndTouchesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // names the folder holds already
        int placed;
        std::vector<std::string> skipped;
    } cases[] = {
        {"a free folder", {}, 2, {}},
        {"one name taken", {"b.txt"}, 1, {"b.txt"}},
        {"every name taken", {"b.txt", "a.txt"}, 0, {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so names taken in one do not count as taken in the next.
        Folders f;
        const auto a = f.file("a.txt", "new a");
        const auto b = f.file("b.txt", "new b");
        for (const auto& name : c.taken) std::ofstream(f.folder + "/" + name) << "old";
        const auto outcome = DockFolderDrop::expected({a, b}, f.folder, FolderDropOperation::move, f.context);
        EXPECT_TRUE(outcome.error.empty()) << c.name << ": " << outcome.error;
        EXPECT_EQ(outcome.placed, c.placed) << c.name;
        EXPECT_EQ(outcome.skipped, static_cast<int>(c.skipped.size())) << c.name;
        // Skipped names come in the order a, b, though the last case fills the folder with b.txt
        // first.
        EXPECT_EQ(outcome.skippedNames, c.skipped) << c.name;
        EXPECT_EQ(Folders::read(a), "new a") << c.name;
        EXPECT_EQ(Folders::read(b), "new b") << c.name;
        for (const auto& name : c.taken) EXPECT_EQ(Folders::read(f.folder + "/" + name), "old") << c.name;
    }

    // A source already in the folder clashes with its own name, so moving it there is foretold as
    // one skip and no placement.
    Folders f;
    const auto inside = f.folder + "/here.txt";
    std::ofstream(inside) << "here";
    const auto there = DockFolderDrop::expected({inside}, f.folder, FolderDropOperation::move, f.context);
    EXPECT_EQ(there.placed, 0) << "a file moved onto its own folder stays";
    EXPECT_EQ(there.skippedNames, std::vector<std::string>{"here.txt"});
    const auto nowhere =
        DockFolderDrop::expected({f.file("a.txt", "a")}, f.root + "/nowhere", FolderDropOperation::copy, f.context);
    EXPECT_FALSE(nowhere.error.empty());
    EXPECT_EQ(nowhere.placed, 0);
}

// File names are bytes: one that is no UTF-8 is moved or copied in under its exact name.
TEST(DockFolderDrop, ANameThatIsNoTextGoesInUnderItsExactName) {
    for (const FolderDropOperation operation : {FolderDropOperation::move, FolderDropOperation::copy}) {
        SCOPED_TRACE(operation == FolderDropOperation::move ? "move" : "copy");
        Folders f;
        // The byte E9 would have to be followed by continuation bytes in UTF-8, but a full stop
        // follows, so the name is not valid text. Converting it to text and back could change the
        // byte, and the file would then be missed or land under another name.
        const std::string name = "caf\xE9.txt";
        const auto source = f.file(name, "in Latin-1");
        const auto expected = DockFolderDrop::expected({source}, f.folder, operation, f.context);
        EXPECT_EQ(expected.placed, 1) << expected.error;
        const auto outcome = DockFolderDrop::run({source}, f.folder, operation, f.context, f.data, [] { return 0.0; });
        EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        EXPECT_EQ(outcome.placed, 1);
        EXPECT_EQ(Folders::read(f.folder + "/" + name), "in Latin-1");
        // The source must remain after a copy and be gone after a move.
        EXPECT_EQ(fs::exists(source), operation == FolderDropOperation::copy);
    }
}

}  // namespace
}  // namespace veskadock
