/*
 * Times two costs of opening a menu: putting a bubble panel on screen, and working out the rows of
 * an application's menu. The first benchmark runs QtBubbleMenuPanel against a simulated appearance
 * and simulated displays; its factory lambda leaves a pointer to the newest panel in a local, so
 * the loop can paint it. The second draws nothing: it writes a small configuration to a temporary
 * folder, opens it through DockStore, and then turns one fixed set of inputs into rows again and
 * again. In both, the surrounding services are set up before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QPixmap>
#include <QTemporaryDir>

#include "GuiBenchmarkSupport.h"
#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimDisplays.h"
#include "VeskaDock/menus/DockBubbleMenu.h"
#include "VeskaDock/menus/ItemMenuContent.h"
#include "VeskaDock/menus/QtBubbleMenuPanel.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace {

using namespace veskadock;

// A bubble of 30 rows (titles, separators and a submenu) built from its menu, sized,
// placed and painted once, then closed: what a secondary click costs before the user
// sees the menu.
void BM_ThirtyRowBubbleMenu(benchmark::State& state) {
    // Qt needs its application object before any widget or pixmap exists, so this comes ahead of
    // everything else.
    benchmarks::ensureApplication();
    // Locals are destroyed in reverse order, so the scheduler, appearance and displays outlive the
    // menus, whose factory lambda captures them by reference.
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
                                             // Ownership leaves with the return, so the plain
                                             // pointer is taken first. It is good only for as long
                                             // as the bubble keeps that panel.
                                             shown = made.get();
                                             return made;
                                         },
                                         {},
                                         {}});
    for (auto _ : state) {
        // Filled anew in each pass because the vector is moved into the menu below; making the
        // items is therefore part of the measured time.
        std::vector<DockMenuItem> items;
        for (int i = 0; i < 30; ++i) {
            // Rows 7, 15 and 23 become separators and row 5 the submenu, which leaves 26 buttons:
            // 3 + 1 + 26 = 30.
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
        // Closing lies inside the timed loop as well, and comes before the next pass presents
        // another bubble.
        bubble->dismiss("benchmark");
    }
}
BENCHMARK(BM_ThirtyRowBubbleMenu)->Unit(benchmark::kMillisecond);

// The menu of a running application with 50 windows on a Dock among three: its window
// rows, Options with the other Docks, and the rest, as a right click builds it.
void BM_ApplicationMenuOfFiftyWindows(benchmark::State& state) {
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    zavorovu::SequentialUuidGenerator uuids;
    zavorovu::AppConfig config(uuids);
    for (int d = 0; d < 3; ++d) {
        zavorovu::DockConfig dock("Dock " + std::to_string(d), uuids);
        dock.items.emplace_back(zavorovu::ItemKind::app, std::string("Editor"),
                                "/usr/share/applications/editor.desktop", zavorovu::ItemsMode::separate, uuids);
        config.docks.push_back(std::move(dock));
    }
    config = config.validated();
    QTemporaryDir directory;
    const std::string root = directory.path().toStdString();
    // An output stream does not create missing folders, so Backups has to exist before the version
    // file is opened in it.
    std::filesystem::create_directories(root + "/Backups");
    // Both streams are temporaries that close at the end of their statement, so the files are
    // written out before the store is constructed on this folder.
    std::ofstream(root + "/config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
    std::ofstream(root + "/Backups/last-application-version.txt", std::ios::binary) << DockStore::applicationVersion;
    DockStore store(DockStoreEnvironment{scheduler, BackupClock::system(), uuids,
                                         zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                         zavorovu::VolumeIdentifier::system(), false},
                    root);
    // Index 1 is the middle Dock, so there is another on either side of it. The store must hold at
    // least two Docks, the second with an item.
    itemMenuContent::Inputs inputs{store, uuids, store.config().docks[1], store.config().docks[1].items[0]};
    inputs.displayID = "A";
    inputs.running = true;
    inputs.accessibility = true;
    inputs.windowsElsewhere = true;
    inputs.targetExists = true;
    for (std::uint32_t id = 1; id <= 50; ++id) {
        WindowInfo window;
        window.id = id;
        window.pid = 42;
        window.title = "Document number " + std::to_string(id) + " — Editor";
        // Every fifth window is off screen, and the same test enters it in the minimized set
        // below: 10 of the 50 (5, 10, up to 50), leaving 40 on screen. Change both tests together.
        window.onScreen = id % 5 != 0;
        inputs.windows.push_back(std::move(window));
        if (id % 5 == 0) inputs.minimized.insert(id);
    }
    const auto command = [] {};
    // Filled by position, so the order and the parameter of each callback must match the members
    // being assigned. They do nothing, as no row is ever chosen here.
    inputs.commands = {command,
                       [](const WindowInfo&) {},
                       command,
                       command,
                       command,
                       command,
                       command,
                       command,
                       command,
                       command,
                       command,
                       [](const std::string&) {},
                       command,
                       [](const std::string&) {},
                       [](const std::string&) {},
                       command,
                       [](AppMenuCommand) {},
                       command};
    for (auto _ : state) {
        const DockMenuPtr menu = itemMenuContent::itemMenu(inputs);
        benchmark::DoNotOptimize(bubbleMenuRows(*menu, false));
    }
}
BENCHMARK(BM_ApplicationMenuOfFiftyWindows)->Unit(benchmark::kMicrosecond);

}  // namespace
