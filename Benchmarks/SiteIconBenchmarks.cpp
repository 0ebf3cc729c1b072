/*
 * Times the pass that matches the icons of 1,000 link items with the downloads they need, at its
 * two extremes: nothing to fetch, and everything to fetch. The fixture writes a configuration to a
 * temporary folder, opens a store on it and lets the service reconcile once. Each benchmark then
 * checks the number of running downloads and repeats the same reconcile on the unchanged
 * configuration. The clock is manual and is not advanced here, so the downloads do not progress
 * between iterations.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "StoreBenchmarkSupport.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/SiteIconRefresh.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace {

using namespace veskadock;

// A download that never ends: the started ones keep their slots.
platform::Task<std::string> endless(platform::Scheduler& scheduler) {
    const bool slept = co_await scheduler.sleep(1e9);
    co_return std::string(slept ? "" : "");
}

// Ten Docks of 100 link items each, to 1,000 sites; with `fetched`, every item already
// shows the icon of its site, a file in "Icons".
struct LinkDocks {
    explicit LinkDocks(bool fetched) {
        const std::string root = directory.path().toStdString();
        std::filesystem::create_directories(root + "/Icons");
        zavorovu::AppConfig config(uuids);
        for (int d = 0; d < 10; ++d) {
            zavorovu::DockConfig dock("Dock " + std::to_string(d), uuids);
            for (int i = 0; i < 100; ++i) {
                // The number is unique over all Docks: item 7 of Dock 3 gets site307.
                const std::string site = "https://site" + std::to_string(d * 100 + i) + ".example/";
                zavorovu::DockItem item(zavorovu::ItemKind::link, "Site", site, zavorovu::ItemsMode::separate, uuids);
                if (fetched) {
                    item.icon = root + "/Icons/" + item.id.text() + ".png";
                    std::ofstream(item.icon) << "png";
                    // The recorded address is the item's own target, so icon and link agree.
                    item.options[std::string(zavorovu::ItemOptionKeys::faviconTarget)] = site;
                }
                dock.items.push_back(std::move(item));
            }
            config.docks.push_back(std::move(dock));
        }
        config.applyNativeAppearanceMigration();
        config.applyNativeSpacingMigration();
        config.applyWorkAreaMigration();
        store = bench::storeOpening(config, root, scheduler, uuids);
        service = std::make_shared<SiteIconRefresh>(
            *store, scheduler, [] { return 0.0; }, [this](std::string) { return endless(scheduler); });
        // The first reconcile and the start of its tasks happen here, outside the timed loops, so
        // the benchmarks begin from a settled state.
        service->reconcile(store->config());
        scheduler.runPending();
    }

    // Members go in reverse order: the service before the store it refers to, both before the
    // scheduler and the ids, and the folder last.
    QTemporaryDir directory;
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    zavorovu::SequentialUuidGenerator uuids;
    std::unique_ptr<DockStore> store;
    std::shared_ptr<SiteIconRefresh> service;
};

// A reconcile after a configuration change when every link shows its site's icon.
void BM_SiteIconReconcileUpToDate(benchmark::State& state) {
    LinkDocks docks(true);
    // SkipWithError does not leave the function, but the loop over the state then runs no
    // iteration.
    if (docks.service->runningCount() != 0) state.SkipWithError("nothing should download");
    for (auto _ : state) docks.service->reconcile(docks.store->config());
    state.counters["links"] = 1000;
}
BENCHMARK(BM_SiteIconReconcileUpToDate)->Unit(benchmark::kMicrosecond);

// A reconcile while all 1,000 links wait for their icon, three downloading.
void BM_SiteIconReconcileAllQueued(benchmark::State& state) {
    LinkDocks docks(false);
    // The three started downloads never finish, so the other 997 links stay queued through the
    // whole run.
    if (docks.service->runningCount() != 3) state.SkipWithError("three should download");
    for (auto _ : state) docks.service->reconcile(docks.store->config());
    state.counters["links"] = 1000;
}
BENCHMARK(BM_SiteIconReconcileAllQueued)->Unit(benchmark::kMicrosecond);

}  // namespace
