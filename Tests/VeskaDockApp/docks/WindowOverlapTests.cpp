/*
 * Checks when a Dock gives way to windows that cover it, and when a desktop-level Dock may have
 * the pointer. The first tests put fixed window lists to `WindowOverlapSnapshot`; the later ones
 * run `DockWindowOverlap` inside the coordinator and watch the panel state. There the window list
 * is either scripted and sampled as time advances, or comes from a simulated desktop that
 * announces its changes. Screen space has y going up and the window server has y going down, so
 * frames are flipped at a desktop height of 900 on the way.
 */
#include "DockCoordinatorTestSupport.h"

#include "VeskaDock/docks/DockEdgeReveal.h"
#include "VeskaDock/docks/WindowOverlap.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Rect;

// The covering windows in the tables belong to process 7, so this only has to differ from that.
constexpr std::int32_t ownPID = 4242;

// The Dock sits at (100, 0, 400, 60) in screen space on a desktop 900 points high, so its
// window-server rectangle is (100, 840, 400, 60).
struct PredicateCase {
    const char* name;
    OverlapWindow window;
    bool overlaps;
};

class OverlapPredicateTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(OverlapPredicateTest, Decides) {
    const PredicateCase& c = GetParam();
    const WindowOverlapSnapshot snapshot{900, {c.window}};
    EXPECT_EQ(snapshot.overlaps({100, 0, 400, 60}, ownPID), c.overlaps);
}

// The first row overlaps in x from 100 to 300 and in y from 840 to 860; the other rows change what
// matters for one rule. Sharing an edge is no overlap: `touchingOnly` ends at 780 + 60 = 840,
// where the Dock begins, and `zeroWidthAtTheEdge` stands at the Dock's right edge, 100 + 400 =
// 500.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlapPredicateTest,
    ::testing::Values(PredicateCase{"overlapping", {7, {0, 800, 300, 60}, 0, 1, true, 1}, true},
                      PredicateCase{"touchingOnly", {7, {0, 780, 300, 60}, 0, 1, true, 1}, false},
                      PredicateCase{"zeroWidthAtTheEdge", {7, {500, 840, 0, 60}, 0, 1, true, 1}, false},
                      PredicateCase{"ownProcess", {ownPID, {0, 800, 300, 60}, 0, 1, true, 1}, false},
                      PredicateCase{"transparent", {7, {0, 800, 300, 60}, 0, 0, true, 1}, false},
                      PredicateCase{"offScreen", {7, {0, 800, 300, 60}, 0, 1, false, 1}, false},
                      PredicateCase{"otherLayer", {7, {0, 800, 300, 60}, 3, 1, true, 1}, false},
                      PredicateCase{"noOwner", {0, {0, 800, 300, 60}, 0, 1, true, 1}, false},
                      PredicateCase{"notFiniteAlpha", {7, {0, 800, 300, 60}, 0, NAN, true, 1}, false},
                      PredicateCase{"emptyFrame", {7, {0, 800, 0, 0}, 0, 1, true, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlapPointerTest, CoveredAboveTheLevelOrByOthersAtIt) {
    // The four windows stand side by side, so each x below picks out one of them. They differ in
    // owner and layer: own at 0, another's at 0, another's at -5 and own at 5.
    const WindowOverlapSnapshot snapshot{900,
                                         {{ownPID, {0, 0, 50, 50}, 0, 1, true, 1},
                                          {7, {100, 0, 50, 50}, 0, 1, true, 2},
                                          {7, {200, 0, 50, 50}, -5, 1, true, 3},
                                          {ownPID, {300, 0, 50, 50}, 5, 1, true, 4}}};
    // Screen y 880 is window-server y 20.
    EXPECT_FALSE(snapshot.pointerIsCovered({10, 880}, ownPID, 0));
    // At the level asked about, another process's window covers but an own one does not.
    EXPECT_TRUE(snapshot.pointerIsCovered({110, 880}, ownPID, 0));
    // The last argument lists window numbers to leave out, here the only window under the point.
    EXPECT_FALSE(snapshot.pointerIsCovered({110, 880}, ownPID, 0, {2}));
    EXPECT_FALSE(snapshot.pointerIsCovered({210, 880}, ownPID, 0));
    // Above the level the owner no longer matters: an own window on layer 5 covers level 0.
    EXPECT_TRUE(snapshot.pointerIsCovered({310, 880}, ownPID, 0));
    EXPECT_FALSE(snapshot.pointerIsCovered({500, 880}, ownPID, 0));
    // A point that is not finite counts as covered, so an unusable position refuses the pointer
    // instead of granting it.
    EXPECT_TRUE(snapshot.pointerIsCovered({NAN, 880}, ownPID, 0));
}

// The coordinator with the overlap part on a scripted window list.
class OverlapHidingTest : public DockCoordinatorTest {
public:
    OverlapHidingTest() {
        // Set in the constructor so that it is in place before a test starts the coordinator. The
        // part is kept in `overlapPart` as well, which lets tests question the same object the
        // coordinator uses.
        makeOverlap = [this] {
            overlapPart = std::make_shared<DockWindowOverlap>(DockWindowOverlap::Environment{
                scheduler, *store, ownPID, true, [this]() -> std::optional<WindowOverlapSnapshot> {
                    // `readable` and `windows` are looked up on each call, so a test can change
                    // them between samples.
                    if (!readable) return std::nullopt;
                    return WindowOverlapSnapshot{900, windows};
                }});
            return overlapPart;
        };
    }

    // `change` runs last and can therefore override the overlap setting made here. Returns the key
    // of the first Dock on display A.
    std::string startWith(std::function<void(DockConfig&)> change) {
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            d.behavior.hideWindowOverlap = true;
            change(d);
        }}));
        settle();
        return key(0, "A");
    }
    // A window of another process over the Dock's resting frame, or none.
    void cover(const std::string& k, bool covered) {
        windows.clear();
        if (!covered) return;
        const Rect r = entry(k).state->restingFrame;
        // The window server wants the top edge, so the frame's upper side is flipped: a Dock with
        // y 0 and height 60 gives 900 - 60 = 840. Owner 7, layer 0, full alpha and on screen make
        // it a window that counts.
        windows.push_back({7, {r.x, 900 - r.maxY(), r.w, r.h}, 0, 1, true, 9});
    }
    PanelState& state(const std::string& k) { return *entry(k).state; }

    std::vector<OverlapWindow> windows;
    bool readable = true;
    std::shared_ptr<DockWindowOverlap> overlapPart;
};

TEST_F(OverlapHidingTest, NoSamplingWithoutADockThatNeedsIt) {
    startWith([](DockConfig& d) { d.behavior.hideWindowOverlap = false; });
    EXPECT_FALSE(overlapPart->monitor().isWatching());
}

// Hiding takes one covered sample, while showing again needs clear samples over a span of time, so
// a window passing by does not make the Dock flicker.
TEST_F(OverlapHidingTest, HidesWhileCoveredAndShowsAfterTheClearance) {
    const std::string k = startWith([](DockConfig&) {});
    ASSERT_TRUE(overlapPart->monitor().isWatching());
    ASSERT_TRUE(state(k).panelVisible());
    cover(k, true);
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).windowOccluded);
    EXPECT_FALSE(state(k).panelVisible());
    EXPECT_EQ(store->windowOverlapHiddenDocks(), (DockStore::DockIDSet{entry(k).dockID}));

    cover(k, false);
    // First clear sample starts the clearance; it must last 0.35 s between samples.
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).windowOccluded);
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).windowOccluded);
    // The clear samples are 0.25 s apart: the second is only 0.25 s after the first, short of
    // 0.35, and this third one is 0.5 s after it.
    scheduler.advance(0.25);
    EXPECT_FALSE(state(k).windowOccluded);
    EXPECT_TRUE(state(k).panelVisible());
    EXPECT_TRUE(store->windowOverlapHiddenDocks().empty());
}

TEST_F(OverlapHidingTest, AWindowComingBackWithinTheClearanceKeepsItHidden) {
    const std::string k = startWith([](DockConfig&) {});
    cover(k, true);
    scheduler.advance(0.25);
    cover(k, false);
    // Two clear samples, 0.25 s apart, leave the clearance unfinished when the window returns.
    scheduler.advance(0.5);
    cover(k, true);
    scheduler.advance(0.25);
    cover(k, false);
    // The clearance has started over. Counted from the first clear sample it would be long past,
    // but the new one has lasted only 0.25 s here.
    scheduler.advance(0.5);
    EXPECT_TRUE(state(k).windowOccluded);
    scheduler.advance(0.25);
    EXPECT_FALSE(state(k).windowOccluded);
}

TEST_F(OverlapHidingTest, UnreadableListNeverHidesByItself) {
    const std::string k = startWith([](DockConfig&) {});
    // An unreadable list is no reading at all, which differs from an empty list that would say
    // nothing covers the Dock.
    readable = false;
    cover(k, true);
    scheduler.advance(2);
    EXPECT_FALSE(state(k).windowOccluded);
    EXPECT_TRUE(state(k).panelVisible());
}

TEST_F(OverlapHidingTest, BusyOrExemptDocksAreNeverHidden) {
    const std::string k = startWith([](DockConfig&) {});
    cover(k, true);
    // A moving Dock stays shown although the samples find it covered; once the move ends, the next
    // sample hides it.
    state(k).isMoving = true;
    scheduler.advance(1);
    EXPECT_FALSE(overlapPart->hidden(k));
    state(k).isMoving = false;
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).windowOccluded);
    // An icon dragged off the Dock keeps nothing shown; explicit editing does.
    store->editing().setDockEditSession(DockEditSession{entry(k).dockID, "A", true, {}});
    EXPECT_TRUE(overlapPart->hidden(k));
    // No time passes between setting the session and asking, so `hidden` must answer from the
    // current session and not from the last sample.
    store->editing().setDockEditSession(DockEditSession{entry(k).dockID, "A", false, {}});
    EXPECT_FALSE(overlapPart->hidden(k));
}

TEST_F(OverlapHidingTest, RevealRequestShowsForThreeSecondsUnlessEngaged) {
    const std::string k = startWith([](DockConfig&) {});
    cover(k, true);
    scheduler.advance(0.25);
    ASSERT_TRUE(state(k).windowOccluded);
    // The window keeps covering the Dock for the whole test, so only the request can bring the
    // panel back.
    store->requestOverlapReveal({entry(k).dockID});
    scheduler.advance(0.25);
    EXPECT_FALSE(state(k).windowOccluded);
    EXPECT_TRUE(state(k).panelVisible());
    EXPECT_TRUE(state(k).revealed());
    scheduler.advance(2.5);
    EXPECT_TRUE(state(k).panelVisible());
    // The waits since the request add up to 0.25 + 2.5 = 2.75 s, still within the three seconds,
    // and then to 3.25 s, past them.
    scheduler.advance(0.5);
    EXPECT_TRUE(state(k).windowOccluded);
    EXPECT_FALSE(state(k).panelVisible());
}

TEST_F(OverlapHidingTest, PointerInsideKeepsTheRevealUntilItLeaves) {
    const std::string k = startWith([](DockConfig&) {});
    cover(k, true);
    scheduler.advance(0.25);
    store->requestOverlapReveal({entry(k).dockID});
    scheduler.advance(0.25);
    const zavorovu::DockConfig dock = store->config().docks.at(0);
    // The pointer enters while the reveal is running, which then outlasts its three seconds; after
    // it leaves, the next sample hides the Dock without a further grace period.
    state(k).hover(true, dock, 0);
    scheduler.advance(5);
    EXPECT_TRUE(state(k).panelVisible());
    state(k).hover(false, dock, std::nullopt);
    scheduler.advance(0.25);
    EXPECT_TRUE(state(k).windowOccluded);
    EXPECT_FALSE(state(k).panelVisible());
}

// The overlap part on the simulated desktop's own window list, which announces its
// changes as the X desktop does.
class AnnouncedOverlapTest : public OverlapHidingTest {
public:
    AnnouncedOverlapTest() {
        desktop.setAnnouncesWindowChanges(true);
        // Replaces the factory set by the base constructor, which has already run. The server is
        // passed twice: inside the reader for the list and as the last field for the
        // announcements.
        makeOverlap = [this] {
            platform::WindowServer* server = &desktop.windowServer();
            overlapPart = std::make_shared<DockWindowOverlap>(DockWindowOverlap::Environment{
                scheduler, *store, ownPID, true,
                [server]() -> std::optional<WindowOverlapSnapshot> {
                    return WindowOverlapSnapshot::from(
                        server->windowList({.onScreenOnly = true, .excludeDesktopElements = true}), 900);
                },
                server});
            return overlapPart;
        };
    }
    // Counts the window list calls logged so far, so a test can compare two moments and prove that
    // nothing was read between them.
    std::size_t reads() { return desktop.calls().callsTo("WindowServer", "windowList").size(); }
    // The window-server frame of a Dock's resting frame.
    Rect over(const std::string& k) {
        const Rect r = entry(k).state->restingFrame;
        return {r.x, 900 - r.maxY(), r.w, r.h};
    }
    // Owns the covering windows, since a window of `ownPID` would not count as an overlap.
    platform::RunningApplicationPtr other = desktop.launch({.bundlePath = "/other.desktop", .name = "Other"});
};

TEST_F(AnnouncedOverlapTest, HidesTheMomentAWindowCoversAndReadsNothingWhileNothingIsAnnounced) {
    const std::string k = startWith([](DockConfig&) {});
    ASSERT_TRUE(overlapPart->monitor().isWatching());
    ASSERT_TRUE(overlapPart->monitor().followsAnnouncements());
    ASSERT_TRUE(state(k).panelVisible());
    const std::size_t idle = reads();
    scheduler.advance(30);
    EXPECT_EQ(reads(), idle) << "no sample while nothing is announced";

    const auto window = desktop.openWindow({.pid = other->pid(), .bounds = over(k)});
    // Runs due work without advancing the clock, so a Dock that waited for a sampling tick would
    // still be visible below.
    scheduler.runPending();
    EXPECT_TRUE(state(k).windowOccluded) << "at once, with no tick waited for";
    EXPECT_FALSE(state(k).panelVisible());
    const std::size_t covered = reads();
    desktop.setTitle(window, "Retitled");
    scheduler.advance(1);
    EXPECT_EQ(reads(), covered) << "a title covers nothing";

    desktop.setBounds(window, {1000, 10, 100, 100});
    scheduler.runPending();
    EXPECT_TRUE(state(k).windowOccluded) << "the clearance runs";
    // Stops 0.01 s short of the end of the clearance, and the next step goes 0.01 s beyond it.
    // Nothing is announced in between, so the part needs a timer of its own for the deadline.
    scheduler.advance(DockWindowOverlap::clearDelay - 0.01);
    EXPECT_TRUE(state(k).windowOccluded);
    scheduler.advance(0.02);
    EXPECT_FALSE(state(k).windowOccluded) << "over with no announcement after it";
    EXPECT_TRUE(state(k).panelVisible());
    const std::size_t cleared = reads();
    scheduler.advance(30);
    EXPECT_EQ(reads(), cleared);
}

TEST_F(AnnouncedOverlapTest, ARevealEndsOnTimeWithNothingAnnounced) {
    const std::string k = startWith([](DockConfig&) {});
    desktop.openWindow({.pid = other->pid(), .bounds = over(k)});
    scheduler.runPending();
    ASSERT_TRUE(state(k).windowOccluded);
    store->requestOverlapReveal({entry(k).dockID});
    scheduler.runPending();
    EXPECT_TRUE(state(k).panelVisible());
    // Checks 0.1 s before and 0.1 s after the end of the reveal. The window does not change, so no
    // announcement could end it.
    scheduler.advance(DockWindowOverlap::revealWindow - 0.1);
    EXPECT_TRUE(state(k).panelVisible());
    scheduler.advance(0.2);
    EXPECT_TRUE(state(k).windowOccluded);
    EXPECT_FALSE(state(k).panelVisible());
}

TEST_F(OverlapHidingTest, DockWithoutOverlapHidingIgnoresRevealRequests) {
    start(configWith({[](DockConfig& d) {
        d.displayIDs = {"A"};
        d.behavior.autoHide = true;
    }}));
    settle();
    const std::string k = key(0, "A");
    // Takes the pointer away so that auto-hide puts the Dock out of sight; a reveal request that
    // wrongly applied would then be visible.
    state(k).hover(false, store->config().docks.at(0), std::nullopt);
    settle();
    ASSERT_FALSE(state(k).revealed());
    store->requestOverlapReveal({entry(k).dockID});
    EXPECT_FALSE(overlapPart->hidden(k));
    EXPECT_FALSE(state(k).revealed());
}

TEST_F(OverlapHidingTest, DesktopDockRefusesACoveredPointer) {
    const std::string k = startWith([](DockConfig& d) {
        d.behavior.hideWindowOverlap = false;
        d.behavior.level = "desktop";
        d.behavior.reserveSpace = false;
    });
    // Overlap hiding is off, yet the list is still watched, because a desktop-level Dock needs it
    // to judge the pointer.
    ASSERT_TRUE(overlapPart->monitor().isWatching());
    const Rect r = state(k).restingFrame;
    const zavorovu::Point inside{r.midX(), r.midY()};
    EXPECT_TRUE(overlapPart->desktopPointerAllowed(k, inside));
    cover(k, true);
    scheduler.advance(0.05);
    EXPECT_FALSE(overlapPart->desktopPointerAllowed(k, inside));
    // Hiding and the pointer treat a failed reading in opposite ways: it does not hide a Dock, but
    // it does refuse the pointer.
    readable = false;
    scheduler.advance(0.05);
    // No reading: refused until one succeeds.
    EXPECT_FALSE(overlapPart->desktopPointerAllowed(k, inside));
}

// The pointer pass asks the overlap part whether a desktop Dock may have the pointer.
TEST_F(OverlapHidingTest, PointerPassBlocksACoveredDesktopDock) {
    makePointer = [this] {
        return std::make_shared<DockEdgeReveal>(DockEdgeReveal::Environment{
            scheduler, desktop.pointer(), *store, *displays, [this](const std::string& key, zavorovu::Point point) {
                // `overlapPart` is looked up when the question is asked, so it does not matter
                // which of the two parts is made first.
                return overlapPart->desktopPointerAllowed(key, point);
            }});
    };
    const std::string k = startWith([](DockConfig& d) {
        d.behavior.hideWindowOverlap = false;
        d.behavior.level = "desktop";
        d.behavior.reserveSpace = false;
    });
    const Rect r = state(k).restingFrame;
    desktop.pointer().moveTo({r.midX(), r.midY()});
    EXPECT_FALSE(state(k).desktopPointerBlocked());
    cover(k, true);
    scheduler.advance(0.25);
    // One point aside makes this a real move while staying inside the Dock, so the pointer is
    // judged again.
    desktop.pointer().moveTo({r.midX() + 1, r.midY()});
    EXPECT_TRUE(state(k).desktopPointerBlocked());
    EXPECT_FALSE(state(k).pointerInside());
    cover(k, false);
    // The 0.35 s clearance applies to hiding only; 0.25 s after the window has gone the pointer is
    // accepted again.
    scheduler.advance(0.25);
    desktop.pointer().moveTo({r.midX(), r.midY()});
    EXPECT_FALSE(state(k).desktopPointerBlocked());
}

}  // namespace
}  // namespace veskadock::test
