/*
 * Runs dock cell clicks from end to end: cellClick turns a cell, the runtime service and the
 * config into facts and a target, and DockCellActions acts on them through the workspace-backed
 * activation. The outcome shows in the service's bounces, the store's message, the simulated
 * desktop and the collected log lines. Work is queued on a virtual scheduler, so a test must run
 * or advance it before it looks at results.
 */
#include "VeskaDock/bar/CellActionWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

using zavorovu::ItemKind;

// A Dock's click on the simulated desktop: the runtime model, the store and the
// workspace-backed activation, in virtual time.
class CellActionWiringTest : public testing::RuntimeServiceTest {
protected:
    CellActionWiringTest() {
        make();
        // The hooks built below take references to the service and the store, so both must exist
        // before actions is created. The data directory lies inside the temporary one.
        store = std::make_unique<DockStore>(
            DockStoreEnvironment{scheduler, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids), volumes, false},
            temporary.path().toStdString() + "/data");
        // The one display the cells name, as the Docks know it.
        windows = test::windowActions(scheduler, desktop, fileSystem, home(),
                                      WindowScreenTopology{{{"DISPLAY-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}}});
        activation = std::make_unique<NativeCellActivation>(scheduler, desktop.workspace(), desktop.windowServer(),
                                                            fileSystem, home(), *windows);
        // The activation is passed by reference and itself received *windows, hence the order
        // windows, activation, actions. The log hook captures this and keeps each line's text for
        // the tests to search.
        actions = std::make_unique<DockCellActions>(
            scheduler, *activation,
            cellActionHooks(*service, *store,
                            [this](const ActivationLogMessage& line) { logs.push_back(line.text()); }),
            false);
    }

    std::string home() const { return temporary.path().toStdString(); }

    // An application entry that exists on disk but that the desktop cannot start.
    std::string brokenEntry() const {
        const std::string path = home() + "/Broken.desktop";
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the path is returned.
        std::ofstream(path) << "[Desktop Entry]\n";
        return path;
    }

    // The display ID must match the one in the topology given to windowActions. Kind and target
    // are what the tests vary.
    DockCell cellFor(ItemKind kind, std::string target) {
        DockCell cell;
        cell.item.kind = kind;
        cell.item.name = "Item";
        cell.item.target = std::move(target);
        cell.displayID = "DISPLAY-1";
        return cell;
    }

    // Members are destroyed in reverse order, so the directory outlives the store that keeps its
    // data in it, and actions goes before the activation it refers to.
    QTemporaryDir temporary;
    test::FixedBackupClock clock;
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::VolumeIdentifier& volumes = zavorovu::VolumeIdentifier::system();
    std::unique_ptr<DockStore> store;
    std::unique_ptr<WindowActions> windows;
    std::unique_ptr<NativeCellActivation> activation;
    std::unique_ptr<DockCellActions> actions;
    std::vector<std::string> logs;
};

TEST_F(CellActionWiringTest, AFailedLaunchLandsItsBounceWithTheHopInProgressAndTellsTheUser) {
    const std::string path = brokenEntry();
    zavorovu::AppConfig config = store->config();
    const CellClick click = cellClick(cellFor(ItemKind::app, path), *service, config, {}, false, false);
    ASSERT_TRUE(click.target.bringToClickedDisplay) << "windows follow the click by default";
    actions->click(click.facts, click.target);
    ASSERT_TRUE(service->bounce(path));
    // The click starts a bounce of full length at once; the launch failure arrives only when the
    // scheduler runs, and then cuts the end back to one cycle.
    EXPECT_DOUBLE_EQ(service->bounce(path)->end, RuntimeService::bounceLength);
    scheduler.runPending();
    EXPECT_EQ(service->bounce(path)->end, RuntimeService::bounceCycle) << "it ends with the first hop";
    scheduler.advance(RuntimeService::bounceCycle);
    EXPECT_FALSE(service->bounce(path));
    EXPECT_EQ(store->message(), zavorovu::LF("文件或应用不存在：%@", path));
    EXPECT_NE(std::find(logs.begin(), logs.end(), "launch failed error=-"), logs.end());
}

TEST_F(CellActionWiringTest, AClickOnARunningApplicationBringsItForward) {
    const auto editor = desktop.launch(app("Editor"));
    const auto viewer = desktop.launch(app("Viewer"));
    desktop.openWindow({.pid = editor->pid(), .bounds = {0, 0, 400, 300}});
    // Activating the viewer last leaves the editor running with a window but not frontmost, the
    // state the facts below describe.
    desktop.activate(viewer);
    scheduler.runPending();
    service->refreshWindows();
    scheduler.advance(1);

    DockCell cell = cellFor(ItemKind::app, *editor->bundlePath());
    ASSERT_EQ(cellApplication(cell, *service), editor);
    zavorovu::AppConfig config = store->config();
    // config is a copy, so the store keeps its own preference. This Option click is only
    // inspected; the click carried out further down is built from the store's config without a
    // modifier.
    config.preferences["optionClick"] = "minimize";
    const CellClick click = cellClick(cell, *service, config, platform::Modifier::option, false, false);
    EXPECT_TRUE(click.facts.applicationRunning);
    EXPECT_FALSE(click.facts.applicationActive);
    EXPECT_TRUE(click.facts.hasVisibleWindows);
    EXPECT_EQ(click.facts.optionClick, "minimize");
    EXPECT_EQ(click.target.displayID, "DISPLAY-1");

    const CellClick plain = cellClick(cell, *service, store->config(), {}, false, false);
    actions->click(plain.facts, plain.target);
    scheduler.advance(1);
    EXPECT_EQ(desktop.workspace().frontmostApplication(), editor);
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "completed pid=" + std::to_string(editor->pid()) + " result=performed active=true"),
              logs.end());
    EXPECT_TRUE(store->message().empty());
}

TEST_F(CellActionWiringTest, AnEndedInstanceStandsForNothing) {
    const auto editor = desktop.launch(app("Editor"));
    scheduler.runPending();
    DockCell cell = cellFor(ItemKind::app, *editor->bundlePath());
    // Binding ties the cell to this one process, whereas the unbound cell in the test above is
    // resolved from its target path.
    cell.runningApp = editor;
    cell.instanceBound = true;
    EXPECT_EQ(cellApplication(cell, *service), editor);
    desktop.quit(editor);
    scheduler.advance(1);
    // The cell still holds the pointer here, so a process that has quit must be recognised as
    // ended, not just as null.
    EXPECT_FALSE(cellApplication(cell, *service));
    cell.runningApp = nullptr;
    EXPECT_FALSE(cellApplication(cell, *service)) << "instance-bound: never another instance of the path";
}

}  // namespace
}  // namespace veskadock
