/*
 * Supplies the shared steps of the power-loss tests: running the engine's recovery, turning parts
 * of a disk image into comparable text, and exploring a scenario's crash images. expectNoLoss
 * restarts the UUID counter before it explores, and each recoverEngine call then draws a new range
 * from that counter.
 */
#include "PowerLoss/PowerLossSupport.h"

#include <iostream>

namespace zavorovu::test {

namespace {

// Starts again with every scenario, so that a test runs alike alone and with the others.
std::uint64_t nextUuids = 1'000'000;

}  // namespace

std::uint64_t freshUuids() {
    // After a reset the first call returns 1'001'000 and the second 1'002'000, so ranges stay
    // apart as long as one start uses no more than 1'000 UUIDs.
    nextUuids += 1'000;
    return nextUuids;
}

EngineRecovery recoverEngine(FileSystem& fs, const std::string& dataDirectory) {
    SimulatedEngine engine(fs, freshUuids());
    EngineRecovery recovery;
    // A fixed time keeps recovery independent of the machine's clock.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    recovery.copies = FolderCopyJournal::recover(dataDirectory, engine.context);
    recovery.moves = FolderMove::recover(dataDirectory, now, nullptr, engine.context);
    recovery.aliases = FolderDropAlias::sweep(dataDirectory, engine.context);
    recovery.replacements = FolderDropReplacement::recover(dataDirectory, engine.context);
    return recovery;
}

std::string treeAt(const SimulatedImage& image, const std::string& path) {
    const std::string described = image.describe(path);
    std::string tree;
    std::size_t start = 0;
    while (start < described.size()) {
        const std::size_t end = described.find('\n', start);
        // On a last line without a newline, end is npos and substr stops at the end of the text.
        std::string line = described.substr(start, end - start);
        if (line.rfind(path, 0) == 0) line.erase(0, path.size());
        tree += line + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return tree;
}

std::vector<std::string> namesStartingWith(const SimulatedImage& image, const std::string& folder,
                                           const std::string& prefix) {
    std::vector<std::string> names;
    const SimulatedNode* node = image.find(folder);
    // A missing folder gives the same empty list as a folder with no matching name.
    if (node == nullptr) return names;
    for (const auto& [name, child] : node->entries)
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

std::optional<std::string> wholeCopyOrNone(const SimulatedImage& image, const std::string& copy,
                                           const std::string& original) {
    // An absent copy is accepted before the original is looked at, so a missing original is
    // reported only when a copy exists.
    if (image.find(copy) == nullptr) return std::nullopt;
    if (image.find(original) == nullptr) return std::string("the original is gone");
    const std::string copied = treeAt(image, copy);
    if (copied != treeAt(image, original)) return "a partial copy at " + copy + ":\n" + copied;
    return std::nullopt;
}

void expectNoLoss(const PowerLossScenario& scenario, std::size_t randomPerCall, std::size_t recoveryCutEvery) {
    nextUuids = 1'000'000;
    PowerLossBudget budget = PowerLossBudget::fromEnvironment(randomPerCall);
    // Set after fromEnvironment, so the caller's value replaces whatever the budget held.
    budget.recoveryCutEvery = recoveryCutEvery;
    const PowerLossReport report = explorePowerLoss(scenario, budget);
    // The numbers go into the test's record and onto the output, for whoever reports them.
    testing::Test::RecordProperty("crashImages", static_cast<int>(report.images));
    testing::Test::RecordProperty("distinctCrashImages", static_cast<int>(report.distinct));
    testing::Test::RecordProperty("crashImagesDuringRecovery", static_cast<int>(report.recoveryImages));
    std::cout << "[ power-loss ] " << scenario.name << ": " << report.images << " crash images, " << report.distinct
              << " distinct, after " << report.calls << " changes; " << report.recoveryImages
              << " more cut during recovery\n";
    // With no image explored the loss count would be zero as well, and the test would pass without
    // having checked anything.
    EXPECT_GT(report.distinct, 0u);
    EXPECT_EQ(report.lossCount, 0u) << report.summary();
}

}  // namespace zavorovu::test
