/*
 * Runs the backend checks and reads their outcome as a map from check name to pass or fail,
 * without repeating what a check does. The fixture hands them the scheduler, clock, ids and file
 * system of the store tests, plus a data folder path below the test directory. With a working
 * folder all names must pass; with a blocked folder or a throwing file system call the affected
 * names must turn false and still be present. The merge and scope helpers are tested on plain
 * values, without the fixture.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <fstream>
#include <system_error>

#include "VeskaDock/shell/DisplayDockBackendChecks.h"

namespace veskadock::test {
namespace {

namespace checks = DisplayDockBackendChecks;

class DisplayDockBackendChecksTest : public DockStoreTest {
protected:
    checks::Environment environment() {
        return {DockStoreEnvironment{scheduler, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids), volumes, true},
                path("data")};
    }
};

TEST_F(DisplayDockBackendChecksTest, EveryStoreLegacyAndActivationCheckPassesAndLeavesNoFolder) {
    const checks::Results results = checks::run(environment());
    EXPECT_EQ(results.size(), checks::expectedNames().size());
    // The literal pins the count too: if a check vanished from both the run and expectedNames(),
    // the line above would still hold.
    EXPECT_EQ(results.size(), 25u);
    for (const auto& [name, passed] : results) EXPECT_TRUE(passed) << name;
    EXPECT_FALSE(exists("data"));
}

// With a regular file for the data folder no edit takes effect, and a check that compares
// against the state an earlier, refused edit left must fail with it.
TEST_F(DisplayDockBackendChecksTest, WithoutAWorkingStoreTheChecksThatBuildOnARefusedEditFail) {
    std::ofstream(path("data")) << "not a folder";
    const checks::Results results = checks::run(environment());
    for (const char* name : {"newDocksHaveEditionAndDisplayDefaults", "repeatedDisplayRefreshIsAnExactNoOp",
                             "forgetRemovesOnlyTheRequestedDisplay", "undoAndReconnectRecoverTheOriginalDock",
                             "undoSharedModeRestoresIndependentContents", "storeMutateSynchronizesAllDisplayDocks",
                             "undoAndRedoKeepAllSharedIDsAndItems", "durableTransactionsAlsoSynchronizeItems"}) {
        // A missing name ends the test here, before at() would throw for it.
        ASSERT_TRUE(results.contains(name)) << name;
        EXPECT_FALSE(results.at(name)) << name;
    }
}

TEST_F(DisplayDockBackendChecksTest, AFailedLegacyWriteNamesTheWholeGroupAsFailed) {
    fileSystem.beforeCall = [](zavorovu::FileSystemCall) {
        throw std::system_error(EIO, std::generic_category(), "write");
    };
    const checks::Results results = checks::legacyScopeChecks(environment(), path("checks"));
    // Cleared before the ASSERT, which can leave the test early, so that the throwing hook does
    // not outlive the call it is meant for.
    fileSystem.beforeCall = nullptr;
    ASSERT_EQ(results.size(), 6u);
    for (const auto& [name, passed] : results) EXPECT_FALSE(passed) << name;
    EXPECT_TRUE(results.contains("splittingFillsMissingScopeWithoutOverwritingLegacyChoices"));
}

TEST(DisplayDockBackendChecksMerge, ANameInBothMapsOrMissingFails) {
    struct Case {
        const char* what;
        checks::Results first;
        checks::Results second;
        std::vector<std::string> expected;
        checks::Results merged;
    };
    const Case cases[] = {
        {"apart", {{"a", true}}, {{"b", true}}, {}, {{"a", true}, {"b", true}}},
        {"a failure stays", {{"a", false}}, {{"b", true}}, {"a"}, {{"a", false}, {"b", true}}},
        {"in both, both passing", {{"a", true}}, {{"a", true}}, {}, {{"a", false}}},
        {"in both, one failing", {{"a", true}}, {{"a", false}}, {}, {{"a", false}}},
        {"expected, never run", {{"a", true}}, {}, {"a", "c"}, {{"a", true}, {"c", false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(checks::merged(c.first, c.second, c.expected), c.merged) << c.what;
}

TEST(DisplayDockBackendChecksScope, OnlyTheFirstRunningAppsItemCounts) {
    zavorovu::SequentialUuidGenerator uuids;
    zavorovu::DockConfig dock("A", uuids);
    EXPECT_EQ(checks::displayScope(dock), std::nullopt);
    zavorovu::DockItem first(zavorovu::ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
    first.options = {{"activeSpaceOnly", "true"}};
    zavorovu::DockItem second(zavorovu::ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
    dock.items = {zavorovu::DockItem(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids),
                  first, second};
    EXPECT_EQ(checks::displayScope(dock), std::nullopt);
    // Index 1 is the first running-apps item, behind the trash item at 0. The stored text comes
    // back as it is, so an explicit "false" differs from the nullopt of a missing key.
    dock.items[1].options["displayOnly"] = "false";
    EXPECT_EQ(checks::displayScope(dock), "false");
}

}  // namespace
}  // namespace veskadock::test
