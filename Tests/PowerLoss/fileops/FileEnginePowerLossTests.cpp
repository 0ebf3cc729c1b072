#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include <fcntl.h>

#include <ostream>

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

// The item is a small tree (files of several sizes, a folder with its own file, a
// second name of one file, a link and an attribute, so that every kind of step of a
// copy is logged) or one file.
enum class Item { tree, file };

void makeItem(PowerLossFileSystem& fs, Item item) {
    fs.makeVolume("/media/disk", 2);
    fs.makeFolders(sourceFolder);
    fs.makeFolders(targetFolder);
    fs.makeFolders(otherTargetFolder);
    fs.makeFolders(data);
    if (item == Item::file) {
        fs.writeFile(source, std::string(2500, 'f'), 0640);
        return;
    }
    fs.makeFolders(source);
    fs.writeFile(std::string(source) + "/a.txt", "alpha alpha alpha");
    fs.writeFile(std::string(source) + "/b.bin", std::string(3000, 'b'), 0600);
    fs.makeFolders(std::string(source) + "/sub");
    fs.writeFile(std::string(source) + "/sub/c.txt", "charlie");
    fs.makeHardLink(AT_FDCWD, std::string(source) + "/sub/c.txt", AT_FDCWD, std::string(source) + "/sub/d.txt");
    fs.makeSymbolicLink("a.txt", AT_FDCWD, std::string(source) + "/link");
    // Enough files for their copies to persist in many different parts.
    fs.makeFolders(std::string(source) + "/many");
    for (char name = 'a'; name < 'a' + 10; ++name)
        fs.writeFile(std::string(source) + "/many/" + name, std::string(1500, name));
    const int fd = fs.open(AT_FDCWD, std::string(source) + "/a.txt", O_RDONLY);
    fs.setAttribute(fd, "user.tag", "blue");
    fs.close(fd);
}

std::string originalTree(Item item) {
    PowerLossFileSystem fs;
    makeItem(fs, item);
    return treeAt(fs.live(), source);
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
                                          const std::string& original, const EngineRecovery& recovery) {
    const std::string atSource = treeAt(image, source);
    const std::string atTarget = treeAt(image, to);
    const bool fullAtSource = atSource == original;
    const bool fullAtTarget = atTarget == original;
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

enum class Operation { copy, sameVolumeMove, crossVolumeMove };

struct EngineCase {
    const char* name;
    Operation operation;
    Item item;
    std::size_t randomPerCall;
    std::size_t recoveryCutEvery;
};

void PrintTo(const EngineCase& parameters, std::ostream* out) { *out << parameters.name; }

class FileEnginePowerLoss : public testing::TestWithParam<EngineCase> {};

// A move keeps the user's item whole in exactly one place (or in two, with a verified
// notice). A plain copy leaves the source as it was and its name holds the whole copy
// or nothing; no staging item may stay.
TEST_P(FileEnginePowerLoss, KeepsTheItemWhole) {
    const EngineCase& parameters = GetParam();
    const std::string original = originalTree(parameters.item);
    const std::string to = parameters.operation == Operation::crossVolumeMove ? otherTarget : target;
    EngineRecovery recovery;
    PowerLossScenario scenario;
    scenario.name = parameters.name;
    scenario.setUp = [&](PowerLossFileSystem& fs) { makeItem(fs, parameters.item); };
    scenario.operation = [&](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        SimulatedEngine engine(fs);
        if (parameters.operation == Operation::copy)
            FolderTransfer::copy(source, to, nullptr, std::string(data), std::nullopt, engine.context);
        else
            FolderMove::move(source, to, identityOf(fs, source), nullptr, data, engine.context);
    };
    scenario.recover = [&](PowerLossFileSystem& fs) { recovery = recoverEngine(fs, data); };
    scenario.check = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedImage& image = fs.live();
        if (parameters.operation != Operation::copy) return itemInOnePlace(image, to, original, recovery);
        if (treeAt(image, source) != original) return "the source changed:\n" + treeAt(image, source);
        if (auto problem = wholeCopyOrNone(image, to, source)) return problem;
        return noLeftovers(image);
    };
    // A copy or move that returned is durable and whole at its target.
    scenario.checkCompleted = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        if (fs.live().find(to) == nullptr) return std::string("nothing at the target");
        if (treeAt(fs.live(), to) != original) return "the item is not whole at the target:\n" + treeAt(fs.live(), to);
        return std::nullopt;
    };
    expectNoLoss(scenario, parameters.randomPerCall, parameters.recoveryCutEvery);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FileEnginePowerLoss,
    testing::Values(EngineCase{"journaled_copy_of_a_tree", Operation::copy, Item::tree, 280, 16},
                    EngineCase{"journaled_copy_of_a_file", Operation::copy, Item::file, 40, 1},
                    EngineCase{"same_volume_move_of_a_tree", Operation::sameVolumeMove, Item::tree, 40, 1},
                    EngineCase{"same_volume_move_of_a_file", Operation::sameVolumeMove, Item::file, 40, 1},
                    EngineCase{"cross_volume_move_of_a_tree", Operation::crossVolumeMove, Item::tree, 280, 16},
                    EngineCase{"cross_volume_move_of_a_file", Operation::crossVolumeMove, Item::file, 40, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavorovu::test
