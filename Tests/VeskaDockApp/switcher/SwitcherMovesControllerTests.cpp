// Windows brought here and sent away from the switcher, and their undo.

#include "VeskaDockApp/switcher/SwitcherControllerTestSupport.h"

namespace veskadock {
namespace {

// Drives the controller by key presses, or by one direct call, and checks where a window ends up,
// which animation was recorded, what the toast says and what its undo does. The fixture puts a
// second display to the right of the first, with the window Far on it; a bring starts from there,
// while a send starts from the window selected on opening. Where keys are used, a test arranges
// the desktop, calls make() and apply("option"), opens the panel, presses a key and then advances
// time with settle(), since the move runs after the switcher closes.
class SwitcherMovesControllerTest : public SwitcherControllerTest {
protected:
    // Window-server space.
    const zavorovu::Rect right{1440, 0, 1920, 1080};
    const zavorovu::Rect home{0, 0, 1440, 900};
    std::uint32_t far = 0;

    SwitcherMovesControllerTest() {
        // Screen space grows upward: top-aligned with the first display.
        const zavorovu::Rect screen{1440, -180, 1920, 1080};
        // The first display is 900 high, so aligning the tops gives y = 900 - 1080 = -180. This is
        // the same display as right, whose y is 0 in window-server space.
        desktop.displays().addDisplay(platform::Screen{.frame = screen, .visibleFrame = screen});
        const auto viewer = desktop.launch({"/usr/share/applications/viewer.desktop", std::nullopt, "Viewer"});
        far = desktop.openWindow({.pid = viewer->pid(), .title = "Far", .bounds = {1600, 100, 800, 600}});
        // Same id and bounds as the window above, so the picture matches what a flight should
        // show. The send test registers its own picture for Draft.
        desktop.windowCapture().addWindow(far, {1600, 100, 800, 600}, QColor(200, 40, 40));
        scheduler.runPending();
    }
    // Opens on the pointer's display and shows the second display's windows.
    void openOnFar() {
        openHeld();
        desktop.keyboardGrab().press(19);
        // A fatal assertion in a helper returns from the helper alone; the calling test carries
        // on.
        ASSERT_EQ(panel.selectedTitle(), "Far");
    }
};

TEST_F(SwitcherMovesControllerTest, BFliesTheWindowInMovesItHereHighlightsAndUndoPutsItBack) {
    make();
    controller->apply("option");
    openOnFar();
    desktop.keyboardGrab().press(11);
    EXPECT_FALSE(controller->isOpen()) << "the switcher closes before the move";
    // Computed with the controller's own function, so the test checks that the window arrives
    // there, not the arithmetic behind it.
    const zavorovu::Rect destination = SwitcherMoves::destination({1600, 100, 800, 600}, right, home);
    settle();
    ASSERT_EQ(flights.made.size(), 1u);
    const auto flight = flights.made[0];
    EXPECT_TRUE(flight->image);
    EXPECT_EQ(flight->steps, std::vector<std::string>{"fly out"});
    EXPECT_EQ(flight->to, destination);
    EXPECT_GT(flight->from->x, destination.x + 1000) << "it comes in from the display on the right";
    EXPECT_EQ(flight->duration, SwitcherController::bringFlight);
    EXPECT_EQ(desktop.window(far).bounds, (zavorovu::Rect{1600, 100, 800, 600})) << "the move waits for the landing";
    // Lets exactly the flight's duration pass; the longer settle after it covers the move and the
    // fading highlight.
    settle(SwitcherController::bringFlight);
    settle(5);
    EXPECT_EQ(desktop.window(far).bounds, destination);
    EXPECT_TRUE(flight->gone);
    ASSERT_EQ(flights.made.size(), 2u) << "the landing highlight";
    EXPECT_FALSE(flights.made[1]->image);
    EXPECT_EQ(flights.made[1]->frame, destination);
    EXPECT_EQ(flights.made[1]->steps, (std::vector<std::string>{"front", "fade"}));
    EXPECT_TRUE(flights.made[1]->gone) << "gone after its 0.9 s";
    EXPECT_EQ(surface.shown, "Moved \u201cFar\u201d here");
    EXPECT_EQ(desktop.workspace().frontmostApplication()->localizedName(), "Viewer") << "the window is focused";

    // Fatal, because the next line calls it.
    ASSERT_TRUE(surface.undo);
    surface.undo();
    EXPECT_FALSE(toast.visible()) << "undo hides the toast first";
    settle(5);
    EXPECT_EQ(desktop.window(far).bounds, (zavorovu::Rect{1600, 100, 800, 600}));
}

TEST_F(SwitcherMovesControllerTest, AMinimizedWindowBroughtHereIsMinimizedAgainByUndo) {
    desktop.minimize(far);
    make();
    controller->apply("option");
    // Built by hand and passed straight to bring(), so neither the panel nor a key press takes
    // part. The bounds are the ones the window had before it was minimized.
    SwitcherWindow window;
    window.id = far;
    window.pid = desktop.window(far).pid;
    window.title = "Far";
    window.bounds = {1600, 100, 800, 600};
    window.state = SwitcherWindowState::minimized;
    SwitcherDisplay source;
    source.desk = source.visible = right;
    SwitcherDisplay target;
    target.desk = target.visible = home;
    controller->bring(window, source, target, true);
    settle(5);
    EXPECT_FALSE(desktop.window(far).minimized);
    EXPECT_EQ(desktop.window(far).bounds, SwitcherMoves::destination(window.bounds, right, home));
    // Far has a picture registered, so the missing image flight comes from the last argument of
    // bring().
    ASSERT_EQ(flights.made.size(), 1u) << "reduce motion: no flight, the highlight still";
    EXPECT_FALSE(flights.made[0]->image);
    ASSERT_TRUE(surface.undo);
    surface.undo();
    settle(5);
    // Undo has two things to restore: the old place and the minimized state.
    EXPECT_EQ(desktop.window(far).bounds, window.bounds);
    EXPECT_TRUE(desktop.window(far).minimized);
}

TEST_F(SwitcherMovesControllerTest, SSendsTheSelectedWindowToTheOtherDisplayAndUndoBringsItBack) {
    make();
    controller->apply("option");
    openHeld();
    const std::uint32_t draft = selectedID();
    const zavorovu::Rect before = desktop.window(draft).bounds;
    desktop.windowCapture().addWindow(draft, before, QColor(20, 200, 20));
    desktop.keyboardGrab().press(1);
    EXPECT_FALSE(controller->isOpen());
    settle();
    ASSERT_EQ(flights.made.size(), 1u);
    const auto flight = flights.made[0];
    EXPECT_EQ(flight->frame, before) << "the picture covers the old place";
    settle(5);
    const zavorovu::Rect destination = SwitcherMoves::destination(before, home, right);
    EXPECT_EQ(desktop.window(draft).bounds, destination);
    // The reverse order of a bring: the picture is put in front over the old place first, then
    // flies, with the window already moved underneath.
    EXPECT_EQ(flight->steps, (std::vector<std::string>{"front", "fly in"}));
    EXPECT_EQ(flight->from, before);
    EXPECT_GT(flight->to->x, before.x + 1000) << "it flies off toward the display on the right";
    EXPECT_TRUE(flight->gone);
    EXPECT_EQ(flights.made.size(), 1u) << "a send shows no highlight";
    ASSERT_TRUE(surface.shown);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // display's name open.
    EXPECT_EQ(surface.shown->rfind("Sent \u201cDraft\u201d to ", 0), 0u) << *surface.shown;
    ASSERT_TRUE(surface.undo);
    surface.undo();
    settle(5);
    EXPECT_EQ(desktop.window(draft).bounds, before);
}

// The owner lets go of the controller while a window flies (the switcher turned off, the
// application ending): the move still lands and is told.
TEST_F(SwitcherMovesControllerTest, ABringAndASendKeepTheirControllerUntilTheyEnd) {
    struct Case {
        const char* what;
        bool bring;
        const char* toast;
    };
    for (const Case& c : {Case{"bring", true, "Moved \u201cFar\u201d here"}, Case{"send", false, "Sent \u201c"}}) {
        SCOPED_TRACE(c.what);
        std::weak_ptr<SwitcherController> owner;
        // Captures owner by reference, and owner lives for one pass of the loop, so hold must be
        // cleared before the pass ends. It locks when called, by which time owner has been set.
        hold = [&owner] { return std::shared_ptr<void>(owner.lock()); };
        make();
        controller->apply("option");
        openHeld();
        // Takes ownership out of the fixture, leaving held as the test's one strong reference;
        // owner only observes.
        std::shared_ptr<SwitcherController> held(std::move(controller));
        owner = held;
        if (c.bring) desktop.keyboardGrab().press(19);
        const std::uint32_t moved = selectedID();
        const zavorovu::Rect before = desktop.window(moved).bounds;
        desktop.keyboardGrab().press(c.bring ? 11 : 1);
        held.reset();
        EXPECT_FALSE(owner.expired()) << "the move holds its controller";
        // Cleared after the controller was let go, so the toast checked below must come from the
        // move still running.
        surface.shown.reset();
        settle(5);
        EXPECT_NE(desktop.window(moved).bounds, before);
        ASSERT_TRUE(surface.shown);
        EXPECT_EQ(surface.shown->rfind(c.toast, 0), 0u) << *surface.shown;
        EXPECT_TRUE(owner.expired()) << "and lets go once it has ended";
        if (c.bring) settle(5);
        releaseTrigger();
        flights.made.clear();
        surface.undo = nullptr;
        hold = nullptr;
    }
}

TEST_F(SwitcherMovesControllerTest, AFailedMoveSaysSoWithoutUndoAndABringWritesItsLogLine) {
    make();
    controller->apply("option");
    struct Case {
        std::int64_t key;
        bool logs;
    };
    for (const Case& c : {Case{11, true}, Case{1, false}}) {
        logged.clear();
        flights.made.clear();
        surface.undo = {};
        // The previous pass ends with trust withdrawn, and the switcher has to open normally
        // again.
        desktop.setTrusted(true);
        if (c.key == 11)
            openOnFar();
        else
            openHeld();
        // Title and pid are read while the panel is open, as the key press closes it.
        const std::string title = *panel.selectedTitle();
        const std::int32_t pid = panel.shown->selected()->window->pid;
        // Withdrawn only after the window is selected, so it is the move that fails and not the
        // opening.
        desktop.setTrusted(false);
        desktop.keyboardGrab().press(c.key);
        settle(5);
        EXPECT_EQ(surface.shown, "Couldn\u2019t move \u201c" + title + "\u201d") << c.key;
        EXPECT_FALSE(surface.undo) << c.key;
        // Also passes when no flight was made; any that was must have been cleaned up.
        for (const auto& flight : flights.made) {
            EXPECT_TRUE(flight->gone);
            EXPECT_TRUE(flight->image) << "no highlight after a failure";
        }
        if (c.logs)
            EXPECT_EQ(logged, std::vector<std::string>{"switcher bring pid=" + std::to_string(pid) +
                                                       " result=failed(permission)"});
        else
            EXPECT_TRUE(logged.empty());
    }
}

}  // namespace
}  // namespace veskadock
