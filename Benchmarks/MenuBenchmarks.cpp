#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QPixmap>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimDisplays.h"
#include "VeskaDock/menus/DockBubbleMenu.h"
#include "VeskaDock/menus/QtBubbleMenuPanel.h"

namespace {

using namespace veskadock;

// A bubble of 30 rows (titles, separators and a submenu) built from its menu, sized,
// placed and painted once, then closed: what a secondary click costs before the user
// sees the menu.
void BM_ThirtyRowBubbleMenu(benchmark::State& state) {
    benchmarks::ensureApplication();
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    platform::sim::CallLog calls(scheduler);
    platform::sim::SimAppearance appearance(calls);
    platform::sim::SimDisplays displays(scheduler, calls);
    QtBubbleMenuPanel* shown = nullptr;
    BubbleMenus menus(BubbleMenuServices{scheduler,
                                         nullptr,
                                         {},
                                         QtBubbleMenuPanel::measure,
                                         [&](DockBubbleMenu& menu, BubbleMenuLevel& level) {
                                             auto made = std::make_unique<QtBubbleMenuPanel>(menu, level, appearance,
                                                                                             scheduler, displays);
                                             shown = made.get();
                                             return made;
                                         },
                                         {},
                                         {}});
    for (auto _ : state) {
        std::vector<DockMenuItem> items;
        for (int i = 0; i < 30; ++i) {
            if (i % 8 == 7)
                items.push_back(DockMenuItem::separator());
            else if (i == 5)
                items.push_back(DockMenuItem::menu("Submenu", DockMenu::make({DockMenuItem::button("Inner", [] {})})));
            else
                items.push_back(DockMenuItem::button("Window number " + std::to_string(i) + " of a long list", [] {}));
        }
        const auto bubble = DockBubbleMenu::make(menus, DockMenu::make(std::move(items)), false);
        bubble->present({600, 40, 48, 48}, std::nullopt, zavorovu::Edge::bottom, {0, 0, 1920, 1080}, {});
        // Painted as the window would be when it first shows.
        if (shown) benchmark::DoNotOptimize(shown->grab());
        bubble->dismiss("benchmark");
    }
}
BENCHMARK(BM_ThirtyRowBubbleMenu)->Unit(benchmark::kMillisecond);

}  // namespace
