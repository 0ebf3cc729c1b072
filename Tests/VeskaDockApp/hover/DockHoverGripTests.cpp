#include "VeskaDock/hover/DockHoverGrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

constexpr Rect screen{0, 0, 1200, 800};
constexpr Rect dockFrame{400, 300, 300, 60};
constexpr Point onDock{550, 330};
constexpr Point away{100, 700};

// A tile that remembers what it was drawn for; ending its drag tells `moving`, as the grip
// view does.
struct RecordingTile final : HoverGripTile {
    explicit RecordingTile(Callbacks callbacks) : callbacks(std::move(callbacks)) {}
    void render(const Render& render) override { renders.push_back(render); }
    void cancelDrag() override {
        ++cancels;
        if (dragging && callbacks.moving) {
            dragging = false;
            callbacks.moving(false);
        }
    }
    void beginDrag() {
        dragging = true;
        callbacks.moving(true);
    }
    void endDrag() {
        dragging = false;
        callbacks.moving(false);
    }
    Callbacks callbacks;
    std::vector<Render> renders;
    int cancels = 0;
    bool dragging = false;
};

// The bar's permanent handle, standing by.
struct RecordingHandle final : DockEntryGrip {
    void cancel(bool) override { ++cancels; }
    void close() override { ++closes; }
    int cancels = 0;
    int closes = 0;
};

// A floating Dock without a handle on a 1200 × 800 display, its panel at rest, and its grip
// on a virtual clock.
struct GripRig {
    GripRig() {
        dock.placement.edge = Edge::floating;
        dock.behavior.floatingHandleVisible = false;
        dock.behavior.floatingHandleSide = "end";
        owner.restingFrame = dockFrame;
        auto owned = std::make_unique<RecordingPanelWindow>(scheduler);
        parentWindow = owned.get();
        parent = std::make_unique<DockPanel>(std::move(owned), DockPanel::Environment{});
        parent->setFrame(dockFrame, false);
        parentWindow->orderFront();
        auto standing = std::make_unique<RecordingHandle>();
        handle = standing.get();
        DockHoverGrip::Environment environment{scheduler, *parent, "main", nullptr, nullptr, nullptr, nullptr, nullptr};
        environment.owner = [this]() -> std::optional<HoverGripOwner> {
            if (ownerGone) return std::nullopt;
            return owner;
        };
        environment.dock = [this](const zavorovu::Uuid& id) -> std::optional<DockConfig> {
            if (dockGone || id != dock.id) return std::nullopt;
            return dock;
        };
        environment.displayAllowed = [this](const DockConfig&) { return displayAllowed; };
        environment.pointer = [this] { return pointer; };
        environment.makePanel = [this](HoverGripTile::Callbacks callbacks) {
            auto window = std::make_unique<RecordingPanelWindow>(scheduler);
            auto made = std::make_unique<RecordingTile>(std::move(callbacks));
            tile = made.get();
            ++panelsMade;
            return HoverGripPanel{std::move(window), std::move(made)};
        };
        grip = std::make_unique<DockHoverGrip>(std::move(environment), std::move(standing));
        grip->moving = [this](bool active) { moving.push_back(active); };
    }

    DockGripContext context() const { return {dock, dock.placement, screen, allowed}; }
    bool move(Point to) {
        pointer = to;
        return grip->update(context(), to);
    }
    // Rests on the Dock until the offer.
    void offer() {
        move(onDock);
        scheduler.advance(DockHoverGrip::offerDelay + 0.01);
        scheduler.advance(0.2);
    }
    const Rect& gripFrame() const { return grip->placement()->frame; }
    Point onGrip() const { return {gripFrame().midX(), gripFrame().midY()}; }
    bool shown() const { return grip->window() && grip->window()->isVisible() && grip->window()->alpha() > 0.99; }

    platform::ManualScheduler scheduler{platform::failTestOnReport(), 100};
    zavorovu::SequentialUuidGenerator uuids;
    DockConfig dock{"Floating", uuids};
    HoverGripOwner owner;
    bool ownerGone = false;
    bool dockGone = false;
    bool displayAllowed = true;
    bool allowed = true;
    Point pointer = away;
    RecordingPanelWindow* parentWindow = nullptr;
    std::unique_ptr<DockPanel> parent;
    RecordingHandle* handle = nullptr;
    RecordingTile* tile = nullptr;
    int panelsMade = 0;
    std::vector<bool> moving;
    std::unique_ptr<DockHoverGrip> grip;
};

// The grip comes 0.85 s after the pointer first rested on the Dock, however it moves about
// the Dock meanwhile, fading in beside the Dock's end; leaving cancels the count and a new
// visit counts afresh.
TEST(DockHoverGripTest, OffersAfterTheDelayCountedFromTheFirstPassAndCancelledOnLeave) {
    GripRig rig;
    EXPECT_FALSE(rig.move(onDock));
    rig.scheduler.advance(0.5);
    rig.move({onDock.x + 80, onDock.y - 10});
    rig.scheduler.advance(0.34);
    EXPECT_FALSE(rig.grip->offered()) << "not restarted by the move, not yet due";
    EXPECT_EQ(rig.panelsMade, 0);
    rig.scheduler.advance(0.02);
    ASSERT_TRUE(rig.grip->offered());
    ASSERT_TRUE(rig.grip->placement());
    const Rect frame = rig.gripFrame();
    EXPECT_EQ(frame.w, 32);
    EXPECT_EQ(frame.h, 32);
    EXPECT_GE(frame.minX(), dockFrame.maxX()) << "beside the Dock's end";
    EXPECT_LE(frame.minX(), dockFrame.maxX() + 8);
    EXPECT_DOUBLE_EQ(frame.midY(), dockFrame.midY());
    EXPECT_EQ(rig.grip->window()->frame(), frame);
    EXPECT_EQ(rig.grip->atEnd(), std::optional(true));
    // It fades in over 0.14 s.
    rig.scheduler.advance(0.07);
    EXPECT_TRUE(rig.grip->window()->isVisible());
    EXPECT_GT(rig.grip->window()->alpha(), 0.05);
    EXPECT_LT(rig.grip->window()->alpha(), 0.95);
    rig.scheduler.advance(0.08);
    EXPECT_TRUE(rig.shown());
    ASSERT_EQ(rig.parentWindow->children().size(), 1u) << "a child of the Dock's panel";

    // Away from Dock and grip it fades out over 0.1 s and lets go of the Dock's panel.
    EXPECT_FALSE(rig.move(away));
    EXPECT_FALSE(rig.grip->offered());
    EXPECT_FALSE(rig.grip->placement());
    rig.scheduler.advance(0.05);
    EXPECT_TRUE(rig.grip->window()->isVisible());
    EXPECT_LT(rig.grip->window()->alpha(), 0.95);
    rig.scheduler.advance(0.06);
    EXPECT_FALSE(rig.grip->window()->isVisible());
    EXPECT_TRUE(rig.parentWindow->children().empty());

    // A visit that ends before the offer leaves nothing pending; the next counts anew.
    rig.move(onDock);
    rig.scheduler.advance(0.6);
    rig.move(away);
    EXPECT_FALSE(rig.grip->pending());
    rig.move(onDock);
    rig.scheduler.advance(0.6);
    EXPECT_FALSE(rig.grip->offered()) << "counted from the second visit";
    rig.scheduler.advance(0.26);
    EXPECT_TRUE(rig.grip->offered());
    EXPECT_EQ(rig.panelsMade, 1) << "one grip panel for the grip's life";
}

// Leaving the Dock towards the grip: within 6 pt of it the grip stays and counts as the
// pointer on the Dock; beyond that it goes.
TEST(DockHoverGripTest, ThePointerNearTheGripKeepsIt) {
    GripRig rig;
    rig.offer();
    ASSERT_TRUE(rig.grip->offered());
    const Rect frame = rig.gripFrame();
    EXPECT_TRUE(rig.move(rig.onGrip()));
    EXPECT_TRUE(rig.move({frame.maxX() + 5, frame.midY()})) << "5 pt off the grip is on it";
    EXPECT_TRUE(rig.grip->offered());
    EXPECT_FALSE(rig.move({frame.maxX() + 7, frame.midY()})) << "7 pt off is not";
    EXPECT_FALSE(rig.grip->offered());
}

// No grip is ever offered to a Dock that has one already, cannot be moved, does not show
// or is held by something else.
TEST(DockHoverGripTest, OnlyAnEligibleFloatingDockIsOffered) {
    struct Case {
        const char* name;
        std::function<void(GripRig&)> change;
    };
    const std::vector<Case> cases{
        {"at an edge", [](GripRig& r) { r.dock.placement.edge = Edge::bottom; }},
        {"floating elsewhere only",
         [](GripRig& r) {
             r.dock.placement.edge = Edge::bottom;
             r.dock.screenPlacements["other"] = zavorovu::Placement{.edge = Edge::floating};
         }},
        {"notch", [](GripRig& r) { r.dock.style.notch = true; }},
        {"permanent handle", [](GripRig& r) { r.dock.behavior.floatingHandleVisible = true; }},
        {"position locked", [](GripRig& r) { r.dock.behavior.positionLocked = true; }},
        {"collapsed",
         [](GripRig& r) {
             r.dock.behavior.collapse = true;
             r.owner.expanded = false;
         }},
        {"editing", [](GripRig& r) { r.owner.editing = true; }},
        {"popover", [](GripRig& r) { r.owner.popovers = 1; }},
        {"context menu", [](GripRig& r) { r.owner.contextMenus = 1; }},
        {"behind a window", [](GripRig& r) { r.owner.windowOccluded = true; }},
        {"overview", [](GripRig& r) { r.owner.overviewActive = true; }},
        {"presentation not allowed", [](GripRig& r) { r.owner.presentationAllowed = false; }},
        {"panel hidden", [](GripRig& r) { r.owner.panelVisible = false; }},
        {"not revealed", [](GripRig& r) { r.owner.revealed = false; }},
        {"desktop pointer blocked", [](GripRig& r) { r.owner.desktopPointerBlocked = true; }},
        {"repositioning", [](GripRig& r) { r.owner.repositioning = true; }},
        {"display not allowed", [](GripRig& r) { r.displayAllowed = false; }},
        {"asleep or not allowed by the coordinator", [](GripRig& r) { r.allowed = false; }},
        {"owner gone", [](GripRig& r) { r.ownerGone = true; }},
        {"Dock gone", [](GripRig& r) { r.dockGone = true; }},
    };
    {
        GripRig rig;
        rig.offer();
        EXPECT_TRUE(rig.grip->offered()) << "the Dock the cases change is offered one";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GripRig rig;
        c.change(rig);
        EXPECT_FALSE(rig.grip->eligible());
        rig.offer();
        EXPECT_FALSE(rig.grip->offered());
        EXPECT_EQ(rig.panelsMade, 0);
    }
    // Becoming ineligible while offered (an overview, sleep) withdraws at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("while offered: ") + c.name);
        GripRig rig;
        rig.offer();
        ASSERT_TRUE(rig.shown());
        c.change(rig);
        EXPECT_FALSE(rig.move(onDock));
        EXPECT_FALSE(rig.grip->offered());
        EXPECT_FALSE(rig.grip->window()->isVisible()) << "without a fade";
    }
}

// A change of the Dock's placement on this display withdraws the grip at once; a change of
// screen during a drag does not, so that the Dock can be dragged to another display.
TEST(DockHoverGripTest, APlacementChangeWithdrawsAScreenChangeDuringADragDoesNot) {
    GripRig rig;
    rig.offer();
    ASSERT_TRUE(rig.shown());
    rig.dock.placement.x = 0.3;
    rig.move(onDock);
    EXPECT_FALSE(rig.grip->offered());
    EXPECT_FALSE(rig.grip->window()->isVisible()) << "at once";
    EXPECT_TRUE(rig.grip->pending()) << "the pointer on the Dock arms a new offer";

    rig.scheduler.advance(1);
    ASSERT_TRUE(rig.grip->offered());
    rig.move(rig.onGrip());
    rig.tile->beginDrag();
    EXPECT_TRUE(rig.grip->dragging());
    EXPECT_EQ(rig.moving, std::vector<bool>{true});
    const DockGripContext elsewhere{rig.dock, rig.dock.placement, {1200, 0, 1000, 700}, true};
    EXPECT_TRUE(rig.grip->update(elsewhere, {1500, 300})) << "a drag holds the pointer";
    EXPECT_TRUE(rig.grip->dragging());
    EXPECT_TRUE(rig.grip->placement());
    EXPECT_EQ(rig.tile->cancels, 0);
}

// During a drag the grip follows the Dock on the side it had when the drag began and is
// never drawn again; the drag's end is told once and takes the grip away without a fade.
TEST(DockHoverGripTest, ADragKeepsItsSideAndEndsOnce) {
    GripRig rig;
    rig.offer();
    ASSERT_TRUE(rig.grip->atEnd().value_or(false));
    const std::size_t renders = rig.tile->renders.size();
    EXPECT_EQ(renders, 1u);
    rig.move(rig.onGrip());
    rig.tile->beginDrag();
    rig.dock.behavior.floatingHandleSide = "start";
    rig.parentWindow->setFrame({200, 200, 300, 60});
    rig.move({560, 230});
    EXPECT_EQ(rig.grip->atEnd(), std::optional(true)) << "the side it began with";
    EXPECT_GE(rig.gripFrame().minX(), 500) << "it followed the Dock";
    EXPECT_LE(rig.gripFrame().minX(), 508);
    EXPECT_EQ(rig.tile->renders.size(), renders) << "not drawn again during the drag";
    rig.tile->endDrag();
    EXPECT_EQ(rig.moving, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.grip->dragging());
    EXPECT_FALSE(rig.grip->offered());
    EXPECT_FALSE(rig.grip->window()->isVisible()) << "hidden without animation";

    // Withdrawn during a drag: the drag ends, and the end is told once though the tile
    // reports it too.
    GripRig other;
    other.offer();
    other.move(other.onGrip());
    other.tile->beginDrag();
    other.grip->cancel(true);
    EXPECT_EQ(other.tile->cancels, 1);
    EXPECT_EQ(other.moving, (std::vector<bool>{true, false}));
    EXPECT_EQ(other.handle->cancels, 1) << "the bar's handle is cancelled with it";
}

// While the pointer rests on the grip it stays where it is as the Dock magnifies beneath
// it; a change of the handle side in the settings moves it to the new side.
TEST(DockHoverGripTest, TheGripStaysUnderTheRestingPointerUntilItsSideChanges) {
    GripRig rig;
    rig.offer();
    const Rect frame = rig.gripFrame();
    rig.move(rig.onGrip());
    // Magnified, the panel grows upward and to both sides, clear of the grip.
    rig.parent->setFrame({dockFrame.x - 10, dockFrame.y, dockFrame.w + 10, dockFrame.h + 40}, false);
    EXPECT_EQ(rig.gripFrame(), frame);
    EXPECT_EQ(rig.grip->window()->frame(), frame);
    EXPECT_EQ(rig.tile->renders.size(), 1u);
    rig.dock.behavior.floatingHandleSide = "start";
    rig.grip->refreshGeometry();
    EXPECT_EQ(rig.grip->atEnd(), std::optional(false));
    EXPECT_LE(rig.gripFrame().maxX(), rig.parentWindow->frame().minX()) << "before the Dock's start";
    EXPECT_EQ(rig.tile->renders.size(), 2u) << "drawn again for its side";
    EXPECT_FALSE(rig.tile->renders.back().end);
}

// A Dock as wide and as tall as its display leaves no room: the grip is not shown.
TEST(DockHoverGripTest, NoRoomWithdrawsTheGrip) {
    GripRig rig;
    rig.parent->setFrame(screen, false);
    rig.owner.restingFrame = screen;
    rig.move({600, 400});
    rig.scheduler.advance(1);
    EXPECT_FALSE(rig.grip->offered());
    EXPECT_FALSE(rig.grip->window() && rig.grip->window()->isVisible());
}

// The bar's own handle stands behind the grip: what it reports reaches the coordinator's
// callbacks, and it closes with the grip.
TEST(DockHoverGripTest, TheBarsHandleReportsThroughTheGrip) {
    GripRig rig;
    std::vector<Rect> reported;
    rig.grip->moved = [&](const Rect& frame, const Point&) { reported.push_back(frame); };
    rig.grip->dragged = [&](const Rect& frame, const Point&) { reported.push_back(frame); };
    rig.handle->dragged({1, 2, 3, 4}, {});
    rig.handle->moved({5, 6, 7, 8}, {});
    EXPECT_EQ(reported, (std::vector<Rect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    rig.offer();
    rig.grip->close();
    EXPECT_EQ(rig.handle->closes, 1);
    EXPECT_FALSE(rig.grip->window());
}

}  // namespace
}  // namespace veskadock
