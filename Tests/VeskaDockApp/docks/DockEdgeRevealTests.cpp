#include "DockCoordinatorTestSupport.h"

#include "VeskaDock/docks/DockEdgeReveal.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingValue.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Point;
using zavorovu::Rect;

// The coordinator with the real pointer pass, driven by the simulated pointer.
class EdgeRevealTest : public DockCoordinatorTest {
public:
    EdgeRevealTest() {
        makePointer = [this] {
            reveal = std::make_shared<DockEdgeReveal>(
                DockEdgeReveal::Environment{scheduler, desktop.pointer(), *store, *displays});
            return reveal;
        };
    }

    // An auto-hiding bottom Dock on display A, tucked away after the start.
    std::string startHidden(
        std::function<void(DockConfig&)> change = [](DockConfig&) {},
        std::function<void(zavorovu::AppConfig&)> changeConfig = [](zavorovu::AppConfig&) {}) {
        zavorovu::AppConfig config = configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            d.behavior.autoHide = true;
            change(d);
        }});
        changeConfig(config);
        start(config);
        settle();
        const std::string k = key(0, "A");
        // Away from every Dock, so it hides.
        desktop.pointer().moveTo({700, 450});
        settle();
        return k;
    }
    PanelState& state(const std::string& k) { return *entry(k).state; }
    Rect expanded(const std::string& k) { return state(k).expandedFrame; }

    std::shared_ptr<DockEdgeReveal> reveal;
};

// A grip that holds the pointer inside a square the test chooses.
class SquareGrip final : public DockEntryGrip {
public:
    explicit SquareGrip(const Rect& square) : square_(square) {}
    bool update(const DockGripContext&, Point pointer) override {
        return pointer.x >= square_.minX() && pointer.x < square_.maxX() && pointer.y >= square_.minY() &&
               pointer.y < square_.maxY();
    }

private:
    const Rect& square_;
};

// The pointer on a floating Dock's offered grip is on the Dock, so that the Dock stays as
// it is while the pointer goes over to the grip.
TEST_F(EdgeRevealTest, ThePointerOnAFloatingDocksGripIsOnTheDock) {
    Rect square{-100, -100, 0, 0};
    entryParts = [&square](const std::string&, DockPanel&, PanelState&) {
        return DockEntryParts{std::make_unique<DockEntryHover>(), std::make_unique<SquareGrip>(square), nullptr};
    };
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.reserveSpace = false;
        d.behavior.floatingHandleVisible = false;
        d.placement.edge = zavorovu::Edge::floating;
    }}));
    settle();
    const std::string k = key(0, "A");
    const Rect frame = entry(k).panel->dockContentFrame();
    ASSERT_GT(frame.w, 0);
    const Point beside{frame.maxX() + 20, frame.midY()};
    desktop.pointer().moveTo({frame.midX(), frame.midY()});
    EXPECT_TRUE(state(k).pointerInside());
    desktop.pointer().moveTo(beside);
    EXPECT_FALSE(state(k).pointerInside()) << "no grip there yet";
    square = {beside.x - 16, beside.y - 16, 32, 32};
    desktop.pointer().moveTo({frame.midX(), frame.midY()});
    desktop.pointer().moveTo(beside);
    EXPECT_TRUE(state(k).pointerInside()) << "on the grip";
    desktop.pointer().moveTo({frame.maxX() + 200, frame.midY()});
    EXPECT_FALSE(state(k).pointerInside());
}

// A collapsible Dock counts the extra hover area around its surface as on the Dock, so
// that it does not collapse under a pointer that strays just past its edge.
TEST_F(EdgeRevealTest, ACollapsibleDockCountsItsExtraHoverAreaAsOnIt) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.collapse = true;
        d.behavior.extraHoverArea = 30;
    }}));
    settle();
    const std::string k = key(0, "A");
    ASSERT_TRUE(state(k).revealed());
    const Rect frame = entry(k).panel->dockContentFrame();
    ASSERT_GT(frame.w, 0);
    desktop.pointer().moveTo({frame.midX(), frame.midY()});
    EXPECT_TRUE(state(k).pointerInside());
    desktop.pointer().moveTo({frame.maxX() + 20, frame.midY()});
    EXPECT_TRUE(state(k).pointerInside()) << "within the extra hover area";
    desktop.pointer().moveTo({frame.maxX() + 40, frame.midY()});
    EXPECT_FALSE(state(k).pointerInside()) << "beyond it";
}

TEST_F(EdgeRevealTest, StartsTuckedAwayWithMonitorsInstalled) {
    const std::string k = startHidden();
    ASSERT_TRUE(reveal->monitorsInstalled());
    EXPECT_FALSE(state(k).revealed());
    EXPECT_FALSE(state(k).pointerInside());
}

// Where the pointer stands, relative to the Dock's expanded frame and display A, and
// whether the pass counts it inside.
struct ZoneCase {
    const char* name;
    const char* mode;
    const char* area;
    double dx;  // from the expanded frame's minX (negative: to its left)
    double y;   // from the bottom of the display
    bool inside;
};

class RevealZoneTest : public EdgeRevealTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(RevealZoneTest, DecidesAtOnce) {
    const ZoneCase& c = GetParam();
    const std::string k = startHidden([&c](DockConfig& d) {
        d.behavior.revealMode = c.mode;
        d.behavior.revealArea = c.area;
    });
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.minX() + c.dx, c.y});
    EXPECT_EQ(state(k).pointerInside(), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Table, RevealZoneTest,
                         ::testing::Values(ZoneCase{"edgeStrip", "edge", "standard", 20, 1, true},
                                           ZoneCase{"edgeAboveStrip", "edge", "standard", 20, 5, false},
                                           ZoneCase{"nearWithinDepth", "near", "standard", 20, 5, true},
                                           ZoneCase{"nearBeyondDepth", "near", "standard", 20, 8, false},
                                           ZoneCase{"nearStandardMargin", "near", "standard", -20, 5, true},
                                           ZoneCase{"nearBeyondStandardMargin", "near", "standard", -30, 5, false},
                                           ZoneCase{"wideDepth", "near", "wide", 20, 11.5, true},
                                           ZoneCase{"wideBeyondDepth", "near", "wide", 20, 13, false},
                                           ZoneCase{"wideMargin", "near", "wide", -70, 10, true},
                                           ZoneCase{"narrowNoMargin", "near", "narrow", -70, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Display A sits on top of display C, so A's bottom edge is shared along C's width.
class SharedEdgeTest : public EdgeRevealTest {
public:
    SharedEdgeTest() {
        shown.push_back(DisplayInfo{"C", "C", {0, -900, 1440, 900}, {0, -900, 1440, 900}, 1, 3, false});
    }
};

TEST_F(SharedEdgeTest, RevealsOnlyAfterTheDwell) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.midX(), 1});
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.24);
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.01);
    EXPECT_TRUE(state(k).pointerInside());
    // The dwell's pass hands no reveal delay, so the Dock is out at once.
    EXPECT_TRUE(state(k).revealed());
}

TEST_F(SharedEdgeTest, LeavingTheZoneRestartsTheDwell) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.midX(), 1});
    scheduler.advance(0.2);
    desktop.pointer().moveTo({frame.midX(), 200});
    scheduler.advance(0.1);
    desktop.pointer().moveTo({frame.midX(), 1});
    scheduler.advance(0.2);
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.05);
    EXPECT_TRUE(state(k).pointerInside());
}

TEST_F(SharedEdgeTest, NeverWithAButtonHeld) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.midX(), 200});
    desktop.pointer().press(platform::leftMouseButton);
    desktop.pointer().moveTo({frame.midX(), 1});
    scheduler.advance(2);
    EXPECT_FALSE(state(k).pointerInside());
    EXPECT_FALSE(state(k).revealed());
}

TEST_F(SharedEdgeTest, SleepForgetsADwellInProgressSoTheWakeStartsItAgain) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.midX(), 1});
    scheduler.advance(0.2);
    desktop.sleepWake().sleep();
    EXPECT_FALSE(reveal->monitorsInstalled());
    EXPECT_FALSE(state(k).edgeDwellWork.isPending());
    scheduler.advance(60);
    desktop.sleepWake().wake();
    // The pointer never left the edge, but its dwell counts from the wake.
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.24);
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.01);
    EXPECT_TRUE(state(k).pointerInside());
}

// Moving from display A onto display B peeks B's auto-hiding Dock for a while.
TEST_F(EdgeRevealTest, PeeksOnTheDisplayJustEntered) {
    zavorovu::AppConfig config = configWith({[](DockConfig& d) {
        d.displayIDs = {"B"};
        d.behavior.autoHide = true;
    }});
    zavorovu::SettingValue::setOnWhenTrue(config.preferences, zavorovu::PreferenceKeys::peekOnDisplayEntry, true);
    start(config);
    settle();
    const std::string k = key(0, "B");
    desktop.pointer().moveTo({700, 450});
    settle();
    ASSERT_FALSE(state(k).revealed());
    desktop.pointer().moveTo({2000, 600});
    EXPECT_TRUE(state(k).pointerInside());
    scheduler.advance(1.0);
    EXPECT_TRUE(state(k).pointerInside());
    scheduler.advance(0.25);
    EXPECT_FALSE(state(k).pointerInside());
}

// A pointer that went to another display while the machine slept crossed no edge the
// Docks saw: the wake peeks nothing there.
TEST_F(EdgeRevealTest, APointerMovedWhileAsleepPeeksNothingAtTheWake) {
    zavorovu::AppConfig config = configWith({[](DockConfig& d) {
        d.displayIDs = {"B"};
        d.behavior.autoHide = true;
    }});
    zavorovu::SettingValue::setOnWhenTrue(config.preferences, zavorovu::PreferenceKeys::peekOnDisplayEntry, true);
    start(config);
    settle();
    const std::string k = key(0, "B");
    desktop.pointer().moveTo({700, 450});
    settle();
    desktop.sleepWake().sleep();
    desktop.pointer().moveTo({2000, 600});
    scheduler.advance(60);
    desktop.sleepWake().wake();
    EXPECT_FALSE(reveal->displayPeek().isPeeking("B", scheduler.uptime()));
    EXPECT_FALSE(state(k).pointerInside());
}

TEST_F(EdgeRevealTest, PeekIsOffUnlessAskedFor) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"B"};
        d.behavior.autoHide = true;
    }}));
    settle();
    const std::string k = key(0, "B");
    desktop.pointer().moveTo({700, 450});
    settle();
    desktop.pointer().moveTo({2000, 600});
    EXPECT_FALSE(state(k).pointerInside());
}

TEST_F(EdgeRevealTest, NoEnabledDockInstallsNoMonitor) {
    start(configWith({[](DockConfig& d) { d.enabled = false; }}));
    settle();
    EXPECT_FALSE(reveal->monitorsInstalled());
}

// A Dock that neither hides, collapses nor sits at desktop level is left to itself.
TEST_F(EdgeRevealTest, UntrackedDockIsLeftAlone) {
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    const std::string k = key(0, "A");
    const Rect frame = expanded(k);
    desktop.pointer().moveTo({frame.midX(), frame.midY()});
    EXPECT_FALSE(state(k).pointerInside());
    EXPECT_TRUE(state(k).revealed());
}

// A hidden Dock on each free edge of display A reveals with the pointer on the display's
// outermost row or column. The pointer's place is the top-left corner of its pixel: on
// the top row it is the display's top edge itself.
struct EdgeCase {
    const char* name;
    zavorovu::Edge edge;
    // The pointer, from the expanded frame.
    std::function<Point(const Rect&)> pointer;
};

class OuterRowTest : public EdgeRevealTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(OuterRowTest, RevealsTheHiddenDock) {
    const EdgeCase& c = GetParam();
    const std::string k = startHidden([&c](DockConfig& d) { d.placement.edge = c.edge; });
    ASSERT_FALSE(state(k).revealed());
    desktop.pointer().moveTo(c.pointer(expanded(k)));
    EXPECT_TRUE(state(k).pointerInside());
    settle();
    EXPECT_TRUE(state(k).revealed());
}

INSTANTIATE_TEST_SUITE_P(Table, OuterRowTest,
                         ::testing::Values(EdgeCase{"bottom", zavorovu::Edge::bottom,
                                                    [](const Rect& f) {
                                                        return Point{f.midX(), 1};
                                                    }},
                                           EdgeCase{"top", zavorovu::Edge::top,
                                                    [](const Rect& f) {
                                                        return Point{f.midX(), 900};
                                                    }},
                                           EdgeCase{"left", zavorovu::Edge::left,
                                                    [](const Rect& f) {
                                                        return Point{0, f.midY()};
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer moved by another client's warp or an absolute move of a synthetic device:
// no event tells of it, except to the reveal zones watched for arrivals; once the Dock is
// out, the pass's queries find where the pointer went.
TEST_F(EdgeRevealTest, APointerWarpedToTheEdgeRevealsTheDockAndOneWarpedAwayHidesIt) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().warpTo({frame.maxX() + 200, 1});
    settle();
    EXPECT_FALSE(state(k).pointerInside()) << "off the zone, nothing hears the warp";
    desktop.pointer().warpTo({frame.midX(), 1});
    EXPECT_TRUE(state(k).pointerInside());
    settle();
    EXPECT_TRUE(state(k).revealed());

    desktop.pointer().warpTo({700, 450});
    scheduler.advance(DockEdgeReveal::trackingQueryInterval);
    EXPECT_FALSE(state(k).pointerInside());
    settle();
    EXPECT_FALSE(state(k).revealed());
}

TEST_F(SharedEdgeTest, APointerWarpedOntoTheSharedEdgeRevealsAfterTheDwell) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    desktop.pointer().warpTo({frame.midX(), 1});
    EXPECT_TRUE(state(k).edgeDwellWork.isPending()) << "the watched zone heard the pointer come";
    EXPECT_FALSE(state(k).pointerInside());
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).pointerInside());
    EXPECT_TRUE(state(k).revealed());

    desktop.pointer().warpTo({700, 450});
    scheduler.advance(DockEdgeReveal::trackingQueryInterval);
    EXPECT_FALSE(state(k).pointerInside());
    settle();
    EXPECT_FALSE(state(k).revealed());
}

// A pointer held in a zone that does not reveal yet (a button down on a shared edge) is
// queried, never watched: a watching window under it would take its clicks.
TEST_F(SharedEdgeTest, APointerStayingInAZoneThatDidNotRevealIsQueriedNotWatched) {
    const std::string k = startHidden();
    const Rect frame = expanded(k);
    ASSERT_FALSE(desktop.pointer().watchedAreas().empty());
    desktop.pointer().press(platform::leftMouseButton);
    desktop.pointer().moveTo({frame.midX(), 1});
    settle();
    EXPECT_FALSE(state(k).revealed());
    EXPECT_TRUE(desktop.pointer().watchedAreas().empty());
    EXPECT_EQ(reveal->pointerQueryInterval(), DockEdgeReveal::trackingQueryInterval);

    desktop.pointer().moveTo({700, 450});
    desktop.pointer().release(platform::leftMouseButton);
    settle();
    EXPECT_FALSE(desktop.pointer().watchedAreas().empty()) << "away from the zones, they are watched again";
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);
}

// The queries' schedule follows what the Docks need: none while nothing needs the
// pointer or hidden Docks wait at their edges (their zones are watched), quick while one
// is out.
TEST_F(EdgeRevealTest, ThePointerIsQueriedOnlyWhileADockNeedsIt) {
    using Need = DockEdgeReveal::PointerNeed;
    const std::string k = startHidden();
    auto queriesOver = [&](double seconds) {
        const int before = desktop.pointer().queries();
        scheduler.advance(seconds);
        return desktop.pointer().queries() - before;
    };
    const auto watchesEdge = [&] {
        const Point edge{expanded(k).midX(), 1};
        for (const Rect& area : desktop.pointer().watchedAreas())
            if (edge.x >= area.minX() && edge.x <= area.maxX() && edge.y >= area.minY() && edge.y <= area.maxY())
                return true;
        return false;
    };
    EXPECT_EQ(reveal->pointerNeed(), Need::waiting);
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);
    EXPECT_TRUE(watchesEdge());
    EXPECT_EQ(queriesOver(60), 0);

    desktop.pointer().moveTo({expanded(k).midX(), 1});
    settle();
    ASSERT_TRUE(state(k).revealed());
    EXPECT_EQ(reveal->pointerNeed(), Need::tracking);
    EXPECT_TRUE(desktop.pointer().watchedAreas().empty());
    EXPECT_NEAR(queriesOver(1), 20, 1);

    // Hidden again: it only waits now.
    desktop.pointer().moveTo({700, 450});
    settle();
    ASSERT_FALSE(state(k).revealed());
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);
    EXPECT_TRUE(watchesEdge());

    desktop.sleepWake().sleep();
    EXPECT_TRUE(desktop.pointer().watchedAreas().empty());
    EXPECT_EQ(queriesOver(60), 0) << "asleep";
    desktop.sleepWake().wake();
    settle();
    EXPECT_TRUE(watchesEdge());

    // Hidden on request, the Dock waits for nothing.
    store->hideDock(store->config().docks[0].id, DockVisibilitySource::manual);
    settle();
    EXPECT_EQ(reveal->pointerNeed(), Need::none);
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);
    EXPECT_TRUE(desktop.pointer().watchedAreas().empty());
    EXPECT_EQ(queriesOver(60), 0);
}

// A Dock that neither hides nor magnifies now leaves the desktop idle: the pass keeps
// no timer and nothing queries the pointer, wherever it stands.
TEST_F(EdgeRevealTest, AnIdleDesktopHasNoPointerTimer) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.collapse = true;
    }}));
    settle();
    ASSERT_TRUE(reveal->monitorsInstalled());
    const int before = desktop.pointer().queries();
    for (const Point at : {Point{700, 450}, Point{20, 1}, Point{1300, 899}}) {
        desktop.pointer().warpTo(at);
        scheduler.advance(30);
    }
    EXPECT_EQ(reveal->pointerNeed(), DockEdgeReveal::PointerNeed::none);
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);
    EXPECT_EQ(desktop.pointer().queries(), before);
}

// Magnified under the pointer, a Dock needs to see the pointer leave.
class MagnifiedHover final : public DockEntryHover {
public:
    explicit MagnifiedHover(DockHoverPose& pose) : pose_(pose) {}
    DockHoverPose pose() const override { return pose_; }

private:
    DockHoverPose& pose_;
};

TEST_F(EdgeRevealTest, AMagnifiedDockIsTrackedUntilItRests) {
    DockHoverPose pose{.length = 300, .restingLength = 300, .crossSize = 48, .iconSize = 48};
    entryParts = [&pose](const std::string&, DockPanel&, PanelState&) {
        DockEntryParts parts;
        parts.hover = std::make_unique<MagnifiedHover>(pose);
        return parts;
    };
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}));
    settle();
    desktop.pointer().moveTo({700, 450});
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt);

    pose.length = 420;
    desktop.pointer().moveTo({700, 40});
    EXPECT_EQ(reveal->pointerQueryInterval(), DockEdgeReveal::trackingQueryInterval);
    pose.length = 300;
    scheduler.advance(DockEdgeReveal::trackingQueryInterval);
    EXPECT_EQ(reveal->pointerQueryInterval(), std::nullopt) << "at rest again, a query ends the schedule";
}

// Counts how often its Dock asks it to judge the pointer again.
class CountingHover final : public DockEntryHover {
public:
    explicit CountingHover(int& refreshed) : refreshed_(refreshed) {}
    void refreshPointer() override { ++refreshed_; }

private:
    int& refreshed_;
};

// A window that comes or goes over a desktop-level Dock changes what lies under a pointer
// that did not move: the pass after such a change has the Dock's hover judge it again; a
// plain move does not.
TEST_F(EdgeRevealTest, AWindowChangeOverADesktopDockHasItsHoverJudgeThePointerAgain) {
    int refreshed = 0;
    entryParts = [&refreshed](const std::string&, DockPanel&, PanelState&) {
        DockEntryParts parts;
        parts.hover = std::make_unique<CountingHover>(refreshed);
        return parts;
    };
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.level = "desktop";
        d.behavior.reserveSpace = false;
    }}));
    settle();
    const std::string k = key(0, "A");
    const Rect frame = entry(k).panel->dockContentFrame();
    desktop.pointer().moveTo({frame.midX(), frame.midY()});
    settle();
    const int before = refreshed;
    reveal->pointerMoved(false);
    EXPECT_EQ(refreshed, before) << "a pass of a move";
    reveal->pointerMoved(true);
    EXPECT_EQ(refreshed, before + 1) << "the pass after a window change";
}

// Window previews the Dock opened above it, holding the pointer in a rectangle.
class PreviewHover final : public DockEntryHover {
public:
    explicit PreviewHover(const Rect& held) : held_(held) {}
    bool previewsHold(Point p) const override {
        return p.x >= held_.minX() && p.x < held_.maxX() && p.y >= held_.minY() && p.y < held_.maxY();
    }

private:
    const Rect& held_;
};

TEST_F(EdgeRevealTest, AnAutoHiddenDockStaysRevealedWhileItsPreviewsHoldThePointer) {
    const Rect held{600, 200, 300, 160};
    entryParts = [&held](const std::string&, DockPanel&, PanelState&) {
        DockEntryParts parts;
        parts.hover = std::make_unique<PreviewHover>(held);
        return parts;
    };
    const std::string k = startHidden();
    ASSERT_FALSE(state(k).revealed()) << "a hidden Dock's previews hold nothing";
    desktop.pointer().moveTo({expanded(k).midX(), 1});
    settle();
    ASSERT_TRUE(state(k).revealed());

    desktop.pointer().moveTo({700, 250});
    settle();
    EXPECT_TRUE(state(k).pointerInside());
    EXPECT_TRUE(state(k).revealed()) << "on the previews, the Dock stays";
    desktop.pointer().moveTo({700, 450});
    settle();
    EXPECT_FALSE(state(k).revealed());
}

}  // namespace
}  // namespace veskadock::test
