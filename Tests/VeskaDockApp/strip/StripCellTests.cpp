/*
 * Exercises a single strip cell through its own calls, then the dimming that the strip model
 * shares out among cells. A cell is calibrated by alignContent, which fits the icon to one side,
 * and placed by place, which picks views or a face layer to show it; presentedAnchorFrame combines
 * both results into a screen rectangle. The face keys decide whether a drawn picture can stand for
 * another state. The last tests follow the scrims through image changes, closing and the handover
 * of a press between two cells.
 */
#include "VeskaDock/strip/StripCell.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;

std::shared_ptr<const void> image() { return std::make_shared<int>(1); }

// The base size is 48 by 48. With an image, the margin of 12 on each side makes the face 48 + 2 *
// 12 = 72 points wide, which the scale and scrim checks rely on.
StripCell mountedCell(bool withImage) {
    StripCell cell(stripEntry(1), {48, 48});
    cell.mounted = true;
    if (withImage) cell.setVisual(image(), VisualKey{}, 12);
    return cell;
}

TEST(StripCell, PresentedByItsViewsOrByItsFace) {
    struct Case {
        const char* name;
        // These four flags go into the cell; the fields after them are what place must produce.
        bool image, mounted, layerPose, menuArtwork;
        bool usesLayerPose, visualShown;
        double alpha;
    };
    // A layer pose is used only when it is asked for and the cell has an image and is mounted;
    // failing one of these, the views show at full alpha. Menu artwork hides both the face and the
    // views, yet leaves the choice of pose as it was.
    for (const Case& c : std::vector<Case>{{"layer pose", true, true, true, false, true, true, 0},
                                           {"no image", false, true, true, false, false, false, 1},
                                           {"not mounted", true, false, true, false, false, false, 1},
                                           {"views", true, true, false, false, false, false, 1},
                                           {"menu artwork over a layer pose", true, true, true, true, true, false, 0},
                                           {"menu artwork over the views", true, true, false, true, false, false, 0}}) {
        SCOPED_TRACE(c.name);
        StripCell cell = mountedCell(c.image);
        cell.mounted = c.mounted;
        cell.place({10, 0, 96, 96}, c.layerPose, std::nullopt, c.menuArtwork);
        EXPECT_EQ(cell.usesLayerPose, c.usesLayerPose);
        EXPECT_EQ(cell.visual.artworkVisible, c.visualShown);
        EXPECT_EQ(cell.hostAlpha, c.alpha);
        EXPECT_EQ(cell.presentedRect, (ViewRect{10, 0, 96, 96}));
    }
}

TEST(StripCell, ScaledByItsFrameOrItsFaceLayer) {
    StripCell views = mountedCell(false);
    // Without a layer pose the frame takes the new size while the bounds keep the base size, so 96
    // over 48 scales the content by 2. A presented rect passed in replaces the frame as the
    // reported one.
    views.place({0, 0, 96, 96}, false, ViewRect{1, 2, 3, 4}, false);
    EXPECT_EQ(views.frame, (ViewRect{0, 0, 96, 96}));
    EXPECT_EQ(views.bounds, (ViewRect{0, 0, 48, 48}));
    EXPECT_EQ(views.presentedRect, (ViewRect{1, 2, 3, 4}));

    StripCell face = mountedCell(true);
    // The margin scales with the icon: 12 * 2 = 24 on each side, so the layer must cover 96 + 48 =
    // 144 points, and 144 / 72 gives the scale of 2.
    face.place({0, 0, 96, 96}, true, std::nullopt, false);
    EXPECT_EQ(face.frame, (ViewRect{0, 0, 48, 48})) << "the frame stays";
    EXPECT_EQ(face.visual.imageSize, (ViewSize{72, 72}));
    EXPECT_EQ(face.visual.lastCenter, (StripPoint{48, 48}));
    EXPECT_EQ(face.visual.lastScale, (ViewSize{2, 2})) << "96 grown by 24 on each side over 72";

    // Placing the face where it already stands must not write to the layer again, so both counters
    // stay at 1.
    face.place({0, 0, 96, 96}, true, std::nullopt, false);
    EXPECT_EQ(face.visual.positionWrites, 1);
    EXPECT_EQ(face.visual.transformWrites, 1);

    // A layer without an image records no position.
    ArtworkLayer empty;
    empty.place({0, 0, 10, 10});
    EXPECT_FALSE(empty.lastCenter);
}

TEST(StripCell, CalibrationPutsTheIconAgainstItsSide) {
    struct Case {
        ViewEdge side;
        StripPoint shift;
    };
    const ViewRect anchor{10, 5, 28, 28};
    // The icon goes flush to its side and is centred on the other axis. For the bottom, y becomes
    // 48 - 28 = 20, a shift of 15 from 5; x is already centred at (48 - 28) / 2 = 10. For the
    // leading side, x goes from 10 to 0 and y from 5 to the centred 10.
    for (const Case& c : std::vector<Case>{{ViewEdge::bottom, {0, 15}},
                                           {ViewEdge::top, {0, -5}},
                                           {ViewEdge::leading, {-10, 5}},
                                           {ViewEdge::trailing, {10, 5}}}) {
        StripCell cell = mountedCell(false);
        EXPECT_TRUE(cell.alignContent(c.side, anchor));
        EXPECT_EQ((StripPoint{cell.hostFrame.x, cell.hostFrame.y}), c.shift);
        EXPECT_FALSE(cell.needsCalibration);
        EXPECT_EQ(cell.calibratedRect, (ViewRect{anchor.x + c.shift.x, anchor.y + c.shift.y, 28, 28}));
        EXPECT_EQ(cell.hostAnchorRect, anchor);
        EXPECT_FALSE(cell.alignContent(c.side, anchor)) << "nothing pending";
    }
    StripCell pending = mountedCell(false);
    // An anchor of zero width is refused and the calibration stays pending, so a later call with a
    // usable rect can still do it.
    EXPECT_FALSE(pending.alignContent(ViewEdge::bottom, {0, 0, 0, 10}));
    EXPECT_TRUE(pending.needsCalibration);
}

TEST(StripCell, ThePresentedAnchorFrame) {
    StripCell cell = mountedCell(false);
    cell.alignContent(ViewEdge::bottom, {10, 5, 28, 28});
    cell.place({100, 0, 96, 96}, false, std::nullopt, false);
    // The doubled icon lies at (120, 40) in the strip, counted from the top. On screen x is 1000 +
    // 120; the top edge is 50 + 200 = 250, and going down 40 + 56 = 96 reaches the icon's lower
    // edge.
    cell.screenFrame = [] { return std::optional(zavorovu::Rect{1000, 50, 400, 200}); };
    // The icon (10, 20, 28, 28) doubled into the presented rect, then flipped.
    EXPECT_EQ(cell.presentedAnchorFrame(), (zavorovu::Rect{1120, 250 - 96, 56, 56}));
    cell.screenFrame = nullptr;
    EXPECT_FALSE(cell.presentedAnchorFrame());
    // A base width of 0 leaves no scale to work out, so there is no frame even when the caller
    // supplies its own conversion.
    cell.baseSize = {0, 48};
    EXPECT_FALSE(cell.presentedAnchorFrame([](const ViewRect&) { return zavorovu::Rect{}; }));
}

TEST(StripCell, FaceKeys) {
    VisualKey a;
    a.size = {48, 48};
    VisualKey b = a;
    b.size = {64, 64};
    b.layoutScale = 2;
    EXPECT_FALSE(a == b);
    // Size and layout scale make two keys unequal without making them different faces; the dark
    // flag and the thumbnail do make a different face.
    EXPECT_TRUE(a.sameFace(b));
    b.dark = true;
    EXPECT_FALSE(a.sameFace(b));
    int thumbnail = 0;
    VisualKey c = a;
    c.thumbnail = &thumbnail;
    EXPECT_FALSE(a.sameFace(c));
}

// The cache draws a stack's picture again as each of its pictures comes and lets the old
// one go; the new one may be allocated where the old one was. The key of the face drawn
// from the old one holds it, so the new one never passes for it.
TEST(StripCell, AFaceKeyHoldsThePictureItWasDrawnFrom) {
    auto picture = std::make_shared<const int>(0);
    VisualKey shown;
    shown.artwork = picture;
    // The weak pointer only watches the picture. Once the local owner is reset, it stays alive
    // solely because the key owns a share.
    const std::weak_ptr<const int> drawnFrom = picture;
    picture.reset();
    EXPECT_FALSE(drawnFrom.expired());
    VisualKey next = shown;
    // Both pictures hold 0, so they can differ only by identity, not by content.
    next.artwork = std::make_shared<const int>(0);
    EXPECT_FALSE(shown == next);
}

TEST(StripCell, ClosingForgetsTheFaceAndTheWiring) {
    StripCell cell = mountedCell(true);
    cell.menuDimmed = true;
    cell.wiring.enabled = true;
    cell.reaches = [](zavorovu::Point) { return true; };
    cell.close();
    EXPECT_TRUE(cell.closed);
    EXPECT_FALSE(cell.menuDimmed);
    EXPECT_FALSE(cell.hasImage());
    EXPECT_FALSE(cell.wiring.enabled);
    EXPECT_FALSE(cell.reaches);
    // The radius follows the shorter side: 0.225 * 20 = 4.5.
    EXPECT_EQ(StripCellGeometry::scrimRadius({0, 0, 40, 20}), 4.5);
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

TEST(StripCellDimming, ScrimsFollowTheDimmingAndTheImage) {
    StripCell cell(testing::stripEntry(1), {48, 48});
    cell.mounted = true;
    cell.alignContent(ViewEdge::bottom, {10, 5, 28, 28});
    cell.menuDimmed = true;
    cell.updateDimming();
    ASSERT_EQ(cell.dimLayers.size(), 1u);
    // With no image a single unmasked scrim covers the anchor rect as it was passed in, not the
    // shifted one, because the scrim sits inside the host that carries the shift.
    EXPECT_EQ(cell.dimLayers[0], (Scrim{Scrim::Host::host, {10, 5, 28, 28}, false, 0.225 * 28}));

    cell.setVisual(std::make_shared<int>(2), VisualKey{}, 12);
    ASSERT_EQ(cell.dimLayers.size(), 3u) << "a new image while dimmed masks the scrims with it";
    for (const Scrim& scrim : cell.dimLayers) EXPECT_TRUE(scrim.masked);
    // The last scrim covers the face with its margin: it starts at -12 and measures 72.
    EXPECT_EQ(cell.dimLayers[2].frame, (ViewRect{-12, -12, 72, 72}));

    // Either kind of dimming is enough to keep the scrims.
    cell.menuDimmed = false;
    cell.dropDimmed = true;
    cell.updateDimming();
    EXPECT_EQ(cell.dimLayers.size(), 3u);
    cell.close();
    EXPECT_TRUE(cell.dimLayers.empty());
}

TEST(StripCellDimming, OnePressedCellAtATime) {
    int rims = 0;
    StripHooks hooks;
    hooks.pressedIconChanged = [&] { ++rims; };
    StripModel strip(hooks);
    const DockStripInput in = testing::stripInput({testing::stripEntry(1), testing::stripEntry(2)});
    strip.update(testing::contents(in), testing::restingPose(in));
    strip.bounds = {0, 0, 100, 48};
    const auto a = strip.cells()[0], b = strip.cells()[1];

    strip.setMenuDimmed(true, a);
    EXPECT_EQ(strip.menuPressedCell.lock(), a);
    EXPECT_TRUE(a->menuDimmed);
    EXPECT_FALSE(a->dimLayers.empty());
    // Pressing the second cell releases the first without a separate call, which keeps a single
    // cell dimmed.
    strip.setMenuDimmed(true, b);
    EXPECT_EQ(strip.menuPressedCell.lock(), b);
    EXPECT_FALSE(a->menuDimmed);
    EXPECT_TRUE(a->dimLayers.empty());
    EXPECT_TRUE(b->menuDimmed);
    const auto generation = strip.layoutGeneration;
    // A late release from a cell that has lost the press must not disturb the current one. The
    // count of 2 comes from the two presses alone, so the handover from one cell to the other was
    // reported once.
    strip.setMenuDimmed(false, a);
    EXPECT_EQ(strip.layoutGeneration, generation) << "not the pressed cell";
    EXPECT_EQ(rims, 2);
    strip.setMenuDimmed(false, b);
    EXPECT_FALSE(strip.menuPressedCell.lock());
    EXPECT_FALSE(b->menuDimmed);
}

}  // namespace
}  // namespace veskadock
