#include <benchmark/benchmark.h>

#include <vector>

#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace {

using namespace zavorovu;

std::vector<DockItem> hundredItems() {
    std::vector<DockItem> items(100);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].kind = i % 10 == 9 ? ItemKind::divider : ItemKind::app;
    }
    return items;
}

DockStyle magnifyingStyle() {
    DockStyle style;
    style.magnification = true;
    style.magnificationScale = 2;
    return style;
}

// The pointer sweeps the bar so that every frame lays out a different pose.
double pointerAt(std::int64_t frame, double stripLength) {
    return -stripLength / 2 + static_cast<double>(frame % 997) / 997 * stripLength;
}

}  // namespace

// One hover frame from scratch (its time is the time per frame): fit the bar to its display, prepare the magnification
// from the fitted lengths and lay the strip out under the pointer.
static void BM_HoverFrameFitAndMagnify(benchmark::State& state) {
    const std::vector<DockItem> items = hundredItems();
    const DockStyle style = magnifyingStyle();
    std::int64_t frame = 0;
    for (auto _ : state) {
        const DockContentFit fit = DockContentFit::layout(items, style, false, true, false, 2560, "");
        const std::vector<bool> scalable(fit.lengths.size(), true);
        const PreparedDockMagnification prepared(fit.lengths, scalable, fit.style.spacing, fit.style.iconSize,
                                                 style.magnificationScale, fit.stripLimit);
        benchmark::DoNotOptimize(prepared.layout(pointerAt(frame++, prepared.baseLength)));
    }
}
BENCHMARK(BM_HoverFrameFitAndMagnify)->Unit(benchmark::kNanosecond);

// The animation tick alone, with the bar prepared once.
static void BM_HoverFramePreparedLayout(benchmark::State& state) {
    const std::vector<DockItem> items = hundredItems();
    const DockStyle style = magnifyingStyle();
    const DockContentFit fit = DockContentFit::layout(items, style, false, true, false, 2560, "");
    const PreparedDockMagnification prepared(fit.lengths, std::vector<bool>(fit.lengths.size(), true),
                                             fit.style.spacing, fit.style.iconSize, style.magnificationScale,
                                             fit.stripLimit);
    std::int64_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(prepared.layout(pointerAt(frame++, prepared.baseLength)));
}
BENCHMARK(BM_HoverFramePreparedLayout)->Unit(benchmark::kNanosecond);
