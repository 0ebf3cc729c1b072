#pragma once

#include "ZavoRovu/fileops/PowerLossFileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zavorovu {

// One operation to cut the power under: a disk to start from, the operation, what the
// next start runs, and what must then hold.
struct PowerLossScenario {
    std::string name;
    // Builds the disk the operation starts from; all of it is durable.
    std::function<void(PowerLossFileSystem&)> setUp;
    // Runs on the disk; crash images are taken after every call that changes
    // something or syncs.
    std::function<void(PowerLossFileSystem&)> operation;
    // The start-up recovery, on a disk made from one crash image.
    std::function<void(PowerLossFileSystem&)> recover;
    // What must hold once recovery has run; a text describing the loss otherwise.
    std::function<std::optional<std::string>(PowerLossFileSystem& recovered)> check;
    // Optional: what must hold, after recovery, on every crash image once the operation
    // has returned (what it reported done must survive any power cut from then on).
    std::function<std::optional<std::string>(PowerLossFileSystem& recovered)> checkCompleted;
};

struct PowerLossBudget {
    // Random subsets of the pending operations per call, besides none, all and every
    // prefix.
    std::size_t randomPerCall = 4;
    std::uint64_t seed = 20261227;
    // Losses reported in full; the rest are only counted.
    std::size_t keptLosses = 3;
    // Every this many distinct images, the power is cut again while recovery runs on it:
    // its own crash images (none, all, every prefix and up to four random subsets) are
    // recovered and checked in turn. 0: never.
    std::size_t recoveryCutEvery = 0;

    // WHARFLINE_POWERLOSS_SAMPLES, when set to a whole number, replaces randomPerCall:
    // a long run by hand explores more subsets than the suite does.
    static PowerLossBudget fromEnvironment(std::size_t randomPerCall);
};

struct PowerLossLoss {
    std::size_t call = 0;  // after which change the image was taken
    std::string kind;      // "none", "all", "prefix <n>", "random"
    std::string problem;
    std::string image;      // the crash image as SimulatedImage::describe shows it
    std::string recovered;  // and after recovery
};

struct PowerLossReport {
    std::size_t calls = 0;           // changes the operation made
    std::size_t images = 0;          // crash images taken
    std::size_t distinct = 0;        // of them different, each recovered and checked
    std::size_t recoveryImages = 0;  // crash images taken while recovery ran
    std::size_t lossCount = 0;
    std::vector<PowerLossLoss> losses;

    std::string summary() const;
};

// Runs the operation once and, after each of its changes, recovers and checks every
// crash image: none of the pending operations, all of them, every prefix in program
// order and a seeded random sample of subsets. Each image is recovered twice; the
// second recovery must change nothing. An operation that fails is itself a loss.
// Once it returns, every crash image of what is then pending (none, all, every prefix
// and a sample of subsets) is checked with checkCompleted as well.
PowerLossReport explorePowerLoss(const PowerLossScenario& scenario, const PowerLossBudget& budget);

// Recovers and checks one image, as explorePowerLoss does; the problem, if any.
// With `cuts`, also cuts the power while recovery runs, as recoveryCutEvery says, and
// counts those images in `recoveryImages`.
struct RecoveryCuts {
    std::size_t randomPerCall = 0;
    std::mt19937_64* random = nullptr;
    std::size_t* recoveryImages = nullptr;
};
std::optional<std::string> checkCrashImage(const PowerLossScenario& scenario, const SimulatedImage& image,
                                           std::int64_t clock, std::string* recovered = nullptr,
                                           const RecoveryCuts* cuts = nullptr);

}  // namespace zavorovu
