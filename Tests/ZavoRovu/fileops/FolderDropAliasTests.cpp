#include "ZavoRovu/fileops/FolderDropAlias.h"

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>

namespace zavorovu {
namespace {

using testing::DropFixture;

TEST(FolderDropAlias, StagingFoldersLeftByACrashAreSweptAtTheNextStart) {
    std::unique_ptr<DropFixture> f;
    testing::CrashLoop loop;
    loop.setUp = [&] {
        f = std::make_unique<DropFixture>();
        ASSERT_EQ(::unlink(f->target.c_str()), 0);
    };
    loop.operation = [&](FaultPoints& points) {
        MoveContext context;
        context.faultPoints = &points;
        FolderDropAlias::make(f->source, FileEntrySnapshot::read(f->source), f->target, nullptr, f->data, context);
    };
    loop.check = [&](const std::string&) {
        const auto sweep = FolderDropAlias::sweep(f->data);
        EXPECT_EQ(sweep.problems, std::vector<std::string>{});
        EXPECT_EQ(f->namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});
        EXPECT_EQ(testing::directoryNames(FolderDropAlias::folder(f->data)), std::vector<std::string>{});
        const auto tree = f->tree();
        EXPECT_EQ(tree.at("sources/a.txt"), "new");
        if (tree.contains("drop/a.txt")) {
            EXPECT_EQ(tree.at("drop/a.txt"), "->" + f->source);
        }
        EXPECT_EQ(FolderDropAlias::sweep(f->data), FolderDropAlias::Sweep{});
        EXPECT_EQ(f->tree(), tree);
    };
    const auto outcome = testing::runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_NE(std::find(outcome.points.begin(), outcome.points.end(), "alias.link-made"), outcome.points.end());
}

TEST(FolderDropAlias, SweepKeepsWhatItDidNotMake) {
    DropFixture f;
    // What a crash right after the staging folder was made leaves, and then someone
    // put a file of their own in that folder.
    const auto id = Uuid::random();
    const std::string staging = f.folder + "/" + FolderDropAlias::stagingPrefix + id.text();
    testing::makeDirectoryAt(staging);
    testing::writeTextFile(staging + "/note.txt", "mine");
    testing::makeDirectoryAt(f.data);
    testing::makeDirectoryAt(FolderDropAlias::folder(f.data));
    const auto identity = FileEntryIdentity::read(f.folder);
    testing::writeTextFile(FolderDropAlias::folder(f.data) + "/" + id.text() + ".json",
                           "{\"id\":\"" + id.text() + "\",\"parent\":\"" + f.folder +
                               "\",\"parentIdentity\":" + identity.toJson().dump() + "}");
    const auto sweep = FolderDropAlias::sweep(f.data);
    EXPECT_EQ(sweep.problems,
              std::vector<std::string>{id.text() + ".json：" + L("替身暂存文件夹中有其他项目，已保留")});
    EXPECT_EQ(testing::readTextFile(staging + "/note.txt"), "mine");

    // A failure inside make leaves nothing of its own behind.
    testing::HookedFaultPoints points;
    points.onReach = [&](std::string_view name) {
        if (name == "alias.staging-created") throw std::runtime_error("stop");
    };
    MoveContext context;
    context.faultPoints = &points;
    EXPECT_THROW(FolderDropAlias::make(f.source, FileEntrySnapshot::read(f.source), f.folder + "/b.txt", nullptr,
                                       f.data, context),
                 std::runtime_error);
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix).size(), 1u);
    EXPECT_EQ(testing::directoryNames(FolderDropAlias::folder(f.data)), std::vector<std::string>{id.text() + ".json"});
}

}  // namespace
}  // namespace zavorovu
