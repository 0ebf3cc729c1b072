#include <benchmark/benchmark.h>

#include <QWidget>
#include <QWindow>

#include <QImage>
#include <QPainter>
#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/switcher/SwitcherController.h"
#include "VeskaDock/switcher/SwitcherDrawing.h"

#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"

namespace {

using namespace veskadock;

// Alt+Tab to the list on screen, with 100 windows of 10 applications: the window list is
// read, the state built and the panel laid out and shown; nothing is committed.
// 0: each opening comes within the keep time of the last close and draws from what it kept;
// 1: each comes after the switcher let go of its window and kept parts.
void BM_SwitcherOpensWithAHundredWindows(benchmark::State& state) {
    benchmarks::ensureApplication();
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1080}});
    for (int application = 0; application < 10; ++application) {
        const auto running = desktop.launch({"/usr/share/applications/app" + std::to_string(application) + ".desktop",
                                             std::nullopt, "App " + std::to_string(application)});
        for (int window = 0; window < 10; ++window)
            desktop.openWindow({.pid = running->pid(),
                                .title = "Window " + std::to_string(window),
                                .bounds = {10.0 * window, 10.0 * application, 640, 480}});
    }
    desktop.pointer().moveTo({500, 500});
    scheduler.runPending();
    platform::Platform platform{desktop.platformServices()};
    SwitcherPanelView panel(desktop.displays(), desktop.appearance(), nullptr);
    SwitcherController controller(
        SwitcherController::Environment{platform, scheduler, false, {}, panel, {}, {}, nullptr, nullptr, nullptr});
    controller.start();
    controller.apply("option");
    // The trigger's modifiers stay held, as the user's would: a tap would switch at once.
    if (!controller.held()) state.SkipWithError("no trigger");
    desktop.keyboardGrab().setHeldModifiers(controller.held() ? controller.held()->modifiers : platform::ModifierFlags());
    const bool released = state.range(0) != 0;
    for (auto _ : state) {
        controller.hotKey(SwitcherController::forwardID);
        QApplication::processEvents();
        if (!controller.isOpen() || controller.state()->items().size() != 100) {
            state.SkipWithError("not open");
            break;
        }
        state.PauseTiming();
        controller.close();
        QApplication::processEvents();
        if (released) scheduler.advance(SwitcherController::keepTime);
        state.ResumeTiming();
        if (released && panel.window()->windowHandle()) {
            state.SkipWithError("not let go");
            break;
        }
    }
}
BENCHMARK(BM_SwitcherOpensWithAHundredWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One paint of the panel with 30 cards, half with pictures, on a 1920 x 1080 screen.
void BM_SwitcherPaintsThirtyCards(benchmark::State& state) {
    benchmarks::ensureApplication();
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork(desktop.workspace(), icons);
    SwitcherDisplay display;
    display.id = "1";
    display.number = 1;
    display.name = display.shortName = "Display";
    display.desk = display.visible = {0, 0, 1920, 1080};
    SwitcherViewModel model;
    QImage picture(464, 290, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(70, 110, 160));
    for (std::uint32_t id = 1; id <= 30; ++id) {
        SwitcherWindow window;
        window.id = id;
        window.pid = 100 + static_cast<std::int32_t>(id % 5);
        window.title = "Window " + std::to_string(id);
        window.appName = "App";
        window.bounds = {10, 10, 800, 600};
        display.windows.push_back(window);
        if (id % 2 == 0) model.thumbnails[id] = picture;
    }
    model.state = SwitcherState({display}, "1", SwitcherFeatures::all(), {1920, 1080});
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The window keeps its layers from one paint to the next, and keeps what it drew in place
    // once the paint is on screen; each paint here moves the selection, so two cards are
    // drawn anew every time.
    SwitcherLayers layers;
    const bool kept = state.range(0) == 1;
    const bool released = state.range(0) == 2;
    for (auto _ : state) {
        if (released) {
            state.PauseTiming();
            switcherpaint::forgetShownCaptures();
            switcherpaint::forgetShadows();
            state.ResumeTiming();
        }
        SwitcherLayers fresh;
        SwitcherLayers& used = kept ? layers : fresh;
        used.setInPlace(true);
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            SwitcherPainter{model, &artwork, true, 0, &used}.paint(painter, QRectF(0, 0, 1920, 1080));
        }
        if (kept && layers.deferred()) {
            state.PauseTiming();
            layers.build(
                [&](QPainter& painter) {
                    SwitcherPainter{model, &artwork, true, 0, &layers}.paint(painter, QRectF(0, 0, 1920, 1080));
                },
                1);
            state.ResumeTiming();
        }
        model.state->selection = (model.state->selection + 1) % 30;
    }
}
// 0: the first paint, as the window draws it with no card kept yet (the shadows and scaled
// captures kept from earlier openings); 1: a paint after a selection move, within the keep
// time; 2: the first paint after the switcher let go of everything it kept.
BENCHMARK(BM_SwitcherPaintsThirtyCards)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
