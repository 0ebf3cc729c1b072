/*
 * Exercises a folder drop on a simulated file system with power losses: a replacement by move or
 * copy, the restore of a replaced file, and the making of an alias. Each test fills a
 * PowerLossScenario, where setUp lays out the files, operation runs the engine, recover runs
 * engine recovery, and check and checkCompleted judge what is left. The replacement and restore
 * tests pass the recovery result from recover to check through a captured local, so check depends
 * on recover having run first on the same image.
 */
#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ostream>

namespace zavorovu::test {
namespace {

constexpr const char* data = "/home/user/data";
constexpr const char* folder = "/home/user/drop";
constexpr const char* source = "/home/user/sources/a.txt";
// The same, on another volume.
constexpr const char* otherSource = "/media/disk/sources/a.txt";
constexpr const char* target = "/home/user/drop/a.txt";
// The two contents share no byte and differ in length, so a cut-off or mixed file equals neither
// and is recognised as partial.
const std::string oldBytes(1500, 'o');
const std::string newBytes(2500, 'n');

// The second volume is made in each case, though only otherSource lies on it. It is made before
// the folders, so that /media/disk/sources is created below an existing volume.
void makeDrop(PowerLossFileSystem& fs, const std::string& dropped = source) {
    fs.makeVolume("/media/disk", 2);
    fs.makeFolders(folder);
    fs.makeFolders(paths::parent(dropped));
    fs.makeFolders(data);
    fs.writeFile(target, oldBytes);
    fs.writeFile(dropped, newBytes);
}

// The snapshots and the folder's identity are read from fs just before the call, so they describe
// the files as setUp left them. The default argument is qualified because a plain source there
// would name the parameter itself, which a default argument may not use.
FolderDropReplacement::Result replaceTarget(PowerLossFileSystem& fs, FolderDropOperation operation,
                                            std::uint64_t firstUuid,
                                            const std::string& source = zavorovu::test::source) {
    SimulatedEngine engine(fs, firstUuid);
    return FolderDropReplacement::replace(source, FileEntrySnapshot::read(source, fs), target,
                                          FileEntrySnapshot::read(target, fs), FileEntryIdentity::read(folder, fs),
                                          operation, nullptr, data, engine.context);
}

// Where the two versions are: one whole copy of each among the source, the target and
// the hidden backups (the new one twice where it was copied, or kept by a rolled-back
// move with a verified notice), and every hidden backup one that recovery reports.
std::optional<std::string> bothVersionsKept(const SimulatedImage& image, const EngineRecovery& recovery, bool copied,
                                            const std::string& source = zavorovu::test::source) {
    int olds = 0;
    int news = 0;
    // Counts one path. A missing file is no problem here and raises neither counter; the totals
    // are judged further down. Content that is neither whole version ends the check at once with
    // its path and size.
    const auto count = [&](const std::string& path) -> std::optional<std::string> {
        const SimulatedNode* node = image.find(path);
        if (node == nullptr) return std::nullopt;
        if (node->data == oldBytes) {
            ++olds;
        } else if (node->data == newBytes) {
            ++news;
        } else {
            return "a partial file at " + path + " (" + std::to_string(node->data.size()) + " bytes)";
        }
        return std::nullopt;
    };
    if (auto problem = count(source)) return problem;
    if (auto problem = count(target)) return problem;
    for (const auto& name : namesStartingWith(image, folder, FolderDropReplacement::backupPrefix)) {
        const std::string path = std::string(folder) + "/" + name;
        if (auto problem = count(path)) return problem;
        // Recovery must list the backup by its full path. A version that survives under a hidden
        // name without being reported would pass the counts below, so it is caught here.
        const auto& kept = recovery.replacements.retained;
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const auto& retained) { return retained.entry.backup() == path; }))
            return "a hidden version that recovery does not report: " + path;
    }
    // This has to come before the computation of twice, which dereferences the target's node
    // without testing it.
    if (image.find(target) == nullptr) return std::string("nothing at the target");
    // Zero means the old version was lost, two that it was left both in place and in a backup.
    if (olds != 1) return "the old version is there " + std::to_string(olds) + " times";
    // A move rolled back across volumes may keep its copy, with a verified notice.
    const auto& kept = recovery.moves.retainedCopies;
    // Both paths and both verified flags must match; a notice with either side unverified does not
    // excuse a second copy.
    const bool noticed = std::any_of(kept.begin(), kept.end(), [&](const FolderMove::RecoveredCopy& copy) {
        return copy.source == source && copy.destination == target && copy.sourceVerified && copy.destinationVerified;
    });
    // For a copy cut off before the new file is placed, the source is new and the target old, so
    // one new copy is expected. Once placed, the source and the target are both new and the old
    // version sits in a backup, so two are expected.
    const bool twice = (copied || noticed) && image.find(source) != nullptr && image.find(target)->data == newBytes;
    if (news != (twice ? 2 : 1)) return "the new version is there " + std::to_string(news) + " times";
    // The count above cannot catch this: without a source, twice is false, and a single new
    // version at the target passes.
    if (copied && image.find(source) == nullptr) return std::string("the copied source is gone");
    // The loop body returns, so the first leftover found is the one named in the message.
    for (const auto& left : namesStartingWith(image, folder, ".veskadock-copy-"))
        return "a staging item is left: " + left;
    for (const auto& left : namesStartingWith(image, folder, ".veskadock-move-"))
        return "a staging item is left: " + left;
    return std::nullopt;
}

struct ReplacementCase {
    const char* name;
    FolderDropOperation operation;
    const char* source;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const ReplacementCase& parameters, std::ostream* out) { *out << parameters.name; }

class ReplacementPowerLoss : public testing::TestWithParam<ReplacementCase> {};

TEST_P(ReplacementPowerLoss, KeepsBothVersionsAndReportsTheHiddenOne) {
    const ReplacementCase& parameters = GetParam();
    // Overwritten by recover and read by check, both through a reference, so it must outlive the
    // scenario's run.
    EngineRecovery recovery;
    PowerLossScenario scenario;
    scenario.name = std::string("folder-drop replacement by ") + parameters.name;
    scenario.setUp = [&](PowerLossFileSystem& fs) { makeDrop(fs, parameters.source); };
    scenario.operation = [&](PowerLossFileSystem& fs) {
        // Splits the 2500 new bytes into at least three writes (1024, 1024 and 452), so a loss can
        // fall inside the file. It is set after setUp, whose files are written without this limit.
        fs.maximumWrite = 1024;
        replaceTarget(fs, parameters.operation, 1, parameters.source);
    };
    scenario.recover = [&](PowerLossFileSystem& fs) { recovery = recoverEngine(fs, data); };
    scenario.check = [&](PowerLossFileSystem& fs) {
        // Only a copy may leave the new version in two places without a notice. The move from the
        // other volume passes false here and needs a verified notice for that.
        return bothVersionsKept(fs.live(), recovery, parameters.operation == FolderDropOperation::copy,
                                parameters.source);
    };
    // A replacement that returned has the whole new version at the target.
    scenario.checkCompleted = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        // Stricter than check, which also accepts the old version at the target as long as the new
        // one is kept elsewhere.
        const SimulatedNode* placed = fs.live().find(target);
        if (placed == nullptr || placed->data != newBytes) return std::string("the new version is not at the target");
        return std::nullopt;
    };
    expectNoLoss(scenario, 12);
}

INSTANTIATE_TEST_SUITE_P(Operations, ReplacementPowerLoss,
                         testing::Values(ReplacementCase{"move", FolderDropOperation::move, source},
                                         ReplacementCase{"copy", FolderDropOperation::copy, source},
                                         ReplacementCase{"move_from_another_volume", FolderDropOperation::move,
                                                         otherSource}),
                         [](const auto& info) { return std::string(info.param.name); });

// The setup completes a replacement by move, so the operation starts with the new version at the
// target and the old one in a hidden backup. Its engine starts from 100 rather than 1, apart from
// the one that made the backup.
TEST(FolderDropPowerLoss, RestoreOfAReplacementKeepsBothVersions) {
    EngineRecovery recovery;
    PowerLossScenario scenario;
    scenario.name = "folder-drop restore";
    scenario.setUp = [](PowerLossFileSystem& fs) {
        makeDrop(fs);
        replaceTarget(fs, FolderDropOperation::move, 1);
    };
    scenario.operation = [](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        SimulatedEngine engine(fs, 100);
        // restore needs the entry of the kept backup, and recover supplies it.
        const auto kept = FolderDropReplacement::recover(data, engine.context).retained;
        // A failed ASSERT leaves the lambda, so front() is not called on an empty list. This form
        // of ASSERT needs a function that returns void, as this lambda does.
        ASSERT_EQ(kept.size(), 1u);
        FolderDropReplacement::restore(kept.front().entry, data, nullptr, engine.context);
    };
    scenario.recover = [&](PowerLossFileSystem& fs) { recovery = recoverEngine(fs, data); };
    scenario.check = [&](PowerLossFileSystem& fs) { return bothVersionsKept(fs.live(), recovery, false); };
    // A restore that returned has the old version back at the target.
    scenario.checkCompleted = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedNode* placed = fs.live().find(target);
        // The target held the new bytes when the restore began, so finding the old ones shows that
        // the restore itself took effect.
        if (placed == nullptr || placed->data != oldBytes) return std::string("the old version is not back");
        return std::nullopt;
    };
    expectNoLoss(scenario, 12);
}

TEST(FolderDropPowerLoss, AliasIsWholeOrAbsentAndLeavesNoStagingFolder) {
    PowerLossScenario scenario;
    scenario.name = "folder-drop alias";
    scenario.setUp = [](PowerLossFileSystem& fs) {
        makeDrop(fs);
        SimulatedEngine engine(fs);
        // makeDrop puts a file at the target; it is removed so that the alias is made under a free
        // name.
        fs.unlink(AT_FDCWD, target, 0);
    };
    scenario.operation = [](PowerLossFileSystem& fs) {
        SimulatedEngine engine(fs);
        FolderDropAlias::make(source, FileEntrySnapshot::read(source, fs), target, nullptr, data, engine.context);
    };
    scenario.recover = [](PowerLossFileSystem& fs) { recoverEngine(fs, data); };
    scenario.check = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedImage& image = fs.live();
        const SimulatedNode* original = image.find(source);
        if (original == nullptr || original->data != newBytes) return std::string("the source changed");
        // No entry at the target is accepted, since the power may fail before the alias gets its
        // name.
        if (const SimulatedNode* alias = image.find(target)) {
            // S_IFMT strips the permission bits and leaves the file type. A symbolic link's node
            // holds the path it points to as its data, so that is compared with the source's path
            // and not with its bytes.
            if ((alias->mode & S_IFMT) != S_IFLNK || alias->data != source)
                return "the alias is not a link to the source: " + alias->data;
        }
        for (const auto& left : namesStartingWith(image, folder, FolderDropAlias::stagingPrefix))
            return "a staging folder is left: " + left;
        return std::nullopt;
    };
    // An alias that was made without a warning is durable.
    scenario.checkCompleted = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        // Presence is enough here, as check already tests that whatever is at the target is the
        // right link.
        if (fs.live().find(target) == nullptr) return std::string("the alias did not survive");
        return std::nullopt;
    };
    expectNoLoss(scenario, 12);
}

}  // namespace
}  // namespace zavorovu::test
