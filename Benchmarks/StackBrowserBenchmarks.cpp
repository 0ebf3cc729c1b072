// The stack browser of a folder of 2,000 files: from the click that makes it to its first
// painted frame (the listing read on its own thread, as in the application), and the
// frames of its grid while it scrolls. The browser opens without a visible wait when the
// first stays under 150 ms, and scrolls smoothly when every frame stays under 16 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimIcons.h"
#include "StoreBenchmarkSupport.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/browser/InotifyFolderWatcher.h"
#include "VeskaDock/browser/StackBrowserView.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace {

using namespace veskadock;

// The surroundings both benchmarks open a browser in: a temporary folder of 2,000 files, a store
// whose single Dock has one item for that folder, and the services a browser takes. The order of
// the members matters, since later ones are built from earlier ones and are destroyed before them.
struct LargeFolder {
    // Before the watcher, whose notifier needs the application.
    struct Application {
        // Done in a member's constructor because the body of the fixture's own constructor runs
        // only after all members, the watcher among them, have been made.
        Application() { benchmarks::ensureApplication(); }
    } application;
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    platform::InlineSerialQueue iconQueue{scheduler, "benchmarks.browser-icons"};
    platform::sim::SimIcons icons;
    IconCache cache{icons, scheduler, iconQueue};
    // The listing and the thumbnails work on real threads, unlike the icons, whose queue runs on
    // the scheduler. What they deliver shows up only when the benchmark runs the scheduler, which
    // is why waitForEntries keeps doing so.
    platform::ThreadedSerialQueue listing{scheduler, "benchmarks.browser-listing"};
    platform::ThreadedSerialQueue pictures{scheduler, "benchmarks.browser-thumbnails"};
    InotifyFolderWatcher watcher;
    QTemporaryDir directory;
    zavorovu::SequentialUuidGenerator uuids;
    std::unique_ptr<DockStore> store;

    explicit LargeFolder(const char* layout) {
        const std::string root = directory.path().toStdString();
        const std::string folder = root + "/Files";
        std::filesystem::create_directories(folder);
        // Each file holds just its own number, so making the folder stays cheap.
        for (int i = 0; i < 2000; ++i) std::ofstream(folder + "/Report " + std::to_string(i) + ".txt") << i;
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Main", uuids);
        zavorovu::DockItem item(zavorovu::ItemKind::folder, "Files", folder, zavorovu::ItemsMode::separate, uuids);
        item.options = {{"layout", layout}, {"columns", "6"}, {"iconSize", "64"}};
        dock.items.push_back(std::move(item));
        config.docks.push_back(std::move(dock));
        store = bench::storeOpening(config, root, scheduler, uuids);
    }

    // Makes a browser for the store's only item. It is handed pointers to the fixture's cache and
    // picture queue, so the fixture must outlive it; both benchmarks declare the fixture first.
    std::unique_ptr<StackBrowserView> open() {
        const zavorovu::DockConfig& dock = store->config().docks[0];
        StackBrowserView::Services services{*store,
                                            scheduler,
                                            listing,
                                            watcher,
                                            desktop.workspace(),
                                            desktop.displays(),
                                            zavorovu::FileSystem::system(),
                                            &cache,
                                            nullptr,
                                            {}};
        services.thumbnailQueue = &pictures;
        return std::make_unique<StackBrowserView>(services, dock.items[0], dock.id, StackBrowserView::Placement{},
                                                  nullptr, [] {});
    }

    // Until the listing has come back and been laid out.
    void waitForEntries(StackBrowserView& browser) {
        // The count must match the number of files the constructor writes: there is no time limit,
        // and with fewer entries the loop would not end.
        while (browser.model().entries().size() < 2000) {
            scheduler.runPending();
            // Checked again so that no sleep follows the pass that brought the entries; those 200
            // microseconds would count as opening time.
            if (browser.model().entries().size() < 2000) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Runs what the arrival of the entries has itself queued, before the caller paints.
        scheduler.runPending();
    }
};

// Looks the widget up by its Qt object name among all descendants. The name must stay the one the
// view gives it, as the result is dereferenced at once.
QWidget& area(StackBrowserView& browser) { return *browser.findChild<QWidget*>(QStringLiteral("StackFileArea")); }

void BM_StackBrowserOfTwoThousandFilesToFirstPaint(benchmark::State& state) {
    LargeFolder folder("grid");
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto browser = folder.open();
        folder.waitForEntries(*browser);
        // grab lays out and paints the widget into a pixmap even though it was never shown on a
        // display.
        const QPixmap frame = browser->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // Milliseconds here, but SetIterationTime wants seconds: 42,000,000 ns become 42 ms and
        // are reported as 0.042.
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        // The reported time is an average, which would hide a single slow opening, so the slowest
        // is kept as a counter.
        worst = std::max(worst, elapsed);
        state.SetIterationTime(elapsed / 1000);
        state.PauseTiming();
        // The time has already been read, so tearing the browser down is not counted. The
        // scheduler pass clears what it leaves queued before the next opening.
        browser.reset();
        folder.scheduler.runPending();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_StackBrowserOfTwoThousandFilesToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_StackBrowserGridScrollFrame(benchmark::State& state) {
    LargeFolder folder("grid");
    auto browser = folder.open();
    folder.waitForEntries(*browser);
    QWidget& entries = area(*browser);
    // The first paint is spent here, so that the loop measures scrolling alone.
    browser->grab();
    double worst = 0;
    // Qt counts 120 for one wheel notch, and a negative value scrolls down. The sign flips before
    // the event of every 60th frame: frames 1 to 59 go down, 60 to 119 up, 120 to 179 down again.
    int direction = -120;
    int frames = 0;
    for (auto _ : state) {
        // One notch of the wheel, then the frame it paints; back up at the end.
        if (++frames % 60 == 0) direction = -direction;
        QElapsedTimer clock;
        clock.start();
        QWheelEvent wheel(QPointF(40, 40), entries.mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, direction),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after the handler has run, so the grab below paints the scrolled
        // position.
        QCoreApplication::sendEvent(&entries, &wheel);
        const QPixmap frame = entries.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        worst = std::max(worst, elapsed);
        state.SetIterationTime(elapsed / 1000);
        // Pictures read meanwhile are taken in between frames, as the event loop would.
        folder.scheduler.runPending();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_StackBrowserGridScrollFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

}  // namespace
