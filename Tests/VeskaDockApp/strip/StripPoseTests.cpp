/*
 * Checks the geometry of a magnified strip: where the icons, their dots and the strip itself go on
 * the four screen edges, and when faces are shown instead of views. The early tests call StripPose
 * with plain numbers. The later ones use a PoseHarness: update() hands over a pose, and
 * applyPresentationPose() then writes the placement into the cells. Such a pass is skipped when
 * nothing has changed, so a test that edits departure or dragEntryID between passes raises
 * layoutGeneration itself.
 */
#include "VeskaDock/strip/StripPose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::MagnifiedItem;
using zavorovu::MagnifiedStrip;

// Strips on the leading and trailing edges run vertically. The icon size is fixed at 48, which is
// why the sizes below are multiples of it.
PoseGeometry geometry(ViewEdge edge) {
    const bool vertical = edge == ViewEdge::leading || edge == ViewEdge::trailing;
    return {vertical, edge, 48, 0};
}

TEST(StripPose, IconsRestAgainstTheScreenEdge) {
    struct Case {
        ViewEdge edge;
        ViewRect strip;
        ViewRect expected;
    };
    // One item {center 0, length 60, scale 1.25}: a 60-point square.
    for (const Case& c : std::vector<Case>{{ViewEdge::bottom, {0, 0, 400, 80}, {170, 20, 60, 60}},
                                           {ViewEdge::top, {0, 0, 400, 80}, {170, 0, 60, 60}},
                                           {ViewEdge::leading, {0, 0, 80, 400}, {0, 170, 60, 60}},
                                           {ViewEdge::trailing, {0, 0, 80, 400}, {20, 170, 60, 60}}}) {
        // Along the strip the icon is centred on the middle plus its own centre: 400 / 2 + 0 - 60
        // / 2 = 170. Across it the icon touches the screen edge: 80 - 60 = 20 at the bottom, 0 at
        // the top. The vertical edges do the same with x and y exchanged.
        EXPECT_EQ(StripPose::iconRect(geometry(c.edge), c.strip, 0, 60, 48 * 1.25), c.expected)
            << static_cast<int>(c.edge);
    }
}

// The strip's presented frame in the bar keeps its side that faces the screen edge
// where the icons rest, on rows as on columns, so that magnified icons grow away from
// the edge instead of past it.
TEST(StripPose, MagnifiedStripsGrowAwayFromTheEdgeOnAllFourSides) {
    MagnifiedStrip resting;
    resting.length = 300;
    resting.crossSize = 48;
    MagnifiedStrip magnified = resting;
    magnified.length = 360;
    magnified.crossSize = 96;
    struct Case {
        ViewEdge edge;
        ViewRect slot;
        ViewRect rest, grown;
    };
    // At rest the 48-point strip is centred in the 64-point slot: (64 - 48) / 2 = 8. Grown at the
    // bottom, its lower side stays at 8 + 48 = 56, so y becomes 56 - 96 = -40, outside the slot;
    // at the top y stays 8. Lengthwise it grows about its middle: 200 - 360 / 2 = 20.
    for (const Case& c :
         std::vector<Case>{{ViewEdge::bottom, {50, 0, 300, 64}, {50, 8, 300, 48}, {20, -40, 360, 96}},
                           {ViewEdge::top, {50, 0, 300, 64}, {50, 8, 300, 48}, {20, 8, 360, 96}},
                           {ViewEdge::leading, {0, 50, 64, 300}, {8, 50, 48, 300}, {8, 20, 96, 360}},
                           {ViewEdge::trailing, {0, 50, 64, 300}, {8, 50, 48, 300}, {-40, 20, 96, 360}}}) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        const bool vertical = c.edge == ViewEdge::leading || c.edge == ViewEdge::trailing;
        EXPECT_EQ(StripPose::presentedStripFrame(c.slot, 48, resting, vertical, c.edge), c.rest);
        const ViewRect grown = StripPose::presentedStripFrame(c.slot, 48, magnified, vertical, c.edge);
        EXPECT_EQ(grown, c.grown);
        // The icon inside it still rests on the same line.
        const ViewRect icon = StripPose::iconRect(geometry(c.edge), {0, 0, grown.w, grown.h}, 0, 96, 96);
        const ViewRect restIcon = StripPose::iconRect(geometry(c.edge), {0, 0, c.rest.w, c.rest.h}, 0, 48, 48);
        // Icon rectangles are relative to the strip's frame, so the frame's origin is added before
        // comparing. At the bottom that gives -40 + 96 = 56 against 8 + 48 = 56.
        switch (c.edge) {
            case ViewEdge::bottom: EXPECT_EQ(grown.y + icon.bottom(), c.rest.y + restIcon.bottom()); break;
            case ViewEdge::top: EXPECT_EQ(grown.y + icon.y, c.rest.y + restIcon.y); break;
            case ViewEdge::leading: EXPECT_EQ(grown.x + icon.x, c.rest.x + restIcon.x); break;
            case ViewEdge::trailing: EXPECT_EQ(grown.x + icon.right(), c.rest.x + restIcon.right()); break;
        }
    }
}

TEST(StripPose, TheLayerPoseDecision) {
    struct Case {
        const char* name;
        LayerPoseFacts facts;
        bool expected;
    };
    LayerPoseFacts hovering;
    hovering.hoverEnvelope = true;
    hovering.pointerPresent = true;
    // Starts from a copy of the case that shows faces, so a row tells what its own change does to
    // the decision.
    const auto with = [&](auto change) {
        LayerPoseFacts f = hovering;
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"magnifying under the pointer", hovering, true},
        {"no hover envelope", with([](auto& f) { f.hoverEnvelope = false; }), false},
        {"a screen reader", with([](auto& f) { f.assistiveTechnology = true; }), false},
        {"a press tracked", with([](auto& f) { f.interactionDepth = 1; }), false},
        {"explicit editing", with([](auto& f) { f.explicitEditing = true; }), false},
        {"a press delivered", with([](auto& f) { f.interactionEvent = true; }), false},
        {"a selection holds the hover", with([](auto& f) { f.holdersPresent = true; }), false},
        {"a context menu without a pointer", with([](auto& f) {
             // An open context menu makes up for the missing pointer and keeps the faces; a
             // running clock does the same in the next row.
             f.pointerPresent = false;
             f.contextMenuOpen = true;
         }),
         true},
        {"easing out", with([](auto& f) {
             f.pointerPresent = false;
             f.clockRunning = true;
         }),
         true},
        {"a resize preview while pressed", with([](auto& f) {
             // The preview outranks the tracked press, which on its own rules out faces in an
             // earlier row.
             f.resizePreview = true;
             f.interactionDepth = 1;
         }),
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(StripPose::layerPose(c.facts), c.expected) << c.name;
}

TEST(StripPose, ReachingACellAlongTheStrip) {
    // The empty slot keeps its place, so the last rectangle is reported as index 2 and not 1.
    const std::vector<std::optional<zavorovu::Rect>> rects{zavorovu::Rect{0, 0, 48, 48}, std::nullopt,
                                                           zavorovu::Rect{52, 0, 48, 48}};
    // The last rectangle ends at x = 100. With 4 as the final argument 105 is still reached and
    // 107 is not; raising it to 10 brings in 109. The argument widens the reach but is not itself
    // the exact limit.
    EXPECT_EQ(StripPose::nearest(rects, {105, 10}, false, 4), std::optional<std::size_t>(2));
    EXPECT_EQ(StripPose::nearest(rects, {107, 10}, false, 4), std::nullopt);
    EXPECT_EQ(StripPose::nearest(rects, {109, 10}, false, 10), std::optional<std::size_t>(2));
    // x = 50 is 2 points past the end of the first rectangle and 2 points before the start of the
    // last.
    EXPECT_EQ(StripPose::nearest(rects, {50, 10}, false, 4), std::optional<std::size_t>(0)) << "ties keep the first";
    // On a vertical strip y is what counts. Both rectangles span 0 to 48 there, so this is a tie
    // as well.
    EXPECT_EQ(StripPose::nearest(rects, {10, 20}, true, 4), std::optional<std::size_t>(0));
}

// Keeps the input as a field, so that a test can adjust it before update() sends it along with a
// pose of the test's choosing. The anchorRect hook returns the same anchor for whichever cell is
// asked about.
struct PoseHarness {
    int names = 0;
    std::optional<ViewRect> anchor = ViewRect{10, 5, 28, 28};
    std::unique_ptr<StripModel> strip;
    DockStripInput input;

    explicit PoseHarness(std::vector<DockRenderedItem> items, ViewEdge edge = ViewEdge::bottom) {
        StripHooks hooks;
        hooks.refreshNames = [this] { ++names; };
        hooks.anchorRect = [this](const StripCell&) { return anchor; };
        strip = std::make_unique<StripModel>(hooks);
        input = stripInput(std::move(items));
        input.edge = edge;
        // The input holds edge and vertical separately, so they have to be kept in agreement here.
        input.vertical = edge == ViewEdge::leading || edge == ViewEdge::trailing;
    }
    void update(const MagnifiedStrip& pose) { strip->update(contents(input), pose); }
};

// An item is its centre measured from the strip's middle, its length and its scale. The default
// size of 400 by 80 matches the bounds the tests set, which puts the middle at x = 200.
MagnifiedStrip pose(std::vector<MagnifiedItem> items, double length = 400, double cross = 80) {
    MagnifiedStrip result;
    result.items = std::move(items);
    result.length = length;
    result.crossSize = cross;
    return result;
}

TEST(StripPose, APassPlacesCellsDotsAndNames) {
    PoseHarness h({stripEntry(1), stripEntry(2)});
    h.update(pose({{0, 60, 1.25}, {100, 48, 1}}));
    h.strip->bounds = {0, 0, 400, 80};
    // Offsets are keyed by entry id and move a cell along the strip: 200 + 100 - 48 / 2 = 276, and
    // 20 more gives 296.
    h.strip->dragOffsets[h.strip->cells()[1]->entry.id] = 20;
    h.strip->applyPresentationPose(true);
    const auto& cells = h.strip->cells();
    EXPECT_EQ(cells[0]->frame, (ViewRect{170, 20, 60, 60}));
    EXPECT_EQ(cells[1]->frame, (ViewRect{296, 32, 48, 48})) << "moved by its drag offset";
    EXPECT_FALSE(cells[0]->needsCalibration);
    const double o = h.strip->poseGeometry()->indicatorOffset;
    // The sum is 9.5 - 0.5 * 12.3 = 3.35, so the first dot's centre is at y = 81.35, just beyond
    // the strip's 80 points.
    EXPECT_DOUBLE_EQ(o, 7 + 2.5 - 0.5 * (7 + 0.5 + 4.8)) << "beyond the icon by the padding's share";
    EXPECT_EQ(cells[0]->indicatorCenter, (StripPoint{200, 78 + o}));
    EXPECT_EQ(h.names, 1);
    EXPECT_EQ(h.strip->poseApplications(), 1);

    h.strip->applyPresentationPose(false);
    h.strip->applyPresentationPose(true);
    EXPECT_EQ(h.strip->poseApplications(), 1) << "nothing changed and nothing to calibrate";
    // A pending calibration justifies a pass only if the caller allows calibrating: with false the
    // mark has to wait, with true the pass runs although the pose is the same.
    cells[0]->needsCalibration = true;
    h.strip->applyPresentationPose(false);
    EXPECT_EQ(h.strip->poseApplications(), 1);
    h.strip->applyPresentationPose(true);
    EXPECT_EQ(h.strip->poseApplications(), 2);
}

TEST(StripPose, ADepartingIconShrinksWhereItWouldBeMagnified) {
    PoseHarness h({stripEntry(1)});
    h.update(pose({{0, 48, 1}}));
    h.strip->bounds = {0, 0, 400, 80};
    const std::string id = h.strip->cells()[0]->entry.id;
    // The first number is the magnification and the second the shrinking: 48 * 1.5 = 72, and 72 *
    // 0.5 = 36. Centred, the small square lies 18 points inside the large one, at 164 + 18 = 182
    // and 8 + 18 = 26. The last two numbers are the opacities of the icon and its dot.
    h.strip->departure = StripModel::Departure{id, 1.5, 0.5, 0.8, 0.6};
    h.strip->applyPresentationPose(false);
    const StripCell& cell = *h.strip->cells()[0];
    // The 72-point magnified square (164, 8) holds a 36-point one at its centre.
    EXPECT_EQ(cell.frame, (ViewRect{182, 26, 36, 36}));
    EXPECT_EQ(cell.visual.opacity, 0.8);
    EXPECT_EQ(cell.indicatorOpacity, 0.6);
    EXPECT_EQ(cell.indicatorCenter, (StripPoint{200, 78 + h.strip->poseGeometry()->indicatorOffset}))
        << "the dot stays under the resting icon";

    // At so small a scale the icon is made fully transparent, whatever opacity the departure
    // carries.
    h.strip->departure->scale = 0.01;
    // Editing the departure in place tells the model nothing. Without a new generation the pass
    // would be skipped as unchanged and the opacity would stay at 0.8.
    ++h.strip->layoutGeneration;
    h.strip->applyPresentationPose(false);
    EXPECT_EQ(h.strip->cells()[0]->visual.opacity, 0);
}

// Dividing by a size of zero leaves infinity or NaN behind; this looks for both in each of the
// four numbers.
bool finite(const ViewRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// A fit may hand over a length of 0 for an item; a cell of no size has no scale, and
// presenting it would divide by nothing.
TEST(StripPose, ACellWithoutAPositiveBaseSizeIsSkipped) {
    PoseHarness h({stripEntry(1), stripEntry(2)});
    zavorovu::DockContentFit fit;
    fit.style = h.input.dock.style;
    fit.lengths = {0, 48};
    // The 0 leaves the first cell without extent along the strip. The second is ordinary, so the
    // pass has to carry on after skipping its neighbour.
    h.input.fit = fit;
    h.update(pose({{-30, 0, 1}, {30, 48, 1}}));
    h.strip->bounds = {0, 0, 400, 80};
    h.strip->directPresentation = true;
    h.strip->presentedScreenFrame = zavorovu::Rect{0, 0, 400, 80};
    // Both cells get a face, so that a missing presentation on the first is due to its size and
    // not to a missing face.
    for (const auto& cell : h.strip->cells()) cell->setVisual(std::make_shared<int>(0), VisualKey{}, 12);
    h.strip->applyPresentationPose(true);

    const StripCell& empty = *h.strip->cells()[0];
    // A skipped cell keeps its defaults: no presented rectangle, no dot and no remembered scale.
    EXPECT_EQ(empty.presentedRect, (ViewRect{}));
    EXPECT_FALSE(empty.indicatorCenter);
    EXPECT_FALSE(empty.visual.lastScale);
    EXPECT_TRUE(finite(empty.frame));
    const StripCell& placed = *h.strip->cells()[1];
    // The usual placement: 200 + 30 - 48 / 2 = 206 and 80 - 48 = 32.
    EXPECT_EQ(placed.frame, (ViewRect{206, 32, 48, 48}));
    EXPECT_TRUE(placed.indicatorCenter);
}

TEST(StripPose, MaterializingTurnsFacesBackIntoViews) {
    PoseHarness h({stripEntry(1)});
    // Hooks are handed over at construction, so other hooks need another model; it replaces the
    // harness's own before the first update. The facts returned here are the ones for which
    // layerPose chooses faces.
    StripHooks hooks;
    hooks.layerPoseFacts = [] {
        LayerPoseFacts f;
        f.hoverEnvelope = true;
        f.pointerPresent = true;
        return f;
    };
    h.strip = std::make_unique<StripModel>(hooks);
    h.update(pose({{0, 60, 1.25}}));
    h.strip->directPresentation = true;
    h.strip->presentedScreenFrame = zavorovu::Rect{0, 0, 400, 80};
    h.strip->cells()[0]->setVisual(std::make_shared<int>(0), VisualKey{}, 12);
    h.strip->applyPresentationPose(false);
    EXPECT_TRUE(h.strip->isShowingLayerPose);
    EXPECT_TRUE(h.strip->cells()[0]->usesLayerPose);
    // While the face is shown, the view's frame stays at the unscaled base size at the origin; the
    // magnified place is not written to it.
    EXPECT_EQ(h.strip->cells()[0]->frame, (ViewRect{0, 0, 48, 48}));

    // A press that begins tracking brings the views back at once, with no further pass by the
    // caller. The view then gets the magnified place: 200 - 60 / 2 = 170 and 80 - 60 = 20.
    h.strip->trackingBegan();
    EXPECT_FALSE(h.strip->cells()[0]->usesLayerPose);
    EXPECT_EQ(h.strip->cells()[0]->frame, (ViewRect{170, 20, 60, 60}));
    EXPECT_EQ(h.strip->cells()[0]->hostAlpha, 1);
}

TEST(StripPose, HiddenCellsWhileDragged) {
    PoseHarness h({stripEntry(1), stripEntry(2)});
    h.update(pose({{-30, 48, 1}, {30, 48, 1}}));
    h.strip->bounds = {0, 0, 400, 80};
    // The dragged entry stays in the list, so its cell still exists and is merely hidden by the
    // pass.
    h.strip->dragEntryID = h.strip->cells()[1]->entry.id;
    h.strip->applyPresentationPose(false);
    EXPECT_FALSE(h.strip->cells()[0]->hidden);
    EXPECT_TRUE(h.strip->cells()[1]->hidden);
    h.strip->dragEntryID.reset();
    // Clearing dragEntryID is a plain field change that raises no generation. Without this line
    // the next pass would be skipped and the cell would stay hidden.
    ++h.strip->layoutGeneration;
    h.strip->applyPresentationPose(false);
    EXPECT_FALSE(h.strip->cells()[1]->hidden);
}

}  // namespace
}  // namespace veskadock
