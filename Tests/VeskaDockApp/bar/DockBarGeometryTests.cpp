/*
 * Checks the arithmetic that places a Dock bar: its plate, corner radius, controls and icon strip,
 * the room magnification needs, and which points answer the pointer. Each test feeds plain values
 * to the geometry functions and compares the results, with no view or window involved. ViewRect
 * counts y downwards from the top and Rect counts it upwards on the screen, so the same bottom
 * plate sits at y 40 in one and y 0 in the other. Several tests change one input struct step by
 * step, so the order of their lines matters.
 */
#include "VeskaDock/bar/DockBarGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veskadock {
namespace {

using namespace DockBarGeometry;
using zavorovu::Edge;
using zavorovu::Rect;

TEST(DockBarGeometry, ThePlateInTheLogicalRectangle) {
    // Every plate lies against its screen edge, so icons magnify away from it.
    EXPECT_EQ(plate({0, 0, 400, 100}, 60, false, Edge::bottom), (ViewRect{0, 40, 400, 60}))
        << "a bottom Dock: the bottom crossSize of a taller rectangle";
    EXPECT_EQ(plate({0, 0, 400, 100}, 60, false, Edge::top), (ViewRect{0, 0, 400, 60}));
    EXPECT_EQ(plate({0, 0, 100, 400}, 60, true, Edge::right), (ViewRect{40, 0, 60, 400}));
    EXPECT_EQ(plate({0, 0, 100, 400}, 60, true, Edge::left), (ViewRect{0, 0, 60, 400}));

    const ViewRect p{0, 0, 400, 60};
    EXPECT_EQ(plateView(p, std::nullopt, false, std::nullopt, false), p);
    // Only the length comes from the envelope: x and w become -50 and 500, while y and h stay 0
    // and 60. The column below swaps the two directions.
    EXPECT_EQ(plateView(p, ViewRect{-50, -80, 500, 180}, false, std::nullopt, false), (ViewRect{-50, 0, 500, 60}))
        << "spans the envelope along the bar";
    EXPECT_EQ(plateView({0, 0, 60, 400}, ViewRect{-80, -50, 180, 500}, false, std::nullopt, true),
              (ViewRect{0, -50, 60, 500}));
    // With the third argument set, the plate takes the envelope in both directions. A frame passed
    // as the fourth argument then wins over a newer envelope, so -50 stays although the envelope
    // has moved to -60.
    EXPECT_EQ(plateView(p, ViewRect{-50, -80, 500, 180}, true, std::nullopt, false), (ViewRect{-50, -80, 500, 180}));
    EXPECT_EQ(plateView(p, ViewRect{-60, -90, 520, 190}, true, ViewRect{-50, -80, 500, 180}, false),
              (ViewRect{-50, -80, 500, 180}))
        << "a floating Dock keeps its first enlarged frame";
}

TEST(DockBarGeometry, PlateRadii) {
    // The radius of 6 holds only while half the shorter side is at least as large: a side of 10
    // brings it down to 5.
    EXPECT_EQ(plateRadius({0, 0, 400, 60}, true), 6);
    EXPECT_EQ(plateRadius({0, 0, 400, 10}, true), 5) << "a thin notch";
    EXPECT_DOUBLE_EQ(plateRadius({0, 0, 400, 60}, false), 18);
    EXPECT_EQ(plateRadius({0, 0, std::numeric_limits<double>::quiet_NaN(), 60}, false), 0) << "not finite";
}

TEST(DockBarGeometry, ScreenFrames) {
    const Rect base{100, 0, 400, 100};
    EXPECT_EQ(plateScreenFrame(base, 60, false, Edge::bottom), (Rect{100, 0, 400, 60}));
    EXPECT_EQ(plateScreenFrame(base, 60, false, Edge::top), (Rect{100, 40, 400, 60}));
    EXPECT_EQ(plateScreenFrame({0, 0, 100, 400}, 60, true, Edge::right), (Rect{40, 0, 60, 400}));
    // The inner rectangle counts y from the outer one's top, so its screen y is 40 + 60 - 5 - 30 =
    // 65.
    EXPECT_EQ(toScreen({100, 40, 400, 60}, {10, 5, 20, 30}), (Rect{110, 65, 20, 30}));
    zavorovu::DockStyle s;
    s.thickness = 80;
    s.iconSize = 48;
    s.padding = 8;
    // (80 - 48) / 2 - 8 - 0.5 leaves 7.5. With a thickness of 40 the same sum is negative, and the
    // inset stops at 0.
    EXPECT_DOUBLE_EQ(stripCrossInset(s), 7.5);
    s.thickness = 40;
    EXPECT_EQ(stripCrossInset(s), 0);
}

TEST(DockBarGeometry, ControlsAndTheStripAlongTheBar) {
    AlongInputs in;
    in.plate = {400, 60};
    in.style.padding = 8;
    in.style.spacing = 4;
    in.style.thickness = 60;
    in.style.iconSize = 48;
    in.poseLength = 200;
    in.poseCrossSize = 48;
    in.chrome[int(ChromeRole::leadingGrip)] = ViewSize{10, 40};
    in.chrome[int(ChromeRole::trailingGrip)] = ViewSize{10, 40};
    // Grips, gaps and strip take 10 + 4 + 200 + 4 + 10 = 228 of the 400, and half of the remaining
    // 172 puts the leading grip at 86. The strip follows at 86 + 10 + 4 = 100.
    AlongLayout l = alongTheBar(in);
    EXPECT_EQ(l.chrome[int(ChromeRole::leadingGrip)], (ViewRect{86, 8.5, 10, 40})) << "centred in the free room";
    EXPECT_EQ(l.strip, (ViewRect{100, 8.5, 200, 48}));
    EXPECT_EQ(l.chrome[int(ChromeRole::trailingGrip)], (ViewRect{304, 8.5, 10, 40}));
    EXPECT_FALSE(l.chrome[int(ChromeRole::collapse)]) << "no host, no room";

    in.edge = Edge::top;
    EXPECT_EQ(alongTheBar(in).strip.y, 60 - 8 - 0.5 - 48);
    in.edge = Edge::bottom;
    in.fullWidth = true;
    in.fullAlignment = 0;
    in.poseOffset = 10;
    EXPECT_EQ(alongTheBar(in).chrome[int(ChromeRole::leadingGrip)]->x, 14) << "a full-width Dock at its alignment";

    // The copy inherits the changes made so far, including the pose offset of 10, so whatever
    // differs for a column has to be set again here.
    AlongInputs column = in;
    column.fullWidth = false;
    column.vertical = true;
    column.edge = Edge::right;
    column.plate = {60, 400};
    column.chrome[int(ChromeRole::leadingGrip)] = ViewSize{40, 10};
    column.chrome[int(ChromeRole::trailingGrip)].reset();
    l = alongTheBar(column);
    // Without a trailing grip the content is 10 + 4 + 200 = 214 long, so it starts at (400 - 214)
    // / 2 = 93. The inherited pose offset has no part in this, since the column isn't full width.
    EXPECT_EQ(l.chrome[int(ChromeRole::leadingGrip)], (ViewRect{12, 93, 40, 10}));
    EXPECT_EQ(l.strip, (ViewRect{60 - 8 - 0.5 - 48, 107, 48, 200}));
}

// A magnified strip keeps the side of its icons that faces the screen edge where it rests,
// so that the icons grow away from the edge on every side.
TEST(DockBarGeometry, AMagnifiedStripGrowsAwayFromItsEdge) {
    struct Case {
        Edge edge;
        bool vertical;
        ViewRect resting;  // the strip of the resting pose (cross size 48)
    };
    for (const Case& c : std::vector<Case>{{Edge::bottom, false, {100, 8.5, 200, 48}},
                                           {Edge::top, false, {100, 60 - 8 - 0.5 - 48, 200, 48}},
                                           {Edge::left, true, {8.5, 100, 48, 200}},
                                           {Edge::right, true, {60 - 8 - 0.5 - 48, 100, 48, 200}}}) {
        SCOPED_TRACE(int(c.edge));
        AlongInputs in;
        in.plate = c.vertical ? ViewSize{60, 400} : ViewSize{400, 60};
        in.style.padding = 8;
        in.style.spacing = 4;
        in.style.thickness = 60;
        in.style.iconSize = 48;
        in.vertical = c.vertical;
        in.edge = c.edge;
        in.poseLength = 200;
        in.poseCrossSize = 48;
        // The resting place must be right first, because the comparisons below take their fixed
        // side from it.
        ASSERT_EQ(alongTheBar(in).strip, c.resting);
        in.poseCrossSize = 96;
        // At the bottom edge the strip rests from y 8.5 to 56.5. Doubled to 96 it still ends at
        // 56.5, so it starts at -39.5, outside the plate.
        const ViewRect grown = alongTheBar(in).strip;
        EXPECT_EQ(c.vertical ? grown.w : grown.h, 96);
        switch (c.edge) {
            case Edge::bottom: EXPECT_EQ(grown.bottom(), c.resting.bottom()); break;
            case Edge::top: EXPECT_EQ(grown.top(), c.resting.top()); break;
            case Edge::left: EXPECT_EQ(grown.left(), c.resting.left()); break;
            case Edge::right: EXPECT_EQ(grown.right(), c.resting.right()); break;
            case Edge::floating: break;
        }
    }
}

TEST(DockBarGeometry, HowFarAMagnifiedBarGrows) {
    zavorovu::DockStyle s;
    s.iconSize = 48;
    s.magnificationScale = 2.5;
    // Across the bar an icon gains 48 * (2.5 - 1) = 72. Along the bar the gain is a multiple of
    // that and covers both ends together.
    EXPECT_EQ(growth(s, false), (Growth{72, 2 * 1.9318516525781368 * 72}));
    EXPECT_DOUBLE_EQ(growth(s, false).along, 278.1866379712517);
    EXPECT_EQ(growth(s, true).along, 0) << "full width";
    s.magnificationScale = 6;
    EXPECT_EQ(growth(s, false).cross, 144) << "capped at 4";
    s.magnificationScale = 0.5;
    // A scale below 1 counts as no growth, not as a negative one that would shrink the window.
    EXPECT_EQ(growth(s, false), (Growth{0, 0}));

    s.magnificationScale = 2;
    const Rect resting{300, 0, 400, 60};
    const Rect frame =
        maximumWindowFrame({310.5, 0, 380, 60}, resting, {0, 0, 1000, 800}, s, false, false, Edge::bottom);
    EXPECT_EQ(frame.minY(), -2);
    EXPECT_EQ(frame.maxY(), 60 + 48 + 2) << "grown away from the bottom edge";
    // At scale 2 the growth along the bar is about 185, so each end gains nearly 93 plus the
    // margin of 2. Both x and width must come out whole.
    EXPECT_LT(frame.minX(), resting.minX() - 90);
    EXPECT_EQ(frame.x, std::floor(frame.x));
    EXPECT_EQ(frame.w, std::floor(frame.w));
    const Rect without =
        maximumWindowFrame({310.5, 0, 380, 60}, Rect{0, 0, 0, 0}, {0, 0, 1000, 800}, s, true, false, Edge::bottom);
    // Full width adds nothing along the bar, so only the margin of 2 and the rounding act: 308.5
    // goes down to 308, 692.5 goes up to 693, and the width is 385.
    EXPECT_EQ(without, (Rect{308, -2, 385, 112})) << "an empty resting frame: around the frame itself";
}

TEST(DockBarGeometry, PointerQuestions) {
    StripFacts s;
    s.presentedScreenFrame = Rect{100, 0, 200, 80};
    s.presentedPlateScreenFrame = Rect{90, 0, 220, 60};
    // These rectangles are relative to the strip's frame with y downwards. On screen the first
    // icon covers x 100 to 160 and y 0 to 60, the second x 160 to 232 and y 0 to 72.
    s.visibleIconRects = {{0, 20, 60, 60}, {60, 8, 72, 72}};
    s.chromeFrames = {Rect{150, 0, 20, 80}};
    const zavorovu::Point icon{110, 30}, plate{95, 30}, above{110, 70}, chrome{160, 30}, away{500, 30};
    EXPECT_TRUE(containsHoverInput(s, plate, false));
    EXPECT_TRUE(containsHoverInput(s, {170, 70}, false)) << "a magnified icon above the plate";
    // The point is inside the strip's frame but above both the plate and the first icon, so the
    // frame alone doesn't count as hover.
    EXPECT_FALSE(containsHoverInput(s, above, false));
    EXPECT_TRUE(containsHoverInput(s, away, true)) << "the panel's surface";

    EXPECT_FALSE(asksReachedCell(s, icon, false)) << "a press on a magnified icon";
    EXPECT_FALSE(asksReachedCell(s, chrome, false)) << "a press on a control";
    // A cell is sought only for a point in the strip that neither an icon nor a control already
    // covers.
    EXPECT_TRUE(asksReachedCell(s, above, false));
    EXPECT_FALSE(asksReachedCell(s, above, true));

    EXPECT_TRUE(tracksCompositedHover(s, icon, true));
    EXPECT_FALSE(tracksCompositedHover(s, {165, 30}, true)) << "over an icon inside a control's frame";
    EXPECT_FALSE(tracksCompositedHover(s, icon, false));
}

}  // namespace
}  // namespace veskadock
