#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include <fcntl.h>

namespace zavorovu::test {
namespace {

constexpr const char* data = "/home/user/data";
constexpr const char* sourceFolder = "/home/user/from";
constexpr const char* source = "/home/user/from/item";
constexpr const char* targetFolder = "/home/user/to";
constexpr const char* target = "/home/user/to/item";
// Another volume, reached through the same root.
constexpr const char* otherTargetFolder = "/media/disk/to";
constexpr const char* otherTarget = "/media/disk/to/item";

// A small tree: files of several sizes, a folder with its own file, a link and an
// attribute, so that every kind of step of a copy is logged.
void makeItem(PowerLossFileSystem& fs) {
    fs.makeVolume("/media/disk", 2);
    fs.makeFolders(source);
    fs.makeFolders(targetFolder);
    fs.makeFolders(otherTargetFolder);
    fs.makeFolders(data);
    fs.writeFile(std::string(source) + "/a.txt", "alpha alpha alpha");
    fs.writeFile(std::string(source) + "/b.bin", std::string(3000, 'b'), 0600);
    fs.makeFolders(std::string(source) + "/sub");
    fs.writeFile(std::string(source) + "/sub/c.txt", "charlie");
    fs.makeSymbolicLink("a.txt", AT_FDCWD, std::string(source) + "/link");
    const int fd = fs.open(AT_FDCWD, std::string(source) + "/a.txt", O_RDONLY);
    fs.setAttribute(fd, "user.tag", "blue");
    fs.close(fd);
}

const std::string& originalTree() {
    static const std::string tree = [] {
        PowerLossFileSystem fs;
        makeItem(fs);
        return treeAt(fs.live(), source);
    }();
    return tree;
}

// What every file operation must leave: no hidden staging item of the engine beside
// the places it worked in.
std::optional<std::string> noLeftovers(const SimulatedImage& image) {
    for (const auto* folder : {sourceFolder, targetFolder, otherTargetFolder}) {
        const auto left = namesStartingWith(image, folder, ".veskadock-");
        if (!left.empty()) return std::string("a staging item is left in ") + folder + ": " + left.front();
    }
    return std::nullopt;
}

FileEntryIdentity identityOf(PowerLossFileSystem& fs, const std::string& path) {
    return FileEntryIdentity::of(fs.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW));
}

// The user's item in full in exactly one of two places, or in both when recovery kept
// the copy with a notice whose two sides were verified.
std::optional<std::string> itemInOnePlace(const SimulatedImage& image, const std::string& to,
                                          const EngineRecovery& recovery) {
    const std::string atSource = treeAt(image, source);
    const std::string atTarget = treeAt(image, to);
    const bool fullAtSource = atSource == originalTree();
    const bool fullAtTarget = atTarget == originalTree();
    if (!atSource.empty() && !fullAtSource) return "a partial item at the source:\n" + atSource;
    if (!atTarget.empty() && !fullAtTarget) return "a partial item at the target:\n" + atTarget;
    if (!fullAtSource && !fullAtTarget) return std::string("the item is lost");
    if (fullAtSource && fullAtTarget) {
        const auto& kept = recovery.moves.retainedCopies;
        const bool noticed = std::any_of(kept.begin(), kept.end(), [&](const FolderMove::RecoveredCopy& copy) {
            return copy.source == source && copy.destination == to && copy.sourceVerified && copy.destinationVerified;
        });
        if (!noticed) return std::string("the item is in both places without a verified notice");
    }
    return noLeftovers(image);
}

// A plain copy publishes as cp does, without syncing the copied data: after a power
// cut its name may hold less than the source (the source is still there). Nothing of
// the source may be lost, no staging item may stay, and what the copy holds must be
// part of the source.
TEST(FileEnginePowerLoss, JournaledCopyLeavesTheSourceAndNoStagingItem) {
    PowerLossScenario scenario;
    scenario.name = "journaled copy";
    scenario.setUp = makeItem;
    scenario.operation = [](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        SimulatedEngine engine(fs);
        FolderTransfer::copy(source, target, nullptr, std::string(data), std::nullopt, engine.context);
    };
    scenario.recover = [](PowerLossFileSystem& fs) { recoverEngine(fs, data); };
    scenario.check = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedImage& image = fs.live();
        if (treeAt(image, source) != originalTree()) return "the source changed:\n" + treeAt(image, source);
        if (auto problem = partOfCopy(image, target, source)) return problem;
        return noLeftovers(image);
    };
    expectNoLoss(scenario, 6);
}

TEST(FileEnginePowerLoss, SameVolumeMoveKeepsTheItemInOnePlace) {
    EngineRecovery recovery;
    PowerLossScenario scenario;
    scenario.name = "same-volume move";
    scenario.setUp = makeItem;
    scenario.operation = [](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        SimulatedEngine engine(fs);
        FolderMove::move(source, target, identityOf(fs, source), nullptr, data, engine.context);
    };
    scenario.recover = [&](PowerLossFileSystem& fs) { recovery = recoverEngine(fs, data); };
    scenario.check = [&](PowerLossFileSystem& fs) { return itemInOnePlace(fs.live(), target, recovery); };
    expectNoLoss(scenario, 40);
}

TEST(FileEnginePowerLoss, CrossVolumeMoveKeepsTheItemInOnePlace) {
    EngineRecovery recovery;
    PowerLossScenario scenario;
    scenario.name = "cross-volume move";
    scenario.setUp = makeItem;
    scenario.operation = [](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        SimulatedEngine engine(fs);
        FolderMove::move(source, otherTarget, identityOf(fs, source), nullptr, data, engine.context);
    };
    scenario.recover = [&](PowerLossFileSystem& fs) { recovery = recoverEngine(fs, data); };
    scenario.check = [&](PowerLossFileSystem& fs) { return itemInOnePlace(fs.live(), otherTarget, recovery); };
    expectNoLoss(scenario, 6);
}

}  // namespace
}  // namespace zavorovu::test
