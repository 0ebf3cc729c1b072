#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/linux/X11ReservableWindows.h"
#include "Platform/sim/SimReservableWindows.h"
#include "VeskaDock/reservation/NativeReservationBackend.h"
#include "VeskaDock/reservation/WindowReservation.h"

namespace {

using zavorovu::Rect;

// The reading thread's work for a desktop of 200 windows: which of them are reservable.
void BM_ClassifyReservableWindows(benchmark::State& state) {
    constexpr xcb_atom_t normal = 10, fullScreen = 11, hidden = 12, maxVert = 13, maxHorz = 14, dialog = 15;
    std::vector<platform::x11::ClientWindow> clients;
    for (int i = 0; i < 200; ++i) {
        platform::x11::ClientWindow client;
        client.id = 0x400000u + static_cast<xcb_window_t>(i);
        client.pid = 1000 + i % 40;
        client.types = {i % 10 == 0 ? dialog : normal};
        if (i % 7 == 0) client.states = {hidden};
        client.desktop = static_cast<std::uint32_t>(i % 3 == 0 ? 1 : 0);
        client.mapped = true;
        client.frame = {double(i * 9 % 1800), double(i * 13 % 900), 640, 480};
        clients.push_back(client);
    }
    const platform::x11::X11ReservableWindows::Context context{
        1, 0, normal, fullScreen, hidden, maxVert, maxHorz, [](std::int32_t) { return true; }};
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::x11::X11ReservableWindows::classify(clients, context, std::nullopt));
}
BENCHMARK(BM_ClassifyReservableWindows);

// One pass of the engine on the main thread over 200 windows, half of them reaching into
// the strip of a bottom Dock: the writes they start, the windows given back.
void BM_ReservationPass(benchmark::State& state) {
    platform::ManualScheduler scheduler{platform::FailureReporter{}};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimReservableWindows windows{scheduler, log};
    for (int i = 0; i < 200; ++i)
        windows.windows.push_back({std::to_string(i), {Rect{double(i * 7 % 1400), 0, 500, i % 2 ? 900.0 : 600.0}}});
    veskadock::NativeReservationBackend backend{scheduler, windows, [] { return true; }};
    veskadock::WindowReservation engine{scheduler, backend, [] { return true; }};
    const std::vector<zavorovu::ScreenWorkArea> reserved{{"main", {0, 0, 1920, 900}, {0, 0, 1920, 828}}};
    bool reserving = false;
    for (auto _ : state) {
        reserving = !reserving;
        engine.update(reserving ? reserved : std::vector<zavorovu::ScreenWorkArea>{}, std::nullopt);
        // The snapshot answers on the next pass of the scheduler, and the pass runs there.
        scheduler.runPending();
        state.PauseTiming();
        for (int step = 0; step < 20; ++step) scheduler.advance(0.02);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReservationPass)->Unit(benchmark::kMicrosecond);

}  // namespace
