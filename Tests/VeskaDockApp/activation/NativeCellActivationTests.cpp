/*
 * Checks the service that launches, activates and hides applications and opens or reveals files,
 * run against a simulated desktop and a real temporary home folder. Each test calls the service,
 * usually moves the manual scheduler on, and then looks at the simulated applications or at the
 * calls recorded for Workspace and ApplicationBus. Front clicks are answered by the window actions
 * the fixture creates and gives to the service.
 */
#include "VeskaDock/activation/NativeCellActivation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using platform::Task;
using AppSetup = platform::sim::Desktop::ApplicationSetup;

template <class T>
Task<void> collect(Task<T> task, std::optional<T>& out) {
    out = co_await std::move(task);
}

// A Task<void> has no value to store, so a flag set after the await shows that it ended.
Task<void> finish(Task<void> task, bool& done) {
    co_await std::move(task);
    done = true;
}

class NativeCellActivationTest : public ::testing::Test {
protected:
    NativeCellActivationTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        // The process id in the name keeps test processes running at the same time in separate
        // folders.
        home = std::filesystem::temp_directory_path() / ("wharfline-cells-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "Projects");
        // Has to exist before the service, which is given the object it points to.
        windows = test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), home.string());
        service = std::make_unique<NativeCellActivation>(scheduler, desktop.workspace(), desktop.windowServer(),
                                                         zavorovu::FileSystem::system(), home.string(), *windows);
    }
    ~NativeCellActivationTest() override { std::filesystem::remove_all(home); }

    // Only describes an application. A test either installs it, so that it can be launched by its
    // path, or launches it directly.
    static AppSetup app(const std::string& name) {
        AppSetup setup;
        setup.bundlePath = "/wharfline-test/applications/" + name + ".desktop";
        setup.name = name;
        return setup;
    }

    // An empty result means that the task did not end within the given seconds. The task's type
    // picks between this and the overload for Task<void>.
    template <class T>
    std::optional<T> run(Task<T> task, double seconds = 10) {
        std::optional<T> out;
        platform::start(scheduler, collect(std::move(task), out));
        scheduler.advance(seconds);
        return out;
    }
    // Returns whether the task ended in time, which says nothing about what it achieved.
    bool run(Task<void> task, double seconds = 10) {
        bool done = false;
        platform::start(scheduler, finish(std::move(task), done));
        scheduler.advance(seconds);
        return done;
    }

    // Members are destroyed from the bottom up: the service goes before the window actions it was
    // given, and both go before the desktop and the scheduler.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::filesystem::path home;
    std::unique_ptr<WindowActions> windows;
    std::unique_ptr<NativeCellActivation> service;
};

TEST_F(NativeCellActivationTest, LaunchingHandsBackTheLaunchedProcessAndActivatingBringsItForward) {
    desktop.install(app("Editor"));
    const auto launched = run(service->launchApplication("/wharfline-test/applications/Editor.desktop"));
    // Two things are checked: that the launch ended in time, and that it produced a process.
    ASSERT_TRUE(launched && launched->application);
    EXPECT_EQ(launched->application->bundlePath(), "/wharfline-test/applications/Editor.desktop");

    // Brings another application to the front first, so that activating the launched one has
    // something to change.
    const auto other = desktop.launch(app("Viewer"));
    desktop.activate(other);
    EXPECT_EQ(run(service->activate(launched->application, {})), WindowActionResult::performed());
    EXPECT_EQ(service->frontmostApplication()->pid(), launched->application->pid());

    // A missing entry does not leave the launch waiting: the task ends, with an empty application
    // in its result.
    const auto missing = run(service->launchApplication("/wharfline-test/applications/Gone.desktop"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->application);
}

TEST_F(NativeCellActivationTest, HidingWaitsForTheApplicationInFront) {
    const auto previous = desktop.launch(app("Viewer"));
    const auto bystander = desktop.launch(app("Player"));
    const auto clicked = desktop.launch(app("Editor"));
    desktop.activate(previous);
    bool done = false;
    // Started by hand and not through run, since the test has to look while the hide is still
    // waiting for the clicked application.
    platform::start(scheduler, finish(service->hidePrevious(previous, clicked), done));
    scheduler.advance(0.5);
    EXPECT_FALSE(previous->isHidden()) << "not before the clicked one is in front";
    desktop.activate(clicked);
    scheduler.advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(previous->isHidden());

    // Shown again so that the next hide can be observed. The clicked application is already in
    // front this time; hideOthers also reaches the bystander and spares only the clicked one.
    desktop.unhide(previous);
    EXPECT_TRUE(run(service->hideOthers(previous->pid(), clicked)));
    EXPECT_TRUE(previous->isHidden());
    EXPECT_TRUE(bystander->isHidden());
    EXPECT_FALSE(clicked->isHidden());
}

TEST_F(NativeCellActivationTest, FrontClicksAndFoldersAnswerWhatTheyCanDo) {
    const auto clicked = desktop.launch(app("Editor"));
    // The front-click driver answers: the application has no window to minimize.
    EXPECT_EQ(run(service->frontClick(clicked, "minimize")), WindowActionResult::failed(WindowActionFailure::noWindow));
    EXPECT_EQ(run(service->frontClick(clicked, "close")), WindowActionResult::failed(WindowActionFailure::unsupported));
    EXPECT_EQ(run(service->frontClick(clicked, "hide")), WindowActionResult::performed());
    EXPECT_TRUE(clicked->isHidden());

    EXPECT_EQ(run(service->openFinder("~/Nowhere")),
              WindowActionResult::failed(WindowActionFailure::locationUnavailable));
    // The result is not looked at here; what counts is the address passed to the workspace, in
    // which the tilde has already been replaced by the home folder.
    run(service->openFinder("~/Projects"));
    const auto opened = desktop.calls().callsTo("Workspace", "openURL");
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().argument, "file://" + (home / "Projects").string());
    EXPECT_TRUE(service->fileExists("~/Projects"));
    EXPECT_FALSE(service->fileExists(""));
}

// A file item's address holds its name's bytes, text or not: the file opened and the one
// shown are the file the item names.
TEST_F(NativeCellActivationTest, AFileWhoseNameIsNotTextOpensAndShowsByItsBytes) {
    // The byte E9 alone is not valid UTF-8. It must appear as %E9 in the address, next to %20 for
    // the space; a conversion from Latin-1 to UTF-8 would give %C3%A9 and name another file. The
    // space in the literal also ends the hex escape. The file is never created, as only the
    // address passed on is compared.
    const std::string file = (home / "Projects").string() + "/caf\xE9 1.txt";
    const std::string address = "file://" + (home / "Projects").string() + "/caf%E9%201.txt";
    service->openFile(file);
    ASSERT_FALSE(desktop.calls().callsTo("Workspace", "openURL").empty());
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openURL").back().argument, address);
    EXPECT_TRUE(service->revealInFileManager(file));
    scheduler.runPending();
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "showItems").back().argument, address);
}

// Revealing asks the file manager on the bus to show the item selected; where nobody there
// takes it, the item's folder opens instead.
TEST_F(NativeCellActivationTest, RevealingShowsTheItemSelectedElseItsFolder) {
    const std::string notes = (home / "Projects" / "notes.txt").string();
    // The call returns true here and again below, so its result does not tell whether the item or
    // its folder was shown. Only the recorded calls do, after pending work has run.
    EXPECT_TRUE(service->revealInFileManager(notes));
    scheduler.runPending();
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "showItems").back().argument, "file://" + notes);
    const auto opened = desktop.calls().callsTo("Workspace", "openURL");
    ASSERT_EQ(opened.size(), 1u) << "nobody on the bus";
    EXPECT_EQ(opened.back().argument, "file://" + (home / "Projects").string());

    desktop.applicationBus().scriptFileManager(
        platform::sim::SimApplicationBus::Script{platform::ApplicationBus::Reply::taken});
    // The same item with a slash at its end is still put to the file manager. The counts run over
    // the whole test: showItems goes from 1 to 2, while openURL stays at the 1 from before.
    EXPECT_TRUE(service->revealInFileManager(notes + "/"));
    scheduler.runPending();
    EXPECT_EQ(desktop.calls().callsTo("ApplicationBus", "showItems").size(), 2u);
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "openURL").size(), 1u) << "the file manager showed it";
}

TEST_F(NativeCellActivationTest, OpeningAnApplicationEntryStartsItsApplication) {
    desktop.install(app("Editor"));
    // An application entry is a file too, but opening it has to launch what it describes; its
    // address must not reach openURL.
    EXPECT_TRUE(service->openFile("/wharfline-test/applications/Editor.desktop"));
    scheduler.runPending();
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "launchApplication").size(), 1u);
    EXPECT_TRUE(desktop.calls().callsTo("Workspace", "openURL").empty());
}

}  // namespace
}  // namespace veskadock
