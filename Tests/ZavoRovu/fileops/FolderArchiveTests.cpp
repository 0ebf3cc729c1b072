#include "ZavoRovu/fileops/FolderArchive.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FolderArchiveFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace zavorovu {
namespace {

using test::DropFixture;
using Names = std::vector<std::string>;

// Stands in for the zip writer: the archive's bytes are the names of the items, so a
// test sees what went in; the file is made the way the real one makes it.
void listingWriter(const Names& items, const std::string& archive) {
    std::string text;
    for (const auto& item : items) text += std::filesystem::path(item).filename().string() + "\n";
    test::writeTextFile(archive, text);
}

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderArchive, TheBaseNameIsTheItemsNameWithoutItsExtensionOrTheWordForSeveral) {
    const struct {
        Names items;
        std::string base;
    } cases[] = {
        {{"/w/report.pdf"}, "report"}, {{"/w/Photos"}, "Photos"},          {{"/w/a.tar.gz"}, "a.tar"},
        {{"/w/.bashrc"}, ".bashrc"},   {{"/w/a", "/w/b", "/w/c"}, "归档"}, {{"/w/a.txt", "/w/b.txt"}, "归档"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderArchive::baseName(c.items, "归档"), c.base) << c.items.front();
}

// Photos.zip and Photos 2.zip are there: the new archive is Photos 3.zip, the folder
// is only read, and neither staging folder nor record stays.
TEST(FolderArchive, ANameTakenCountsOnAndNothingOfTheStagingStays) {
    DropFixture f;
    test::makeDirectoryAt(f.folder + "/Photos");
    test::writeTextFile(f.folder + "/Photos/one.jpg", "jpeg");
    test::writeTextFile(f.folder + "/Photos.zip", "first");
    test::writeTextFile(f.folder + "/Photos 2.zip", "second");
    EXPECT_EQ(FolderArchive::freeName(f.folder, "Photos", FileSystem::system()), "Photos 3.zip");

    const std::string made =
        FolderArchive::make({f.folder + "/Photos"}, "Photos", listingWriter, f.data, test::systemContext());
    EXPECT_EQ(made, f.folder + "/Photos 3.zip");
    EXPECT_EQ(test::readTextFile(made), "Photos\n");
    EXPECT_EQ(test::readTextFile(f.folder + "/Photos.zip"), "first");
    EXPECT_EQ(test::readTextFile(f.folder + "/Photos 2.zip"), "second");
    EXPECT_EQ(test::readTextFile(f.folder + "/Photos/one.jpg"), "jpeg");
    EXPECT_EQ(f.namesStartingWith(FolderArchive::stagingPrefix), Names{});
    EXPECT_EQ(test::directoryNames(FolderArchive::folder(f.data)), Names{});
}

// A name that someone takes while the archive is written is skipped, never replaced.
TEST(FolderArchive, ANameTakenWhileWritingIsSkipped) {
    DropFixture f;
    const auto writer = [&](const Names& items, const std::string& archive) {
        listingWriter(items, archive);
        test::writeTextFile(f.folder + "/a.zip", "theirs");
    };
    const std::string made = FolderArchive::make({f.target}, "a", writer, f.data, test::systemContext());
    EXPECT_EQ(made, f.folder + "/a 2.zip");
    EXPECT_EQ(test::readTextFile(f.folder + "/a.zip"), "theirs");
}

// A writer that fails or is stopped: the error comes through, no archive is published,
// and the staging folder with its partial archive and its record are gone.
TEST(FolderArchive, AFailedOrStoppedWriteLeavesNothingBehind) {
    for (const bool cancelled : {false, true}) {
        DropFixture f;
        const auto before = f.tree();
        const auto writer = [&](const Names& items, const std::string& archive) {
            listingWriter(items, archive);
            if (cancelled) throw CancellationError();
            throw std::system_error(ENOSPC, std::generic_category(), "write");
        };
        const std::string outcome =
            test::outcomeOf([&] { FolderArchive::make({f.target}, "a", writer, f.data, test::systemContext()); });
        EXPECT_EQ(outcome, cancelled ? "cancelled" : "errno " + std::to_string(ENOSPC));
        EXPECT_EQ(f.tree(), before) << cancelled;
        EXPECT_EQ(test::directoryNames(FolderArchive::folder(f.data)), Names{}) << cancelled;
    }
}

// Wherever the process dies, the next start's sweep leaves the user's folder as it was
// or with the whole archive, and nothing of the engine's.
TEST(FolderArchive, StagingFoldersLeftByACrashAreSweptAtTheNextStart) {
    std::unique_ptr<DropFixture> f;
    std::map<std::string, std::string> before;
    test::CrashLoop loop;
    loop.setUp = [&] {
        f = std::make_unique<DropFixture>();
        before = f->tree();
    };
    loop.operation = [&](FaultPoints& points) {
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        FolderArchive::make({f->target, f->folder}, "归档", listingWriter, f->data, context);
    };
    loop.check = [&](const std::string&) {
        const auto sweep = FolderArchive::sweep(f->data, test::systemContext());
        EXPECT_EQ(sweep.problems, Names{});
        EXPECT_EQ(sweep.active, 0);
        EXPECT_EQ(test::directoryNames(FolderArchive::folder(f->data)), Names{});
        auto tree = f->tree();
        for (const auto& [name, contents] : before) EXPECT_EQ(tree[name], contents) << name;
        if (tree.contains("drop/归档.zip")) {
            EXPECT_EQ(tree.at("drop/归档.zip"), "a.txt\ndrop\n");
            tree.erase("drop/归档.zip");
        }
        EXPECT_EQ(tree, before);
        EXPECT_EQ(FolderArchive::sweep(f->data, test::systemContext()), FolderArchive::Sweep{});
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), faults::archive::written), outcome.points.end());
}

TEST(FolderArchive, SweepKeepsWhatItDidNotMake) {
    DropFixture f;
    // What a crash while writing leaves, and then someone put a file of their own there.
    test::HookedFaultPoints points;
    points.onReach = [](std::string_view name) {
        if (name == faults::archive::written) throw std::runtime_error("stop");
    };
    MoveContext context = test::systemContext();
    context.faultPoints = &points;
    const auto writer = [&](const Names& items, const std::string& archive) {
        listingWriter(items, archive);
        test::writeTextFile(std::filesystem::path(archive).parent_path() / "note.txt", "mine");
    };
    EXPECT_THROW(FolderArchive::make({f.target}, "a", writer, f.data, context), std::runtime_error);
    const Names staging = f.namesStartingWith(FolderArchive::stagingPrefix);
    ASSERT_EQ(staging.size(), 1u);
    const Names records = test::directoryNames(FolderArchive::folder(f.data));
    ASSERT_EQ(records.size(), 1u);

    const auto sweep = FolderArchive::sweep(f.data, test::systemContext());
    EXPECT_EQ(sweep.problems, Names{records.front() + "：" + L("压缩暂存文件夹中有其他项目，已保留")});
    EXPECT_EQ(test::readTextFile(f.folder + "/" + staging.front() + "/note.txt"), "mine");
    EXPECT_EQ(sorted(test::directoryNames(f.folder + "/" + staging.front())), Names{"note.txt"})
        << "the partial archive goes; what is not the engine's stays";
}

}  // namespace
}  // namespace zavorovu
