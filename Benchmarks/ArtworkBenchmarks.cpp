/*
 * Times a cache of themed application icons twice: filling it from cold, and reading pictures it
 * has already prepared. Both benchmarks share one set of icon and desktop files, written to a
 * temporary folder on first use and kept until the program ends. Lookups leave work on a manual
 * scheduler, so pictures are finished when the benchmark runs that scheduler, not at some later
 * moment. The QGuiApplication has to exist before a cache is built.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "VeskaDock/artwork/IconCache.h"

namespace {

// Also the number of items counted per iteration: 10 iterations report 1000 items.
constexpr int iconCount = 100;

// Qt's pixmap classes need a QGuiApplication, so both benchmarks call this before they touch the
// fixture or a cache.
void ensureGuiApplication() { benchmarks::ensureApplication(); }

// A theme of 100 application icons at 256 pixels, with one desktop entry each, in a
// temporary data folder.
struct ThemeFixture {
    QTemporaryDir folder;
    std::vector<std::string> entries;
    platform::x11::IconEnvironment environment;

    ThemeFixture() {
        const std::filesystem::path root = folder.path().toStdString();
        const auto theme = root / "icons/BenchTheme";
        std::filesystem::create_directories(theme / "256x256/apps");
        std::filesystem::create_directories(root / "applications");
        // The stream is a temporary, so the file is closed and complete at the end of the
        // statement.
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Bench\nDirectories=256x256/apps\n\n"
                                                "[256x256/apps]\nSize=256\nType=Fixed\n";
        for (int i = 0; i < iconCount; ++i) {
            const std::string name = "bench-app-" + std::to_string(i);
            QImage image(256, 256, QImage::Format_ARGB32);
            // Hues run from 0 to 297 in steps of 3, so no two icons have the same colour.
            image.fill(QColor::fromHsv(i * 3 % 360, 200, 220));
            image.save(QString::fromStdString((theme / "256x256/apps" / (name + ".png")).string()));
            const auto entry = root / "applications" / (name + ".desktop");
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\nIcon=" << name
                                 << "\n";
            entries.push_back(entry.string());
        }
        environment.dataDirs = {root.string()};
        // A theme is found by its folder's name, so this matches icons/BenchTheme and not the
        // "Name=Bench" in the index.
        environment.themeName = "BenchTheme";
    }
};

ThemeFixture& fixture() {
    static ThemeFixture theme;
    return theme;
}

struct Cache {
    // Declared first because the queue, and later the icon cache, are given a reference to it;
    // members are destroyed in reverse order, so it outlives them.
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-bench"};
    std::unique_ptr<platform::x11::FreedesktopIcons> icons;
    std::unique_ptr<veskadock::IconCache> cache;

    Cache() {
        // A new provider resets the theme's search path, and with it Qt's icon lookups.
        QPixmapCache::clear();
        icons = std::make_unique<platform::x11::FreedesktopIcons>(fixture().environment);
        cache = std::make_unique<veskadock::IconCache>(*icons, scheduler, queue);
    }
};

// Loading, rendering and preparing 100 themed application icons at 256 pixels for a cold
// cache, until every prepared picture has replaced its first answer.
void BM_IconCacheFirstPreparation(benchmark::State& state) {
    ensureGuiApplication();
    // The first call writes the theme's files, which keeps that work ahead of the timed loop.
    const auto& entries = fixture().entries;
    for (auto _ : state) {
        state.PauseTiming();
        Cache cache;
        state.ResumeTiming();
        for (const auto& entry : entries) benchmark::DoNotOptimize(cache.cache->image(entry, false, 256));
        // Inside the timed part, since the lookups above leave preparations for the scheduler to
        // finish.
        cache.scheduler.runPending();
        state.PauseTiming();
        if (cache.cache->outstandingPreparations() != 0) state.SkipWithError("preparations outstanding");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * iconCount);
}
BENCHMARK(BM_IconCacheFirstPreparation)->Unit(benchmark::kMillisecond);

// 100 lookups of prepared pictures: what every redraw of a Dock costs.
void BM_IconCacheHit(benchmark::State& state) {
    ensureGuiApplication();
    const auto& entries = fixture().entries;
    Cache cache;
    // Asks with the same arguments as the timed loop, so that the loop finds these pictures
    // prepared.
    for (const auto& entry : entries) cache.cache->image(entry, false, 256);
    cache.scheduler.runPending();
    for (auto _ : state)
        for (const auto& entry : entries) benchmark::DoNotOptimize(cache.cache->image(entry, false, 256));
    state.SetItemsProcessed(state.iterations() * iconCount);
}
BENCHMARK(BM_IconCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
