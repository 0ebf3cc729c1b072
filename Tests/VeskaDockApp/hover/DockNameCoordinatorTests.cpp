#include "VeskaDock/hover/DockNameCoordinator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/hover/DockHoverNames.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;

// The label's window as a list of what it was told.
struct RecordingSurface final : DockNameSurface {
    struct Log {
        std::vector<std::string> calls;
        std::vector<Label> labels;
        bool shown = false;
    };
    explicit RecordingSurface(std::shared_ptr<Log> log) : log(std::move(log)) {}
    void show(const Label& label, bool animated) override {
        log->calls.push_back(animated ? "show animated" : "show");
        log->labels.push_back(label);
        log->shown = true;
    }
    void hide(bool animated) override {
        log->calls.push_back(animated ? "hide animated" : "hide");
        log->shown = false;
    }
    bool shown() const override { return log->shown; }
    std::shared_ptr<Log> log;
};

struct Previews final : DockNamePreviews {
    std::vector<std::string> hoveredKeys;
    std::string open;
    bool showing(const std::string& key) const override { return key == open; }
    void hovered(const std::string& key, std::int32_t, const Rect&, Edge, std::function<void()>) override {
        hoveredKeys.push_back(key);
    }
    std::vector<std::string> withdrawnScopes;
    void withdrawn(const std::string& scope) override { withdrawnScopes.push_back(scope); }
};

class DockNameCoordinatorTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport(), 100};
    std::shared_ptr<RecordingSurface::Log> log = std::make_shared<RecordingSurface::Log>();
    Previews previews;
    // The coordinator's clock runs `skew` ahead of the scheduler's (behind when negative).
    double skew = 0;
    bool eligible = true;
    int eligibilityChecks = 0;

    DockNameCoordinator::Environment environment(bool headless = false) {
        DockNameCoordinator::Environment e;
        e.scheduler = &scheduler;
        e.now = [this] { return scheduler.uptime() + skew; };
        e.text.nameSize = [](const std::string& name) { return DockNameMeasure::Size{8.0 * double(name.size()), 16}; };
        e.text.detailWidth = [](const std::string& detail) { return 7.0 * double(detail.size()); };
        e.text.detailHeight = [](const std::string&, double) { return 15.0; };
        if (!headless) e.makePanel = [this] { return std::make_unique<RecordingSurface>(log); };
        e.windowEligible = [this](std::uintptr_t) {
            ++eligibilityChecks;
            return eligible;
        };
        e.previews = &previews;
        return e;
    }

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

TEST_F(DockNameCoordinatorTest, ALabelMovesFromIconToIconAndHidesOnceAfterTheExitDelay) {
    DockNameCoordinator names(environment());
    names.present(request("a", "Amber"));
    ASSERT_EQ(log->calls, std::vector<std::string>{"show animated"});
    // A leave, then B within the exit delay: the panel stays and moves.
    names.dismiss("a", false);
    advance(0.03);
    names.present(request("b", "Papers"));
    advance(0.2);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"show animated", "show"}));
    EXPECT_EQ(names.owner(), "b");
    EXPECT_EQ(log->labels.back().name, "Papers");
    // A foreign dismissal changes nothing; a second one of B never pushes its exit back.
    names.dismiss("a", true);
    EXPECT_TRUE(log->shown);
    names.dismiss("b", false);
    advance(0.03);
    names.dismiss("b", false);
    advance(0.021);
    EXPECT_EQ(log->calls.back(), "hide animated");
    EXPECT_FALSE(names.owner());
    EXPECT_EQ(names.panelsMade(), 1u);
}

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
    EXPECT_FALSE(log->shown);
    EXPECT_FALSE(names.exitPending());
}

TEST_F(DockNameCoordinatorTest, BadInputShowsNoLabel) {
    DockNameCoordinator names(environment());
    // An empty name still starts the previews of its application.
    auto blank = request("a", "");
    blank.pid = 42;
    names.present(blank);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(previews.hoveredKeys, std::vector<std::string>{names.previewKey("a")});
    auto nowhere = request("b", "Papers");
    nowhere.icon.x = std::nan("");
    names.present(nowhere);
    EXPECT_TRUE(log->calls.empty());
    // Over the open previews of the same icon no label shows.
    previews.open = names.previewKey("c");
    names.present(request("c", "Amber"));
    EXPECT_TRUE(log->calls.empty());
    // Nor when the Dock does not let the pointer act.
    names.pointerAllowed = [] { return false; };
    names.present(request("d", "Amber"));
    EXPECT_TRUE(log->calls.empty());
}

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
            EXPECT_EQ(label.frame.w, 8 * 5 + 28 + 6);
            EXPECT_TRUE(c.edge == Edge::left ? label.frame.minX() > icon.maxX() : label.frame.maxX() < icon.minX());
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
    names.present(request("a", "Amber"));
    EXPECT_TRUE(log->shown);
    EXPECT_EQ(names.panelsMade(), 2u);
}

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
    EXPECT_TRUE(names.canPresent(1));
    names.spaceChanged();
    eligible = false;
    EXPECT_FALSE(names.canPresent(1));
    EXPECT_EQ(eligibilityChecks, 4);
}

// The anchors of a strip of three icons under a pointer the test moves.
class DockHoverNamesTest : public DockNameCoordinatorTest {
protected:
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
    std::function<std::optional<DockHoverNames::Scene>()> read() {
        return [this] {
            ++reads;
            return scene;
        };
    }
    void hover(std::optional<int> index) {
        for (std::size_t i = 0; i < scene->anchors.size(); ++i) scene->anchors[i].active = index && int(i) == *index;
    }
};

TEST_F(DockHoverNamesTest, RefreshesInOneTurnMakeOneEvaluationThatFollowsThePointer) {
    DockNameCoordinator names(environment());
    DockHoverNames anchors(scheduler, names, read());
    hover(1);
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
    scene->anchors[0].enabled = false;
    anchors.refresh();
    scheduler.runPending();
    EXPECT_FALSE(log->shown);
    EXPECT_FALSE(names.exitPending());

    scene->anchors[0].enabled = true;
    anchors.refresh();
    scheduler.runPending();
    ASSERT_TRUE(log->shown);
    scene.reset();
    anchors.refresh();
    scheduler.runPending();
    EXPECT_FALSE(log->shown);
}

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
