#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/RuntimeService.h"

namespace {

using veskadock::RuntimeService;

// A desktop with 200 regular applications of ten windows each, and the runtime model
// on it with a Dock on screen, so that every refresh also reads the windows.
struct BusyDesktop {
    // `announcing`: the window server tells of each change, as the X desktop does.
    explicit BusyDesktop(bool announcing = false) {
        desktop.setAnnouncesWindowChanges(announcing);
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 2560, 1440}});
        for (int i = 0; i < 200; ++i) {
            platform::sim::Desktop::ApplicationSetup setup;
            setup.bundlePath = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
            setup.bundleIdentifier = "org.example.App" + std::to_string(i);
            setup.name = "App " + std::to_string((i * 7919) % 200);
            const auto application = desktop.launch(setup);
            for (int w = 0; w < 10; ++w) {
                windows.push_back(desktop.openWindow(
                    {.pid = application->pid(),
                     .bounds = {static_cast<double>(i * 11 % 2000), static_cast<double>(w * 97 % 1200), 640, 480}}));
            }
        }
        scheduler.runPending();
    }

    std::unique_ptr<RuntimeService> makeService(veskadock::RuntimeInjections injections = {}) {
        auto service = std::make_unique<RuntimeService>(
            veskadock::RuntimeEnvironment{scheduler, platform,
                                          [this](const std::string& label) {
                                              return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
                                          },
                                          uuids, zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, false,
                                          std::nullopt},
            std::move(injections));
        service->setSurfacesVisible(true);
        scheduler.runPending();
        return service;
    }

    std::vector<std::uint32_t> windows;
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    platform::Platform platform{desktop.platformServices()};
    zavorovu::SequentialUuidGenerator uuids;
};

}  // namespace

// A refresh that finds the same 200 applications: the inventory read, sorted and
// compared, the window owners rebuilt, and a window catalog pass (2,000 windows) read
// and published.
static void BM_RuntimeRefreshUnchanged(benchmark::State& state) {
    BusyDesktop busy;
    const auto service = busy.makeService();
    for (auto _ : state) {
        service->refreshApps();
        busy.scheduler.runPending();
    }
    state.counters["windows"] = static_cast<double>(service->allWindows().size());
    state.counters["applications"] = static_cast<double>(service->running().size());
}
BENCHMARK(BM_RuntimeRefreshUnchanged)->Unit(benchmark::kMicrosecond);

// A refresh in which one application came or went: the index of instances and its
// tokens are rebuilt as well, and the Docks are told.
static void BM_RuntimeRefreshChanged(benchmark::State& state) {
    BusyDesktop busy;
    const auto all = busy.desktop.workspace().runningApplications();
    RuntimeService::Applications full, lessOne;
    for (const auto& application : all)
        if (application->activationPolicy() == platform::ActivationPolicy::regular) full.push_back(application);
    lessOne.assign(full.begin(), full.end() - 1);
    bool flip = false;
    veskadock::RuntimeInjections injections;
    injections.applicationInventory = [&] { return (flip = !flip) ? lessOne : full; };
    const auto service = busy.makeService(std::move(injections));
    for (auto _ : state) {
        service->refreshApps();
        busy.scheduler.runPending();
    }
    state.counters["windows"] = static_cast<double>(service->allWindows().size());
}
BENCHMARK(BM_RuntimeRefreshChanged)->Unit(benchmark::kMicrosecond);

// What one announced change of one window costs the model, with 200 applications and
// 2,000 windows: the announcement's delivery, and the update that reads the window back
// and brings the lists up to date. A title, a move, or a raise (a new stacking order).
static void BM_RuntimeWindowEvent(benchmark::State& state) {
    BusyDesktop busy(true);
    const auto service = busy.makeService();
    std::size_t updates = 0;
    QObject::connect(service.get(), &RuntimeService::allWindowsChanged, [&updates] { ++updates; });
    std::size_t next = 0;
    int step = 0;
    for (auto _ : state) {
        const std::uint32_t window = busy.windows[next++ % busy.windows.size()];
        ++step;
        switch (state.range(0)) {
            case 0: busy.desktop.setTitle(window, "Title " + std::to_string(step)); break;
            case 1: busy.desktop.setBounds(window, {static_cast<double>(step % 1999), 100, 640, 480}); break;
            default: busy.desktop.raise(window); break;
        }
        busy.scheduler.runPending();
    }
    state.counters["windows"] = static_cast<double>(service->allWindows().size());
    state.counters["updates"] = benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) == 0 ? "title" : state.range(0) == 1 ? "move" : "raise");
}
BENCHMARK(BM_RuntimeWindowEvent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
