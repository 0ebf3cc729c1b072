/*
 * Checks the name label that appears beside a hovered Dock icon: its timing, its placement and the
 * window that carries it. A request goes into the coordinator, which measures the text, places the
 * label and drives a recording window; the tests read that window's log. A manual scheduler runs
 * the timers and fades, while the coordinator's own clock can be shifted against it. Later
 * fixtures add a Dock panel, whose magnified state moves the label into a larger canvas window,
 * and a strip of anchors that turns hover state into requests and dismissals.
 */
#include "VeskaDock/hover/DockNameCoordinator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"
#include "VeskaDock/hover/DockHoverNames.h"
#include "VeskaDockApp/hover/RecordingNameWindow.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;

using RecordingWindow = RecordingNameWindow;

// Stands in for the application previews and keeps what the coordinator tells it. A test sets the
// key of the open preview to make showing() answer true for that icon; hovered() records the key
// and drops the other arguments, so its callback is never run.
struct Previews final : DockNamePreviews {
    std::vector<std::string> hoveredKeys;
    std::string open;
    bool showing(const std::string& key) const override { return key == open; }
    void hovered(const std::string& key, std::int32_t, const Rect&, Edge, Reach, std::function<void()>) override {
        hoveredKeys.push_back(key);
    }
    std::vector<std::string> withdrawnScopes;
    void withdrawn(const std::string& scope) override { withdrawnScopes.push_back(scope); }
};

class DockNameCoordinatorTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport(), 100};
    std::shared_ptr<RecordingWindow::Log> log = std::make_shared<RecordingWindow::Log>();
    Previews previews;
    // The coordinator's clock runs `skew` ahead of the scheduler's (behind when negative).
    double skew = 0;
    bool eligible = true;
    int eligibilityChecks = 0;

    // Text measures are plain arithmetic, 8 wide per character and 16 high, so frames can be
    // computed by hand: "Amber" is 40 wide. Leaving makePanel unset gives the headless form. The
    // callbacks read the fixture's fields when called, so a test can change skew or eligible after
    // the coordinator exists.
    DockNameCoordinator::Environment environment(bool headless = false) {
        DockNameCoordinator::Environment e;
        e.scheduler = &scheduler;
        e.now = [this] { return scheduler.uptime() + skew; };
        e.text.nameSize = [](const std::string& name) { return DockNameMeasure::Size{8.0 * double(name.size()), 16}; };
        e.text.detailWidth = [](const std::string& detail) { return 7.0 * double(detail.size()); };
        e.text.detailHeight = [](const std::string&, double) { return 15.0; };
        if (!headless) e.makePanel = [this] { return std::make_unique<RecordingWindow>(log, scheduler); };
        e.windowEligible = [this](std::uintptr_t) {
            ++eligibilityChecks;
            return eligible;
        };
        e.previews = &previews;
        return e;
    }

    // Has neither a parent panel nor a process id; tests that need one set it on the result.
    static DockNameCoordinator::Request request(const std::string& owner, const std::string& name,
                                                Edge edge = Edge::bottom) {
        DockNameCoordinator::Request r;
        r.owner = owner;
        r.name = name;
        r.icon = {500, 40, 48, 48};
        r.edge = edge;
        r.screen = Rect{0, 0, 1920, 1080};
        return r;
    }

    void advance(double seconds) { scheduler.advance(seconds); }
};

// The exit delay is 0.05 s and the fade after it takes 0.08 s. A new owner within the delay takes
// over the window that is already shown, so there is a single "front" and a single panel.
TEST_F(DockNameCoordinatorTest, ALabelMovesFromIconToIconAndHidesOnceAfterTheExitDelay) {
    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    ASSERT_EQ(log->orders, std::vector<std::string>{"front"});
    // A leave, then B within the exit delay: the panel stays and moves.
    names.dismiss("a", false);
    advance(0.03);
    auto papers = request("b", "Papers");
    papers.icon.x += 60;
    names.present(papers);
    // Long enough for the first icon's exit timer and fade to have run, had the new label not
    // called them off.
    advance(0.2);
    EXPECT_EQ(log->orders, std::vector<std::string>{"front"});
    EXPECT_EQ(log->alpha, 1);
    EXPECT_EQ(names.owner(), "b");
    EXPECT_EQ(log->labels.back().name, "Papers");
    EXPECT_EQ(log->frame, names.label()->frame);
    // A foreign dismissal changes nothing; a second one of B never pushes its exit back.
    names.dismiss("a", true);
    EXPECT_TRUE(log->shown);
    // The two waits add up to 0.051 s after the first dismissal, just past the delay. Had the
    // second dismissal restarted it, the owner would remain until 0.08 s.
    names.dismiss("b", false);
    advance(0.03);
    names.dismiss("b", false);
    advance(0.021);
    EXPECT_FALSE(names.owner());
    EXPECT_TRUE(log->shown) << "fading out";
    advance(0.09);
    EXPECT_EQ(log->orders.back(), "out");
    EXPECT_EQ(names.panelsMade(), 1u);
}

// The timer alone does not end the label; the deadline is compared with the coordinator's clock.
// After 0.05 s on the scheduler that clock has moved by only 0.02 s, so the label waits another
// 0.03 s, which the following 0.04 s covers.
TEST_F(DockNameCoordinatorTest, AnExitTimerThatFiresEarlyWaitsOutTheRest) {
    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    names.dismiss("a", false);
    // The timer fires while the coordinator's clock has not reached the deadline.
    skew = -0.03;
    scheduler.advance(0.05);
    EXPECT_TRUE(log->shown);
    EXPECT_TRUE(names.exitPending());
    scheduler.advance(0.04);
    EXPECT_FALSE(names.exitPending());
    EXPECT_FALSE(names.owner());
    scheduler.advance(0.1);
    EXPECT_FALSE(log->shown);
}

TEST_F(DockNameCoordinatorTest, BadInputShowsNoLabel) {
    DockNameCoordinator names(environment());
    // An empty name still starts the previews of its application.
    auto blank = request("a", "");
    blank.pid = 42;
    names.present(blank);
    EXPECT_TRUE(log->orders.empty());
    EXPECT_EQ(previews.hoveredKeys, std::vector<std::string>{names.previewKey("a")});
    auto nowhere = request("b", "Papers");
    // A NaN coordinate would spread into the label's frame, so the request is turned down before a
    // window is ordered front.
    nowhere.icon.x = std::nan("");
    names.present(nowhere);
    EXPECT_TRUE(log->orders.empty());
    // Over the open previews of the same icon no label shows.
    previews.open = names.previewKey("c");
    names.present(request("c", "Amber"));
    EXPECT_TRUE(log->orders.empty());
    // Nor when the Dock does not let the pointer act.
    names.pointerAllowed = [] { return false; };
    names.present(request("d", "Amber"));
    EXPECT_TRUE(log->orders.empty());
}

// A label for a top Dock goes below its icon, one for a bottom Dock above it. A floating Dock is
// treated like a bottom one but gets no tip edge.
TEST_F(DockNameCoordinatorTest, TheLabelSitsBesideTheIconOnEveryEdgeWithItsTipTowardsIt) {
    struct Case {
        Edge edge;
        std::optional<Edge> tip;
        bool beside;  // left or right of the icon, else above or below
    };
    for (const Case& c : {Case{Edge::bottom, Edge::bottom, false}, Case{Edge::top, Edge::top, false},
                          Case{Edge::left, Edge::left, true}, Case{Edge::right, Edge::right, true},
                          Case{Edge::floating, std::nullopt, false}}) {
        DockNameCoordinator names(environment());
        names.present(request("a", "Amber", c.edge));
        ASSERT_TRUE(names.label());
        const auto& label = *names.label();
        const Rect icon = request("a", "Amber").icon;
        EXPECT_EQ(label.tipEdge, c.tip);
        if (c.beside) {
            // Five characters at 8 make 40, so the width is 74; in the other branch the height is
            // 30.
            EXPECT_EQ(label.frame.w, 8 * 5 + 28 + 6);
            EXPECT_TRUE(c.edge == Edge::left ? label.frame.minX() > icon.maxX() : label.frame.maxX() < icon.minX());
            // The tip is an offset from the label's own origin, not a screen position, and is
            // rounded to whole points. It points at the middle of the icon.
            EXPECT_DOUBLE_EQ(label.tip, std::round(icon.midY() - label.frame.minY()));
        } else {
            EXPECT_EQ(label.frame.h, 16 + 8 + 6);
            EXPECT_TRUE(c.edge == Edge::top ? label.frame.maxY() < icon.minY() : label.frame.minY() > icon.maxY());
            EXPECT_DOUBLE_EQ(label.tip, std::round(icon.midX() - label.frame.minX()));
        }
    }
}

TEST_F(DockNameCoordinatorTest, HeadlessNoPanelIsEverMadeAndCloseGivesTheWindowUp) {
    DockNameCoordinator headless(environment(true));
    headless.present(request("a", "Amber"));
    EXPECT_FALSE(headless.hasPanel());

    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    names.close();
    EXPECT_FALSE(names.hasPanel());
    // The previews this bar started go with its labels, and only they: the scope is the
    // first part of this bar's preview keys.
    ASSERT_EQ(previews.withdrawnScopes.size(), 1u);
    EXPECT_EQ(names.previewKey("a"), previews.withdrawnScopes[0] + "/a");
    // A closed coordinator can be used again: the next request makes a second panel.
    names.present(request("a", "Amber"));
    EXPECT_TRUE(log->shown);
    EXPECT_EQ(names.panelsMade(), 2u);
}

// Only a positive answer is kept, and for more than 0.1 s but no more than 0.13 s. The skew moves
// the coordinator's clock without running the scheduler.
TEST_F(DockNameCoordinatorTest, TheWorkspaceCheckIsCachedBrieflyAndForgottenOnAChange) {
    DockNameCoordinator names(environment());
    EXPECT_TRUE(names.canPresent(1));
    EXPECT_TRUE(names.canPresent(1));
    EXPECT_EQ(eligibilityChecks, 1);
    eligible = false;
    skew += 0.1;
    EXPECT_TRUE(names.canPresent(1));
    skew += 0.03;
    EXPECT_FALSE(names.canPresent(1));
    eligible = true;
    // Asked again with no time passed, it already gives the new answer, so the refusal before it
    // was not cached.
    EXPECT_TRUE(names.canPresent(1));
    // Forgets the positive answer just stored; without it the next call would still return true.
    // That makes the fourth check.
    names.spaceChanged();
    eligible = false;
    EXPECT_FALSE(names.canPresent(1));
    EXPECT_EQ(eligibilityChecks, 4);
}

// The opacity the window had at a time: the last one set by then.
double alphaAt(const RecordingWindow::Log& log, double time) {
    double alpha = 1;
    for (const auto& [at, value] : log.alphas)
        if (at <= time + 1e-9) alpha = value;
    return alpha;
}

TEST_F(DockNameCoordinatorTest, TheLabelFadesInAndOutOnItsOwnTimings) {
    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    // Ordered front transparent, then in over 0.1 s.
    ASSERT_EQ(log->orders, std::vector<std::string>{"front"});
    EXPECT_EQ(log->alpha, 0);
    advance(0.05);
    EXPECT_GT(log->alpha, 0.2);
    EXPECT_LT(log->alpha, 0.8);
    advance(0.06);
    EXPECT_EQ(log->alpha, 1);
    // A leave: 0.05 s at full opacity, then out over 0.08 s.
    const double left = scheduler.uptime();
    names.dismiss("a", false);
    // Runs the delay and the whole fade in one go; the values in between are then looked up in the
    // log by their time.
    advance(0.3);
    EXPECT_EQ(alphaAt(*log, left + 0.049), 1);
    const double half = alphaAt(*log, left + 0.05 + 0.04);
    EXPECT_GT(half, 0.2);
    EXPECT_LT(half, 0.8);
    EXPECT_EQ(log->orders, (std::vector<std::string>{"front", "out"}));
    EXPECT_FALSE(log->shown);

    // With reduced motion both happen at once.
    names.reduceMotion = true;
    names.present(request("a", "Amber"));
    EXPECT_TRUE(log->shown);
    EXPECT_EQ(log->alpha, 1);
    // Reduced motion drops the fade but not the exit delay: the label is still there after 0.049 s
    // and gone after 0.051 s.
    names.dismiss("a", false);
    advance(0.049);
    EXPECT_TRUE(log->shown);
    advance(0.002);
    EXPECT_FALSE(log->shown);
}

TEST_F(DockNameCoordinatorTest, AnImmediateDismissalOrThePreviewsHideTheLabelWithoutAFade) {
    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    advance(0.02);
    // Comes 0.02 s into the fade in, so a running animation has to be stopped too, or it would go
    // on changing the opacity of a hidden window.
    names.dismissAll();
    EXPECT_FALSE(log->shown);
    EXPECT_FALSE(names.animation()->isAnimating());
    // Shown again, it fades in anew from transparent.
    names.present(request("a", "Amber"));
    EXPECT_TRUE(log->shown);
    EXPECT_EQ(log->alpha, 0);
}

// The label over a Dock panel of its own, which may hold its enlarged hover window.
class DockNameCanvasTest : public DockNameCoordinatorTest {
protected:
    // The panel takes ownership of the window, and dockWindow is a borrowed pointer that is valid
    // as long as the panel lives. The members' initialisers have run before this body, so
    // dockFrame is already set.
    DockNameCanvasTest() {
        auto owned = std::make_unique<RecordingPanelWindow>(scheduler);
        dockWindow = owned.get();
        panel = std::make_unique<DockPanel>(std::move(owned), DockPanel::Environment{});
        panel->setFrame(dockFrame, false);
        dockWindow->orderFront();
    }
    DockNameCoordinator::Request over(const std::string& owner, double x) {
        auto r = request(owner, "Item " + owner);
        r.icon = {x, 10, 48, 48};
        r.parent = panel.get();
        return r;
    }
    // Gives the panel a hover frame larger than dockFrame, which is what makes hoverEnvelope()
    // hold a value.
    void magnify() { panel->setHoverContentFrame({400, 0, 480, 110}, true); }

    Rect dockFrame{420, 0, 440, 70};
    RecordingPanelWindow* dockWindow = nullptr;
    std::unique_ptr<DockPanel> panel;
};

TEST_F(DockNameCanvasTest, OverAMagnifiedDockTheLabelTravelsInsideOneCanvasWindow) {
    magnify();
    ASSERT_TRUE(panel->hoverEnvelope());
    DockNameCoordinator names(environment());
    names.present(over("a", 440));
    ASSERT_TRUE(names.surface()->canvas());
    const Rect canvas = *names.surface()->canvas();
    const Rect envelope = dockWindow->frame();
    // Over the Dock's window and 100 pt above it, with a margin, and around the label.
    EXPECT_LE(canvas.minX(), envelope.minX() - 152);
    EXPECT_GE(canvas.maxX(), envelope.maxX() + 152);
    EXPECT_LE(canvas.minY(), envelope.minY() - 12);
    EXPECT_GE(canvas.maxY(), envelope.maxY() + 100 + 12);
    EXPECT_EQ(log->frame, canvas);
    // The count is taken after the first label, as that one had to set the window to the canvas.
    const std::size_t framesAfterFirst = log->frames.size();
    // A sweep along the Dock moves the label inside the canvas, never the window.
    for (double x : {500.0, 560.0, 620.0, 680.0}) {
        names.present(over(std::to_string(int(x)), x));
        advance(0.01);
    }
    EXPECT_EQ(log->frames.size(), framesAfterFirst);
    EXPECT_EQ(log->frame, canvas);
    const Rect label = names.label()->frame;
    // Placements are relative to the window, so the canvas origin is subtracted from the label's
    // screen frame.
    EXPECT_EQ(log->placements.back(), (Rect{label.x - canvas.x, label.y - canvas.y, label.w, label.h}));
    EXPECT_EQ(log->labels.back().name, "Item 680");
    // The same label again draws nothing anew.
    const std::size_t placements = log->placements.size();
    names.present(over("680", 680));
    EXPECT_EQ(log->placements.size(), placements);
    // Its Dock's window is its parent while it shows; once hidden it is let go, and the
    // next show computes its canvas anew.
    EXPECT_EQ(log->parent, dockWindow);
    names.dismiss("680", false);
    // Covers the exit delay and the fade, 0.13 s together; parent and canvas are released once the
    // window is hidden.
    advance(0.3);
    EXPECT_FALSE(log->shown);
    EXPECT_EQ(log->parent, nullptr);
    EXPECT_FALSE(names.surface()->canvas());
}

TEST_F(DockNameCanvasTest, TheCanvasStaysOnTheDocksDisplay) {
    const Rect screen{0, 0, 1000, 800};
    panel->bindPresentationDisplay({.id = "main",
                                    .name = "Main",
                                    .frame = screen,
                                    .visibleFrame = screen,
                                    .scale = 1,
                                    .number = 1,
                                    .primary = true},
                                   [](std::uint32_t, bool) { return true; });
    panel->setFrame(dockFrame, false);
    magnify();
    DockNameCoordinator names(environment());
    // An icon at the display's right end: the margins would reach past both edges.
    auto atTheEnd = over("a", 940);
    atTheEnd.screen = screen;
    names.present(atTheEnd);
    ASSERT_TRUE(names.surface()->canvas());
    const Rect canvas = *names.surface()->canvas();
    EXPECT_GE(canvas.minX(), screen.minX());
    EXPECT_GE(canvas.minY(), screen.minY());
    EXPECT_LE(canvas.maxX(), screen.maxX());
    const Rect label = names.label()->frame;
    EXPECT_TRUE(canvas.minX() <= label.minX() && canvas.maxX() >= label.maxX() && canvas.minY() <= label.minY() &&
                canvas.maxY() >= label.maxY())
        << "the label lies inside it";
}

TEST_F(DockNameCanvasTest, OverADockAtRestTheWindowIsTheLabelsOwnFrame) {
    DockNameCoordinator names(environment());
    names.present(over("a", 440));
    EXPECT_FALSE(names.surface()->canvas());
    EXPECT_EQ(log->frame, names.label()->frame);
    EXPECT_EQ(log->placements.back(), (Rect{0, 0, log->frame.w, log->frame.h}));
    names.present(over("b", 560));
    EXPECT_EQ(log->frame, names.label()->frame);
    EXPECT_EQ(log->parent, dockWindow);
    // The Dock magnifies under the label: the next one goes into a canvas; back at rest
    // the window has the label's frame again.
    magnify();
    names.present(over("c", 620));
    ASSERT_TRUE(names.surface()->canvas());
    EXPECT_EQ(log->frame, *names.surface()->canvas());
    // Setting the resting frame also ends the hover envelope, and with it the reason for a canvas.
    panel->setFrame(dockFrame, false);
    ASSERT_FALSE(panel->hoverEnvelope());
    names.present(over("d", 680));
    EXPECT_FALSE(names.surface()->canvas());
    EXPECT_EQ(log->frame, names.label()->frame);
    EXPECT_EQ(log->placements.back(), (Rect{0, 0, log->frame.w, log->frame.h}));
    // Without a Dock panel the label floats on its own.
    auto alone = over("e", 700);
    // The window was attached to the Dock's window until now, so a request without a parent has to
    // detach it.
    alone.parent = nullptr;
    names.present(alone);
    EXPECT_EQ(log->parent, nullptr);
}

// The anchors of a strip of three icons under a pointer the test moves.
class DockHoverNamesTest : public DockNameCoordinatorTest {
protected:
    // An empty optional stands for a bar that has no window to read anchors from; the constructor
    // relies on it starting out filled.
    std::optional<DockHoverNames::Scene> scene = DockHoverNames::Scene{};
    int reads = 0;

    DockHoverNamesTest() {
        for (int i = 0; i < 3; ++i) {
            DockHoverNames::Anchor anchor;
            anchor.owner = "dock/" + std::to_string(i);
            anchor.name = "Item " + std::to_string(i);
            anchor.icon = Rect{100.0 + 60 * i, 10, 48, 48};
            scene->anchors.push_back(anchor);
        }
    }
    // The scene is read afresh at each call, so what a test changes after creating the anchors is
    // seen by the next evaluation. The counter shows how many evaluations took place.
    std::function<std::optional<DockHoverNames::Scene>()> read() {
        return [this] {
            ++reads;
            return scene;
        };
    }
    // At most one anchor is active afterwards, and none when no index is given.
    void hover(std::optional<int> index) {
        for (std::size_t i = 0; i < scene->anchors.size(); ++i) scene->anchors[i].active = index && int(i) == *index;
    }
};

TEST_F(DockHoverNamesTest, RefreshesInOneTurnMakeOneEvaluationThatFollowsThePointer) {
    DockNameCoordinator names(environment());
    DockHoverNames anchors(scheduler, names, read());
    hover(1);
    // refresh() only schedules; the scene is read when the pending work runs, once for all twenty
    // calls.
    for (int i = 0; i < 20; ++i) anchors.refresh();
    scheduler.runPending();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(names.owner(), "dock/1");
    // A sweep along the strip moves one label.
    for (int i : {0, 1, 2}) {
        hover(i);
        anchors.refresh();
        scheduler.runPending();
        EXPECT_EQ(names.owner(), "dock/" + std::to_string(i));
    }
    EXPECT_EQ(names.panelsMade(), 1u);
    EXPECT_TRUE(log->shown);
    hover(std::nullopt);
    anchors.refresh();
    // Leaving the strip is an ordinary dismissal, with the exit delay and the fade.
    advance(0.2);
    EXPECT_FALSE(log->shown);
}

TEST_F(DockHoverNamesTest, DisablingTheShownIconOrLosingTheWindowHidesAtOnce) {
    DockNameCoordinator names(environment());
    DockHoverNames anchors(scheduler, names, read());
    hover(0);
    anchors.refresh();
    scheduler.runPending();
    ASSERT_TRUE(log->shown);
    // The pointer is still over the icon, but a disabled one loses its label without delay or
    // fade: the pending work alone hides it, with no time advanced.
    scene->anchors[0].enabled = false;
    anchors.refresh();
    scheduler.runPending();
    EXPECT_FALSE(log->shown);
    EXPECT_FALSE(names.exitPending());

    scene->anchors[0].enabled = true;
    anchors.refresh();
    scheduler.runPending();
    ASSERT_TRUE(log->shown);
    // With no scene at all the shown label goes the same immediate way.
    scene.reset();
    anchors.refresh();
    scheduler.runPending();
    EXPECT_FALSE(log->shown);
}

// The coordinator is shared, so the anchors may dismiss a label only if its owner is one of
// theirs. This holds both for a refresh with nothing hovered and for close().
TEST_F(DockHoverNamesTest, AnotherBarsLabelIsNeverDismissedByTheseAnchors) {
    DockNameCoordinator names(environment());
    DockHoverNames anchors(scheduler, names, read());
    names.present(request("elsewhere", "Other"));
    hover(std::nullopt);
    anchors.refresh();
    advance(0.2);
    EXPECT_EQ(names.owner(), "elsewhere");
    anchors.close();
    EXPECT_EQ(names.owner(), "elsewhere");
}

}  // namespace
}  // namespace veskadock::test
