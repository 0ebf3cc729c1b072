#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>

#include <QImage>
#include <QPainter>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimDisplays.h"
#include "Platform/sim/SimFrameClock.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/docks/DockAnimationClock.h"
#include "VeskaDock/hover/DockHoverController.h"
#include "VeskaDock/hover/DockNameMeasure.h"
#include "VeskaDock/strip/DockStripView.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace {

using namespace veskadock;

// A bottom Dock of 100 magnifying application items with their faces, in a panel that
// holds its hover envelope, as a bar on screen is while the pointer is over it.
struct HoverBar {
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::InlineSerialQueue queue{scheduler, "benchmarks.hover-icons"};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimAppearance appearance{log};
    platform::sim::SimIcons icons;
    IconCache cache{icons, scheduler, queue};
    ExpansionControls controls;
    std::unique_ptr<DockBarView> view;
    zavorovu::Rect frame;

    HoverBar() {
        benchmarks::ensureApplication();
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::cyan};
        for (int i = 0; i < 5; ++i) icons.setColor("c" + std::to_string(i), colours[i]);
        DockBarInputs in;
        in.dock.name = "Dock";
        in.dock.placement.edge = zavorovu::Edge::bottom;
        in.dock.style.magnification = true;
        in.dock.style.magnificationScale = 2;
        zavorovu::SequentialUuidGenerator uuids;
        for (int i = 0; i < 100; ++i) {
            const std::string path = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
            icons.setSource(path, {{}, "c" + std::to_string(i % 5)});
            zavorovu::DockItem item(zavorovu::ItemKind::app, "Application " + std::to_string(i), path,
                                    zavorovu::ItemsMode::separate, uuids);
            in.items.push_back(item);
        }
        // A screen wide enough for all of them at their size.
        const zavorovu::Rect screen{0, 0, 8000, 1200};
        in.screen = DockBarRules::Screen{screen, screen};
        view = std::make_unique<DockBarView>(scheduler, appearance, controls);
        view->setArtwork(&cache);
        view->setInputs(in);
        const double along = std::ceil(view->fit().barLength) + 2 * 48;
        const double across = std::ceil(DockBarRules::crossMeasures(view->fit().style, false).content) + 48;
        frame = {0, 0, along, across};
        DockBarPanelFrames panel;
        panel.view = frame;
        panel.envelope = frame;
        panel.logical = zavorovu::Rect{48, 0, std::ceil(view->fit().barLength), across - 48};
        panel.surfaceContains = [](zavorovu::Point) { return false; };
        panel.pointerPresent = [] { return true; };
        view->resize(int(along), int(across));
        view->setPanel(panel);
        for (int i = 0; i < 4; ++i) scheduler.runPending();
    }

    // The pointer's offset along the bar for `x` (screen space).
    double offsetAt(double x) const { return x - *view->restingStripCenter(); }
};

// The bar's magnification controller on a frame clock whose frames the benchmark gives,
// one every sixtieth of a second, committing to the bar view.
struct HoverEasing final : DockHoverPresentation {
    platform::sim::SimDisplays displays;
    platform::sim::SimFrameClock frames;
    DockAnimationClock clock;
    double now = 0;
    DockHoverController controller;
    DockBarView* view = nullptr;

    HoverEasing(HoverBar& bar, DockBarView* shown)
        : displays(bar.scheduler, bar.log),
          frames(bar.scheduler, bar.log),
          clock({.frameClock = &frames,
                 .displays = &displays,
                 .scheduler = &bar.scheduler,
                 .backgroundTest = true,
                 .trace = {}}),
          controller([this] { return now; }, clock),
          view(shown) {
        const DockStripInput& input = *bar.view->strip()->model().input();
        controller.configure(magnificationInputs(input, false), false);
        controller.attach(this);
    }
    ~HoverEasing() override { controller.detach(this); }
    // A pointer move, then the next frame.
    void frame(double offset) {
        controller.move(offset);
        now += 1.0 / 60;
        controller.tick();
    }
    void prepareHoverPose(const zavorovu::MagnifiedStrip& pose) override {
        if (view) view->prepareHoverPose(pose);
    }
    void presentHoverPose() override {
        if (view) view->presentHoverPose();
    }
    void refreshHoverNames() override {}
    nlohmann::json presentationDiagnostics() const override { return nlohmann::json::object(); }
};

}  // namespace

// One hover frame of a 100-item Dock: a pointer move and the easing step of the frame
// that follows it, the pose's geometry pass, the work it posts, and the bar painted into
// an image as the window's backing store would: what the bar asked to repaint is cleared
// and painted over the last frame.
static void BM_HoverFramePainted(benchmark::State& state) {
    HoverBar bar;
    HoverEasing easing(bar, bar.view.get());
    QImage image(bar.view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const double start = bar.frame.w * 0.1, sweep = bar.frame.w * 0.8;
    int frame = 0;
    double area = 0;
    for (auto _ : state) {
        // Along the Dock and back, as a hand sweeps: the easing never has to cross it at once.
        const int step = frame++ % 194;
        const double x = start + sweep * double(step < 97 ? step : 194 - step) / 97;
        easing.frame(bar.offsetAt(x));
        bar.scheduler.runPending();
        const QRegion region = bar.view->pendingRepaint();
        {
            QPainter painter(&image);
            painter.setClipRegion(region);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(image.rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            bar.view->render(&painter, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        }
        for (const QRect& r : region) area += double(r.width()) * r.height();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["repainted"] = area / std::max(frame, 1) / (double(image.width()) * image.height());
    // Every item's face is in the frame.
    std::size_t faces = 0;
    for (const auto& cell : bar.view->strip()->model().cells())
        if (DockStripView::faceRect(*cell)) ++faces;
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_HoverFramePainted)->Unit(benchmark::kMicrosecond);

// One easing step of the controller over 100 items, the layout of the frame's target
// included, with nothing drawn.
static void BM_HoverEasingStep(benchmark::State& state) {
    HoverBar bar;
    HoverEasing easing(bar, nullptr);
    const double start = bar.frame.w * 0.1, sweep = bar.frame.w * 0.8;
    int frame = 0;
    for (auto _ : state) {
        easing.frame(bar.offsetAt(start + sweep * double(frame++ % 97) / 97));
        benchmark::DoNotOptimize(easing.controller.pose().length);
    }
    state.counters["commits"] = double(easing.controller.commits()) / std::max(frame, 1);
}
BENCHMARK(BM_HoverEasingStep)->Unit(benchmark::kMicrosecond);

// A name label's size for a pair of texts measured before, with another pair measured in
// between so that the last-pair memo does not answer it: one cache lookup.
static void BM_NameMeasureCacheHit(benchmark::State& state) {
    DockNameMeasure::Text text;
    text.nameSize = [](const std::string& name) { return DockNameMeasure::Size{8.0 * double(name.size()), 17}; };
    DockNameMeasure measure(std::move(text));
    const std::string names[] = {"Application 17", "Application 42"};
    for (const auto& name : names) measure.measure(name, "");
    int turn = 0;
    for (auto _ : state) benchmark::DoNotOptimize(measure.measure(names[turn++ & 1], ""));
    state.counters["misses"] = double(measure.measurements());
}
BENCHMARK(BM_NameMeasureCacheHit);
