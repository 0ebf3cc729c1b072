/*
 * Times a Dock coordinator with 24 panels, for a full reconcile and for the layout pass alone. A
 * fixture builds the configuration, store, services and coordinator on a simulated desktop, with
 * recording panels as the windows. Everything shares one manual scheduler, so posted work runs
 * when the benchmark asks for it and is counted in the iteration that caused it. Each benchmark
 * builds its own fixture before its loop starts.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "StoreBenchmarkSupport.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace {

using namespace veskadock;

// Eight Docks of 60 items each, every one on all three displays: 24 panels.
struct BusyDocks {
    // The order follows the dependencies: the store needs the finished configuration, and the
    // coordinator takes references to the store, displays, runtime and permissions. Several
    // lambdas capture this, so the object must stay where it was built; its unique_ptr members and
    // declared destructor rule out copies and moves.
    BusyDocks() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 2560, 1440}});
        zavorovu::AppConfig config(uuids);
        for (int d = 0; d < 8; ++d) {
            zavorovu::DockConfig dock("Dock " + std::to_string(d), uuids);
            // Stands for all displays: eight Docks on the three displays below give the 24 entries
            // that BM_CoordinatorReconcile checks for.
            dock.displayIDs = {"*"};
            // Even Docks go to the bottom and odd ones to the left, with alignments from 0 to 0.7.
            // The bottom edge thus holds 0, 0.2, 0.4 and 0.6, and no two Docks on an edge share an
            // alignment.
            dock.placement.edge = d % 2 ? zavorovu::Edge::left : zavorovu::Edge::bottom;
            dock.placement.alignment = 0.1 * d;
            for (int i = 0; i < 60; ++i)
                dock.items.emplace_back(zavorovu::ItemKind::file, "Item " + std::to_string(i),
                                        "/srv/items/" + std::to_string(d) + "/" + std::to_string(i),
                                        zavorovu::ItemsMode::separate, uuids);
            config.docks.push_back(std::move(dock));
        }
        // The migrations run before the store is opened, so the store starts from a configuration
        // that already has them applied.
        config.applyNativeAppearanceMigration();
        config.applyNativeSpacingMigration();
        config.applyWorkAreaMigration();
        const std::string root = directory.path().toStdString();
        store = bench::storeOpening(config, root, scheduler, uuids);
        runtime = std::make_unique<RuntimeService>(RuntimeEnvironment{
            scheduler, platform,
            [this](const std::string& label) {
                // Queues are built on the fixture's scheduler, which keeps their work under the
                // benchmark's control.
                return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
            },
            uuids, zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, false, std::nullopt});
        permissions = std::make_unique<PermissionService>(scheduler, desktop.permissions(), false);
        displays = std::make_unique<DisplayService>(
            [] {
                // Three displays side by side: C lies left of the origin, with negative x, and B
                // starts at 2560, where A ends. On A the second rectangle is 25 shorter than the
                // first.
                return std::vector<DisplayInfo>{{"A", "A", {0, 0, 2560, 1440}, {0, 0, 2560, 1415}, 2, 1, true},
                                                {"B", "B", {2560, 0, 1920, 1080}, {2560, 0, 1920, 1080}, 1, 2, false},
                                                {"C", "C", {-1440, 0, 1440, 900}, {-1440, 0, 1440, 900}, 1, 3, false}};
            },
            scheduler);
        coordinator = std::make_unique<DockCoordinator>(
            DockCoordinatorEnvironment{scheduler,
                                       platform,
                                       *store,
                                       *displays,
                                       *runtime,
                                       *permissions,
                                       [this](const std::string&, const std::string&) {
                                           return std::make_unique<RecordingPanelWindow>(scheduler);
                                       },
                                       false,
                                       false,
                                       {}});
        // Moves the scheduler's time on, so that work due within this span after construction is
        // done before timing starts.
        scheduler.advance(5);
    }
    // The coordinator goes first, while the store and services it was given still exist.
    ~BusyDocks() { coordinator.reset(); }

    // Declared first and so destroyed last: the store's folder is still there when the store goes.
    QTemporaryDir directory;
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    platform::Platform platform{desktop.platformServices()};
    zavorovu::SequentialUuidGenerator uuids;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<RuntimeService> runtime;
    std::unique_ptr<PermissionService> permissions;
    std::unique_ptr<DisplayService> displays;
    std::unique_ptr<DockCoordinator> coordinator;
};

// One reconcile over an unchanged configuration: every entry is bound, laid out and
// presented again, then the visibility pass runs.
void BM_CoordinatorReconcile(benchmark::State& state) {
    BusyDocks docks;
    // A skipped benchmark does not enter its loop, so a wrong number of panels gives an error and
    // not a misleading time.
    if (docks.coordinator->entries().size() != 24) state.SkipWithError("expected 24 entries");
    for (auto _ : state) {
        docks.coordinator->reconcile();
        // Runs what reconcile posted, so that it is timed here and does not pile up for the next
        // iteration.
        docks.scheduler.runPending();
    }
    state.counters["entries"] = static_cast<double>(docks.coordinator->entries().size());
}
BENCHMARK(BM_CoordinatorReconcile)->Unit(benchmark::kMicrosecond);

// The layout pass alone over all 24 entries.
void BM_CoordinatorLayoutAll(benchmark::State& state) {
    BusyDocks docks;
    std::vector<std::string> keys;
    // The keys are copied up front, so the timed loop does not walk the coordinator's entries
    // while layout works on them.
    for (const auto& [key, entry] : docks.coordinator->entries()) keys.push_back(key);
    for (auto _ : state) {
        for (const std::string& key : keys) docks.coordinator->layout(key, false, true);
        docks.scheduler.runPending();
    }
}
BENCHMARK(BM_CoordinatorLayoutAll)->Unit(benchmark::kMicrosecond);

}  // namespace
