#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <set>
#include <string>
#include <vector>

#include "Platform/Platform.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "VeskaDock/shell/ApplicationComposition.h"
#include "ZavoRovu/diagnostics/DiagnosticLedger.h"

namespace veskadock::test {
namespace {

class NoVolumes final : public zavorovu::VolumeIdentifier {
public:
    std::optional<std::string> volumeID(const std::string&) override { return std::nullopt; }
};

class QuietHost final : public ShellHost {
public:
    void installTerminationSignals(std::function<void()>) override {}
    void exit(int) override {}
    void writeLine(const std::string&) override {}
};

class ApplicationCompositionTest : public DockStoreTest {
protected:
    ApplicationCompositionTest() {
        desktop.displays().addDisplay(platform::Screen{
            .uuid = zavorovu::Uuid::parse("0E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B"), .frame = {0, 0, 1920, 1080}});
        writeSettled(settledConfig(1));
    }

    platform::sim::Desktop desktop{scheduler};
    platform::Platform platform{desktop.platformServices()};
    zavorovu::SequentialUuidGenerator ids{900};
    NoVolumes noVolumes;
    LaunchEnvironment launch{{"app", "--background-test"}, {{"VESKADOCK_DATA_DIR", directory}}};
    ApplicationEnvironment application{launch, fileSystem, ids, noVolumes, scheduler, clock};
    QuietHost host;
};

// Whatever the application leaves doing nothing is on the one list, and whatever is on the
// list still does nothing: a subsystem that lands takes its line off.
TEST_F(ApplicationCompositionTest, OnlyTheListedPartsAndHooksStandOnTheirDefaults) {
    std::vector<std::string> logged;
    ApplicationComposition composition(
        ApplicationComposition::Inputs{application,
                                       platform,
                                       host,
                                       nullptr,
                                       "wharfline",
                                       "app.wharfline.Test",
                                       [&logged](const std::string& line) { logged.push_back(line); },
                                       {}});
    composition.delegate().applicationDidFinishLaunching();
    scheduler.runPending();
    ASSERT_NE(composition.delegate().coordinator(), nullptr);

    std::set<std::string> listed;
    for (const CompositionDefault& entry : compositionDefaults) {
        EXPECT_TRUE(listed.insert(std::string(entry.name)).second) << entry.name << " is listed once";
        EXPECT_NE(entry.waitsFor.empty(), entry.absent.empty())
            << entry.name << " either waits for a subsystem or is absent from this desktop";
    }
    EXPECT_EQ(composition.defaults(), listed);
    composition.delegate().applicationWillTerminate();
}

// The diagnostics are the real ones: the activation log has its folder in the data
// directory (silent in this background test), and the coordinator's trail writes the
// launch and its first pass to the file it owns, at once when the application ends.
TEST_F(ApplicationCompositionTest, TheActivationLogAndTheTrailAreTheRealOnes) {
    ApplicationComposition composition(ApplicationComposition::Inputs{
        application, platform, host, nullptr, "wharfline", "app.wharfline.Test", [](const std::string&) {}, {}});
    composition.delegate().applicationDidFinishLaunching();
    scheduler.runPending();
    EXPECT_EQ(composition.activationLog().buffer().directory(), path("Diagnostics"));
    EXPECT_TRUE(composition.activationLog().buffer().silent());
    EXPECT_FALSE(exists("Diagnostics/events.json")) << "written half a second after the last event";
    composition.delegate().applicationWillTerminate();
    const zavorovu::DiagnosticLedger ledger = zavorovu::decodeDiagnosticLedgerFile(read("Diagnostics/events.json"));
    ASSERT_GE(ledger.events.size(), 2u);
    EXPECT_EQ(ledger.events[0].kind, "launch");
    EXPECT_EQ(ledger.events[0].details.at("version"), "0.3.187");
    EXPECT_EQ(ledger.events[1].kind, "configuration");
    EXPECT_EQ(ledger.events[1].details.at("docks"), "1");
}

}  // namespace
}  // namespace veskadock::test
