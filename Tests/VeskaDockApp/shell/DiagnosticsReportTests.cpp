#include "VeskaDock/shell/DiagnosticsReport.h"

#include <gtest/gtest.h>

#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"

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
