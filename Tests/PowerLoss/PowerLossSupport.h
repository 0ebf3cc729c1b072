#pragma once

#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/PowerLossDriver.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace zavorovu::test {

// No volume has an identifier: folders are known by device and inode only.
class NoVolumes final : public VolumeIdentifier {
public:
    std::optional<std::string> volumeID(const std::string&) override { return std::nullopt; }
};

// The engine on one simulated disk, with UUIDs that do not repeat across the
// operation and the recoveries of its images.
struct SimulatedEngine {
    explicit SimulatedEngine(FileSystem& fs, std::uint64_t firstUuid = 1)
        : uuids(firstUuid), context(fs, uuids, volumes) {}
    NoVolumes volumes;
    SequentialUuidGenerator uuids;
    MoveContext context;
};

// The first of a range of UUIDs no earlier call handed out: every start gets new ones,
// as random ones would be.
std::uint64_t freshUuids();

// What the application's next start runs over the data directory for the engine, in
// its order; the results, for checks that need them.
struct EngineRecovery {
    FolderCopyJournal::Recovery copies;
    FolderMove::Recovery moves;
    FolderDropAlias::Sweep aliases;
    FolderDropReplacement::Recovery replacements;
};
EngineRecovery recoverEngine(FileSystem& fs, const std::string& dataDirectory);

// The tree below `path` as SimulatedImage::describe shows it, with `path` taken off
// every line, so that two places can be compared; empty when nothing is there.
std::string treeAt(const SimulatedImage& image, const std::string& path);

// Names in a folder of the image that start with `prefix`.
std::vector<std::string> namesStartingWith(const SimulatedImage& image, const std::string& folder,
                                           const std::string& prefix);

// Whether the tree at `copy` is the whole of `original` (names, types, modes, bytes,
// link targets and attributes; times are not compared) or absent: what a copy may
// leave under its name after a power cut. The problem found, if any.
std::optional<std::string> wholeCopyOrNone(const SimulatedImage& image, const std::string& copy,
                                           const std::string& original);

// Runs the scenario with the budget (the power also cut while recovery runs on every
// `recoveryCutEvery`-th distinct image), prints and records the numbers and fails with
// every loss found.
void expectNoLoss(const PowerLossScenario& scenario, std::size_t randomPerCall, std::size_t recoveryCutEvery = 1);

}  // namespace zavorovu::test
