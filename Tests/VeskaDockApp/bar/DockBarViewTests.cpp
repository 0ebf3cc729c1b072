/*
 * Checks how a dock bar widget is laid out, painted and driven, against its own computed layout
 * and the pixels it draws. The fixture builds inputs for a chosen edge, hands them to a view and
 * sizes that view from the fit they produce. The tests then compare child widgets with the layout,
 * render off-screen to sample colours and alpha, or change the inputs and watch what follows. Time
 * and appearance come from simulated objects the fixture owns, so a test sets both by hand. A
 * second fixture sends mouse events to the grip and records the callbacks they cause.
 */
#include "VeskaDock/bar/DockBarView.h"

#include <gtest/gtest.h>

#include "VeskaDockApp/artwork/ArtworkTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimDisplays.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/strip/DockStripView.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using Role = DockBarRules::Chrome::Role;

// Room beside the plate on the side away from the edge, so that the plate's hugging shows.
constexpr int kSlack = 24;

class DockBarViewTest : public testing::Test {
protected:
    // The common starting point: three app items, collapsing on and a border 2 wide. Tests change
    // single fields of the returned copy. The items keep their default ids, so a test that follows
    // cells by identity has to assign ids first.
    DockBarInputs inputsFor(Edge edge) {
        DockBarInputs in;
        in.dock.name = "Dock";
        in.dock.placement.edge = edge;
        in.dock.behavior.collapse = true;
        in.dock.style.borderWidth = 2;
        in.items.resize(3);
        for (auto& item : in.items) item.kind = zavorovu::ItemKind::app;
        return in;
    }

    // A view sized like its panel: the bar's length along the edge, the plate and some slack across.
    std::unique_ptr<DockBarView> viewFor(const DockBarInputs& in) {
        auto view = std::make_unique<DockBarView>(scheduler, appearance, controls);
        view->setInputs(in);
        // fit() is read only after setInputs, because the size is derived from those inputs.
        // Fractions are rounded up below so that the bar is not cut: a length of 150.4 gives 151
        // pixels.
        const double along = view->fit().barLength;
        const double across = DockBarRules::crossMeasures(view->fit().style, view->vertical()).content + kSlack;
        if (view->vertical())
            view->resize(int(std::ceil(across)), int(std::ceil(along)));
        else
            view->resize(int(std::ceil(along)), int(std::ceil(across)));
        return view;
    }

    static QImage render(QWidget& view) {
        // A new QImage holds uninitialised memory, so it is filled with transparency before
        // anything is drawn. The checks for alpha 0 depend on that.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps Qt from painting the window's background
        // first. Pixels the view does not paint itself therefore stay at alpha 0.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // The render as drawn, and for a look by eye the same at twice the size over a checkerboard,
    // where transparent parts show.
    static void save(const QImage& image, const std::string& name) {
        const QString folder = QStringLiteral(WHARFLINE_RENDER_DIR "/");
        QDir().mkpath(folder);
        image.save(folder + QString::fromStdString(name) + ".png");
        // Also uninitialised at first, but the squares below cover it completely. Neighbouring
        // squares differ because (x + y) / 8 changes by one from each to the next: 0 at (0, 0), 1
        // at (8, 0), 2 at (8, 8).
        QImage board(image.size() * 2, QImage::Format_ARGB32);
        QPainter painter(&board);
        for (int y = 0; y < board.height(); y += 8)
            for (int x = 0; x < board.width(); x += 8)
                painter.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(90, 110, 140) : QColor(60, 75, 100));
        painter.drawImage(board.rect(), image);
        // The painter has to finish before the image it paints on is saved.
        painter.end();
        board.save(folder + QString::fromStdString(name) + "-checked.png");
    }

    // Gives the first chrome entry with the role, widened to whole pixels by toAlignedRect, or a
    // null rectangle if the layout has none. A null rectangle also fails the tests' containment
    // checks, since QRectF::contains is false for it.
    static QRect frameOf(const DockBarView& view, Role role) {
        for (const auto& placed : view.layout().chrome) {
            if (placed.role == role) return toQt(placed.frame).toAlignedRect();
        }
        return {};
    }

    // The order of these members matters: the log is built on the scheduler and the appearance on
    // the log. Views receive the scheduler, the appearance and the controls, and being locals of a
    // test they are destroyed before these members.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimAppearance appearance{log};
    ExpansionControls controls;
};

TEST_F(DockBarViewTest, FourEdgesPlacePlateAndControlsWhereTheLayoutSays) {
    struct Case {
        Edge edge;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{
             {Edge::bottom, "bottom"}, {Edge::top, "top"}, {Edge::left, "left"}, {Edge::right, "right"}}) {
        // Adds the edge's name to any failure reported during this pass of the loop.
        SCOPED_TRACE(c.name);
        auto view = viewFor(inputsFor(c.edge));
        const QImage image = render(*view);
        save(image, std::string("bar-") + c.name);

        ASSERT_EQ(view->decision().content, DockBarRules::Content::nativeSurface);
        const auto shape = view->plateShape();
        // An ASSERT and not an EXPECT, because the lines below dereference the shape. A failure
        // ends the whole test, so the remaining edges are not tried.
        ASSERT_TRUE(shape);
        // The panel is passed as a rectangle at the origin, so the plate comes back in the view's
        // own coordinates and can be compared with child geometry and image pixels.
        const QRectF plate = toQt(shape->plate({0, 0, double(view->width()), double(view->height())}));
        const double thickness = DockBarRules::crossMeasures(view->fit().style, view->vertical()).content;
        // The plate hugs its edge and leaves the slack on the other side.
        switch (c.edge) {
            // QRectF::bottom() is y plus height, without the minus one of QRect, so a plate that
            // reaches the edge equals the view's height exactly.
            case Edge::bottom: EXPECT_DOUBLE_EQ(plate.bottom(), view->height()); break;
            case Edge::top: EXPECT_DOUBLE_EQ(plate.top(), 0); break;
            case Edge::left: EXPECT_DOUBLE_EQ(plate.left(), 0); break;
            case Edge::right: EXPECT_DOUBLE_EQ(plate.right(), view->width()); break;
            // The table above has no floating case; the label only completes the switch over the
            // edges.
            case Edge::floating: break;
        }
        EXPECT_DOUBLE_EQ(view->vertical() ? plate.width() : plate.height(), thickness);

        // Controls sit at the computed rectangles, inside the plate, in their order.
        const QRect grip = frameOf(*view, Role::leadingGrip);
        const QRect collapse = frameOf(*view, Role::collapse);
        EXPECT_EQ(view->grip()->geometry(), grip);
        EXPECT_EQ(view->collapseControl()->geometry(), collapse);
        // isVisibleTo asks whether the child would show if the view did. It gives a useful answer
        // here although the view itself is never shown.
        EXPECT_TRUE(view->grip()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->collapseControl()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->overflowButton()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->foldedControl()->isVisibleTo(view.get()));
        EXPECT_TRUE(plate.contains(QRectF(grip)));
        EXPECT_TRUE(plate.contains(QRectF(collapse)));
        // These are QRects, whose bottom() and right() name the last pixel inside. Strictly less
        // therefore still allows two controls that touch without a gap.
        if (view->vertical())
            EXPECT_LT(grip.bottom(), collapse.top());
        else
            EXPECT_LT(grip.right(), collapse.left());
        EXPECT_EQ(view->collapseControl()->content().symbol, view->vertical() ? "chevron.up" : "chevron.left");

        // Pixels: the opaque plate in the strip's area, nothing in the slack, a rounded corner.
        const QPoint inStrip = toQt(view->layout().strip).center().toPoint();
        // No icon cache is set in this test, so the middle of the strip is expected to show the
        // bare plate colour.
        EXPECT_EQ(image.pixelColor(inStrip), QColor(0xec, 0xec, 0xee));
        // A point two pixels in from the border opposite the dock's edge, well inside the slack of
        // at least 24. For the top edge that is height - 3, as the last row is height - 1.
        const QPoint slack = c.edge == Edge::bottom ? QPoint(view->width() / 2, 2)
                             : c.edge == Edge::top  ? QPoint(view->width() / 2, view->height() - 3)
                             : c.edge == Edge::left ? QPoint(view->width() - 3, view->height() / 2)
                                                    : QPoint(2, view->height() / 2);
        EXPECT_EQ(image.pixelColor(slack).alpha(), 0);
        EXPECT_EQ(image.pixelColor(plate.topLeft().toPoint()).alpha(), 0) << "continuous corner";
        EXPECT_EQ(image.pixelColor(plate.center().toPoint()).alpha(), 255);
        // The grip's dots are darker than the plate in the light appearance.
        const QPoint dot = view->grip()->mapTo(view.get(), view->grip()->dotCentres().front().toPoint());
        // The dot's lightness must be below 236 - 40 = 196, a margin wide enough that a blended
        // edge pixel barely darker than the plate does not pass.
        EXPECT_LT(image.pixelColor(dot).lightness(), 0xec - 40);
    }
}

TEST_F(DockBarViewTest, TheIconStripSitsInItsSlotOnTheNativeSurface) {
    for (const Edge edge : {Edge::bottom, Edge::top, Edge::left, Edge::right}) {
        auto view = viewFor(inputsFor(edge));
        ASSERT_NE(view->strip(), nullptr);
        EXPECT_EQ(view->strip()->geometry(), toQt(view->layout().strip).toAlignedRect());
        EXPECT_TRUE(view->strip()->isVisibleTo(view.get()));
        // The strip lets mouse events through to what lies beneath it.
        EXPECT_TRUE(view->strip()->testAttribute(Qt::WA_TransparentForMouseEvents))
            << "the controls keep their presses";
    }
    DockBarInputs folded = inputsFor(Edge::bottom);
    folded.expanded = false;
    // Answers true whatever the argument. Together with expanded = false this brings the view to
    // its folded content, in which the strip must be hidden.
    folded.collapsed = [](bool) { return true; };
    auto view = viewFor(folded);
    ASSERT_EQ(view->decision().content, DockBarRules::Content::folded);
    EXPECT_FALSE(view->strip()->isVisibleTo(view.get()));
}

TEST_F(DockBarViewTest, WithAnIconCacheTheStripSlotShowsTheFaces) {
    // Declared outside the loop so that it outlives every view, since the views are given only a
    // raw pointer to its cache.
    testing_artwork::CacheFixture cache;
    for (const Edge edge : {Edge::bottom, Edge::top, Edge::left, Edge::right}) {
        // The steps of viewFor are repeated here because the artwork is set between construction
        // and the first setInputs, and viewFor leaves no place for that.
        auto view = std::make_unique<DockBarView>(scheduler, appearance, controls);
        view->setArtwork(cache.cache.get());
        const DockBarInputs in = inputsFor(edge);
        view->setInputs(in);
        const double along = view->fit().barLength;
        const double across = DockBarRules::crossMeasures(view->fit().style, view->vertical()).content + kSlack;
        view->resize(view->vertical() ? QSize(int(std::ceil(across)), int(std::ceil(along)))
                                      : QSize(int(std::ceil(along)), int(std::ceil(across))));
        // The scheduler is run on both sides of settle(), so that work waiting before the cache
        // settles and work waiting after it both get their turn before the render.
        scheduler.runPending();
        cache.settle();
        scheduler.runPending();
        const QImage image = render(*view);
        save(image, "bar-icons-" + std::to_string(int(edge)));
        const QRect slot = toQt(view->layout().strip).toAlignedRect();
        for (const auto& cell : view->strip()->model().cells()) {
            // Cell frames are relative to the strip, so the slot's corner is added to get a point
            // in the view.
            const QPoint centre =
                slot.topLeft() +
                QPointF(cell->frame.x + cell->frame.w / 2, cell->frame.y + cell->frame.h / 2).toPoint();
            ASSERT_TRUE(DockStripView::faceRect(*cell)) << int(edge);
            EXPECT_TRUE(slot.contains(centre)) << int(edge);
        }
        EXPECT_EQ(view->strip()->model().cells().size(), 3u);
    }
}

TEST_F(DockBarViewTest, EachPassHandsTheStripItsEntries) {
    DockBarInputs in = inputsFor(Edge::bottom);
    zavorovu::SequentialUuidGenerator uuids;
    // Distinct ids let the strip match entries to its cells from one pass to the next.
    for (auto& item : in.items) item.id = uuids.next();
    auto view = viewFor(in);
    // A reference into the view, used again after each setInputs to see what that pass did to the
    // same model.
    const StripModel& strip = view->strip()->model();
    ASSERT_EQ(strip.cells().size(), 3u);
    EXPECT_EQ(strip.cells()[0]->entry.id, DockRenderedItem::configured(in.items[0]).id);
    EXPECT_EQ(strip.cells()[0]->baseSize.w, view->fit().lengths[0]);
    // A copy of the list, not a reference to it. The later checks compare these cell pointers with
    // the current ones, and first[1] is still read after its cell has left the strip.
    const auto first = strip.cells();

    // A change that leaves the items alone must not rebuild cells: the pointers stay equal and the
    // mount count stays at 3.
    in.reduceMotion = true;
    view->setInputs(in);
    EXPECT_EQ(strip.cells(), first) << "the same cells";
    EXPECT_EQ(strip.cellMounts(), 3);

    // Removing the middle item must keep the outer two cells as they were and mark only the
    // removed one as closed. Had the strip matched by position, the third item would have taken
    // over the second cell.
    in.items.erase(in.items.begin() + 1);
    view->setInputs(in);
    EXPECT_EQ(strip.cells(), (std::vector<StripCellPtr>{first[0], first[2]}));
    EXPECT_TRUE(first[1]->closed);
}

TEST_F(DockBarViewTest, LightAndDarkDifferInPlateRimAndGrip) {
    struct Sample {
        QColor plate, rim, dot;
    };
    auto sample = [&](bool dark) {
        // The fields are, in order, dark, reduce transparency, compositor and blur. With no
        // compositor the plate is opaque, so its colour can be compared exactly.
        appearance.set({dark, false, false, false});
        auto view = viewFor(inputsFor(Edge::bottom));
        const QImage image = render(*view);
        save(image, dark ? "bar-bottom-dark" : "bar-bottom-light");
        const QRectF plate = toQt(view->plateShape()->plate({0, 0, double(view->width()), double(view->height())}));
        const int middle = int(toQt(view->layout().strip).center().x());
        const QPoint dot = view->grip()->mapTo(view.get(), view->grip()->dotCentres().front().toPoint());
        // The rim is sampled one pixel below the plate's top, within the 2 wide border. The x is
        // the strip's middle, away from the rounded corners.
        return Sample{image.pixelColor(middle, int(plate.center().y())), image.pixelColor(middle, int(plate.top()) + 1),
                      image.pixelColor(dot)};
    };
    const Sample light = sample(false);
    const Sample dark = sample(true);
    EXPECT_EQ(light.plate, QColor(0xec, 0xec, 0xee));
    EXPECT_EQ(dark.plate, QColor(0x2b, 0x2b, 0x2e));
    // The rim is white over the plate at 50 % in the light appearance, 18 % in the dark.
    EXPECT_NEAR(light.rim.red(), 0xec + 0.5 * (255 - 0xec), 2);
    // In numbers, the light rim is 236 + 0.5 * 19 = 245.5 and the dark one 43 + 0.18 * 212 = 81.2.
    // The tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(dark.rim.red(), 0x2b + 0.18 * (255 - 0x2b), 2);
    EXPECT_LT(light.dot.lightness(), light.plate.lightness());
    EXPECT_GT(dark.dot.lightness(), dark.plate.lightness());
}

TEST_F(DockBarViewTest, MaterialFollowsTheCompositorAndTheBlurOffer) {
    struct Case {
        const char* name;
        platform::AppearanceState state;
        int alpha;
        bool blur;
    };
    // The last case offers both compositor and blur, yet expects an opaque plate and no blur
    // region: reduced transparency overrides what the compositor can do.
    const std::vector<Case> cases{
        {"no compositor: opaque", {false, false, false, false}, 255, false},
        {"compositor without blur: translucent", {false, false, true, false}, 178, false},
        {"compositor with blur", {false, false, true, true}, 178, true},
        {"reduce transparency: opaque", {false, true, true, true}, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appearance.set(c.state);
        auto view = viewFor(inputsFor(Edge::bottom));
        // Shown here, unlike in most of the drawing tests, because the blur region is looked up by
        // the id of the view's window.
        view->show();
        const QImage image = render(*view);
        EXPECT_NEAR(image.pixelColor(toQt(view->layout().strip).center().toPoint()).alpha(), c.alpha, 1);
        const auto region = appearance.blurRegion(view->winId());
        if (c.blur) {
            // Checked with ASSERT because region[0] is read next. The region is one rectangle, the
            // plate's without the slack, so the blur does not reach past the plate.
            ASSERT_EQ(region.size(), 1u);
            const QRect plate =
                toQt(view->plateShape()->plate({0, 0, double(view->width()), double(view->height())})).toAlignedRect();
            EXPECT_EQ(region[0], (platform::WindowRegionRect{plate.x(), plate.y(), plate.width(), plate.height()}));
        } else {
            EXPECT_TRUE(region.empty());
        }
    }
}

TEST_F(DockBarViewTest, ACollapsedDockShowsOnlyTheFoldedControlOnTheWholePanel) {
    DockBarInputs in = inputsFor(Edge::bottom);
    in.expanded = false;
    in.collapsed = [](bool) { return true; };
    auto view = viewFor(in);
    save(render(*view), "bar-folded");
    EXPECT_EQ(view->decision().content, DockBarRules::Content::folded);
    EXPECT_EQ(view->plateShape()->crossSize, std::nullopt);
    EXPECT_TRUE(view->foldedControl()->isVisibleTo(view.get()));
    // viewFor adds the slack to a folded view as well, so the control has to cover that too and
    // not just the bar's thickness.
    EXPECT_EQ(view->foldedControl()->geometry(), view->rect());
    EXPECT_FALSE(view->grip()->isVisibleTo(view.get()));
    EXPECT_EQ(view->foldedControl()->content().symbol, "chevron.right");

    // Starts as false, so the test passes only if the click calls setExpanded with true.
    bool expandedTo = false;
    DockBarActions actions;
    actions.setExpanded = [&](bool v) { expandedTo = v; };
    view->setActions(actions);
    view->foldedControl()->click();
    EXPECT_TRUE(expandedTo);
}

TEST_F(DockBarViewTest, TheShowingControlsAnchorIsTheOneTrackingFinds) {
    DockBarInputs in = inputsFor(Edge::bottom);
    auto view = viewFor(in);
    view->show();
    // The registry is asked by state: true gives the anchor of the control shown while expanded,
    // false that of the folded one.
    EXPECT_EQ(controls.current(true), view->collapseControl()->anchor());
    EXPECT_EQ(controls.current(false), view->foldedControl()->anchor());
    EXPECT_TRUE(view->collapseControl()->anchor()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Destroying the view must take its anchors out of the registry. The registry belongs to the
    // fixture and lives on, so anchors left behind would dangle.
    view.reset();
    EXPECT_EQ(controls.count(), 0u);
}

TEST_F(DockBarViewTest, AmbientEffectAnimatesOnTheSchedulerWhileVisible) {
    DockBarInputs in = inputsFor(Edge::bottom);
    in.dock.style.effect = "rays";
    in.dock.behavior.collapse = false;
    auto view = viewFor(in);
    // The view is never shown in this test. Whether it animates follows from the inputs, through
    // panelVisible and reduceMotion.
    EXPECT_TRUE(view->animating());
    const QImage first = render(*view);
    // Moves the simulated clock forward without waiting, so the two renders differ only by the
    // animation's progress.
    scheduler.advance(2);
    const QImage later = render(*view);
    EXPECT_NE(first, later) << "the rays moved";

    in.reduceMotion = true;
    view->setInputs(in);
    EXPECT_FALSE(view->animating());
    // Motion is allowed again before the panel is hidden, so that the second stop can only come
    // from panelVisible.
    in.reduceMotion = false;
    in.panelVisible = false;
    view->setInputs(in);
    EXPECT_FALSE(view->animating());
}

TEST_F(DockBarViewTest, TheOverflowControlTogglesItsPopoverAndHidingClosesIt) {
    DockBarInputs in = inputsFor(Edge::bottom);
    in.dock.behavior.collapse = false;
    in.items.resize(40);
    for (auto& item : in.items) item.kind = zavorovu::ItemKind::app;
    // The screen limits how long the bar may grow. Forty items do not fit along 800, which forces
    // the overflow control to appear.
    in.screen = DockBarRules::Screen{{0, 0, 800, 600}, {0, 0, 800, 600}};
    auto view = viewFor(in);
    ASSERT_TRUE(view->fit().hasOverflow);
    ASSERT_TRUE(view->overflowButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->overflowButton()->geometry(), frameOf(*view, Role::overflow));
    // The text reads "More: N items", where N is what the bar leaves out: with 12 of the 40
    // visible it would be 28.
    EXPECT_EQ(view->overflowButton()->toolTip().toStdString(),
              "更多：" + std::to_string(40 - view->fit().visibleCount) + " 个项目");
    save(render(*view), "bar-overflow");

    std::vector<std::string> calls;
    DockBarActions actions;
    actions.overflowPressed = [&] { calls.push_back("hover reset"); };
    actions.overflowShownChanged = [&](bool shown) { calls.push_back(shown ? "shown" : "closed"); };
    view->setActions(actions);
    view->overflowButton()->click();
    EXPECT_TRUE(view->overflowShown());
    in.panelVisible = false;
    view->setInputs(in);
    EXPECT_FALSE(view->overflowShown());
    // The order is part of the check: the press is reported before the popover shows, and hiding
    // the panel reports the closing exactly once.
    EXPECT_EQ(calls, (std::vector<std::string>{"hover reset", "shown", "closed"}));
}

// A drag of the whole Dock through its grip, with real mouse events.
class DockBarDragTest : public DockBarViewTest {
protected:
    // The global position is worked out from where the widget is at this moment, so the same local
    // point gives a different one after the window has moved. sendEvent delivers before it
    // returns, which lets tests check the effects on the next line.
    void send(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Presses the grip's middle and moves on past the drag's threshold; where it pressed.
    QPointF beginGripDrag(DragGripView* grip) {
        const QPointF start = QRectF(grip->rect()).center();
        send(grip, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(grip, QEvent::MouseMove, start + QPointF(10, -4), Qt::LeftButton);
        return start;
    }
    // Actions that note the grip's drag in `calls`, its owner's presentation being `epoch`.
    static DockBarActions recording(std::vector<std::string>& calls, const std::uint64_t& epoch) {
        // Both arguments are captured by reference and must outlive every call of these actions.
        // As gripOwner reads epoch anew each time, a test can change it in the middle of a drag.
        DockBarActions actions;
        actions.moving.movementChanged = [&calls](bool m) { calls.push_back(m ? "moving" : "stopped"); };
        actions.moved = [&calls](const zavorovu::Rect&, const zavorovu::Point&) { calls.push_back("moved"); };
        actions.gripOwner = [&epoch] { return std::optional(GripOwnerState{true, false, epoch, {}, Edge::bottom}); };
        return actions;
    }
};

TEST_F(DockBarDragTest, DraggingShowsTheSnapIndicatorAndEndsMovingEvenWhenInvalidated) {
    DockBarInputs in = inputsFor(Edge::bottom);
    in.snapEdge = Edge::left;
    auto view = viewFor(in);
    view->show();
    std::vector<std::string> calls;
    std::uint64_t epoch = 1;
    view->setActions(recording(calls, epoch));

    DragGripView* grip = view->grip();
    const QPointF start = beginGripDrag(grip);
    ASSERT_EQ(calls, (std::vector<std::string>{"moving"}));
    EXPECT_TRUE(view->movingState().isMoving);

    const QImage image = render(*view);
    save(image, "bar-snap");
    const QRectF plate = toQt(view->plateShape()->plate({0, 0, double(view->width()), double(view->height())}));
    const QColor outline = image.pixelColor(int(plate.center().x()), int(plate.top()));
    // The plain light plate has only 2 more blue than red, so an excess above 60 must come from
    // the indicator.
    EXPECT_GT(outline.blue(), outline.red() + 60) << "the blue outline of the plate";

    epoch = 2;  // the presentation restarts during the drag
    // The next move finds an epoch other than the one the drag began with and ends it. The release
    // afterwards adds nothing, neither a second "stopped" nor a "moved", so an interrupted drag
    // reports no drop.
    send(grip, QEvent::MouseMove, start + QPointF(20, -4), Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"moving", "stopped"}));
    EXPECT_FALSE(view->movingState().isMoving);
    send(grip, QEvent::MouseButtonRelease, start + QPointF(20, -4), Qt::NoButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"moving", "stopped"}));
}

// A grip hidden while it is held loses the pointer, whose release then goes elsewhere: its
// drag ends at the hiding. A press that reached it after it was hidden starts none.
TEST_F(DockBarDragTest, AGripHiddenWhileHeldEndsItsDragAndAHiddenOneStartsNone) {
    auto view = viewFor(inputsFor(Edge::bottom));
    view->show();
    std::vector<std::string> calls;
    const std::uint64_t epoch = 1;
    view->setActions(recording(calls, epoch));

    DragGripView* grip = view->grip();
    const QPointF start = beginGripDrag(grip);
    ASSERT_EQ(calls, (std::vector<std::string>{"moving"}));
    view->hide();
    EXPECT_EQ(calls, (std::vector<std::string>{"moving", "stopped"}));
    EXPECT_FALSE(view->movingState().isMoving);

    // sendEvent reaches a hidden widget too, so these events do arrive and it is the grip itself
    // that has to ignore them.
    send(grip, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(grip, QEvent::MouseMove, start + QPointF(20, -4), Qt::LeftButton);
    send(grip, QEvent::MouseButtonRelease, start + QPointF(20, -4), Qt::NoButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"moving", "stopped"})) << "the hidden grip starts no drag";
    EXPECT_FALSE(view->movingState().isMoving);
}

// The grip moves its window in Qt's coordinates and reports screen space: by the
// displays' conversion, wherever the primary display is in Qt's coordinates.
TEST_F(DockBarDragTest, TheGripMovesItsWindowByThePointerAndReportsScreenSpace) {
    // Declared before the view, so that it outlives the grip that is given its address.
    platform::sim::SimDisplays displays{scheduler, log};
    displays.addDisplay({.name = "Main", .frame = {0, 0, 1000, 800}});
    // Puts the primary display at x = 1280 in Qt's coordinates while its screen space still starts
    // at 0, so the two systems differ and a missed conversion shows.
    displays.setRootOrigin({1280, 0});
    auto view = viewFor(inputsFor(Edge::bottom));
    view->move(1600, 700);
    view->show();
    DockBarActions actions;
    std::optional<std::pair<zavorovu::Rect, zavorovu::Point>> moved;
    actions.moved = [&](const zavorovu::Rect& frame, const zavorovu::Point& at) { moved.emplace(frame, at); };
    actions.gripOwner = [&] { return std::optional(GripOwnerState{true, false, 1, {}, Edge::bottom}); };
    view->setActions(actions);
    DragGripView* grip = view->grip();
    grip->setDisplays(&displays);

    const QRect before = view->geometry();
    // Whole points: Qt rounds the global positions of events it delivers.
    const QPointF start = grip->rect().center();
    const QPointF end = start + QPointF(30, -12);
    send(grip, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(grip, QEvent::MouseMove, end, Qt::LeftButton);
    // Let go where the grip is now under the pointer.
    const QPointF releaseGlobal = grip->mapToGlobal(start);
    send(grip, QEvent::MouseButtonRelease, start, Qt::NoButton);

    EXPECT_EQ(view->geometry(), before.translated(30, -12)) << "no jump by the primary display's place";
    ASSERT_TRUE(moved);
    const QRect after = before.translated(30, -12);
    // Screen space counts y upwards from the display's bottom, and a frame's y is its lower side.
    // QRect::bottom() is one less than y plus height, hence the extra - 1. A window moved from
    // (1600, 700) to (1630, 688) with height 80 has bottom 767, giving x = 350 and y = 32.
    EXPECT_EQ(moved->first, (zavorovu::Rect{double(after.x() - 1280), double(800 - after.bottom() - 1),
                                            double(after.width()), double(after.height())}));
    // A point has no height, so its y is just 800 minus Qt's y, without the extra one.
    EXPECT_EQ(moved->second, (zavorovu::Point{releaseGlobal.x() - 1280, 800 - releaseGlobal.y()}));
}

}  // namespace
}  // namespace veskadock
