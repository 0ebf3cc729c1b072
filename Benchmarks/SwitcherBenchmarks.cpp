#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherState.h"

namespace {

using namespace veskadock;

// Four displays side by side with 125 windows each; titles mix plain and accented
// words so that both folding roads are taken.
SwitcherState busySwitcher() {
    const std::vector<std::string> words = {"Report", "Café menu", "Inbox", "Résumé draft", "Build log", "Notes"};
    std::vector<SwitcherDisplay> displays;
    std::uint32_t id = 1;
    for (int number = 1; number <= 4; ++number) {
        SwitcherDisplay display;
        display.id = "display-" + std::to_string(number);
        display.number = number;
        display.name = display.shortName = "Display " + std::to_string(number);
        display.desk = {1920.0 * (number - 1), 0, 1920, 1080};
        display.visible = display.desk;
        for (int index = 0; index < 125; ++index, ++id) {
            SwitcherWindow window;
            window.id = id;
            window.pid = 1000 + index % 40;
            window.title = words[id % words.size()] + " " + std::to_string(id);
            window.appName = index % 2 ? "Text Editor" : "Navigateur Web";
            window.bounds = {display.desk.x + 20, 40, 900, 700};
            display.windows.push_back(std::move(window));
        }
        displays.push_back(std::move(display));
    }
    SwitcherState state(std::move(displays), "display-2", SwitcherFeatures::all(), {1920, 1080});
    state.mode = SwitcherMode::search;
    return state;
}

}  // namespace

// One keystroke in the search field: the query changes and the items, the header's hints
// and the footer's actions are derived again, as the views do on every change.
static void BM_SwitcherSearchKeystroke(benchmark::State& state) {
    SwitcherState switcher = busySwitcher();
    const std::vector<std::string> queries = {"r", "re", "rep", "cafe", "resume", "navigateur", "editor 7"};
    std::size_t keystroke = 0;
    for (auto _ : state) {
        switcher.query = queries[keystroke++ % queries.size()];
        switcher.selection = 0;
        benchmark::DoNotOptimize(switcher.items());
        benchmark::DoNotOptimize(switcher.hints());
        benchmark::DoNotOptimize(switcher.footer());
    }
}
BENCHMARK(BM_SwitcherSearchKeystroke)->Unit(benchmark::kMicrosecond);
