/*
 * Tests that paths stored in a configuration follow a file or folder that an operation moved, and
 * that other paths stay as they are. A real drop or move runs in a DropFixture, relocationAfter or
 * relocationAfterMove derives from its result what moved where, and relocatingFileReferences
 * applies that to a configuration. The order matters: the plan is prepared while the source is
 * still in place, and the relocation can be derived only once the operation has returned.
 */
#include "ZavoRovu/fileops/FileOperationRelocations.h"

#include "ZavoRovu/fileops/DropFixture.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropReplacementFaults.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/model/AppConfig.h"

#include <gtest/gtest.h>

namespace zavorovu {
namespace {

using test::DropFixture;
using test::writeTextFile;

// A configuration whose stored paths lie in, at and beside the dropped folder
// "sources/pack".
AppConfig configPointingInto(const DropFixture& f) {
    const std::string pack = f.sources + "/pack";
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    config.docks.emplace_back("Dock", uuids);
    DockItem stack(ItemKind::folder, "Pack", pack, ItemsMode::separate, uuids);
    // "package/x" and, below, "pack2" and "pack.app" share only their first letters with "pack".
    // They would be changed wrongly if paths were matched as text and not by whole components.
    stack.files = {pack + "/inner.txt", f.sources + "/package/x", pack};
    stack.icon = pack + "/icon.png";
    // Several paths in one string, one to a line. The empty line and the final line break must
    // survive the rewrite.
    stack.options["excludedPaths"] = pack + "/inner.txt\n\n" + f.sources + "/pack2\n";
    config.docks.front().items.push_back(stack);
    config.defaults.items.push_back(DockItem(ItemKind::file, "Inner", pack + "/inner.txt", ItemsMode::separate, uuids));
    config.preferences["folderApp"] = f.sources + "/pack.app";
    return config;
}

TEST(FileOperationRelocations, StoredPathsFollowWhatADropMovedAndOnlyThat) {
    struct Case {
        const char* name;
        FolderDropOperation operation;
        FolderDropChoice choice;
        bool clash;           // the drop folder already has a "pack"
        const char* movedTo;  // name in the drop folder; nullptr: nothing follows
    };
    const std::vector<Case> cases{
        {"moved to a free name", FolderDropOperation::move, FolderDropChoice::proceed, false, "pack"},
        {"moved over a replaced folder", FolderDropOperation::move, FolderDropChoice::replace, true, "pack"},
        {"moved beside a clash", FolderDropOperation::move, FolderDropChoice::keepBoth, true, "pack 副本"},
        {"copied", FolderDropOperation::copy, FolderDropChoice::proceed, false, nullptr},
        {"aliased", FolderDropOperation::alias, FolderDropChoice::proceed, false, nullptr},
        {"skipped", FolderDropOperation::move, FolderDropChoice::skip, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own fixture, since a move uses up the source.
        DropFixture f;
        test::makeDirectoryAt(f.sources + "/pack");
        writeTextFile(f.sources + "/pack/inner.txt", "inner");
        // The clash is what replace, keepBoth and skip settle differently: the item takes over the
        // name "pack", gets a second name beside it, or stays where it was.
        if (c.clash) test::makeDirectoryAt(f.folder + "/pack");
        const auto plan = FolderDropPlan::prepare({f.sources + "/pack"}, f.folder, c.operation, test::systemContext());
        FileTransferControl control([](const auto&) {}, [] { return 0.0; });
        // The collision is looked up at the moment of performing and handed over together with the
        // choice.
        const auto result = plan.perform(plan.items[0], c.choice, plan.collision(plan.items[0], test::systemContext()),
                                         control, f.data, test::systemContext());
        const auto relocation = relocationAfter(plan.items[0], result);

        const AppConfig before = configPointingInto(f);
        // Without a relocation the list is empty, and the configuration must come back equal.
        const AppConfig after = relocatingFileReferences(
            before, relocation ? std::vector{*relocation} : std::vector<FileReferenceRelocation>{});
        // After a copy, an alias or a skip the source is still in its place, so stored paths must
        // go on pointing to it.
        if (c.movedTo == nullptr) {
            EXPECT_FALSE(relocation.has_value());
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(relocation.has_value());
        const std::string moved = f.folder + "/" + c.movedTo;
        const DockItem& stack = after.docks.front().items.front();
        EXPECT_EQ(stack.target, moved);
        // The path inside the folder and the folder itself follow, the neighbour stays. In the
        // keepBoth case sources/pack/inner.txt becomes drop/pack 副本/inner.txt.
        EXPECT_EQ(stack.files, (std::vector<std::string>{moved + "/inner.txt", f.sources + "/package/x", moved}));
        EXPECT_EQ(stack.icon, moved + "/icon.png");
        EXPECT_EQ(stack.options.at("excludedPaths"), moved + "/inner.txt\n\n" + f.sources + "/pack2\n");
        EXPECT_EQ(after.defaults.items.front().target, moved + "/inner.txt");
        EXPECT_EQ(after.preferences.at("folderApp"), f.sources + "/pack.app");
        // The rewritten path must also lead to the file that was moved.
        EXPECT_EQ(test::readTextFile(moved + "/inner.txt"), "inner");
    }
}

TEST(FileOperationRelocations, ARenameOrAWarnedReplacementIsFollowedToo) {
    DropFixture f;
    test::makeDirectoryAt(f.sources + "/pack");
    // The identity has to be read before the move, while the folder is still at its old path.
    const auto identity = FileEntryIdentity::read(f.sources + "/pack", FileSystem::system());
    const auto result = FolderMove::moveResult(f.sources + "/pack", f.sources + "/renamed", identity, nullptr, f.data,
                                               test::systemContext());
    const auto relocation = relocationAfterMove(f.sources + "/pack", result);
    // The last field is true for this folder and false for the single file further down.
    EXPECT_EQ(relocation, (FileReferenceRelocation{f.sources + "/pack", f.sources + "/renamed", true}));
    const AppConfig after = relocatingFileReferences(configPointingInto(f), {relocation});
    EXPECT_EQ(after.docks.front().items.front().target, f.sources + "/renamed");
    // The second entry is the neighbour "package/x", which a rename of "pack" must not touch.
    EXPECT_EQ(after.docks.front().items.front().files[1], f.sources + "/package/x");

    // A replacement whose record could not be completed has put the item in place all
    // the same.
    for (const auto operation : {FolderDropOperation::move, FolderDropOperation::copy}) {
        DropFixture g;
        test::HookedFaultPoints points;
        points.onReach = [](std::string_view name) {
            // Throwing EIO at this one point imitates a failed fsync. The call must then return
            // with commitWarning set and not throw, so that a result is left to derive the
            // relocation from.
            if (name == faults::replacement::completionWritten)
                throw std::system_error(EIO, std::generic_category(), "fsync");
        };
        MoveContext context = test::systemContext();
        // The context holds only the address, so points must live as long as the context is used.
        context.faultPoints = &points;
        const auto plan = FolderDropPlan::prepare({g.source}, g.folder, operation, context);
        FileTransferControl control([](const auto&) {}, [] { return 0.0; });
        const auto warned = plan.perform(plan.items[0], FolderDropChoice::replace,
                                         plan.collision(plan.items[0], context), control, g.data, context);
        ASSERT_TRUE(warned.commitWarning.has_value());
        // A move that ends with a warning has still taken the source to the target, so references
        // follow. A copy leaves the source in place, so nothing follows.
        const std::optional<FileReferenceRelocation> expected =
            operation == FolderDropOperation::move
                ? std::optional(FileReferenceRelocation{plan.items[0].source, plan.items[0].target, false})
                : std::nullopt;
        EXPECT_EQ(relocationAfter(plan.items[0], warned), expected);
    }
}

}  // namespace
}  // namespace zavorovu
