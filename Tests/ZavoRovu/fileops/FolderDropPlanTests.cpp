/*
 * Runs folder drops against real files, with a new DropFixture tree for each test or table case.
 * prepare checks the dropped paths and the folder and returns a plan. collision then takes a
 * snapshot of whatever holds an item's target name, and perform carries out the chosen answer,
 * refusing if that snapshot no longer fits. The order matters: several tests change the disk
 * between two of these steps to show that a stale plan or answer is refused and overwrites
 * nothing. Refusals are compared as text through outcomeOf, which gives "ok" when the call
 * succeeds and "cancelled" when it was stopped.
 */
#include "ZavoRovu/fileops/FolderDropPlan.h"

#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropAliasFaults.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/MoveFixture.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/localization/Localization.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace zavorovu {
namespace {

using test::DropFixture;
using test::outcomeOf;
using test::pathExists;
using test::readTextFile;
using test::writeTextFile;

// The first callback discards its argument and the second returns a constant 0.0, so no expected
// result hangs on either. The control can still be cancelled, which the table of choices below
// relies on.
FileTransferControl quietControl() {
    return FileTransferControl([](const auto&) {}, [] { return 0.0; });
}

// readlink does not end the text with a zero byte, so the string is built from the returned
// length. A missing path or one that is not a link gives an empty string, which then fails the
// comparison with the expected target.
std::string linkTarget(const std::string& path) {
    char buffer[4096] = {};
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// The expected text is the exact message, so a case also fails when the drop is refused for a
// different reason than the one it is about.
TEST(FolderDropPlan, PrepareRefusesBadDrops) {
    struct Case {
        const char* name;
        // Functions rather than values, because the paths exist once the case has its own fixture.
        // Some of them also create the link, pipe or folder that the case needs.
        std::function<std::vector<std::string>(DropFixture&)> dropped;
        std::function<std::string(DropFixture&)> folder;
        FolderDropOperation operation;
        std::string expected;
    };
    const auto intoDrop = [](DropFixture& f) { return f.folder; };
    // The case with 129 items repeats one path, so getting the count message and not the one for
    // duplicates shows that the count is checked first. The missing item has no message of its
    // own: the system error comes through as errno 2, ENOENT.
    const std::vector<Case> cases{
        {"nothing", [](DropFixture&) { return std::vector<std::string>{}; }, intoDrop, FolderDropOperation::copy,
         L("一次可拖入 1 至 128 个项目")},
        {"129 items", [](DropFixture& f) { return std::vector<std::string>(129, f.source); }, intoDrop,
         FolderDropOperation::copy, L("一次可拖入 1 至 128 个项目")},
        {"relative path", [](DropFixture&) { return std::vector<std::string>{"sources/a.txt"}; }, intoDrop,
         FolderDropOperation::copy, L("一次最多处理 128 个本机文件")},
        {"relative folder", [](DropFixture& f) { return std::vector<std::string>{f.source}; },
         [](DropFixture&) { return std::string("drop"); }, FolderDropOperation::copy, L("一次最多处理 128 个本机文件")},
        {"file as folder", [](DropFixture& f) { return std::vector<std::string>{f.source}; },
         [](DropFixture& f) { return f.target; }, FolderDropOperation::copy, L("请选择普通文件夹作为目标")},
        {"application bundle", [](DropFixture& f) { return std::vector<std::string>{f.source}; },
         [](DropFixture& f) {
             // The mixed letter case shows that a bundle is recognised by its extension whatever
             // the case. It is a real directory, so a check for the file type alone would accept
             // it as a destination.
             test::makeDirectoryAt(f.root / "Tool.aPp");
             return f.root / "Tool.aPp";
         },
         FolderDropOperation::copy, L("请选择普通文件夹作为目标")},
        {"root", [](DropFixture&) { return std::vector<std::string>{"/"}; }, intoDrop, FolderDropOperation::copy,
         L("拖入项目重复或不是普通文件")},
        {"dot dot", [](DropFixture& f) { return std::vector<std::string>{f.sources + "/.."}; }, intoDrop,
         FolderDropOperation::copy, L("拖入项目重复或不是普通文件")},
        {"same item through a linked folder",
         [](DropFixture& f) {
             // The two dropped strings differ, but linked/a.txt leads to sources/a.txt. Duplicates
             // therefore have to be found after the parent folder is resolved, not by comparing
             // the strings as given.
             EXPECT_EQ(::symlink(f.sources.c_str(), (f.root / "linked").c_str()), 0);
             return std::vector<std::string>{f.source, f.root / "linked/a.txt"};
         },
         intoDrop, FolderDropOperation::copy, L("拖入项目重复或不是普通文件")},
        {"fifo",
         [](DropFixture& f) {
             // Opening a FIFO for reading normally blocks until a writer appears, so it has to be
             // refused by its type, without being opened. The message ends with the name of the
             // entry.
             EXPECT_EQ(::mkfifo((f.sources + "/pipe").c_str(), 0600), 0);
             return std::vector<std::string>{f.sources + "/pipe"};
         },
         intoDrop, FolderDropOperation::copy, L("不支持这个文件类型：") + "pipe"},
        {"folder into itself", [](DropFixture& f) { return std::vector<std::string>{f.folder}; }, intoDrop,
         FolderDropOperation::move, L("不能将文件夹放入自身或其子目录")},
        {"folder into its subfolder",
         [](DropFixture& f) {
             // The operation here is alias, which shows that the nesting rule is not limited to
             // operations that carry the folder's content.
             test::makeDirectoryAt(f.folder + "/inner");
             return std::vector<std::string>{f.folder};
         },
         [](DropFixture& f) { return f.folder + "/inner"; }, FolderDropOperation::alias,
         L("不能将文件夹放入自身或其子目录")},
        {"folder with its own item",
         [](DropFixture& f) {
             // The inner item is listed before the folder that holds it, so the check must not
             // depend on meeting the parent first.
             test::makeDirectoryAt(f.sources + "/pack");
             writeTextFile(f.sources + "/pack/x", "x");
             return std::vector<std::string>{f.sources + "/pack/x", f.sources + "/pack"};
         },
         intoDrop, FolderDropOperation::copy, L("请不要同时拖入文件夹和它里面的项目")},
        {"missing item", [](DropFixture& f) { return std::vector<std::string>{f.sources + "/gone"}; }, intoDrop,
         FolderDropOperation::copy, "errno 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases leave links, pipes and folders behind, so sharing one tree would let one case
        // alter the next.
        DropFixture f;
        // Both inputs are built outside outcomeOf, so that an error while setting up the tree is
        // not taken for a refusal by prepare.
        const auto dropped = c.dropped(f);
        const auto folder = c.folder(f);
        EXPECT_EQ(outcomeOf([&] { FolderDropPlan::prepare(dropped, folder, c.operation, test::systemContext()); }),
                  c.expected);
    }
}

// A folder dropped into itself through another path to it: a linked parent, or the
// folder mounted a second time, which a comparison of path strings cannot see.
TEST(FolderDropPlan, PrepareRefusesAFolderDroppedIntoItselfThroughAnotherPath) {
    DropFixture f;
    // The inner folder has to exist, or the drop could be refused for a missing destination
    // instead of for the nesting.
    test::makeDirectoryAt(f.folder + "/inner");
    const auto expectRefused = [&](const std::string& folderThere) {
        for (const auto operation : {FolderDropOperation::move, FolderDropOperation::copy}) {
            EXPECT_EQ(outcomeOf([&] {
                          FolderDropPlan::prepare({f.folder}, folderThere + "/inner", operation, test::systemContext());
                      }),
                      L("不能将文件夹放入自身或其子目录"))
                << folderThere;
        }
    };
    {
        SCOPED_TRACE("through a linked parent");
        // The link sources/up leads to the fixture root, so sources/up/drop/inner is the same
        // directory as drop/inner. Resolving links is enough to show it here.
        ASSERT_EQ(::symlink(f.root.path().c_str(), (f.sources + "/up").c_str()), 0);
        expectRefused(f.sources + "/up/drop");
    }
    SCOPED_TRACE("through a bind mount");
    // Resolving links leaves a bind mount's path as it is. What gives the nesting away is that
    // bound and drop have the same device and inode, so the folders above the destination must be
    // compared by identity.
    test::BindMount bound(f.folder, f.root / "bound");
    // Bind mounts usually need privileges that a test run may lack. The linked half has already
    // been checked by this point, so the skip leaves out just the mounted half.
    if (!bound.mounted()) GTEST_SKIP() << bound.why;
    expectRefused(f.root / "bound");
}

// Links are treated in two ways: one that names the destination is followed, while one that is
// dropped is an item in its own right.
TEST(FolderDropPlan, PreparePlansResolvedFoldersAndKeepsDroppedLinks) {
    DropFixture f;
    ASSERT_EQ(::symlink(f.folder.c_str(), (f.root / "to-drop").c_str()), 0);
    ASSERT_EQ(::symlink(f.root.path().c_str(), (f.sources + "/up").c_str()), 0);
    // One file and one link, with the 126 files made below, come to 128, the largest count that is
    // accepted. The table above shows 129 being refused.
    std::vector<std::string> many{f.source, f.sources + "/up"};
    for (int i = 0; i < 126; ++i) {
        writeTextFile(f.sources + "/f" + std::to_string(i), "x");
        many.push_back(f.sources + "/f" + std::to_string(i));
    }
    const auto plan =
        FolderDropPlan::prepare(many, f.root / "to-drop", FolderDropOperation::move, test::systemContext());
    // The plan holds the resolved path, not the link to-drop, so pointing that link elsewhere
    // later cannot redirect the plan.
    EXPECT_EQ(plan.folder, f.folder);
    // The identity is kept beside the path, so that another directory put at the same path can be
    // told from the planned one.
    EXPECT_EQ(plan.folderIdentity, FileEntryIdentity::read(f.folder, FileSystem::system()));
    ASSERT_EQ(plan.items.size(), 128u);
    EXPECT_EQ(plan.items[0].target, f.target);
    // The link points to the fixture root, which contains the drop folder. Had it been followed,
    // this would be a folder dropped into its own subfolder, and prepare would have refused it.
    EXPECT_TRUE(plan.items[1].state.identity.isSymbolicLink());
    EXPECT_FALSE(plan.items[1].directory());
    EXPECT_EQ(plan.items[1].target, f.folder + "/up");
}

TEST(FolderDropPlan, ValidateNoticesChangedFolderAndSource) {
    DropFixture f;
    const auto plan = FolderDropPlan::prepare({f.source}, f.folder, FolderDropOperation::copy, test::systemContext());
    // collision reads the disk when called, and its result equals a direct snapshot of the entry
    // at the target name. It is empty when the name is free, so it can be dereferenced here
    // because the fixture puts a file there.
    EXPECT_EQ(*plan.collision(plan.items[0], test::systemContext()),
              FileEntrySnapshot::read(f.target, FileSystem::system()));
    // The text grows from 3 bytes to 6, so the file differs in size as well as in its timestamps.
    writeTextFile(f.source, "edited");
    EXPECT_EQ(outcomeOf([&] { plan.validate(plan.items[0], test::systemContext()); }), L("源项目已改变，请重新拖入。"));
    // The folder is renamed and not deleted, so its inode stays in use and the new directory at
    // the same path cannot be given the same number.
    ASSERT_EQ(::rename(f.folder.c_str(), (f.root / "elsewhere").c_str()), 0);
    test::makeDirectoryAt(f.folder);
    // The source is still edited at this point, yet the message is the one about the destination,
    // so the folder is checked before the item.
    EXPECT_EQ(outcomeOf([&] { plan.validate(plan.items[0], test::systemContext()); }),
              L("目标项目已改变，请重新选择处理方式。"));
}

// The answer to a clash against what holds the target name by the time it is carried out.
TEST(FolderDropPlan, PerformFollowsTheChoiceAndNeverOverwrites) {
    // "Later" means after collision has been read and before perform runs. With takenLater the
    // expected snapshot is empty although the name is occupied in the end; with freedLater and
    // changedLater it describes an entry that is no longer there in that form.
    enum class Target { free, seen, takenLater, freedLater, changedLater };
    struct Case {
        const char* name;
        FolderDropOperation operation;
        FolderDropChoice choice;
        Target target;
        bool cancelled;
        std::string outcome;
        std::optional<std::string> destination;  // name in the drop folder
        bool replaced;
        // An empty text means that the path must not exist. Paths left out of the map are not
        // checked.
        std::map<std::string, std::string> changed;  // expected tree entries afterwards
    };
    const auto move = FolderDropOperation::move, copy = FolderDropOperation::copy;
    const auto destinationChanged = L("目标项目已改变，请重新选择处理方式。");
    // The suffix goes between the stem and the extension, so a copy of a.txt keeps its .txt.
    const std::string duplicate = "a" + L(" 副本") + ".txt";
    // Cancellation is seen even for skip, which would otherwise end with "ok". The choice cancel
    // and a cancelled control give the same outcome. Replace with nothing expected and nothing
    // found acts as a plain placement and makes no backup.
    const std::vector<Case> cases{
        {"copy to a free name",
         copy,
         FolderDropChoice::proceed,
         Target::free,
         false,
         "ok",
         "a.txt",
         false,
         {{"drop/a.txt", "new"}, {"sources/a.txt", "new"}}},
        {"move to a free name",
         move,
         FolderDropChoice::proceed,
         Target::free,
         false,
         "ok",
         "a.txt",
         false,
         {{"drop/a.txt", "new"}, {"sources/a.txt", ""}}},
        {"replace whose target went away, nothing expected",
         copy,
         FolderDropChoice::replace,
         Target::free,
         false,
         "ok",
         "a.txt",
         false,
         {{"drop/a.txt", "new"}}},
        {"keep both",
         copy,
         FolderDropChoice::keepBoth,
         Target::seen,
         false,
         "ok",
         duplicate,
         false,
         {{"drop/a.txt", "old"}, {"drop/" + duplicate, "new"}}},
        {"replace",
         move,
         FolderDropChoice::replace,
         Target::seen,
         false,
         "ok",
         "a.txt",
         true,
         {{"drop/a.txt", "new"}, {"sources/a.txt", ""}}},
        {"proceed onto a name taken after the check",
         copy,
         FolderDropChoice::proceed,
         Target::takenLater,
         false,
         destinationChanged,
         std::nullopt,
         false,
         {{"drop/a.txt", "late"}}},
        {"proceed onto a taken name",
         copy,
         FolderDropChoice::proceed,
         Target::seen,
         false,
         destinationChanged,
         std::nullopt,
         false,
         {{"drop/a.txt", "old"}}},
        {"replace a name freed after the check",
         copy,
         FolderDropChoice::replace,
         Target::freedLater,
         false,
         destinationChanged,
         std::nullopt,
         false,
         {{"drop/a.txt", ""}}},
        {"replace an entry changed after the check",
         move,
         FolderDropChoice::replace,
         Target::changedLater,
         false,
         destinationChanged,
         std::nullopt,
         false,
         {{"drop/a.txt", "changed!"}, {"sources/a.txt", "new"}}},
        {"skip",
         move,
         FolderDropChoice::skip,
         Target::seen,
         false,
         "ok",
         std::nullopt,
         false,
         {{"drop/a.txt", "old"}, {"sources/a.txt", "new"}}},
        {"skip when cancelled",
         move,
         FolderDropChoice::skip,
         Target::seen,
         true,
         "cancelled",
         std::nullopt,
         false,
         {{"drop/a.txt", "old"}}},
        {"cancel",
         copy,
         FolderDropChoice::cancel,
         Target::seen,
         false,
         "cancelled",
         std::nullopt,
         false,
         {{"drop/a.txt", "old"}}},
        {"proceed when cancelled",
         copy,
         FolderDropChoice::proceed,
         Target::free,
         true,
         "cancelled",
         std::nullopt,
         false,
         {{"drop/a.txt", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        // The fixture starts with "old" at the target name, so for these two states it is removed
        // before the plan is made and before collision looks.
        if (c.target == Target::free || c.target == Target::takenLater) {
            ASSERT_EQ(::unlink(f.target.c_str()), 0);
        }
        const auto plan = FolderDropPlan::prepare({f.source}, f.folder, c.operation, test::systemContext());
        // This stands for what the user saw when answering. The changes below must stay after it,
        // or the snapshot would already include them and the cases for a late change would test
        // nothing.
        const auto expected = plan.collision(plan.items[0], test::systemContext());
        if (c.target == Target::takenLater) writeTextFile(f.target, "late");
        if (c.target == Target::freedLater) {
            ASSERT_EQ(::unlink(f.target.c_str()), 0);
        }
        if (c.target == Target::changedLater) writeTextFile(f.target, "changed!");
        auto control = quietControl();
        if (c.cancelled) control.cancel();
        // Declared outside the lambda so that it keeps its default value when perform throws. The
        // checks below can then treat a refusal and a skip alike, as an unchanged result.
        FolderDropPlan::Result result;
        EXPECT_EQ(outcomeOf([&] {
                      result = plan.perform(plan.items[0], c.choice, expected, control, f.data, test::systemContext());
                  }),
                  c.outcome);
        if (c.destination) {
            EXPECT_EQ(result.destination, f.folder + "/" + *c.destination);
        } else {
            EXPECT_TRUE(result.unchanged());
        }
        // All three conditions are needed. Skip, for example, ends with "ok" for a move, but it
        // has no destination, so moved must be false and the source must still be there.
        EXPECT_EQ(result.moved, c.outcome == "ok" && c.destination && c.operation == move);
        EXPECT_EQ(result.replacement.has_value(), c.replaced);
        const auto tree = f.tree();
        for (const auto& [path, content] : c.changed) {
            const auto found = tree.find(path);
            if (content.empty()) {
                EXPECT_TRUE(found == tree.end()) << path;
            } else {
                // A path that is absent shows up as "(missing)" in the failure text, and the end
                // iterator is not dereferenced.
                EXPECT_EQ(found == tree.end() ? "(missing)" : found->second, content) << path;
            }
        }
        if (c.replaced) {
            // The replaced entry is kept in the same folder, named by the prefix and the id that
            // the result carries. Comparing the whole list also proves that one replacement leaves
            // a single backup.
            const auto backups = f.namesStartingWith(FolderDropReplacement::backupPrefix);
            ASSERT_EQ(backups,
                      std::vector<std::string>{FolderDropReplacement::backupPrefix + result.replacement->text()});
            EXPECT_EQ(readTextFile(f.folder + "/" + backups[0]), "old");
        }
    }
}

TEST(FolderDropPlan, ItemAlreadyInTheFolderIsLeftByAMoveAndDuplicatedByACopy) {
    DropFixture f;
    // Occupies the first name that a duplicate would take, so the copy below has to go on to the
    // next one.
    writeTextFile(f.folder + "/a" + L(" 副本") + ".txt", "first duplicate");
    auto control = quietControl();
    const auto move = FolderDropPlan::prepare({f.target}, f.folder, FolderDropOperation::move, test::systemContext());
    const auto before = f.tree();
    // The collision found here is the dropped item itself. Carrying out replace would set aside
    // the very entry that is to be moved, so the move has to end before that, with the tree
    // exactly as it was.
    EXPECT_TRUE(move.perform(move.items[0], FolderDropChoice::replace,
                             move.collision(move.items[0], test::systemContext()), control, f.data,
                             test::systemContext())
                    .unchanged());
    EXPECT_EQ(f.tree(), before);

    const auto copy = FolderDropPlan::prepare({f.target}, f.folder, FolderDropOperation::copy, test::systemContext());
    const auto result =
        copy.perform(copy.items[0], FolderDropChoice::proceed, copy.collision(copy.items[0], test::systemContext()),
                     control, f.data, test::systemContext());
    // The plain suffix is taken, so the number 2 is added. Proceed on a taken name is refused for
    // an item from elsewhere, but a copy of an item within its own folder looks for a free name
    // instead.
    EXPECT_EQ(result.destination, f.folder + "/a" + LF(" 副本 %@", "2") + ".txt");
    EXPECT_EQ(readTextFile(*result.destination), "old");
    EXPECT_FALSE(result.moved);
}

TEST(FolderDropPlan, ACopyInPlaceWhoseFolderCannotBeSyncedIsDoneWithAWarning) {
    DropFixture f;
    ASSERT_EQ(::unlink(f.target.c_str()), 0);
    const auto plan = FolderDropPlan::prepare({f.source}, f.folder, FolderDropOperation::copy, test::systemContext());
    FailingFileSystem fs;
    // The copy record's publication is the first rename; the copy's own is the second.
    int renames = 0;
    // The counter picks out the first fsync after the second rename, when the copy already has its
    // final name. Failing an earlier one would hit a copy that is not yet in place, which is a
    // different situation.
    fs.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::renameNoReplace) ++renames;
        if (call == FileSystemCall::fsync && renames == 2) {
            // Moves the counter on to 3, so the failure happens once and later fsync calls go
            // through.
            ++renames;
            throw posixError(EIO, "fsync");
        }
    };
    MoveContext context = test::systemContext();
    // The context stores a plain pointer, so fs has to outlive the call to perform. The plan was
    // prepared with the ordinary context, so nothing done there enters the count.
    context.fileSystem = &fs;
    auto control = quietControl();
    const auto result = plan.perform(plan.items[0], FolderDropChoice::proceed, std::nullopt, control, f.data, context);
    // The file is complete at its target, so the call returns a result with a warning instead of
    // throwing. An error would tell the caller that no copy had been made.
    EXPECT_EQ(result.destination, f.target);
    EXPECT_EQ(readTextFile(f.target), "new");
    EXPECT_EQ(result.durabilityWarning, LF("副本已放好，但未能确认已写入磁盘，下次启动时会再次核对：%@", f.target));
}

TEST(FolderDropPlan, ReplacingAFolderByAnItemFromInsideItIsRefused) {
    DropFixture f;
    test::makeDirectoryAt(f.folder + "/box");
    // The dropped file has the same name as the folder around it, so its target drop/box is its
    // own parent. Setting that folder aside would take the source away with it.
    writeTextFile(f.folder + "/box/box", "inner");
    const auto plan =
        FolderDropPlan::prepare({f.folder + "/box/box"}, f.folder, FolderDropOperation::move, test::systemContext());
    auto control = quietControl();
    const auto expected = plan.collision(plan.items[0], test::systemContext());
    // Makes sure that the clash is with the folder; otherwise the refusal below could come from
    // another rule.
    ASSERT_TRUE(expected && expected->identity.isDirectory());
    EXPECT_EQ(outcomeOf([&] {
                  plan.perform(plan.items[0], FolderDropChoice::replace, expected, control, f.data,
                               test::systemContext());
              }),
              L("源项目位于待替换的文件夹内，不能替换其父文件夹"));
    EXPECT_EQ(readTextFile(f.folder + "/box/box"), "inner");
}

TEST(FolderDropPlan, AliasIsALinkPublishedWithoutReplacing) {
    DropFixture f;
    ASSERT_EQ(::unlink(f.target.c_str()), 0);
    const auto state = FileEntrySnapshot::read(f.source, FileSystem::system());
    // transfer is called directly, without a plan or a choice, and an alias is made here with no
    // control at all. The source state is passed in so that a later change can be noticed.
    EXPECT_EQ(FolderDropPlan::transfer(f.source, state, f.target, FolderDropOperation::alias, nullptr, f.data,
                                       test::systemContext()),
              (FolderDropPlan::Result{f.target, false, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(linkTarget(f.target), f.source);
    // The link is first made under a staging name and then given its final one. After success
    // neither that name nor anything in the alias folder under the data path may remain.
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});
    EXPECT_EQ(test::directoryNames(FolderDropAlias::folder(f.data)), std::vector<std::string>{});

    // A name taken while the alias is made is left alone, and nothing stays behind.
    test::HookedFaultPoints points;
    // The hook runs when the link exists but is not yet published, which is the one moment at
    // which a name that was free at the start can be lost.
    points.onReach = [&](std::string_view name) {
        if (name == faults::alias::linkMade) writeTextFile(f.folder + "/b.txt", "taken");
    };
    MoveContext context = test::systemContext();
    context.faultPoints = &points;
    EXPECT_EQ(outcomeOf([&] {
                  FolderDropPlan::transfer(f.source, state, f.folder + "/b.txt", FolderDropOperation::alias, nullptr,
                                           f.data, context);
              }),
              "errno 17");
    // Error 17 is EEXIST: publication fails on an occupied name instead of replacing what is
    // there, so the other file keeps its content.
    EXPECT_EQ(readTextFile(f.folder + "/b.txt"), "taken");
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});

    // A source edited while the alias is made stops it before publication.
    points.onReach = [&](std::string_view name) {
        // The state passed to transfer was read before this edit, so the source must be compared
        // with it again after the link is made.
        if (name == faults::alias::linkMade) writeTextFile(f.source, "edited meanwhile");
    };
    EXPECT_EQ(outcomeOf([&] {
                  FolderDropPlan::transfer(f.source, state, f.folder + "/c.txt", FolderDropOperation::alias, nullptr,
                                           f.data, context);
              }),
              L("源项目已改变，请重新拖入。"));
    EXPECT_FALSE(pathExists(f.folder + "/c.txt"));
    EXPECT_EQ(f.namesStartingWith(FolderDropAlias::stagingPrefix), std::vector<std::string>{});
}

TEST(FolderDropPlan, RawValuesRoundTrip) {
    // The values are listed by hand, so a new enumerator is not covered until it is added here.
    for (const auto operation : {FolderDropOperation::move, FolderDropOperation::copy, FolderDropOperation::alias})
        EXPECT_EQ(folderDropOperation(rawValue(operation)), operation);
    for (const auto choice : {FolderDropChoice::proceed, FolderDropChoice::replace, FolderDropChoice::keepBoth,
                              FolderDropChoice::skip, FolderDropChoice::cancel})
        EXPECT_EQ(folderDropChoice(rawValue(choice)), choice);
    // Parsing is exact, including letter case, and text that matches no value gives an empty
    // result rather than an error.
    EXPECT_EQ(folderDropOperation("Move"), std::nullopt);
    EXPECT_EQ(folderDropChoice("keepboth"), std::nullopt);
}

}  // namespace
}  // namespace zavorovu
