/*
 * Times scene(), the read that one poll of a new-window request makes, against a simulated
 * desktop. The setup builds a display with a Space and one application with 200 windows, then
 * wires the services the backend reads from. All of it runs before the loop, so only the reads are
 * timed.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/windows/NativeWindowCreationBackend.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"

namespace {

using namespace veskadock;

// The co_return makes this a coroutine that finishes without doing work; the backend takes it
// wrapped in a callback.
platform::Task<void> nothing() { co_return; }

// One poll of a new-window request: the application's windows read with their Spaces,
// the display's Space and the screen target, with 200 windows listed.
void BM_NewWindowPollOf200Windows(benchmark::State& state) {
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    const zavorovu::Uuid display = zavorovu::Uuid::random();
    desktop.displays().addDisplay(platform::Screen{.uuid = display, .frame = {0, 0, 2560, 1440}});
    const auto space = desktop.addSpace(display.text());
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = "/usr/share/applications/editor.desktop";
    setup.bundleIdentifier = "editor.desktop";
    const auto application = desktop.launch(setup);
    // The remainders spread the window origins inside the 2560 x 1440 display, x below 2000 and y
    // below 1200: window 199 lands at (189, 103), from 2189 % 2000 and 19303 % 1200.
    for (int w = 0; w < 200; ++w)
        desktop.openWindow(
            {.pid = application->pid(),
             .bounds = {static_cast<double>(w * 11 % 2000), static_cast<double>(w * 97 % 1200), 640, 480}});
    scheduler.runPending();
    WindowActionsContext actions{scheduler, false, {}};
    auto windows = std::make_shared<const FrontWindowServices>(
        FrontWindowServices{actions, desktop.accessibility(), desktop.workspace(), desktop.pointer(), {}, {}, {}});
    WindowCreationDesktop creation{
        WindowCreationDesktop::Services{desktop.displays(), &desktop.spaces(), [] { return zavorovu::Point{}; }}};
    NativeWindowCreationServices services{
        desktop.windowServer(),
        &desktop.spaces(),
        creation,
        windows,
        [](const std::string&) { return std::optional<std::string>("editor.desktop"); },
        false};
    NativeWindowCreationBackend backend(
        services, {setup.bundlePath.value(), "editor.desktop", WindowCreationContext{display.text(), space},
                   display.text(), false, [] { return nothing(); }});
    for (auto _ : state) {
        auto scene = backend.scene();
        benchmark::DoNotOptimize(scene);
        // A poll that missed windows would do less work and look faster, so any other count marks
        // the run as an error.
        if (!scene || scene->windows.size() != 200) state.SkipWithError("not every window listed");
    }
}
BENCHMARK(BM_NewWindowPollOf200Windows)->Unit(benchmark::kMicrosecond);

}  // namespace
