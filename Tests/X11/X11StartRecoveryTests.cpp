#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/X11Workspace.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace platform::test {
namespace {

namespace fs = std::filesystem;
using namespace veskadock;

Task<void> collect(Task<WindowActionResult> task, std::shared_ptr<std::optional<WindowActionResult>> out) {
    *out = co_await std::move(task);
}

// The recovery of a refused activation on the real desktop: the entry's Exec line really
// runs the test client, and the process that took the start is named by the startup id it
// shows on its window.
class X11StartRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        fs::create_directories(home());
        fs::create_directories(applications());
    }
    void TearDown() override {
        // What the starts left running goes, and with it its windows.
        for (const std::int32_t pid : startedPids()) ::kill(pid, SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return startedPids().empty(); }, 10)) << "the started clients ended";
    }

    fs::path folder() const { return fs::path(folder_.path().toStdString()); }
    fs::path home() const { return folder() / "home"; }
    fs::path applications() const { return folder() / "data/applications"; }

    // An entry that runs the test client as `windowClass` (after `before`, with `options`),
    // and says it shows its startup id.
    std::string writeEntry(const std::string& windowClass, const std::string& before, const std::string& options) {
        const fs::path entry = applications() / (windowClass + ".desktop");
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << windowClass << "\nExec=" << before
                             << WHARFLINE_X11_CLIENT " --class " << windowClass << " --window Started --startup-notify"
                             << options << "\nStartupNotify=true\nStartupWMClass=" << windowClass << "\n";
        classes_.push_back(windowClass);
        return entry.string();
    }

    x11::X11Workspace& workspace() {
        if (!workspace_) {
            entries_ = std::make_unique<x11::DesktopEntries>(x11::DesktopEnvironment{
                {(folder() / "data/applications").string()}, {}, "C.UTF-8", home().string()});
            workspace_ = std::make_unique<x11::X11Workspace>(clients_, *entries_, x11::startDetached);
            actions_ = veskadock::test::windowActions(
                scheduler, desktop.platform().accessibility(), *workspace_, desktop.platform().pointerInput(),
                desktop.platform().responsiveness(), zavorovu::FileSystem::system(), home().string(), std::nullopt,
                [this](const ActivationLogMessage& line) { lines.push_back(line.text()); });
        }
        return *workspace_;
    }

    // The running application of a client, once the workspace has matched it to its entry.
    RunningApplicationPtr applicationOf(const X11TestClient& client, const std::string& entry) {
        RunningApplicationPtr found;
        waitUntil([&] {
            found = workspace().runningApplication(client.pid());
            return found && found->bundlePath() == entry;
        });
        return found;
    }

    std::optional<WindowActionResult> recover(const RunningApplicationPtr& application) {
        auto out = std::make_shared<std::optional<WindowActionResult>>();
        start(scheduler, collect(RunningApplicationActivation::recover(*actions_->windows(), *actions_->folders(),
                                                                       application, std::nullopt, [] { return true; }),
                                 out));
        waitUntil([&] { return out->has_value(); }, 15);
        return *out;
    }

    // The processes with a window of the entries' classes that the tests' own clients are not.
    std::vector<std::int32_t> startedPids() {
        std::vector<std::int32_t> pids;
        for (const auto& window : clients_.windows())
            if ((std::find(classes_.begin(), classes_.end(), window.className) != classes_.end() ||
                 std::find(classes_.begin(), classes_.end(), window.instanceName) != classes_.end()) &&
                std::find(known_.begin(), known_.end(), window.pid) == known_.end() &&
                std::find(pids.begin(), pids.end(), window.pid) == pids.end())
                pids.push_back(window.pid);
        return pids;
    }

    QTemporaryDir folder_;
    QtScheduler scheduler{failTestOnReport()};
    x11::X11Desktop desktop{scheduler};
    x11::XcbConnection connection_;
    x11::ClientWindows clients_{connection_};
    std::unique_ptr<x11::DesktopEntries> entries_;
    std::unique_ptr<x11::X11Workspace> workspace_;
    std::unique_ptr<WindowActions> actions_;
    std::vector<std::string> lines;
    std::vector<std::string> classes_;
    // The tests' own clients.
    std::vector<std::int32_t> known_;
};

// The clicked application runs, yet its Exec line reached another process: a single-instance
// program handed the start to the process that holds its bus name, which showed the id on
// the window it opened; or the program started anew and showed it itself. The recovery
// names that process and fails, instead of taking it for the clicked one.
TEST_F(X11StartRecoveryTest, AStartAnotherProcessTookIsNamedByTheIdItsWindowShows) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const std::string busName = "org.wharfline.Recovered";
    const std::string handed =
        writeEntry("wharfline-handed", "env \"DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString() + "\" ",
                   " --single-instance " + busName);
    X11TestClient holder("wharfline-handed", {"--single-instance", busName, "--window", "Holder", "--startup-notify"},
                         bus.address());
    // Run through env, so that no other client of the tests passes for the entry by its program.
    const std::string fresh = writeEntry("wharfline-fresh", "env ", "");
    struct Case {
        const char* name;
        std::string entry;
        std::string windowClass;
        std::optional<std::int32_t> taker;  // none: the process the start made
    };
    const std::vector<Case> cases{
        {"handed to the holder of the bus name", handed, "wharfline-handed", holder.pid()},
        {"a new process", fresh, "wharfline-fresh", std::nullopt},
    };
    known_.push_back(holder.pid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11TestClient clicked(c.windowClass);
        known_.push_back(clicked.pid());
        clicked.open("main", 320, 200, "Clicked");
        const RunningApplicationPtr application = applicationOf(clicked, c.entry);
        ASSERT_TRUE(application) << "the workspace knows the clicked client by its entry";
        // As after a refused activation, another application is in front.
        X11TestClient other("wharfline-other");
        const xcb_window_t front = other.open("main", 320, 200, "Other");
        ASSERT_TRUE(waitUntil([&] { return clients_.activeWindow() == front; }, 10)) << "the other window is active";
        lines.clear();

        EXPECT_EQ(recover(application), WindowActionResult::failed(WindowActionFailure::targetUnavailable));
        std::int32_t taker = c.taker.value_or(0);
        if (!c.taker) {
            const auto started = startedPids();
            std::string seen;
            for (const auto& window : clients_.windows())
                seen += " " + std::to_string(window.pid) + ":" + window.instanceName + "/" + window.className;
            ASSERT_EQ(started.size(), 1u) << "one process started; " << (lines.empty() ? "" : lines.front()) << seen;
            taker = started.front();
        }
        EXPECT_NE(taker, clicked.pid());
        EXPECT_EQ(lines, std::vector<std::string>{"activate-recovery changed instance pid=" +
                                                  std::to_string(clicked.pid()) + " opened=" + std::to_string(taker)});
        EXPECT_EQ(application->isTerminated(), false);
    }
}

}  // namespace
}  // namespace platform::test
