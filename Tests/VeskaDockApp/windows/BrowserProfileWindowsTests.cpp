/*
 * Runs whole browser-window requests on a simulated desktop and compares the user-visible outcome
 * and the recorded launches. The fixture builds a display with two Spaces, an installed browser
 * and its profile files; start() runs a request as a coroutine and stores how it ended. Nothing
 * moves until a test advances the manual scheduler, so a test can change the disk or the desktop
 * while a request is waiting.
 */
#include "VeskaDock/windows/WindowOpenings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"

namespace veskadock {
namespace {

// Serves as an identifier on the simulated desktop; the services below report its browser identity
// from a lambda instead of reading a desktop file.
constexpr const char* entry = "/wharfline-test/applications/chromium.desktop";

// Keeps a queue slot busy for the given simulated time. The scheduler is held by reference across
// the suspension and must outlive the task.
platform::Task<void> holdFor(platform::Scheduler& scheduler, double seconds) {
    const bool slept = co_await scheduler.sleep(seconds);
    (void)slept;
}

// A browser request on the simulated desktop, with the browser's profiles in a config folder
// of the test's: the outcome as the store would show it, and the launches it made.
class BrowserProfileWindowsTest : public ::testing::Test {
public:
    // The Spaces need the display to exist, and the window services must be filled before the
    // creation services that share them. Both profiles get a folder as well as an entry in the
    // state file, and "Default" is the one used last.
    BrowserProfileWindowsTest() {
        desktop.displays().addDisplay(platform::Screen{.uuid = display, .frame = {0, 0, 1920, 1080}});
        first = desktop.addSpace(display.text());
        second = desktop.addSpace(display.text());
        desktop.install(platform::sim::Desktop::ApplicationSetup{entry, "chromium.desktop", "Chromium"});
        windows = std::make_shared<const FrontWindowServices>(
            FrontWindowServices{actions, desktop.accessibility(), desktop.workspace(), desktop.pointer(), {}, {}, {}});
        services = std::make_shared<const NativeWindowCreationServices>(NativeWindowCreationServices{
            desktop.windowServer(), &desktop.spaces(), creationDesktop, windows,
            [](const std::string&) { return std::optional<std::string>("chromium.desktop"); }, false});
        const std::string data = config() + "/chromium";
        std::filesystem::create_directories(data + "/Default");
        std::filesystem::create_directories(data + "/Profile 2");
        std::ofstream(data + "/Local State", std::ios::binary)
            << R"({"profile":{"info_cache":{"Default":{"name":"Home"},"Profile 2":{"name":"Work"}},)"
               R"("last_used":"Default"}})";
    }

    std::string config() const { return folder.path().toStdString() + "/config"; }
    // Names the first Space as the one the request came from, whichever Space the display shows by
    // then. Switching to the second Space therefore makes a waiting request outdated.
    WindowOpeningOrigin origin() const {
        return WindowOpeningOrigin{display.text(), WindowCreationContext{display.text(), first}, false};
    }

    // Starts the request; its outcome lands in `outcome` once it ends.
    void start(const std::optional<ChromiumProfile>& profile, bool privateWindow) {
        // The lambda captures nothing and receives everything as parameters, because a coroutine
        // keeps its parameters in its own frame. Captures would live in the lambda object, which
        // is gone when start() returns while the request is still suspended.
        auto run = [](BrowserProfileWindowsTest& test, std::optional<ChromiumProfile> profile,
                      bool privateWindow) -> platform::Task<void> {
            std::exception_ptr error;
            // Named first: gcc 12 destroys temporaries of an awaited call twice.
            const ChromiumProfileDirectory directory(test.config(), "/nowhere");
            const WindowOpenings::BrowserRequest request{entry, test.chromium, profile, privateWindow};
            const WindowOpeningOrigin origin = test.origin();
            try {
                co_await WindowOpenings::openBrowser(test.services, test.queue, test.reads, directory, request, origin);
            } catch (...) {
                error = std::current_exception();
            }
            // Without an exception error stays null, which is turned into the success kind;
            // otherwise the outcome is the failure's text, comparable with text(...) in the tests.
            const DockStore::WindowOpeningEnd end = windowOpeningEnd(error);
            test.outcome = end.kind == DockStore::WindowOpeningEnd::Kind::success ? "success" : end.text;
        };
        platform::start(scheduler, run(*this, profile, privateWindow));
    }

    // Each entry is the application path followed by its arguments joined with spaces, without
    // quotes. The list covers the whole test, not just the latest request.
    std::vector<std::string> launches() {
        std::vector<std::string> made;
        for (const auto& call : desktop.calls().callsTo("Workspace", "launchNewInstance"))
            made.push_back(call.argument);
        return made;
    }

    // Members are destroyed in reverse order, so the scheduler comes first: the desktop and both
    // queues refer to it. The desktop likewise precedes the members that hold references to its
    // parts.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::InlineSerialQueue reads{scheduler, "zidiv.edadadova.test-browser-profiles"};
    WindowCreationQueue queue{scheduler};
    WindowActionsContext actions{scheduler, false, {}};
    zavorovu::Uuid display = zavorovu::Uuid::random();
    std::uint64_t first = 0, second = 0;
    std::shared_ptr<const FrontWindowServices> windows;
    WindowCreationDesktop creationDesktop{
        WindowCreationDesktop::Services{desktop.displays(), &desktop.spaces(), [] { return zavorovu::Point{}; }}};
    std::shared_ptr<const NativeWindowCreationServices> services;
    QTemporaryDir folder;
    const ChromiumBrowser chromium = *ChromiumBrowser::matching("chromium.desktop");
    std::optional<std::string> outcome;
};

// The request succeeds only after a window of the launched process appears, so the test has to
// play the browser's part and open one while the request is still running.
TEST_F(BrowserProfileWindowsTest, TheBrowserStartsWithTheChosenProfilesArgumentsAndItsWindowIsWatched) {
    start(ChromiumProfile{"Profile 2", "Work"}, false);
    // The browser's new process opens its window once it was started.
    bool opened = false;
    // Advances in 0.05 s steps and gives up at 10 s, so a request that never ends fails the checks
    // below instead of hanging the test.
    while (!outcome && scheduler.uptime() < 10) {
        scheduler.advance(0.05);
        // Does nothing until exactly one launch was recorded, and nothing more once the window is
        // open. If the process is not listed yet, opened stays false and the next step looks
        // again.
        if (opened || launches().size() != 1) continue;
        for (const auto& application : desktop.workspace().runningApplications())
            if (application->bundleIdentifier() == "chromium.desktop") {
                platform::sim::Desktop::WindowSetup window;
                window.pid = application->pid();
                window.space = first;
                desktop.openWindow(window);
                opened = true;
            }
    }
    EXPECT_EQ(outcome, "success");
    EXPECT_EQ(launches(),
              (std::vector<std::string>{std::string(entry) + " --new-window --profile-directory=Profile 2"}));
}

// Checks made before the wait are not enough: each case changes something while the request is
// queued, and the request must notice it before launching.
TEST_F(BrowserProfileWindowsTest, ARequestThatNoLongerHoldsAfterItsWaitLaunchesNothing) {
    struct Case {
        const char* name;
        std::function<void(BrowserProfileWindowsTest&)> meanwhile;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"the profile was removed while it waited",
         [](BrowserProfileWindowsTest& test) { std::filesystem::remove_all(test.config() + "/chromium/Profile 2"); },
         text(BrowserProfileFailure::changed)},
        {"the display shows another Space now",
         [](BrowserProfileWindowsTest& test) { test.desktop.switchToSpace(test.second); },
         text(WindowCreationFailure::desktopChanged)},
    };
    // Each round first undoes what the previous case did, by showing the first Space and
    // recreating the profile folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome.reset();
        desktop.switchToSpace(first);
        std::filesystem::create_directories(config() + "/chromium/Profile 2");
        // An earlier request for the same browser holds the queue for a second.
        WindowCreationQueue::Operation hold = [this] { return holdFor(scheduler, 1); };
        // The hold uses the resolved path of the same entry as its queue key, which is what makes
        // the browser request line up behind it.
        platform::start(scheduler, queue.run(resolvedApplicationPath(entry), std::move(hold)));
        start(ChromiumProfile{"Profile 2", "Work"}, false);
        // The hold lasts 1 s. At 0.5 s the request is still waiting and the change is made; the
        // next advance reaches 1.5 s, past the end of the hold, so the request has run by then.
        scheduler.advance(0.5);
        EXPECT_FALSE(outcome) << "it waits behind the earlier request";
        c.meanwhile(*this);
        scheduler.advance(1);
        EXPECT_EQ(outcome, c.expected);
        EXPECT_TRUE(launches().empty());
    }
}

TEST_F(BrowserProfileWindowsTest, APlainWindowUsesTheProfileUsedLastAndFailsWhenThatIsGone) {
    // Replaces the constructor's state file. The temporary stream is closed at the end of this
    // statement, so the text is on disk before the request starts.
    std::ofstream(config() + "/chromium/Local State", std::ios::binary)
        << R"({"profile":{"info_cache":{"Default":{"name":"Home"}},"last_used":"Profile 9"}})";
    // Without a chosen profile the request depends on last_used. "Profile 9" is not listed, and
    // although "Default" is both listed and on disk, the request fails instead of using it.
    start(std::nullopt, true);
    scheduler.advance(0.1);
    EXPECT_EQ(outcome, text(BrowserProfileFailure::chooseProfile)) << "no other profile stands in for it";
    EXPECT_TRUE(launches().empty());
}

}  // namespace
}  // namespace veskadock
