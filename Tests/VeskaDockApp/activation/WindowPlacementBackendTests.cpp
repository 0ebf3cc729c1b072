/*
 * Checks how a window's frame is read and written through the accessibility layer of a simulated
 * desktop, and when such access is refused. The fixture opens one window on one display; native()
 * builds a backend straight on it, and wrapped() puts a ScreenValidatedPlacement around a backend
 * to compare the display with a recorded geometry. Both take live conditions from closures over
 * fixture members, so a test changes a member or the desktop and then calls the backend. Outcomes
 * are judged by the returned value, the bounds the desktop holds and the exact text collected in
 * lines, which a test clears before a step whose output it compares separately.
 */
#include "VeskaDock/activation/WindowPlacementBackend.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using zavorovu::Rect;

// Members are initialised in declaration order before the constructor body runs, so the body can
// already use display and desktop.
class WindowPlacementBackendTest : public ::testing::Test {
protected:
    // The order matters: the space is added to a display that has to exist, and the window needs
    // the pid of an application already launched.
    WindowPlacementBackendTest() {
        desktop.displays().addDisplay({.uuid = zavorovu::Uuid::parse(display), .frame = {0, 0, 1920, 1080}});
        desktop.addSpace(display);
        application = desktop.launch({.bundlePath = "/apps/editor.desktop", .name = "Editor"});
        window = desktop.openWindow({.pid = application->pid(), .title = "Notes", .bounds = {100, 100, 640, 480}});
    }

    // The closure captures the fixture, not the flag's value, so a change to targetAvailable also
    // reaches a backend that was built earlier.
    std::shared_ptr<NativeWindowPlacementBackend> native(WindowActionsContext& in) {
        return std::make_shared<NativeWindowPlacementBackend>(in, desktop.accessibility(), desktop.pointer(),
                                                              desktop.windowElement(window),
                                                              [this] { return targetAvailable; });
    }
    std::shared_ptr<NativeWindowPlacementBackend> native() { return native(context); }

    // Guards base with display id "A" and the geometry in expected. The topology closure reads the
    // member when called, which lets a test alter the display after the wrapper exists.
    std::shared_ptr<ScreenValidatedPlacement> wrapped(std::shared_ptr<WindowPlacementBackend> base) {
        return std::make_shared<ScreenValidatedPlacement>(
            std::move(base), "A", expected, [this] { return topology; }, context.log());
    }

    // The window's attributes the backend asked for, in order.
    std::vector<std::string> attributeReads() {
        std::vector<std::string> names;
        // Reads and writes both land in the list, told apart by prefix: "attribute X" for a read,
        // "setAttribute X" for a write.
        for (const auto& call : desktop.calls().callsTo("Accessibility"))
            if (call.name == "attribute" || call.name == "setAttribute")
                names.push_back(call.name + " " + call.argument);
        return names;
    }

    const std::string display = "0A1B2C3D-0000-4000-8000-00000000000A";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    // Takes the scheduler, so it has to stay declared after it.
    platform::sim::Desktop desktop{scheduler};
    std::vector<std::string> lines;
    // The false is the background flag; with true the gate refuses and logs nothing, as the
    // headless case below shows.
    WindowActionsContext context{scheduler, false, [this](const std::string& line) { lines.push_back(line); }};
    platform::RunningApplicationPtr application;
    std::uint32_t window = 0;
    bool targetAvailable = true;
    // Agrees with screen A in topology: the same 1920x1055 usable area, and a desktop top of 1080,
    // the height of A's frame. A test that wants a refusal makes the two differ.
    WindowScreenGeometry expected{{0, 0, 1920, 1055}, 1080};
    std::optional<WindowScreenTopology> topology =
        WindowScreenTopology{{{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1055}}}};
};

// Size and position are separate writes, and each leaves the other half of the frame alone:
// 800x600 comes from the first, 300,40 from the second. Success logs nothing.
TEST_F(WindowPlacementBackendTest, AnAvailableWindowIsReadAndWritten) {
    auto backend = native();
    EXPECT_EQ(backend->frame(), (Rect{100, 100, 640, 480}));
    EXPECT_TRUE(backend->setSize(800, 600));
    EXPECT_TRUE(backend->setPosition({300, 40}));
    EXPECT_EQ(desktop.window(window).bounds, (Rect{300, 40, 800, 600}));
    EXPECT_TRUE(lines.empty());
}

// An attribute the window does not support counts as "not in that state", so access goes on. That
// differs from an error such as cannotComplete, which leaves the state unknown and makes the gate
// refuse in the next test.
TEST_F(WindowPlacementBackendTest, AWindowWithoutMinimizedOrFullScreenStateIsAvailable) {
    const ax::Element element = desktop.windowElement(window);
    desktop.overrideAttribute(element, std::string(ax::attribute::minimized), ax::Error::attributeUnsupported);
    desktop.overrideAttribute(element, std::string(ax::attribute::fullScreen), ax::Error::attributeUnsupported);
    auto backend = native();
    EXPECT_EQ(backend->frame(), (Rect{100, 100, 640, 480}));
    EXPECT_TRUE(backend->setPosition({0, 0}));
    EXPECT_EQ(backend->readFullscreen(), WindowFullscreenRead::value(false));
}

// Every case sets up one obstacle and then tries one read and two writes. All three must fail with
// the same single reason, and the window must stay where it was.
TEST_F(WindowPlacementBackendTest, TheGateRefusesInItsOrderAndStopsAtTheFirstRefusal) {
    const ax::Element element = desktop.windowElement(window);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;
        // Set for the headless case alone; the others rely on this default.
        bool background = false;
    };
    // The last two cases differ in where the read fails. An error gives its code, ax=-25204, while
    // a number in place of a Boolean is read without error, ax=0, and is then rejected as
    // invalid-value.
    const std::vector<Case> cases{
        {"headless", [] {}, "placement native unavailable background=true", true},
        {"the application is no longer the one meant", [this] { targetAvailable = false; },
         "placement native unavailable targetAvailable=false"},
        {"without trust", [this] { desktop.setTrusted(false); }, "placement native unavailable trusted=false"},
        {"minimized", [this] { desktop.minimize(window); }, "placement native unavailable AXMinimized=true"},
        {"in full screen",
         [this] {
             desktop.enterFullScreen(window, {0, 0, 1920, 1080});
         },
         "placement native unavailable AXFullScreen=true"},
        {"a minimized state that cannot be read",
         [&] { desktop.overrideAttribute(element, std::string(ax::attribute::minimized), ax::Error::cannotComplete); },
         "placement native state read attribute=AXMinimized ax=-25204"},
        {"a full-screen state that is no Boolean",
         [&] { desktop.overrideAttribute(element, std::string(ax::attribute::fullScreen), ax::Value{1.0}); },
         "placement native state read attribute=AXFullScreen ax=0 invalid-value"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        entry.arrange();
        // Taken after arrange, so that a change of bounds caused by entering full screen is not
        // mistaken for a write by the backend.
        const Rect before = desktop.window(window).bounds;
        // A context per case, because the background flag is passed at construction. It is
        // declared before the backend and so outlives it.
        WindowActionsContext own(scheduler, entry.background,
                                 [this](const std::string& line) { lines.push_back(line); });
        auto backend = native(own);
        lines.clear();
        EXPECT_EQ(backend->frame(), std::nullopt);
        EXPECT_FALSE(backend->setSize(10, 10));
        EXPECT_FALSE(backend->setPosition({0, 0}));
        // Headless nothing is logged at all; otherwise each refusal says why.
        const std::vector<std::string> said =
            entry.background ? std::vector<std::string>() : std::vector<std::string>(3, entry.line);
        // Exact equality also proves that a refused call logs one line and no second reason. For
        // the headless case the expected list is empty, so its own line text is not compared.
        EXPECT_EQ(lines, said);
        EXPECT_EQ(desktop.window(window).bounds, before);
        // Undo for the next case.
        targetAvailable = true;
        // Everything is reset whichever case ran; a leftover obstacle could refuse the next case
        // for the wrong reason. The two window states are checked first, so they are left only if
        // they were entered.
        desktop.setTrusted(true);
        if (desktop.window(window).minimized) desktop.deminimize(window);
        if (desktop.window(window).fullScreen) desktop.exitFullScreen(window);
        desktop.clearOverride(element, std::string(ax::attribute::minimized));
        desktop.clearOverride(element, std::string(ax::attribute::fullScreen));
    }
}

// The pressed buttons matter to writes alone: the frame stays readable during a drag, but moving
// or sizing the window then is refused.
TEST_F(WindowPlacementBackendTest, AHeldButtonBlocksWritesButNotReads) {
    auto backend = native();
    desktop.pointer().press(platform::leftMouseButton);
    EXPECT_EQ(backend->frame(), (Rect{100, 100, 640, 480}));
    EXPECT_FALSE(backend->setPosition({0, 0}));
    EXPECT_FALSE(backend->setSize(10, 10));
    EXPECT_EQ(lines, (std::vector<std::string>{"placement native write blocked pressedMouseButtons=1",
                                               "placement native write blocked pressedMouseButtons=1"}));
    // The write was refused before anything was asked of the window.
    for (const std::string& call : attributeReads()) EXPECT_FALSE(call.starts_with("setAttribute")) << call;
    desktop.pointer().release(platform::leftMouseButton);
    // The same backend writes again after the release, so the button state is looked up per write
    // and a refusal here is not remembered.
    EXPECT_TRUE(backend->setPosition({0, 0}));
}

// Covers both directions: what the window reports is checked after decoding, and what the caller
// passes is checked before anything is written.
TEST_F(WindowPlacementBackendTest, AFrameThatIsNoNumberIsUnreadableAndNoNumberIsEverWritten) {
    const ax::Element element = desktop.windowElement(window);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    auto backend = native();
    // Each point has one bad coordinate and one good one, so a single non-finite number is enough
    // to reject the whole frame.
    for (const ax::Value& position : {ax::Value{ax::Point{nan, 0}}, ax::Value{ax::Point{0, infinity}}}) {
        desktop.overrideAttribute(element, std::string(ax::attribute::position), position);
        lines.clear();
        EXPECT_EQ(backend->frame(), std::nullopt);
        EXPECT_EQ(lines, std::vector<std::string>{"placement frame decode failed non-finite position or size"});
    }
    // A string is read without error, hence ax=0, but it is no point, hence validValue=false. The
    // size case further down has a real error code instead.
    desktop.overrideAttribute(element, std::string(ax::attribute::position), ax::Value{std::string("here")});
    lines.clear();
    EXPECT_EQ(backend->frame(), std::nullopt);
    EXPECT_EQ(lines, std::vector<std::string>{"placement position read failed ax=0 validValue=false"});
    // The position must be readable again, or its failure would be reported in place of the size
    // failure tested next.
    desktop.clearOverride(element, std::string(ax::attribute::position));
    desktop.overrideAttribute(element, std::string(ax::attribute::size), ax::Error::invalidUIElement);
    lines.clear();
    EXPECT_EQ(backend->frame(), std::nullopt);
    EXPECT_EQ(lines, std::vector<std::string>{"placement size read failed ax=-25202 validValue=false"});

    lines.clear();
    // One finite component does not rescue the other: {NaN, 100} and {infinity, 0} both fail to
    // encode, and the bounds checked at the end are still the initial ones.
    EXPECT_FALSE(backend->setSize(nan, 100));
    EXPECT_FALSE(backend->setPosition({infinity, 0}));
    EXPECT_EQ(lines, (std::vector<std::string>{"placement native write attribute=AXSize encode-failed",
                                               "placement native write attribute=AXPosition encode-failed"}));
    EXPECT_EQ(desktop.window(window).bounds, (Rect{100, 100, 640, 480}));
}

// Identity must hold through any mix of wrappers, from either side. Comparing the backend objects
// themselves would fail here, since bare and twin are two objects on one window.
TEST_F(WindowPlacementBackendTest, AWrappedAndABareBackendOfOneWindowAreTheSameWindowEitherWayRound) {
    auto bare = native();
    auto twin = native();
    auto wrapper = wrapped(bare);
    auto doubly = wrapped(wrapped(twin));
    EXPECT_TRUE(bare->isSameWindow(*twin));
    EXPECT_TRUE(wrapper->isSameWindow(*bare));
    EXPECT_TRUE(bare->isSameWindow(*wrapper));
    EXPECT_TRUE(doubly->isSameWindow(*wrapper));
    EXPECT_TRUE(twin->isSameWindow(*doubly));

    // Belongs to the same application, so a comparison by process alone would wrongly match.
    const auto other = desktop.openWindow({.pid = application->pid(), .bounds = {0, 0, 100, 100}});
    // Built by hand because native() is tied to the fixture's window.
    auto elsewhere = std::make_shared<NativeWindowPlacementBackend>(context, desktop.accessibility(), desktop.pointer(),
                                                                    desktop.windowElement(other), [] { return true; });
    EXPECT_FALSE(elsewhere->isSameWindow(*wrapper));
    EXPECT_FALSE(wrapper->isSameWindow(*elsewhere));
}

// A wrapper's first display failure is final. Later calls are refused even if the display returns
// to its expected geometry, so a caller can read the reason from failure() afterwards.
TEST_F(WindowPlacementBackendTest, TheWrapperRefusesForGoodOnceItsDisplayIsLostOrChanged) {
    auto wrapper = wrapped(native());
    EXPECT_EQ(wrapper->frame(), (Rect{100, 100, 640, 480}));
    EXPECT_TRUE(wrapper->setPosition({120, 100}));
    EXPECT_EQ(wrapper->failure(), std::nullopt);

    // Half a point less usable area.
    topology->screens[0].visible.h = 1054.5;
    lines.clear();
    EXPECT_FALSE(wrapper->setSize(10, 10));
    EXPECT_EQ(wrapper->failure(), WindowActionFailure::displayChanged);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "placement target changed expected=WindowScreenGeometry(visible: {{0, 0}, {1920, 1055}}, "
                         "desktopTop: 1080) actual=WindowScreenGeometry(visible: {{0, 0}, {1920, 1054.5}}, "
                         "desktopTop: 1080)"});
    topology->screens[0].visible.h = 1055;
    lines.clear();
    // The geometry equals expected again at this point, so this refusal can come only from the
    // recorded failure.
    EXPECT_EQ(wrapper->frame(), std::nullopt);
    EXPECT_FALSE(wrapper->setPosition({0, 0}));
    EXPECT_TRUE(lines.empty()) << "a recorded failure refuses silently";
    // Shows the one write that passed, to 120,100; the refused size and position left no trace.
    EXPECT_EQ(desktop.window(window).bounds, (Rect{120, 100, 640, 480}));

    // A display id two screens share is no display.
    auto second = wrapped(native());
    // The first screen still matches expected, so the refusal rests on the duplicate id alone. A
    // new wrapper is needed because the earlier one has already failed for good.
    topology->screens.push_back({"A", {1920, 0, 1280, 800}, {1920, 0, 1280, 800}});
    lines.clear();
    EXPECT_EQ(second->frame(), std::nullopt);
    EXPECT_EQ(second->failure(), WindowActionFailure::displayUnavailable);
    EXPECT_EQ(lines, (std::vector<std::string>{"placement screen target matchCount=2",
                                               "placement target unavailable during placement idPresent=true"}));
}

}  // namespace
}  // namespace veskadock
