/*
 * Runs the creation backend against a simulated desktop: one display, two Spaces, and two launched
 * applications that share a bundle identifier but not a path. A test opens windows through the
 * fixture, builds a backend whose request names the first Space, and compares what scene,
 * requestMove and create answer with the state it set up. The services belong to the fixture, and
 * a test may change them before it builds the next backend. Coroutines run on a manual scheduler,
 * so create makes progress when the test runs the pending work.
 */
#include "VeskaDock/windows/NativeWindowCreationBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"

namespace veskadock {
namespace {

using zavorovu::Rect;

// Used both as the launched application's path and as the requested one; the two must stay equal
// for its windows to be listed.
constexpr const char* entry = "/wharfline-test/applications/editor.desktop";

// The co_return makes this a coroutine, so a request's callback can return a Task that ends
// without doing any work.
platform::Task<void> nothingToDo() { co_return; }

class NativeWindowCreationBackendTest : public ::testing::Test {
protected:
    NativeWindowCreationBackendTest() {
        desktop.displays().addDisplay(platform::Screen{.uuid = display, .frame = {0, 0, 1920, 1080}});
        // The display shows the Space added first: the move test calls second "not the display's
        // current Space" without switching before.
        first = desktop.addSpace(display.text());
        second = desktop.addSpace(display.text());
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = entry;
        setup.bundleIdentifier = "editor.desktop";
        application = desktop.launch(setup);
        // The same application installed at another place is not the one asked for.
        setup.bundlePath = "/elsewhere/editor.desktop";
        // The setup keeps its bundle identifier, so this launch differs from the first by path
        // alone.
        copy = desktop.launch(setup);
        // The shared pointer is null until here, so this must come before the services that take
        // it.
        windows = std::make_shared<const FrontWindowServices>(
            FrontWindowServices{actions, desktop.accessibility(), desktop.workspace(), desktop.pointer(), {}, {}, {}});
        // The identifier lookup ignores its path and gives "editor.desktop" for any, which agrees
        // with the request; one test replaces it to break that agreement.
        services = std::make_unique<NativeWindowCreationServices>(NativeWindowCreationServices{
            desktop.windowServer(), &desktop.spaces(), creationDesktop, windows,
            [](const std::string&) { return std::optional<std::string>("editor.desktop"); }, false});
    }

    // Without a space the window lands on the first Space, which is where the scene test expects
    // its large window.
    std::uint32_t open(const platform::RunningApplicationPtr& owner, Rect bounds, std::int32_t layer = 0,
                       std::optional<std::uint64_t> space = {}) {
        platform::sim::Desktop::WindowSetup setup;
        setup.pid = owner->pid();
        setup.bounds = bounds;
        setup.layer = layer;
        setup.space = space;
        return desktop.openWindow(setup);
    }

    std::unique_ptr<NativeWindowCreationBackend> backend() {
        return std::make_unique<NativeWindowCreationBackend>(
            *services, NativeWindowCreationBackend::Request{entry, "editor.desktop", context(), display.text(), false,
                                                            [] { return nothingToDo(); }});
    }
    WindowCreationContext context() const { return WindowCreationContext{display.text(), first}; }

    // Uses EXPECT and an if because a gtest ASSERT cannot stand in a function that returns a
    // value. With no scene the test is marked failed and the set comes back empty.
    std::set<std::uint32_t> listed(NativeWindowCreationBackend& made) {
        std::set<std::uint32_t> numbers;
        const auto scene = made.scene();
        EXPECT_TRUE(scene);
        if (scene)
            for (const auto& window : scene->windows) numbers.insert(window.identity.number);
        return numbers;
    }

    // Members are built from top to bottom, and desktop, actions and creationDesktop take earlier
    // members in their initializers, so this order has to stay.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    WindowActionsContext actions{scheduler, false, {}};
    zavorovu::Uuid display = zavorovu::Uuid::random();
    std::uint64_t first = 0, second = 0;
    platform::RunningApplicationPtr application, copy;
    std::shared_ptr<const FrontWindowServices> windows;
    WindowCreationDesktop creationDesktop{
        WindowCreationDesktop::Services{desktop.displays(), &desktop.spaces(), [] { return zavorovu::Point{}; }}};
    std::unique_ptr<NativeWindowCreationServices> services;
};

TEST_F(NativeWindowCreationBackendTest, TheSceneListsTheApplicationsOwnLargeWindowsOfTheNormalLayer) {
    // The sizes sit right at the limits: 101 by 81 is listed, while 100 wide or 80 high is not,
    // however long the other side is.
    const auto large = open(application, Rect{0, 0, 101, 81});
    open(application, Rect{0, 0, 100, 300});
    open(application, Rect{0, 0, 300, 80});
    open(application, Rect{0, 0, 400, 300}, 3);
    open(copy, Rect{0, 0, 400, 300});
    // A window on the Space that is not shown still belongs in the scene.
    const auto elsewhere = open(application, Rect{0, 0, 400, 300}, 0, second);
    auto made = backend();
    EXPECT_EQ(listed(*made), (std::set<std::uint32_t>{large, elsewhere}));
    const auto scene = made->scene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->context, context());
    EXPECT_EQ(scene->placement, WindowCreationPlacement::notRequested());
    for (const auto& window : scene->windows)
        EXPECT_EQ(window.spaces, (std::set<std::uint64_t>{window.identity.number == large ? first : second}));
    // The same run keeps its owner token from scene to scene.
    EXPECT_EQ(made->scene()->windows.front().identity, scene->windows.front().identity);
}

TEST_F(NativeWindowCreationBackendTest, AMoveToTheRequestedSpaceIsAskedOnlyWhenItCanBeMade) {
    const auto elsewhere = open(application, Rect{0, 0, 400, 300}, 0, second);
    auto made = backend();
    const auto scene = made->scene();
    ASSERT_TRUE(scene && scene->windows.size() == 1);
    // A copy from before the move, so it keeps naming second as the window's Space.
    const WindowCreationCandidate window = scene->windows.front();
    struct Case {
        const char* name;
        WindowCreationContext context;
        bool expected;
    };
    // In the first case the window is already on second, yet the answer is false: the display
    // shows first, and that decides.
    const std::vector<Case> refusals = {
        {"not the display's current Space", WindowCreationContext{display.text(), second}, false},
        {"another display", WindowCreationContext{"other", first}, false},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made->requestMove(window, c.context), c.expected);
    }
    // The owner stays the same, so the number alone makes this a different window.
    WindowCreationCandidate stranger = window;
    stranger.identity.number += 1000;
    EXPECT_FALSE(made->requestMove(stranger, context())) << "a window the scene does not hold";
    EXPECT_TRUE(made->requestMove(window, context()));
    const auto after = made->scene();
    ASSERT_TRUE(after && after->windows.size() == 1);
    EXPECT_EQ(after->windows.front().spaces, (std::set<std::uint64_t>{first}));
    EXPECT_EQ(after->windows.front().identity.number, elsewhere);
    // On the Space already: nothing to do, and true.
    EXPECT_TRUE(made->requestMove(after->windows.front(), context()));
}

TEST_F(NativeWindowCreationBackendTest, CreatingChecksTheApplicationAndTheSpaceFirst) {
    bool performed = false;
    // The outcome stays "none" if create has not ended once the pending work is done, which keeps
    // an unfinished run apart from a created one. The coroutine holds references to the backend
    // and the string, and both live until run returns.
    const auto run = [&](NativeWindowCreationBackend& made) -> std::string {
        std::string outcome = "none";
        auto task = [](NativeWindowCreationBackend& made, std::string& out) -> platform::Task<void> {
            try {
                co_await made.create();
                out = "created";
            } catch (const WindowCreationError& error) {
                out = text(error.failure());
            }
        };
        platform::start(scheduler, task(made, outcome));
        scheduler.runPending();
        return outcome;
    };
    // The lookup now contradicts the requested identifier, and create ends as unavailable.
    services->bundleIdentifierAt = [](const std::string&) { return std::optional<std::string>("other.desktop"); };
    EXPECT_EQ(run(*backend()), text(WindowCreationFailure::unavailable));
    services->bundleIdentifierAt = [](const std::string&) { return std::optional<std::string>("editor.desktop"); };
    // The request still names first while the display shows second. Switching back afterwards is
    // needed, or the last create would fail the same way.
    desktop.switchToSpace(second);
    EXPECT_EQ(run(*backend()), text(WindowCreationFailure::desktopChanged));
    desktop.switchToSpace(first);
    // Built by hand because the callback from backend() leaves no trace; this one shows that
    // create really called it.
    auto made = std::make_unique<NativeWindowCreationBackend>(
        *services,
        NativeWindowCreationBackend::Request{entry, "editor.desktop", context(), display.text(), false, [&performed] {
                                                 performed = true;
                                                 return nothingToDo();
                                             }});
    EXPECT_EQ(run(*made), "created");
    EXPECT_TRUE(performed);
}

}  // namespace
}  // namespace veskadock
