/*
 * Drives a settings window's animated resize by hand and times it frame by frame. The window and
 * its rows are real Qt widgets, while the display and the clock are simulated, so a frame passes
 * only when the loop advances the scheduler. The untimed part of the loop starts a new resize
 * whenever the layout reports no target; the timed part advances one frame interval and delivers
 * Qt's posted events.
 */
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QSlider>
#include <QVBoxLayout>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"
#include "VeskaDock/settings/QtShellSurface.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/settings/ShellWindowLayout.h"

namespace {

using namespace veskadock;

// One frame of the settings window's animated resize: the window, holding a page of a
// Dock's eleven settings rows, takes the next frame between two page sizes and lays
// itself out. Each must stay well inside a 60 Hz frame (under 4 ms).
void BM_SettingsWindowResizeTick(benchmark::State& state) {
    // Qt cannot make a widget before the application object exists, so this comes before the
    // window.
    benchmarks::ensureApplication();
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::CallLog calls(scheduler);
    platform::sim::SimDisplays screens(scheduler, calls);
    screens.addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1050}});

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* group = new SettingsGroup(std::string("Every display"));
    for (int row = 0; row < 11; ++row) {
        // The cast gives both arms one type, as the two pointer types do not convert to each
        // other. Even rows get a slider.
        QWidget* control = row % 2 ? static_cast<QWidget*>(new QCheckBox) : new QSlider(Qt::Horizontal);
        group->addRow(new SettingsRow(
            "Row " + std::to_string(row),
            row % 3 ? std::nullopt
                    : std::optional<std::string>("A subtitle that wraps onto a second line when the row is narrow."),
            row < 10, control));
    }
    column->addWidget(group);
    column->addStretch(1);
    window.resize(680, 400);
    window.show();
    QtShellSurface surface(window, screens, {}, [] { return ShellSizing::Chrome{}; });
    ShellWindowLayout layout(scheduler, surface, [](const auto&) {
        return std::optional(zavorovu::Rect{0, 30, 1920, 1050});
    });
    layout.installSettingsToolbar();
    bool tall = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A resize under way runs on over several iterations. The first one heads for 600, as tall
        // starts false, the next for 300, and so on.
        if (!layout.resizeTarget()) {
            tall = !tall;
            layout.setContentSize({680, tall ? 600.0 : 300.0});
            layout.resize(false, true);
        }
        state.ResumeTiming();
        scheduler.advance(ShellWindowLayout::frameInterval);
        // Qt posts layout requests instead of acting on them at once, and no event loop runs here:
        // without this call the frame's layout work would stay out of the measurement.
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_SettingsWindowResizeTick)->Unit(benchmark::kMicrosecond);

}  // namespace
