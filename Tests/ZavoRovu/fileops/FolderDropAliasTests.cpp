/*
 * Tests how an alias is put in place: make writes a record, builds the link in a staging folder
 * beside the target and publishes it by a rename, and sweep clears up after a make that was cut
 * off. Crash loops stop make at its fault points, and in one test at single file-system calls,
 * then hand the result to expectSwept. The other tests cover a sync that fails after publishing,
 * records still under a temporary name, and staging folders that hold someone else's files.
 */
#include "ZavoRovu/fileops/FolderDropAlias.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FolderDropAliasFaults.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderMoveFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/localization/Localization.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace zavorovu {
namespace {

using test::DropFixture;

// A drop fixture whose target name is free.
std::unique_ptr<DropFixture> freeTarget() {
    // The fixture starts with an item at the target, and it is removed here because make is to
    // publish under a free name. The pointer lets a crash loop replace the whole fixture.
    auto f = std::make_unique<DropFixture>();
    EXPECT_EQ(::unlink(f->target.c_str()), 0);
    return f;
}

// What a crash of make leaves, once swept: no staging folder, no record, the alias at
// the target or no alias; and a second sweep that changes nothing.
void expectSwept(const DropFixture& f) {
    const auto sweep = FolderDropAlias::sweep(f.data, test::systemContext());
    EXPECT_EQ(sweep.problems, std::vector<std::string>{});
    // A make that was cut off must no longer count as running, or its leftovers would stay for
    // good.
    EXPECT_EQ(sweep.active, 0);
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(FolderDropAlias::folder(f.data)), std::vector<std::string>{});
    const auto tree = f.tree();
    EXPECT_EQ(tree.at("sources/a.txt"), "new");
    // Both outcomes are allowed, since the crash may come before or after the publishing rename.
    // If the name exists, it has to be the finished link, which tree shows as "->" and its
    // destination.
    if (tree.contains("drop/a.txt")) {
        EXPECT_EQ(tree.at("drop/a.txt"), "->" + f.source);
    }
    // A result equal to a default Sweep means that the first run left nothing to do.
    EXPECT_EQ(FolderDropAlias::sweep(f.data, test::systemContext()), FolderDropAlias::Sweep{});
    EXPECT_EQ(f.tree(), tree);
}

// The snapshot is read through the real file system, not the context's, so these calls are neither
// crash points nor subject to injected failures.
void makeAlias(const DropFixture& f, const MoveContext& context) {
    FolderDropAlias::make(f.source, FileEntrySnapshot::read(f.source, FileSystem::system()), f.target, nullptr, f.data,
                          context);
}

TEST(FolderDropAlias, StagingFoldersLeftByACrashAreSweptAtTheNextStart) {
    std::unique_ptr<DropFixture> f;
    test::CrashLoop loop;
    loop.setUp = [&] { f = freeTarget(); };
    loop.operation = [&](FaultPoints& points) {
        MoveContext context = test::systemContext();
        context.faultPoints = &points;
        makeAlias(*f, context);
    };
    loop.check = [&](const std::string&) { expectSwept(*f); };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    // Without this check the loop would also pass if make ended before it ever made a link.
    EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), faults::alias::linkMade), outcome.points.end());
}

// Every file-system call until the record is on disk is a place to crash, and a write
// passes on a few bytes at a time: a crash between its first pieces is what would tear
// a record written in place.
TEST(FolderDropAlias, ACrashWhileTheRecordIsMadeLeavesNoneOrAWholeOne) {
    std::unique_ptr<DropFixture> f;
    test::CrashLoop loop;
    loop.setUp = [&] { f = freeTarget(); };
    loop.operation = [&](FaultPoints& points) {
        // While this is true each file-system call is a crash point; once the record is written,
        // only the named points remain.
        bool writing = true;
        test::HookedFaultPoints named;
        named.onReach = [&](std::string_view name) {
            // The point is passed on first, so a crash at recordWritten itself still happens
            // before the flag changes.
            points.reach(name);
            if (name == faults::alias::recordWritten) writing = false;
        };
        FailingFileSystem fs;
        // The id alone has 36 characters, so at 8 bytes a call the record needs at least five
        // writes, and a crash can fall between them.
        fs.maximumWrite = 8;
        const auto callPoint = test::callPoints(points);
        fs.beforeCall = [&](FileSystemCall call) {
            if (writing) callPoint(call);
        };
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        context.faultPoints = &named;
        makeAlias(*f, context);
    };
    loop.check = [&](const std::string&) {
        const std::string folder = FolderDropAlias::folder(f->data);
        for (const auto& name : test::directoryNames(folder)) {
            // Only the final name promises a whole record; one under a temporary name may be torn.
            if (!name.ends_with(".json")) continue;
            // With exceptions switched off, torn text gives a discarded value that is not an
            // object, so the test reports the file's name and does not stop with a parse error.
            const auto json = nlohmann::json::parse(test::readTextFile(folder + "/" + name), nullptr, false);
            EXPECT_TRUE(json.is_object() && json.contains("parentIdentity")) << name << " is torn";
        }
        // This has to come after the look at the records, because the sweep deletes them.
        expectSwept(*f);
    };
    const auto outcome = test::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    for (const std::string_view point :
         {faults::alias::recordCreated, faults::alias::recordTemporaryWritten, faults::alias::recordPublished,
          faults::alias::recordWritten, faults::alias::linkMade})
        EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), point), outcome.points.end()) << point;
    // More than two writes prove that the record really went out in pieces.
    EXPECT_GT(std::count(outcome.points.begin(), outcome.points.end(), "write"), 2);
}

// An alias whose folder cannot be synced after the publishing rename is in place: the
// caller hears of it as made, with a warning, and its record stays for the next start.
TEST(FolderDropAlias, AnAliasWhoseNameIsNotDurableIsMadeWithAWarning) {
    for (const bool throughThePlan : {false, true}) {
        SCOPED_TRACE(throughThePlan ? "through the drop plan" : "alone");
        const auto f = freeTarget();
        FailingFileSystem fs;
        test::HookedFaultPoints points;
        points.onReach = [&](std::string_view name) {
            // Arming the failure only at this point lets the earlier syncs succeed. The rename has
            // already happened, so just the sync that follows it fails.
            if (name == faults::folderMove::renamed) fs.failCall(1, EIO, FileSystemCall::fsync);
        };
        MoveContext context = test::systemContext();
        context.fileSystem = &fs;
        context.faultPoints = &points;
        const auto state = FileEntrySnapshot::read(f->source, FileSystem::system());
        std::optional<std::string> warning;
        // outcomeOf turns an exception into text, so "ok" below means that the failed sync did not
        // surface as an error.
        const std::string outcome = test::outcomeOf([&] {
            if (throughThePlan) {
                const auto result = FolderDropPlan::transfer(f->source, state, f->target, FolderDropOperation::alias,
                                                             nullptr, f->data, context);
                EXPECT_EQ(result.destination, f->target);
                warning = result.durabilityWarning;
            } else {
                const auto result = FolderDropAlias::make(f->source, state, f->target, nullptr, f->data, context);
                EXPECT_EQ(result.url, f->target);
                warning = result.durabilityWarning;
            }
        });
        EXPECT_EQ(outcome, "ok");
        // Proves that the injected failure was hit; otherwise the run would say nothing about the
        // warning.
        EXPECT_TRUE(fs.failed());
        EXPECT_EQ(warning, LF("替身已创建，但文件夹未能同步到磁盘，下次启动时会再核对：%@", ::strerrordesc_np(EIO)));
        EXPECT_EQ(f->tree().at("drop/a.txt"), "->" + f->source);
        EXPECT_EQ(f->namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});
        EXPECT_EQ(test::directoryNames(FolderDropAlias::folder(f->data)).size(), 1u);

        const auto sweep = FolderDropAlias::sweep(f->data, test::systemContext());
        // What is removed is the leftover record; the published alias stays.
        EXPECT_EQ(sweep.removed, 1);
        EXPECT_EQ(sweep.problems, std::vector<std::string>{});
        expectSwept(*f);
        // expectSwept also accepts a missing alias, so its presence is checked separately.
        EXPECT_EQ(f->tree().at("drop/a.txt"), "->" + f->source);
    }
}

// A record a crash left under its temporary name named no staging folder yet; one
// still being written is left to its writer.
TEST(FolderDropAlias, SweepRemovesUnpublishedRecordsUnlessBeingWritten) {
    DropFixture f;
    const std::string folder = FolderDropAlias::folder(f.data);
    std::filesystem::create_directories(folder);
    const std::string torn = Uuid::random().text() + ".tmp";
    test::writeTextFile(folder + "/" + torn, "{\"id\":");
    const std::string busy = Uuid::random().text() + ".tmp";
    test::writeTextFile(folder + "/" + busy, "");
    // A flock belongs to the open file description, so this lock also stands against a sweep in
    // the same process that opens the file itself.
    const int held = ::open((folder + "/" + busy).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto before = f.tree();
    const auto sweep = FolderDropAlias::sweep(f.data, test::systemContext());
    EXPECT_EQ(sweep.problems, std::vector<std::string>{});
    EXPECT_EQ(sweep.removed, 1);
    // The locked temporary record is left alone but not counted as active.
    EXPECT_EQ(sweep.active, 0);
    EXPECT_EQ(test::directoryNames(folder), std::vector<std::string>{busy});
    ::close(held);
    // Closing the descriptor released the lock, so the file now counts as abandoned and goes.
    EXPECT_EQ(FolderDropAlias::sweep(f.data, test::systemContext()).removed, 1);
    EXPECT_EQ(FolderDropAlias::sweep(f.data, test::systemContext()), FolderDropAlias::Sweep{});
    EXPECT_EQ(test::directoryNames(folder), std::vector<std::string>{});
    // Both records have gone since the snapshot was taken, yet the trees must be equal: sweeping
    // touches nothing in the user's folders.
    EXPECT_EQ(f.tree(), before);
}

TEST(FolderDropAlias, SweepKeepsWhatItDidNotMake) {
    DropFixture f;
    // What a crash right after the staging folder was made leaves, and then someone
    // put a file of their own in that folder.
    const auto id = Uuid::random();
    // The record holds only the id and the parent, and the staging path follows from the two; the
    // folder and the record therefore have to use the same id.
    const std::string staging = f.folder + "/" + FolderDropAlias::stagingPrefix + id.text();
    test::makeDirectoryAt(staging);
    test::writeTextFile(staging + "/note.txt", "mine");
    test::makeDirectoryAt(f.data);
    test::makeDirectoryAt(FolderDropAlias::folder(f.data));
    // The handwritten record needs the folder's real identity, so that the foreign file is the
    // reason for keeping the staging folder.
    const auto identity = FileEntryIdentity::read(f.folder, FileSystem::system());
    test::writeTextFile(FolderDropAlias::folder(f.data) + "/" + id.text() + ".json",
                        "{\"id\":\"" + id.text() + "\",\"parent\":\"" + f.folder +
                            "\",\"parentIdentity\":" + identity.toJson().dump() + "}");
    const auto sweep = FolderDropAlias::sweep(f.data, test::systemContext());
    EXPECT_EQ(sweep.problems,
              std::vector<std::string>{id.text() + ".json：" + L("替身暂存文件夹中有其他项目，已保留")});
    EXPECT_EQ(test::readTextFile(staging + "/note.txt"), "mine");

    // A failure inside make leaves nothing of its own behind.
    test::HookedFaultPoints points;
    // This is an exception and not a crash, so make gets the chance to clean up while it unwinds.
    points.onReach = [&](std::string_view name) {
        if (name == faults::alias::stagingCreated) throw std::runtime_error("stop");
    };
    MoveContext context = test::systemContext();
    context.faultPoints = &points;
    EXPECT_THROW(FolderDropAlias::make(f.source, FileEntrySnapshot::read(f.source, FileSystem::system()),
                                       f.folder + "/b.txt", nullptr, f.data, context),
                 std::runtime_error);
    // The one folder left is the kept one from above, and the record checked next is its own; the
    // failed make added neither.
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix).size(), 1u);
    EXPECT_EQ(test::directoryNames(FolderDropAlias::folder(f.data)), std::vector<std::string>{id.text() + ".json"});
}

}  // namespace
}  // namespace zavorovu
