/*
 * Shows a real DockBarView in a simulated panel at each screen edge and checks that its reported
 * frames, its rendered pixels and its pointer answers agree. The fixture's show() brings a bar to
 * rest and magnify() then raises its first icon, so a test calls them in that order and reads
 * frames and pixels afterwards. Both settle pending work before they return. Frames are in screen
 * coordinates with y upwards, while widgets and images count y downwards from the top of the
 * envelope. The last test closes a magnified bar and checks that later calls leave it inert.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DockBarGeometry.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDockApp/artwork/ArtworkTestSupport.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

constexpr Rect kScreen{0, 0, 1440, 900};

// The bounds are inclusive and the slack absorbs rounding. A rectangle of zero size turns this
// into a test for a single point, which the tests below use.
bool inside(const Rect& outer, const Rect& inner, double slack = 0.01) {
    return inner.minX() >= outer.minX() - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.minY() >= outer.minY() - slack && inner.maxY() <= outer.maxY() + slack;
}

Point middle(const Rect& r) { return {r.midX(), r.midY()}; }

// Widget geometry is in whole pixels while the computed frames are doubles, so each value may
// differ by up to 1.
bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
}

// A bar shown in a panel: its logical frame at a screen edge, the view as large as the
// panel's hover envelope, icons from the simulated theme.
class DockBarPanelTest : public testing::Test {
protected:
    DockBarPanelTest() {
        cache.icons.setColor("red", QColor(220, 30, 30));
        // These paths must match the targets in inputsFor(), or the items would find no red icon
        // and the pixel checks would fail.
        for (int i = 0; i < 3; ++i) cache.icons.setSource("/apps/" + std::to_string(i) + ".desktop", {{}, "red"});
    }

    // Each call draws new ids for its three items, so two calls describe different items even for
    // the same edge. show() therefore calls it once and reuses the result.
    DockBarInputs inputsFor(Edge edge) {
        DockBarInputs in;
        in.dock.name = "Dock";
        in.dock.placement.edge = edge;
        in.dock.behavior.collapse = true;
        in.dock.style.magnification = true;
        in.dock.style.magnificationScale = 2;
        for (int i = 0; i < 3; ++i) {
            zavorovu::DockItem item;
            item.kind = zavorovu::ItemKind::app;
            item.target = "/apps/" + std::to_string(i) + ".desktop";
            item.id = uuids.next();
            in.items.push_back(item);
        }
        in.screen = DockBarRules::Screen{kScreen, kScreen};
        return in;
    }

    // The bar at rest in its envelope: returns the resting logical frame.
    Rect show(Edge edge) {
        view = std::make_unique<DockBarView>(scheduler, appearance, controls);
        view->setArtwork(cache.cache.get());
        DockBarInputs in = inputsFor(edge);
        view->setInputs(in);
        const double along = view->fit().barLength;
        const double across = DockBarRules::crossMeasures(view->fit().style, view->vertical()).content;
        Rect resting;
        // Screen y grows upwards, so a bottom bar starts at y 0 and a top bar at the screen height
        // less its thickness. The 400 and 300 keep the bar off the corners.
        switch (edge) {
            case Edge::bottom: resting = {400, 0, along, across}; break;
            case Edge::top: resting = {400, kScreen.h - across, along, across}; break;
            case Edge::left: resting = {0, 300, across, along}; break;
            case Edge::right: resting = {kScreen.w - across, 300, across, along}; break;
            case Edge::floating: break;
        }
        in.restingFrame = resting;
        view->setInputs(in);
        envelope = view->maximumWindowFrame(resting);
        // The view covers the whole envelope, not just the resting bar, so that magnified icons
        // have room to be painted. pixel() relies on this match.
        view->resize(int(envelope.w), int(envelope.h));
        frames.view = envelope;
        frames.logical = resting;
        frames.envelope = envelope;
        // The surface claims no point, so hover answers come from the bar's own plate, icons and
        // controls until a test replaces this function.
        frames.surfaceContains = [](Point) { return false; };
        // The flag is read through the fixture at the time of the call, so a test can change it
        // without handing the frames over again.
        frames.pointerPresent = [this] { return pointerPresent; };
        view->setPanel(frames);
        settle();
        return resting;
    }

    // The pose with the pointer over the first icon, presented as the coordinator does:
    // prepared, the panel's logical frame grown for it, then presented.
    zavorovu::MagnifiedStrip magnify(const Rect& resting, Edge edge) {
        const DockStripInput& input = *view->strip()->model().input();
        const MagnificationInputs m = magnificationInputs(input, false);
        const zavorovu::PreparedDockMagnification prepared(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                           m.lengthLimit);
        const double restingLength = prepared.resting.length;
        // The pointer position is measured from the middle of the resting strip. With cells of 48
        // and a resting length of 160, the middle of the first cell is at -80 + 24 = -56.
        const zavorovu::MagnifiedStrip pose = prepared.layout(-restingLength / 2 + m.lengths[0] / 2);
        pointerPresent = true;
        // The order matters: the pose is prepared, the panel's logical frame grows to fit it, and
        // only then is it presented. Presenting first would pair the larger icons with the resting
        // frame.
        view->prepareHoverPose(pose);
        frames.logical =
            zavorovu::DockMagnification::frame(resting, pose.length - restingLength, pose.offset,
                                               pose.crossSize - m.iconSize, view->vertical(), edge, kScreen);
        view->setPanel(frames);
        view->presentHoverPose();
        settle();
        return pose;
    }

    // The second run takes up work that was queued while the cache settled. Without it a test
    // could read frames or pixels before that work had taken effect.
    void settle() {
        scheduler.runPending();
        cache.settle();
        scheduler.runPending();
    }

    // Icons' screen rectangles as the strip presents them.
    std::vector<Rect> icons() const {
        std::vector<Rect> rects;
        const Rect frame = *view->presentedStripScreenFrame();
        for (const auto& cell : view->strip()->model().cells())
            rects.push_back(StripCellGeometry::toScreen(frame, cell->presentedRect));
        return rects;
    }

    QPoint pixel(Point p) const {
        // Flips y from the envelope's top: with an envelope from x 400 and a top at 110, the point
        // (402, 108) becomes pixel (2, 2). A point exactly on the lower or right border falls just
        // outside the image.
        return QPoint(int(std::floor(p.x - envelope.minX())), int(std::floor(envelope.maxY() - p.y)));
    }

    QImage render() const {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and only the child widgets are drawn, without a
        // window background. Clearing first is what makes alpha 0 mean that nothing was painted
        // there.
        image.fill(Qt::transparent);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    static void save(const QImage& image, const std::string& name) {
        // The directory macro has to be a string literal, because it is joined to the slash at
        // compile time. The pictures are there to look at, and no check reads them back.
        const QString folder = QStringLiteral(WHARFLINE_RENDER_DIR "/");
        QDir().mkpath(folder);
        image.save(folder + QString::fromStdString(name) + ".png");
    }

    // The order of these members matters. The log needs the scheduler and the appearance needs the
    // log, and the view is declared after everything it is given so that it is destroyed before
    // them.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimAppearance appearance{log};
    ExpansionControls controls;
    testing_artwork::CacheFixture cache;
    zavorovu::SequentialUuidGenerator uuids;
    std::unique_ptr<DockBarView> view;
    DockBarPanelFrames frames;
    Rect envelope;
    bool pointerPresent = false;
};

TEST_F(DockBarPanelTest, FourEdgesPutPlateChromeAndStripAtTheComputedRectanglesAndGrowAwayFromTheEdge) {
    for (const Edge edge : {Edge::bottom, Edge::top, Edge::left, Edge::right}) {
        SCOPED_TRACE(int(edge));
        const Rect resting = show(edge);

        // At rest the plate is the Dock's frame, and controls and icons lie on it.
        ASSERT_TRUE(view->plateScreenFrame());
        // The plate must equal the resting frame exactly, although the view itself is as large as
        // the envelope.
        EXPECT_EQ(*view->plateScreenFrame(), resting);
        EXPECT_EQ(view->strip()->model().presentedPlateScreenFrame, view->plateScreenFrame());
        ASSERT_EQ(view->chromeScreenFrames().size(), view->layout().chrome.size());
        for (const Rect& control : view->chromeScreenFrames()) EXPECT_TRUE(inside(resting, control));
        const QRect grip = view->grip()->geometry();
        // The grip's widget position counts from the envelope's top left, so its lower side on
        // screen is the top less both its y and its height.
        const Rect gripOnScreen{envelope.minX() + grip.x(), envelope.maxY() - grip.y() - grip.height(),
                                double(grip.width()), double(grip.height())};
        EXPECT_TRUE(near(gripOnScreen, view->chromeScreenFrames().front()))
            << "the control's view is where its frame says";
        const std::vector<Rect> rest = icons();
        ASSERT_EQ(rest.size(), 3u);
        for (const Rect& icon : rest) EXPECT_TRUE(inside(resting, icon));
        // At rest the hover area is no larger than the bar. The room kept for magnification must
        // not react to the pointer yet.
        EXPECT_EQ(view->hoverInputBounds(), resting);

        QImage image = render();
        save(image, "bar-panel-" + std::to_string(int(edge)));
        // The plate at its trailing end, past the last icon.
        const QColor plate = image.pixelColor(pixel(view->vertical() ? Point{resting.midX(), resting.minY() + 2}
                                                                     : Point{resting.maxX() - 2, resting.midY()}));
        EXPECT_EQ(plate.alpha(), 255);
        for (const Rect& icon : rest) {
            const QColor face = image.pixelColor(pixel(middle(icon)));
            EXPECT_GT(face.red(), 180) << "the icon's face";
            EXPECT_LT(face.green(), 80);
            EXPECT_NE(face, plate);
        }
        // This point maps to pixel (1, 1), a corner of the envelope that the resting plate doesn't
        // reach.
        EXPECT_EQ(image.pixelColor(pixel({envelope.minX() + 1, envelope.maxY() - 1})).alpha(), 0)
            << "the envelope beyond the plate is transparent";

        // Magnified: the first icon grows away from the edge; the plate stays at its edge.
        // A pose moves the icons of the input the strip has.
        const int comparisons = view->strip()->model().catalogComparisons();
        // Icons and pixels at rest were recorded above, because from here on the view reports the
        // magnified pose.
        const zavorovu::MagnifiedStrip pose = magnify(resting, edge);
        EXPECT_EQ(view->strip()->model().catalogComparisons(), comparisons);
        EXPECT_GT(pose.crossSize, 60);
        const std::vector<Rect> grown = icons();
        ASSERT_EQ(grown.size(), 3u);
        EXPECT_GT(grown[0].w, rest[0].w + 20);
        EXPECT_GT(grown[0].h, rest[0].h + 20);
        // The fixed side is named in screen coordinates here, so a bottom bar keeps minY, its
        // lowest value, while its top rises.
        switch (edge) {
            case Edge::bottom: EXPECT_DOUBLE_EQ(grown[0].minY(), rest[0].minY()); break;
            case Edge::top: EXPECT_DOUBLE_EQ(grown[0].maxY(), rest[0].maxY()); break;
            case Edge::left: EXPECT_DOUBLE_EQ(grown[0].minX(), rest[0].minX()); break;
            case Edge::right: EXPECT_DOUBLE_EQ(grown[0].maxX(), rest[0].maxX()); break;
            case Edge::floating: break;
        }
        const Rect platePosed = *view->plateScreenFrame();
        EXPECT_EQ(view->vertical() ? platePosed.w : platePosed.h, view->vertical() ? resting.w : resting.h)
            << "the plate keeps its thickness";
        // The grown icon must fit the envelope or its face would be cut off, and the hover area
        // must now have grown to include it.
        EXPECT_TRUE(inside(envelope, grown[0]));
        EXPECT_TRUE(inside(*view->hoverInputBounds(), grown[0]));
        EXPECT_TRUE(view->strip()->model().cells()[0]->usesLayerPose) << "faces present the magnified pose";

        image = render();
        save(image, "bar-panel-" + std::to_string(int(edge)) + "-magnified");
        // The face beyond the plate, where only the magnified icon reaches.
        Point beyond = middle(grown[0]);
        // Moves the sample point to 4 units inside the icon's outer side, the part that reaches
        // furthest from the screen edge.
        switch (edge) {
            case Edge::bottom: beyond.y = grown[0].maxY() - 4; break;
            case Edge::top: beyond.y = grown[0].minY() + 4; break;
            case Edge::left: beyond.x = grown[0].maxX() - 4; break;
            case Edge::right: beyond.x = grown[0].minX() + 4; break;
            case Edge::floating: break;
        }
        // Makes sure the sample lies off the plate, so that a red pixel there can only come from
        // the magnified icon.
        ASSERT_FALSE(inside(platePosed, {beyond.x, beyond.y, 0, 0}));
        EXPECT_GT(image.pixelColor(pixel(beyond)).red(), 180) << "the magnified face outside the plate";
        // The flag belongs to the fixture and outlives the view. Left set, the next edge's bar
        // would be told of a pointer while it should be at rest.
        pointerPresent = false;
    }
}

TEST_F(DockBarPanelTest, PointerQuestionsOfAMagnifiedBar) {
    const Rect resting = show(Edge::bottom);
    magnify(resting, Edge::bottom);
    const std::vector<Rect> grown = icons();
    const Rect plate = *view->plateScreenFrame();
    const Rect control = view->chromeScreenFrames().front();
    // The guards after these points confirm where they lie. If the style's measures change, the
    // test stops there and doesn't go on to ask about the wrong spot.
    const Point onIcon{grown[0].midX(), grown[0].maxY() - 3};  // above the plate
    ASSERT_GT(onIcon.y, plate.maxY());
    const Point empty{control.midX(), plate.maxY() + 30};  // in the envelope, over nothing
    ASSERT_TRUE(inside(envelope, {empty.x, empty.y, 0, 0}));
    const Point besideIcons{grown[1].midX(), plate.minY() + 1};  // on the plate, below the icons
    ASSERT_LT(besideIcons.y, grown[1].minY());

    struct Case {
        const char* name;
        Point point;
        bool hover;
        bool tracks;
    };
    // Hover and tracking differ on purpose: the whole bar counts as hovered, but only a point on
    // an icon is tracked. The control and the bare plate show the difference.
    for (const Case& c : std::vector<Case>{{"magnified icon", onIcon, true, true},
                                           {"control", middle(control), true, false},
                                           {"plate beside the icons", besideIcons, true, false},
                                           {"empty envelope", empty, false, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->containsHoverInput(c.point), c.hover);
        int tracked = 0;
        // The callback must run exactly once when the point is tracked and not at all otherwise,
        // so the return value and the count have to agree.
        EXPECT_EQ(view->trackCompositedHover(c.point, true, [&] { ++tracked; }), c.tracks);
        EXPECT_EQ(tracked, c.tracks ? 1 : 0);
        EXPECT_FALSE(view->trackCompositedHover(c.point, false, [&] { ++tracked; })) << "no tracker: not consumed";
    }
    // The panel's surface counts too.
    frames.surfaceContains = [empty](Point p) { return p == empty; };
    // The empty point was refused above. Now that the surface claims it, the same question is
    // answered with yes.
    view->setPanel(frames);
    EXPECT_TRUE(view->containsHoverInput(empty));

    // A press beside the icons reaches the nearest cell and turns its faces back into views.
    ASSERT_TRUE(view->strip()->model().cells()[1]->usesLayerPose);
    EXPECT_EQ(view->reachedControl(onIcon), nullptr) << "the icon's own hit test takes it";
    EXPECT_EQ(view->reachedControl(middle(control)), nullptr) << "the control takes it";
    // This question also has an effect: the cell it returns stops using its layer pose. That is
    // why the pose is checked before the call and again on the returned cell.
    const StripCellPtr reached = view->reachedControl(besideIcons);
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached, view->strip()->model().cells()[1]);
    EXPECT_FALSE(reached->usesLayerPose) << "materialized for the press";
}

TEST_F(DockBarPanelTest, AClosedBarIsInert) {
    const Rect resting = show(Edge::bottom);
    // Closing from the magnified state gives the view a pose, frames and painted faces that it
    // could wrongly keep.
    magnify(resting, Edge::bottom);
    const Point onIcon = middle(icons()[0]);
    ASSERT_TRUE(view->containsHoverInput(onIcon));
    // Both values are taken before closing, to be compared after the calls that must do nothing.
    const int commits = view->poseCommits();
    const zavorovu::MagnifiedStrip pose = view->pose();

    view->close();
    // A second close must be harmless.
    view->close();
    EXPECT_TRUE(view->closed());
    EXPECT_TRUE(view->strip()->model().closed());
    view->setInputs(inputsFor(Edge::top));
    view->setPanel(frames);
    // An empty pose differs from the one on show, so if it were accepted the comparison of pose()
    // below would fail.
    view->prepareHoverPose(zavorovu::MagnifiedStrip{});
    view->presentHoverPose();
    view->synchronizeGeometry();
    settle();
    EXPECT_EQ(view->pose(), pose);
    EXPECT_EQ(view->poseCommits(), commits);
    // The panel was handed over again after closing, so an empty answer shows that setPanel() was
    // ignored as well.
    EXPECT_FALSE(view->panel());
    EXPECT_FALSE(view->plateScreenFrame());
    EXPECT_FALSE(view->hoverInputBounds());
    // The same point was hovered just before closing, so the changed answer is due to the close
    // alone.
    EXPECT_FALSE(view->containsHoverInput(onIcon));
    EXPECT_EQ(view->reachedControl(onIcon), nullptr);
    EXPECT_FALSE(view->trackCompositedHover(onIcon, true, [] { FAIL() << "a closed bar tracks nothing"; }));
    const QImage image = render();
    // Every fourth pixel in both directions is enough to find a leftover plate or icon, and the
    // assertion stops at the first one that is painted.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

}  // namespace
}  // namespace veskadock
