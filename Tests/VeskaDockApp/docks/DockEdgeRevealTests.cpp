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

}  // namespace
}  // namespace veskadock::test
