#include "VeskaDock/shell/DiagnosticsReport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"

namespace veskadock {
namespace {

// The report names the operating system's version from os-release, in the report's
// major.minor.patch form; a text that names none leaves it to the kernel's release.
TEST(DiagnosticsReportVersion, OsReleaseNamesTheSystemsVersion) {
    struct Case {
        const char* text;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "12.0.0"},
        {"NAME=Ubuntu\nVERSION_ID=\"24.04\"\n", "24.4.0"},
        {"VERSION_ID='9.3.1'\n", "9.3.1"},
        {"VERSION_ID=40", "40.0.0"},
        {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", std::nullopt},
        {"VERSION_ID=\"rolling\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(osReleaseVersion(c.text), c.version) << c.text;
    EXPECT_EQ(dottedVersion("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(dottedVersion("6.12"), "6.12.0");
    EXPECT_EQ(dottedVersion("custom"), "0.0.0");
}

}  // namespace
}  // namespace veskadock

namespace veskadock::test {
namespace {

using DiagnosticsReportTest = DockStoreTest;

// The report tells what the Trash watch's last poll found, not that nobody looked.
TEST_F(DiagnosticsReportTest, TheTrashReadAccessIsWhatTheTrashWatchFound) {
    auto store = makeStore();
    platform::sim::Desktop desktop{scheduler};
    DisplayService displays{[] { return std::vector<DisplayInfo>{}; }, scheduler};
    IdleDockCoordination coordination;
    const auto report = diagnosticsReporter(*store, displays, coordination, desktop.permissions(), "1.0", "1");
    struct Case {
        std::optional<bool> readable;
        const char* told;
    };
    for (const Case& c : {Case{std::nullopt, "notChecked"}, Case{true, "readable"}, Case{false, "unreadable"}}) {
        SCOPED_TRACE(c.told);
        store->trash().setTrashArtworkReadable(c.readable);
        EXPECT_EQ(report()->document()["permissions"]["trashReadAccess"], c.told);
    }
}

}  // namespace
}  // namespace veskadock::test
