#include "VeskaDock/activation/ApplicationActivationBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using platform::Task;
using AppSetup = platform::sim::Desktop::ApplicationSetup;

Task<void> collect(Task<WindowActionResult> task, std::optional<WindowActionResult>& out) {
    out = co_await std::move(task);
}

// Recovering an activation the application did not take: through the workspace of the
// sim desktop, in virtual time.
class ApplicationRecoveryTest : public ::testing::Test {
protected:
    ApplicationRecoveryTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        home = std::filesystem::temp_directory_path() / ("wharfline-recovery-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "Projects");
        windows = test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), home.string(), std::nullopt,
                                      [this](const ActivationLogMessage& line) { lines.push_back(line.text()); });
    }
    ~ApplicationRecoveryTest() override { std::filesystem::remove_all(home); }

    static AppSetup app(const std::string& name) {
        AppSetup setup;
        setup.bundlePath = "/wharfline-test/applications/" + name + ".desktop";
        setup.name = name;
        return setup;
    }

    // The recovery's result once it ended by itself, with the virtual time it took.
    std::optional<WindowActionResult> recover(const platform::RunningApplicationPtr& application,
                                              std::optional<std::string> location) {
        std::optional<WindowActionResult> out;
        const double start = scheduler.uptime();
        platform::start(scheduler, collect(RunningApplicationActivation::recover(
                                               *windows->windows(), *windows->folders(), application,
                                               std::move(location), [] { return true; }),
                                           out));
        scheduler.runPending();
        took = scheduler.uptime() - start;
        return out;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::filesystem::path home;
    std::vector<std::string> lines;
    std::unique_ptr<WindowActions> windows;
    double took = -1;
};

// Two running instances of one entry: which one a new start would reach cannot be told,
// so nothing is started and the count is logged.
TEST_F(ApplicationRecoveryTest, TwoInstancesOfTheEntryAreAmbiguousAndNothingIsOpened) {
    const auto terminal = desktop.launch(app("Terminal"));
    const auto first = desktop.launch(app("Editor"));
    const auto second = desktop.launch(app("Editor"));
    desktop.activate(terminal);
    const std::size_t opened = desktop.calls().callsTo("Workspace", "startApplication").size();

    for (const auto& instance : {first, second}) {
        SCOPED_TRACE(instance->pid());
        lines.clear();
        EXPECT_EQ(recover(instance, std::nullopt), WindowActionResult::failed(WindowActionFailure::targetUnavailable));
        EXPECT_EQ(lines, std::vector<std::string>{"activate-recovery ambiguous pid=" + std::to_string(instance->pid()) +
                                                  " matches=2"});
    }
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "startApplication").size(), opened);
    EXPECT_EQ(desktop.workspace().frontmostApplication(), terminal);

    // With one of them gone the other is the one instance, and comes forward.
    desktop.quit(second);
    lines.clear();
    EXPECT_EQ(recover(first, std::nullopt), WindowActionResult::performed());
    EXPECT_EQ(lines, std::vector<std::string>{"activate-recovery frontmost pid=" + std::to_string(first->pid())});
}

// The folder went to a third application, which came forward: the user has moved on to
// it, so the recovery ends at once without a failure to show and without waiting.
TEST_F(ApplicationRecoveryTest, AThirdApplicationInFrontSuppressesTheRecovery) {
    desktop.install(app("Files"));
    desktop.setURLHandler("file", *app("Files").bundlePath);
    const auto terminal = desktop.launch(app("Terminal"));
    const auto editor = desktop.launch(app("Editor"));
    desktop.activate(terminal);

    EXPECT_EQ(recover(editor, "~/Projects"), WindowActionResult::suppressed());
    EXPECT_EQ(took, 0.0) << "no front check waited for";
    const auto front = desktop.workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundlePath(), app("Files").bundlePath);
    EXPECT_TRUE(lines.empty()) << lines.front();
    const auto urls = desktop.calls().callsTo("Workspace", "openURL");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls.front().argument, "file://" + (home / "Projects").string());
}

// A start over the bus goes to whoever holds the entry's name: when that is another
// process, the recovery names it and fails, since the clicked instance did not come.
TEST_F(ApplicationRecoveryTest, AStartTakenOnTheBusByAnotherProcessNamesIt) {
    using Script = platform::sim::SimApplicationBus::Script;
    const auto terminal = desktop.launch(app("Terminal"));
    const auto editor = desktop.launch(app("Editor"));
    desktop.activate(terminal);
    const std::string entry = *app("Editor").bundlePath;
    desktop.applicationBus().scriptApplication(entry, Script{platform::ApplicationBus::Reply::taken});

    desktop.applicationBus().scriptOwner(entry, {editor->pid() + 100});
    const std::size_t started = desktop.calls().callsTo("Workspace", "startApplication").size();
    EXPECT_EQ(recover(editor, std::nullopt), WindowActionResult::failed(WindowActionFailure::targetUnavailable));
    EXPECT_EQ(lines, std::vector<std::string>{"activate-recovery changed instance pid=" +
                                              std::to_string(editor->pid()) +
                                              " opened=" + std::to_string(editor->pid() + 100)});
    EXPECT_EQ(desktop.calls().callsTo("Workspace", "startApplication").size(), started) << "nothing else started";

    // Held by the clicked instance itself, the recovery waits for it to come forward.
    desktop.applicationBus().scriptOwner(entry, {editor->pid()});
    lines.clear();
    std::optional<WindowActionResult> out;
    platform::start(scheduler, collect(RunningApplicationActivation::recover(*windows->windows(), *windows->folders(),
                                                                             editor, std::nullopt, [] { return true; }),
                                       out));
    scheduler.advance(1);
    EXPECT_EQ(out, WindowActionResult::failed(WindowActionFailure::rejected));
    EXPECT_EQ(lines, std::vector<std::string>{"activate-recovery not frontmost pid=" + std::to_string(editor->pid())});
}

// A start by the command line went to the process whose window shows the start's id, as a
// single-instance program hands it to the process that runs. Another process is named and
// the recovery fails; the clicked instance itself goes on to come forward. An application
// that says it shows the id is waited for as long as a bus call, no longer.
TEST_F(ApplicationRecoveryTest, AStartTakenByTheCommandLineIsNamedByTheWindowThatShowsItsId) {
    const auto terminal = desktop.launch(app("Terminal"));
    const auto editor = desktop.launch(app("Editor"));
    const auto helper = desktop.launch(app("Editor Helper"));
    desktop.activate(terminal);
    const std::string entry = *app("Editor").bundlePath;
    const std::string pid = std::to_string(editor->pid());
    struct Case {
        const char* name;
        std::int32_t taker;
        double after;
        WindowActionResult result;
        std::string line;
        double took;
    };
    const std::vector<Case> cases{
        {"another process", helper->pid(), 0.3, WindowActionResult::failed(WindowActionFailure::targetUnavailable),
         "activate-recovery changed instance pid=" + pid + " opened=" + std::to_string(helper->pid()), 0.3},
        {"the clicked instance", editor->pid(), 0.3, WindowActionResult::performed(),
         "activate-recovery frontmost pid=" + pid, 0.36},
        {"nobody in time", helper->pid(), 9, WindowActionResult::failed(WindowActionFailure::rejected),
         "activate-recovery not frontmost pid=" + pid, 4.95 + 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        desktop.activate(terminal);
        desktop.calls().clear();
        desktop.handStartsTo(entry, c.taker, c.after);
        // The clicked instance comes forward a little after it showed the id.
        const double start = scheduler.uptime();
        platform::ScopedCancellable forward;
        if (c.taker == editor->pid()) forward = scheduler.after(c.after + 0.05, "test", [&] { desktop.activate(editor); });
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(RunningApplicationActivation::recover(*windows->windows(),
                                                                                 *windows->folders(), editor,
                                                                                 std::nullopt, [] { return true; }),
                                           out));
        while (!out && scheduler.uptime() - start < 12) scheduler.advance(0.01);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, c.result);
        EXPECT_NEAR(scheduler.uptime() - start, c.took, 0.015);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        const auto starts = desktop.calls().callsTo("Workspace", "startApplication");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts.front().argument, entry);
        EXPECT_FALSE(desktop.calls().callsTo("Workspace", "startTakenBy").empty());
        EXPECT_TRUE(desktop.calls().callsTo("ApplicationBus", "nameOwner").empty()) << "no bus name asked for";
    }
}

}  // namespace
}  // namespace veskadock
