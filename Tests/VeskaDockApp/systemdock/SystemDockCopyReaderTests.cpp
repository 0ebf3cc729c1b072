#include "VeskaDock/systemdock/SystemDockCopyReader.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimPreferences.h"

namespace veskadock {
namespace {

TEST(SystemDockCopyReaderTests, NothingIsReadWithoutReadableTileLists) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::PreferenceDomain& dock = domains.domain("com.apple.dock");
    zavorovu::SequentialUuidGenerator uuids;

    // No system Dock on this desktop, or a background test: no result, and the plan
    // starts from the Finder.
    EXPECT_EQ(SystemDockCopyReader::pinnedItems(nullptr, false, uuids), std::nullopt);
    EXPECT_EQ(SystemDockCopyReader::pinnedItems(&dock, true, uuids), std::nullopt);
    // Lists missing, or of a shape the preference values cannot carry.
    EXPECT_EQ(SystemDockCopyReader::pinnedItems(&dock, false, uuids), std::nullopt);
    domains.setStored("com.apple.dock", SystemDockCopyReader::appsKey, platform::ForeignPreference{});
    domains.setStored("com.apple.dock", SystemDockCopyReader::othersKey, std::string("not a list"));
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(SystemDockCopyReader::pinnedItems(&dock, false, uuids), std::nullopt);
}

}  // namespace
}  // namespace veskadock
