/*
 * Runs the four named system Dock checks against a temporary directory and compares the whole
 * result map, so a check that is missing, added or failed breaks the test. One test looks at what
 * a run leaves on disk. The other makes it impossible to write records and expects each check to
 * report a failure.
 */
#include "VeskaDock/systemdock/SystemDockOverrideChecks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

const std::map<std::string, bool> allPassed{
    {"nativeDockShortcutChecksAreThrottled", true},
    {"nativeDockShortcutDuringReloadCancelsSuppression", true},
    {"nativeDockShortcutRecoveryReceiptSurvivesFailedRestoreAndRestart", true},
    {"nativeDockShortcutRestoresOriginalDelayAndKeepsAutohideOff", true},
};

class SystemDockOverrideChecksTest : public ::testing::Test {
protected:
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename());
        return found;
    }

    QTemporaryDir temporary;
    // Members are built in the order they stand here: root reads temporary, and files takes
    // fileSystem and uuids, so those must stay above it.
    std::string root = temporary.path().toStdString();
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    zavorovu::StorageFiles files{fileSystem, uuids};
};

TEST_F(SystemDockOverrideChecksTest, AServiceThatKeepsItsRulesPassesAllFourAndLeavesNothingBehind) {
    // A file that was there before shows that the cleanup takes only what the run itself made.
    std::ofstream(root + "/config.json") << "{}";
    EXPECT_EQ(SystemDockOverrideChecks::run(files, root), allPassed);
    EXPECT_EQ(names(root), std::vector<std::string>{"config.json"});

    // A data directory the run had to make goes with the checks' folder.
    const std::string fresh = root + "/fresh";
    EXPECT_EQ(SystemDockOverrideChecks::run(files, fresh), allPassed);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(SystemDockOverrideChecksTest, ChecksThatCannotKeepTheirRecordsFailInsteadOfPassing) {
    // No folder can be made below a file: no record is ever written.
    const std::string file = root + "/taken";
    std::ofstream(file) << "mine";
    const auto results = SystemDockOverrideChecks::run(files, file);
    ASSERT_EQ(results.size(), 4u);
    // The size is asserted first, because an empty map would get through this loop without one
    // expectation.
    for (const auto& [name, passed] : results) EXPECT_FALSE(passed) << name;
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
}

}  // namespace
}  // namespace veskadock
