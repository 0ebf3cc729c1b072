/*
 * Drags Docks over test displays by handing frames and pointer positions to previewDrag and
 * didMove, directly or through an entry's grip. The preview sets the entry's snapEdge and stores
 * nothing; the commit writes the placement for the display reached, exchanges the display in
 * displayIDs if it is another one, rebuilds the panels and may start a glide to the new resting
 * frame. DockMoveTest gives its entries a grip that records what the coordinator tells it. A start
 * has to come before dock() or an entry is read, and dock() then gives the state of the store at
 * that moment.
 */
#include <cmath>

#include "DockCoordinatorTestSupport.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

// A grip that notes where it was asked to go and what it was told of its Dock.
class RecordingGrip final : public DockEntryGrip {
public:
    // The records belong to the fixture and the grip just refers to them, so they survive when a
    // rebuild replaces an entry along with its grip.
    RecordingGrip(std::vector<std::optional<Point>>& updates, std::vector<DockGripContext>& contexts)
        : updates_(updates), contexts_(contexts) {}
    bool update(const DockGripContext& context, Point pointer) override {
        updates_.push_back(pointer);
        contexts_.push_back(context);
        // The answer is handed on by updateHoverGrip, which a test below checks for this very
        // false.
        return false;
    }
    // A fixed side, so that a drag by the grip can be recognised in the panel state: it must show
    // up there as dragHandleAtEnd.
    std::optional<bool> atEnd() const override { return true; }

private:
    std::vector<std::optional<Point>>& updates_;
    std::vector<DockGripContext>& contexts_;
};

class DockMoveTest : public DockCoordinatorTest {
public:
    DockMoveTest() {
        // Has to be in place before start, since entries are built from these parts. Doing it in
        // the constructor covers both startWith and the tests that call start themselves.
        entryParts = [this](const std::string&, DockPanel&, PanelState&) {
            return DockEntryParts{std::make_unique<DockEntryHover>(),
                                  std::make_unique<RecordingGrip>(gripUpdates, gripContexts), nullptr};
        };
    }

    // Puts the Dock on A first and then applies the change, which may override that. Preferences
    // go into the configuration before the start, so the coordinator never runs without them. On
    // return the panels have settled.
    void startWith(std::function<void(DockConfig&)> change, std::map<std::string, std::string> preferences = {}) {
        zavorovu::AppConfig config = configWith({[&change](DockConfig& d) {
            d.displayIDs = {"A"};
            change(d);
        }});
        for (const auto& [name, value] : preferences) config.preferences[name] = value;
        start(config);
        settle();
    }
    // Looks into the store at each call, so the same expression gives the old Dock before a commit
    // and the new one after it. Take a copy to compare the two.
    const DockConfig& dock() const { return store->config().docks.at(0); }
    zavorovu::Uuid id() const { return dock().id; }

    std::vector<std::optional<Point>> gripUpdates;
    std::vector<DockGripContext> gripContexts;
};

// A drag of a bottom Dock on display A (visible frame 1440 × 875), by a frame that is not
// its panel's, so that the frame itself is the dragged content.
struct PlacementCase {
    // The frame and the pointer are separate inputs because either can bring a Dock to an edge.
    // The edge is the expected outcome for the preview and the commit alike, with floating for no
    // edge at all.
    const char* name;
    std::function<void(DockConfig&)> change;
    std::map<std::string, std::string> preferences;
    Rect frame;
    Point pointer;
    Edge edge;
};
// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class DockMovePlacementTest : public DockMoveTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(DockMovePlacementTest, ThePreviewAndTheCommitAgreeOnTheEdge) {
    const PlacementCase& c = GetParam();
    startWith(c.change, c.preferences);
    coordinator->previewDrag(id(), "A", c.frame, c.pointer);
    const std::string k = key(0, "A");
    // The preview has no value for floating: no edge to show is expressed by an empty optional,
    // whereas the commit stores Edge::floating.
    EXPECT_EQ(entry(k).state->snapEdge(), c.edge == Edge::floating ? std::nullopt : std::optional(c.edge));
    coordinator->didMove(id(), "A", c.frame, c.pointer);
    ASSERT_TRUE(dock().screenPlacements.contains("A"));
    const zavorovu::Placement& placed = dock().screenPlacements.at("A");
    EXPECT_EQ(placed.edge, c.edge);
    // The commit also ends the preview; otherwise the edge would stay marked after the drop.
    EXPECT_EQ(entry(k).state->snapEdge(), std::nullopt);
    const Rect working = displayA().visibleFrame;
    if (c.edge == Edge::floating) {
        // A floating place is stored as a share of the free room, so it also fits a display of
        // another size. For the first row that is 500 / (1440 - 300), about 0.44, and 400 / (875 -
        // 60), about 0.49. The visible frame of A starts at 0, 0, so no origin is subtracted.
        EXPECT_DOUBLE_EQ(placed.x, std::clamp(c.frame.x / (working.w - c.frame.w), 0.0, 1.0));
        EXPECT_DOUBLE_EQ(placed.y, std::clamp(c.frame.y / (working.h - c.frame.h), 0.0, 1.0));
    } else {
        // On the edge, where the bar's centre was dropped.
        const Rect rest = entry(k).state->restingFrame;
        if (c.edge == Edge::left || c.edge == Edge::right)
            EXPECT_NEAR(rest.midY(), c.frame.midY(), 1);
        else
            EXPECT_NEAR(rest.midX(), c.frame.midX(), 1);
    }
}

// This only stops the Dock from reserving space and leaves its edge alone. It is then free to
// float, but it floats just where no edge is near enough.
const auto floatingDock = [](DockConfig& d) { d.behavior.reserveSpace = false; };
const auto reservingDock = [](DockConfig& d) {
    d.behavior.reserveSpace = true;
    d.behavior.autoHide = false;
};
const std::map<std::string, std::string> snappingOff{{std::string(zavorovu::PreferenceKeys::snapping), "false"}};

INSTANTIATE_TEST_SUITE_P(
    Table, DockMovePlacementTest,
    ::testing::Values(
        PlacementCase{"farFromEverySideFloats", floatingDock, {}, {500, 400, 300, 60}, {650, 430}, Edge::floating},
        PlacementCase{"reservingSnapsToTheNearestEdgeAtAnyDistance",
                      reservingDock,
                      {},
                      {500, 600, 300, 60},
                      {650, 630},
                      Edge::top},
        PlacementCase{"reservingButAutoHidingFloats",
                      [](DockConfig& d) {
                          d.behavior.reserveSpace = true;
                          d.behavior.autoHide = true;
                      },
                      {},
                      {500, 400, 300, 60},
                      {650, 430},
                      Edge::floating},
        PlacementCase{"pointerNearTheLeftSide", floatingDock, {}, {20, 400, 300, 60}, {30, 430}, Edge::left},
        PlacementCase{"frame36FromTheLeftSnaps", floatingDock, {}, {36, 400, 300, 60}, {186, 430}, Edge::left},
        PlacementCase{"frame37FromTheLeftFloats", floatingDock, {}, {37, 400, 300, 60}, {187, 430}, Edge::floating},
        PlacementCase{"pointer36FromTheBottomSnaps", floatingDock, {}, {500, 6, 300, 60}, {650, 36}, Edge::bottom},
        PlacementCase{
            "snappingOffFloatsBesideTheSide", floatingDock, snappingOff, {10, 400, 300, 60}, {20, 430}, Edge::floating},
        PlacementCase{"snappingOffStillGivesAReservingDockAnEdge",
                      reservingDock,
                      snappingOff,
                      {10, 400, 300, 60},
                      {20, 430},
                      Edge::left},
        PlacementCase{"snappingAnyOtherValueSnaps",
                      floatingDock,
                      {{std::string(zavorovu::PreferenceKeys::snapping), "no"}},
                      {10, 400, 300, 60},
                      {20, 430},
                      Edge::left}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockMoveTest, ThePreviewKeepsItsEdgeWhileThePointerStaysNearIt) {
    startWith(floatingDock);
    const std::string k = key(0, "A");
    // The frame stays 300 above the bottom and farther still from the other sides, so it can cause
    // no snap. What changes from call to call is the pointer's height alone.
    const Rect frame{500, 300, 300, 60};
    coordinator->previewDrag(id(), "A", frame, {650, 20});
    EXPECT_EQ(entry(k).state->snapEdge(), Edge::bottom);
    // Past the threshold but within one and a half of it: the preview stays.
    coordinator->previewDrag(id(), "A", frame, {650, 50});
    EXPECT_EQ(entry(k).state->snapEdge(), Edge::bottom);
    // 60 is past 54, so the edge is let go. From then on the smaller limit counts again, and the
    // same 50 points as before no longer catch it.
    coordinator->previewDrag(id(), "A", frame, {650, 60});
    EXPECT_EQ(entry(k).state->snapEdge(), std::nullopt);
    // A fresh drag at 50 pt snaps nowhere.
    coordinator->previewDrag(id(), "A", frame, {650, 50});
    EXPECT_EQ(entry(k).state->snapEdge(), std::nullopt);
    EXPECT_EQ(gripUpdates.back(), std::optional(Point{650, 50}));
    // The preview stores nothing.
    EXPECT_TRUE(dock().screenPlacements.empty());
}

TEST_F(DockMoveTest, TheGripReachesThePreviewAndTheCommit) {
    startWith(floatingDock);
    const std::string k = key(0, "A");
    // Starting and settling may already have updated the grip. Cleared here, the list shows that
    // one drag event leads to exactly one update.
    gripUpdates.clear();
    entry(k).grip->dragged({20, 400, 300, 60}, {30, 430});
    EXPECT_EQ(entry(k).state->snapEdge(), Edge::left);
    EXPECT_EQ(gripUpdates, (std::vector<std::optional<Point>>{Point{30, 430}}));
    // The grip is called as its own drag would call it, with no word to the coordinator, which
    // shows that both callbacks were connected when the entry was built.
    entry(k).grip->moved({20, 400, 300, 60}, {30, 430});
    EXPECT_EQ(dock().screenPlacements.at("A").edge, Edge::left);
}

// The grip hears of its Dock as the store has it, the placement in force on its display,
// that display's visible frame and whether the Dock may present itself.
TEST_F(DockMoveTest, TheGripIsToldOfItsDockOnEveryPass) {
    startWith([](DockConfig& d) {
        floatingDock(d);
        d.placement.edge = Edge::floating;
        // The Dock's general placement and the one for A differ in x and y, so the comparison
        // below tells which of them the grip was given: the one for the display wins.
        d.screenPlacements["A"] = zavorovu::Placement{.edge = Edge::floating, .x = 0.25, .y = 0.5};
    });
    const std::string k = key(0, "A");
    // Exactly one context is expected after one call, so those from the start have to go first.
    gripContexts.clear();
    EXPECT_FALSE(coordinator->updateHoverGrip(entry(k), Point{700, 40}));
    ASSERT_EQ(gripContexts.size(), 1u);
    EXPECT_EQ(gripContexts[0].dock, dock());
    EXPECT_EQ(gripContexts[0].position, dock().screenPlacements.at("A"));
    EXPECT_EQ(gripContexts[0].screen, (Rect{0, 0, 1440, 875}));
    EXPECT_TRUE(gripContexts[0].allowed);
    EXPECT_EQ(gripUpdates.back(), std::optional(Point{700, 40}));
    // A Dock that may not show itself still has its grip updated, with allowed set to false.
    // Leaving the call out would keep the grip at its last state.
    entry(k).state->presentationAllowed = false;
    coordinator->updateHoverGrip(entry(k), Point{700, 40});
    EXPECT_FALSE(gripContexts.back().allowed);
}

// A drag by the floating grip holds the Dock as a drag by its handle does: moving, whole
// and revealed while it lasts, back to its hover when it ends.
TEST_F(DockMoveTest, TheFloatingGripsDragMovesThePanelState) {
    startWith([](DockConfig& d) {
        floatingDock(d);
        d.placement.edge = Edge::floating;
    });
    const std::string k = key(0, "A");
    PanelState& state = *entry(k).state;
    std::vector<bool> movements;
    // The handler already there is kept and called from the new one, so recording the changes does
    // not cut off whoever was listening.
    auto previous = state.movementChanged;
    state.movementChanged = [&](bool moving) {
        movements.push_back(moving);
        if (previous) previous(moving);
    };
    entry(k).grip->moving(true);
    EXPECT_TRUE(state.isMoving);
    // The value comes from the atEnd of the recording grip, which answers true.
    EXPECT_EQ(state.dragHandleAtEnd, std::optional(true)) << "the side the grip stands at";
    EXPECT_TRUE(state.revealed());
    EXPECT_TRUE(state.expanded());
    entry(k).grip->moving(false);
    EXPECT_FALSE(state.isMoving);
    EXPECT_EQ(state.dragHandleAtEnd, std::nullopt);
    // The end of the drag must not leave the Dock held open as if the pointer were on it. The
    // handle's side is cleared along with it.
    EXPECT_FALSE(state.pointerInside());
    EXPECT_EQ(movements, (std::vector<bool>{true, false}));
}

TEST_F(DockMoveTest, TheCommitIsOneUndoStepSavedAtOnce) {
    startWith(floatingDock);
    // Counted before the drop, as the start itself may have left steps behind. One more afterwards
    // means that placement and display list go into a single step.
    const std::size_t undo = store->undoStack().size();
    coordinator->didMove(id(), "A", {500, 400, 300, 60}, Point{650, 430});
    EXPECT_EQ(store->undoStack().size(), undo + 1);
    // No time passes between the drop and this line. The file read next must therefore hold the
    // new placement already, without waiting for a delayed save.
    EXPECT_FALSE(store->hasPendingSave());
    const zavorovu::AppConfig saved = decoded(read("config.json"));
    EXPECT_EQ(saved.docks.at(0).screenPlacements.at("A").edge, Edge::floating);
    // The panels were rebuilt at once: the entry rests at the new place.
    EXPECT_EQ(entry(key(0, "A")).state->lastPlacement->edge, Edge::floating);
}

TEST_F(DockMoveTest, TheDraggedPanelFrameStandsForItsDockContent) {
    startWith(floatingDock);
    const std::string k = key(0, "A");
    DockPanel& panel = *entry(k).panel;
    const Rect frame = panel.window().frame();
    // A panel's window and the Dock drawn in it need not have the same frame. When the dragged
    // frame is exactly the window's, the content's frame is used for working out the place.
    EXPECT_EQ(coordinator->draggedContent(frame, k), panel.dockContentFrame());
    // Half a point off is enough to count as a foreign frame, which is then taken as the content
    // itself. The same goes for a key with no entry. The placement rows above rely on this.
    const Rect other{frame.x + 0.5, frame.y, frame.w, frame.h};
    EXPECT_EQ(coordinator->draggedContent(other, k), other);
    EXPECT_EQ(coordinator->draggedContent(frame, "unknown"), frame);
}

TEST_F(DockMoveTest, TheDisplayOfADragFollowsThePointerThenTheFrame) {
    startWith(floatingDock);
    const Rect onB{2000, 500, 300, 60};
    // The order of the choice: a pointer on a display decides, even against a frame on B; with no
    // pointer, or one on no display, the frame does; if both miss, the display the drag came from
    // remains. If that is gone too, there is no result.
    EXPECT_EQ(coordinator->dragDisplay("A", onB, Point{100, 100})->id, "A");
    EXPECT_EQ(coordinator->dragDisplay("A", onB, std::nullopt)->id, "B");
    EXPECT_EQ(coordinator->dragDisplay("A", onB, Point{-500, -500})->id, "B");
    const Rect nowhere{-4000, -4000, 300, 60};
    EXPECT_EQ(coordinator->dragDisplay("B", nowhere, Point{-3900, -3970})->id, "B");
    EXPECT_EQ(coordinator->dragDisplay("gone", nowhere, std::nullopt), std::nullopt);
}

TEST_F(DockMoveTest, TheDisplayReviewMovesNothing) {
    // The second argument starts the coordinator in the mode the test is named for. Pointer and
    // frame both lie on A here, so an ordinary start would have found a display.
    start(configWith({[](DockConfig& d) { d.displayIDs = {"A"}; }}), true);
    settle();
    EXPECT_EQ(coordinator->dragDisplay("A", {100, 100, 300, 60}, Point{200, 120}), std::nullopt);
}

// A Dock dropped from display A onto display B (C is a third display on the left).
struct CrossDisplayCase {
    // Given are the display list before the drop and the one expected after it. An empty list
    // stands for the primary display and "*" for all of them.
    const char* name;
    std::vector<std::string> displayIDs;
    std::vector<std::string> expected;
};
void PrintTo(const CrossDisplayCase& c, std::ostream* out) { *out << c.name; }

class DockMoveCrossDisplayTest : public DockMoveTest, public ::testing::WithParamInterface<CrossDisplayCase> {};

TEST_P(DockMoveCrossDisplayTest, TheDisplayReachedTakesThePlaceOfTheOneLeft) {
    const CrossDisplayCase& c = GetParam();
    // C covers x from -1280 to 0, right beside A, and has to be known before the start so that a
    // Dock can be set up on it.
    shown.push_back(DisplayInfo{"C", "C", {-1280, 0, 1280, 800}, {-1280, 0, 1280, 800}, 1, 3, false});
    start(configWith({[&c](DockConfig& d) {
        d.displayIDs = c.displayIDs;
        d.behavior.reserveSpace = false;
    }}));
    settle();
    const std::string from = key(0, "A");
    ASSERT_TRUE(coordinator->entry(from));
    const Rect onB{2000, 500, 300, 60};
    coordinator->previewDrag(id(), "A", onB, {2150, 530});
    coordinator->didMove(id(), "A", onB, Point{2150, 530});
    EXPECT_EQ(dock().displayIDs, c.expected);
    ASSERT_TRUE(dock().screenPlacements.contains("B"));
    EXPECT_EQ(dock().screenPlacements.at("B").edge, Edge::floating);
    // The place on the display left behind is not kept. With "*" the Dock goes on standing on A,
    // but by its general placement.
    EXPECT_FALSE(dock().screenPlacements.contains("A"));
    ASSERT_TRUE(coordinator->entry(key(0, "B")));
    EXPECT_EQ(entry(key(0, "B")).state->lastPlacement->edge, Edge::floating);
    // Where the list names displays, the entry on A has to vanish with the drop. With "*" it stays
    // next to the one on B.
    const bool stays = std::find(c.expected.begin(), c.expected.end(), "*") != c.expected.end();
    EXPECT_EQ(coordinator->entry(from) != nullptr, stays);
}

INSTANTIATE_TEST_SUITE_P(Table, DockMoveCrossDisplayTest,
                         ::testing::Values(CrossDisplayCase{"singleDisplay", {"A"}, {"B"}},
                                           CrossDisplayCase{"everyDisplayStays", {"*"}, {"*"}},
                                           CrossDisplayCase{"othersKeptInTheirOrder", {"C", "A"}, {"C", "B"}},
                                           CrossDisplayCase{"sourceReplacedInPlace", {"A", "C"}, {"B", "C"}},
                                           CrossDisplayCase{"alreadyOnTheTargetOnce", {"A", "B", "C"}, {"B", "C"}},
                                           CrossDisplayCase{"primaryByDefault", {}, {"B"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockMoveTest, ALockedDockNeitherPreviewsNorMoves) {
    startWith([](DockConfig& d) {
        d.behavior.reserveSpace = false;
        d.behavior.positionLocked = true;
    });
    const std::string k = key(0, "A");
    // The file and the undo stack are noted before the attempt, since a drop that wrote the same
    // placement again would not show in the Dock itself.
    const std::string before = read("config.json");
    const std::size_t undo = store->undoStack().size();
    gripUpdates.clear();
    // The same frame and pointer snap to the left in the table above, so the missing edge is due
    // to the lock. Not even the grip hears of this drag.
    coordinator->previewDrag(id(), "A", {20, 400, 300, 60}, {30, 430});
    EXPECT_EQ(entry(k).state->snapEdge(), std::nullopt);
    EXPECT_TRUE(gripUpdates.empty());
    coordinator->didMove(id(), "A", {2000, 500, 300, 60}, Point{2150, 530});
    EXPECT_EQ(store->undoStack().size(), undo);
    EXPECT_EQ(read("config.json"), before);
    EXPECT_EQ(dock().displayIDs, (std::vector<std::string>{"A"}));
    EXPECT_EQ(keys(), (std::vector<std::string>{k}));
}

struct RefusalCase {
    const char* name;
    // Gets the fixture itself, as the reasons for refusing lie in different places: in the wake
    // recovery, in the entry's state or in its overview.
    std::function<void(DockMoveTest&)> refuse;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class DockMoveRefusalTest : public DockMoveTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DockMoveRefusalTest, NothingMovesWhileTheDockMayNotShow) {
    startWith(floatingDock);
    GetParam().refuse(*this);
    const std::size_t undo = store->undoStack().size();
    coordinator->previewDrag(id(), "A", {20, 400, 300, 60}, {30, 430});
    // Some of the reasons may leave no entry behind. That counts as no preview, so the edge is
    // checked just where there is an entry.
    if (DockCoordinator::Entry* e = coordinator->entry(key(0, "A"))) {
        EXPECT_EQ(e->state->snapEdge(), std::nullopt);
    }
    // Preview and drop are refused separately. A drop that trusted the preview to have stopped the
    // drag would store a placement here.
    coordinator->didMove(id(), "A", {20, 400, 300, 60}, Point{30, 430});
    EXPECT_EQ(store->undoStack().size(), undo);
    EXPECT_TRUE(dock().screenPlacements.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockMoveRefusalTest,
    ::testing::Values(RefusalCase{"asleep", [](DockMoveTest& t) { t.coordinator->wakeRecovery().setSleeping(true); }},
                      RefusalCase{"stopped", [](DockMoveTest& t) { t.coordinator->wakeRecovery().shutdown(); }},
                      RefusalCase{"presentationWithdrawn",
                                  [](DockMoveTest& t) { t.entry(t.key(0, "A")).state->presentationAllowed = false; }},
                      RefusalCase{
                          "overview",
                          [](DockMoveTest& t) { t.entry(t.key(0, "A")).state->synchronizeOverview(true, t.dock()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockMoveTest, ADockHiddenByRequestPreviewsButIsNotMoved) {
    startWith(floatingDock);
    store->hideDock(id(), DockVisibilitySource::manual);
    // Called straight after the hiding, with no settle between, so the refusal must rest on the
    // request itself and not on a panel that has already gone.
    coordinator->didMove(id(), "A", {20, 400, 300, 60}, Point{30, 430});
    EXPECT_TRUE(dock().screenPlacements.empty());
}

TEST_F(DockMoveTest, TheReleasedPanelGlidesToItsEdge) {
    startWith(floatingDock);
    const std::string k = key(0, "A");
    ASSERT_TRUE(window(k).isVisible());
    // The grip carried the panel up to the middle of the display, near the top.
    DockPanel& panel = *entry(k).panel;
    const Rect resting = panel.window().frame();
    // Stands in for the drag: the window is moved without animation, so that the release has a
    // real starting point away from the resting frame.
    panel.setFrame({resting.x + 200, 700, resting.w, resting.h}, false);
    const Rect released = panel.dockContentFrame();
    const Rect dragged = panel.window().frame();
    // The pointer at 860 is 15 below the top of the visible frame, 875, and so within the 36
    // points that snap. The frame passed on is the window's own, which makes the coordinator work
    // with the Dock's content.
    coordinator->didMove(id(), "A", dragged, Point{dragged.midX(), 860});
    ASSERT_EQ(dock().screenPlacements.at("A").edge, Edge::top);
    PanelAnimator& animator = *entry(k).animation;
    const Rect target = animator.targetFrame();
    ASSERT_TRUE(animator.motion());
    const zavorovu::PanelMotion& motion = *animator.motion();
    EXPECT_EQ(motion.curve, zavorovu::PanelMotion::Curve::placement);
    // The target's size, centred where the Dock was released and kept on the display.
    const Rect visible = displayA().visibleFrame;
    Rect start{released.midX() - target.w / 2, released.midY() - target.h / 2, target.w, target.h};
    // Centring the target's size on the release could push it over the top of the visible frame.
    // It is moved down just far enough to fit; the other sides are not reached here.
    start.y = std::min(start.y, visible.maxY() - start.h);
    EXPECT_NEAR(motion.start.frame.x, start.x, 0.001);
    EXPECT_NEAR(motion.start.frame.y, start.y, 0.001);
    const double distance = std::hypot(start.x - target.x, start.y - target.y);
    // A fixed 0.32 seconds plus a share for the way, at most 0.16. A way of 260 points adds 0.1
    // and takes 0.42; from 416 points on it is 0.48, so the settle of one second below covers the
    // longest glide.
    EXPECT_NEAR(motion.duration, std::min(distance / 2600, 0.16) + 0.32, 0.001);
    settle(1);
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_EQ(entry(k).panel->requestedLogicalFrame(), target);
}

TEST_F(DockMoveTest, ADockDroppedOnAnotherDisplayGlidesThereFromWhereItWasReleased) {
    startWith([](DockConfig& d) { d.behavior.reserveSpace = true; });
    // Released low on display B, left of its middle.
    const Rect dropped{1700, 40, 300, 60};
    // The drop leads to a new entry on B, whose panel was never dragged. Its glide has to take its
    // start from the rectangle handed in here.
    coordinator->didMove(id(), "A", dropped, Point{1850, 70});
    const std::string k = key(0, "B");
    ASSERT_TRUE(coordinator->entry(k));
    EXPECT_EQ(dock().screenPlacements.at("B").edge, zavorovu::Edge::bottom);
    PanelAnimator& animator = *entry(k).animation;
    ASSERT_TRUE(animator.motion());
    EXPECT_EQ(animator.motion()->curve, zavorovu::PanelMotion::Curve::placement);
    // The panel on A, released at B, starts on B (the release rectangle is its content).
    EXPECT_GE(animator.motion()->start.frame.x, displayB().visibleFrame.minX());
    settle(1);
    EXPECT_FALSE(animator.isAnimating());
    // At its place, on whole pixels of a display of scale 1.
    const Rect placed = *entry(k).panel->requestedLogicalFrame();
    // The panel lies on whole pixels while the target may fall between two, so their centres may
    // differ by up to half a point.
    EXPECT_NEAR(placed.midX(), animator.targetFrame().midX(), 0.5);
    EXPECT_EQ(placed.y, animator.targetFrame().y);
    EXPECT_NEAR(animator.targetFrame().midX(), dropped.midX(), 1) << "where its centre was dropped";
}

TEST_F(DockMoveTest, AReleaseAtTheRestingPlaceEndsAtOnce) {
    startWith([](DockConfig& d) { d.placement.edge = Edge::bottom; });
    const std::string k = key(0, "A");
    const Rect frame = entry(k).panel->window().frame();
    // The window is released where it already rests. The placement is stored all the same, but
    // with no way to go there is no glide to wait for.
    coordinator->didMove(id(), "A", frame, Point{frame.midX(), frame.midY()});
    EXPECT_EQ(dock().screenPlacements.at("A").edge, Edge::bottom);
    EXPECT_FALSE(entry(k).animation->isAnimating());
    EXPECT_EQ(entry(k).panel->requestedLogicalFrame(), entry(k).animation->targetFrame());
}

TEST_F(DockMoveTest, ReduceMotionPlacesTheDroppedDockAtOnce) {
    startWith([](DockConfig& d) { d.behavior.reserveSpace = true; });
    // The setting goes through the store and is settled before the drop, so that it is in force by
    // the time the panel is placed.
    store->mutate([](zavorovu::AppConfig& config) { config.reduceMotion = true; });
    settle();
    const std::string k = key(0, "A");
    // From the bottom up to the top edge is a long way and would otherwise glide. No time passes
    // after the drop, so the panel must already have been asked to take its final frame.
    coordinator->didMove(id(), "A", {500, 600, 300, 60}, Point{650, 630});
    EXPECT_EQ(dock().screenPlacements.at("A").edge, Edge::top);
    EXPECT_FALSE(entry(k).animation->isAnimating());
    EXPECT_EQ(entry(k).panel->requestedLogicalFrame(), entry(k).animation->targetFrame());
}

}  // namespace
}  // namespace veskadock::test
