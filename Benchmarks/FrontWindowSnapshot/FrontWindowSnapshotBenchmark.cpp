// The time one snapshot of an application's windows takes, for a test client with 20
// normal windows on the X test desktop (scripts/x11-fixture). Run with DISPLAY naming
// that desktop:
//   scripts/x11-fixture start build/default/x11-bench
//   DISPLAY=$(cat build/default/x11-bench/display) build/default/bin/FrontWindowSnapshotBenchmark
// The goal: under 20 ms per snapshot (its own budget is 0.35 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "Platform/QtScheduler.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/activation/FrontWindowBackend.h"

namespace {

using namespace veskadock;

constexpr int windowCount = 20;

template <class Condition>
bool waitUntil(Condition condition, double timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    QTimer tick;
    tick.start(1);
    QEventLoop loop;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::string readLine(QProcess& process) {
    std::string line;
    waitUntil(
        [&] {
            if (!process.canReadLine()) process.waitForReadyRead(5);
            if (!process.canReadLine()) return false;
            line = process.readLine().trimmed().toStdString();
            return true;
        },
        10);
    return line;
}

void snapshotOfTwentyWindows(benchmark::State& state) {
    platform::QtScheduler scheduler(platform::FailureReporter{});
    platform::x11::X11Desktop desktop(scheduler);
    QProcess client;
    client.start(WHARFLINE_X11_CLIENT, {"--class", "wharfline-bench"});
    if (!client.waitForStarted() || readLine(client) != "ready") {
        state.SkipWithError("the test client did not start");
        return;
    }
    for (int index = 0; index < windowCount; ++index) {
        const std::string key = "w" + std::to_string(index);
        client.write(("open " + key + " 240 160 normal Bench " + key + "\n").c_str());
        if (readLine(client).rfind("opened " + key + " ", 0) != 0) {
            state.SkipWithError("the test client opened no window");
            return;
        }
    }
    const auto pid = static_cast<std::int32_t>(client.processId());
    platform::RunningApplicationPtr application;
    waitUntil(
        [&] {
            application = desktop.platform().workspace().runningApplication(pid);
            return application && desktop.clientWindows().windowsOf(pid).size() == std::size_t(windowCount);
        },
        10);
    if (!application) {
        state.SkipWithError("the test client is not seen as an application");
        return;
    }

    WindowActionsContext context(scheduler, false, {});
    auto services = std::make_shared<const FrontWindowServices>(FrontWindowServices{context,
                                                                                    desktop.platform().accessibility(),
                                                                                    desktop.platform().workspace(),
                                                                                    desktop.platform().pointerInput(),
                                                                                    {},
                                                                                    {},
                                                                                    {}});
    NativeFrontWindowBackend backend(services, application);
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const FrontWindowRead read = backend.snapshot();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (read.count() != windowCount) {
            state.SkipWithError(("a snapshot listed " + std::to_string(read.count()) + " windows").c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    client.write("quit\n");
    client.waitForFinished(2000);
}
BENCHMARK(snapshotOfTwentyWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
