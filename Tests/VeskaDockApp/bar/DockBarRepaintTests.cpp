#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimAppearance.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

// A magnifying bottom Dock of coloured application faces with their dots, in a panel
// that holds its hover envelope, as a bar on screen is while the pointer is over it.
class DockBarRepaintTest : public testing::Test {
protected:
    DockBarRepaintTest() {
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::cyan};
        for (int i = 0; i < 5; ++i) icons.setColor("c" + std::to_string(i), colours[i]);
        zavorovu::SequentialUuidGenerator uuids;
        in.dock.name = "Dock";
        in.dock.placement.edge = zavorovu::Edge::bottom;
        in.dock.style.magnification = true;
        in.dock.style.magnificationScale = 2;
        for (int i = 0; i < 12; ++i) {
            const std::string path = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
            icons.setSource(path, {{}, "c" + std::to_string(i % 5)});
            in.items.emplace_back(zavorovu::ItemKind::app, "Application " + std::to_string(i), path,
                                  zavorovu::ItemsMode::separate, uuids);
        }
        const zavorovu::Rect screen{0, 0, 3000, 1200};
        in.screen = DockBarRules::Screen{screen, screen};
        view = std::make_unique<DockBarView>(scheduler, appearance, controls);
        view->setArtwork(&cache);
        view->strip()->setIndicators([](const StripCell&) { return true; });
        view->setInputs(in);
        // Room for the magnified icons on every side.
        const double along = std::ceil(view->fit().barLength) + 2 * 96;
        const double across = std::ceil(DockBarRules::crossMeasures(view->fit().style, false).content) + 60;
        DockBarPanelFrames panel;
        panel.view = {0, 0, along, across};
        panel.envelope = panel.view;
        panel.logical = zavorovu::Rect{96, 0, std::ceil(view->fit().barLength), across - 60};
        panel.surfaceContains = [](zavorovu::Point) { return false; };
        panel.pointerPresent = [] { return true; };
        view->resize(int(along), int(across));
        view->setPanel(panel);
        for (int i = 0; i < 4; ++i) scheduler.runPending();
    }

    // The pose the hover commits for a pointer at `x` along the bar (none: resting).
    zavorovu::MagnifiedStrip poseAt(std::optional<double> x) const {
        const MagnificationInputs m = magnificationInputs(*view->strip()->model().input(), false);
        const zavorovu::PreparedDockMagnification prepared(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                           m.lengthLimit);
        return prepared.layout(x ? std::optional(*x - *view->restingStripCenter()) : std::nullopt);
    }

    void present(std::optional<double> x) {
        view->prepareHoverPose(poseAt(x));
        view->presentHoverPose();
        scheduler.runPending();
    }

    QImage blank() const {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }

    QImage whole() {
        QImage image = blank();
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // What the window's backing store does with a repaint: the asked-for region cleared
    // and painted over the last picture.
    void repaint(QImage& image) {
        const QRegion region = view->pendingRepaint();
        QPainter painter(&image);
        painter.setClipRegion(region);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The region's corner goes where it lies in the view.
        view->render(&painter, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    }

    // The bar drawn the plain way: the plate's outline filled and stroked, every face
    // resampled from its large image at its rectangle, every dot.
    QImage plain() {
        QImage image = blank();
        QPainter painter(&image);
        SurfacePaint paint;
        paint.bounds = view->logicalRect();
        paint.shape = *view->plateShape();
        paint.material = view->material();
        paint.dark = view->dark();
        paint.borderWidth = in.dock.style.borderWidth;
        paint.colours = SurfaceColours::forAppearance(view->dark(), view->palette().color(QPalette::Highlight));
        paintSurface(painter, paint);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPoint origin = view->strip()->pos();
        for (const auto& cell : view->strip()->model().cells()) {
            const auto rect = DockStripView::faceRect(*cell);
            const StripVisuals::FaceImage* face = StripVisuals::faceImage(*cell);
            if (!rect || !face) continue;
            painter.setOpacity(cell->usesLayerPose ? cell->visual.opacity : cell->hostAlpha);
            painter.drawImage(rect->translated(origin), face->whole());
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StripVisuals::dotColor(view->strip()->palette().color(QPalette::Window).lightness() < 128));
        for (const auto& cell : view->strip()->model().cells()) {
            if (cell->hidden || !cell->indicatorCenter || cell->indicatorOpacity <= 0) continue;
            painter.setOpacity(cell->indicatorOpacity);
            const double r = StripVisuals::dotDiameter / 2;
            painter.drawEllipse(QPointF(cell->indicatorCenter->x, cell->indicatorCenter->y) + origin, r, r);
        }
        painter.setOpacity(1);
        // The controls over it, as they draw themselves.
        for (QWidget* control : {static_cast<QWidget*>(view->grip()), static_cast<QWidget*>(view->collapseControl()),
                                 static_cast<QWidget*>(view->overflowButton())})
            if (control->isVisibleTo(view.get()))
                control->render(&painter, control->pos(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // A kept face or plate is blended in two steps: a premultiplied edge pixel may round
    // a few units apart.
    static constexpr int tolerance = 6;

    // The largest difference of any channel of any pixel, and where pixels differ by more
    // than the tolerance.
    static int difference(const QImage& a, const QImage& b, QRect* where = nullptr) {
        if (a.size() != b.size()) return 256;
        int most = 0;
        QRect box;
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int off = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                          std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
                most = std::max(most, off);
                if (off > tolerance) box |= QRect(x, y, 1, 1);
            }
        }
        if (where) *where = box;
        return most;
    }

    static void save(const QImage& image, const std::string& name) {
        const QString folder = QStringLiteral(WHARFLINE_RENDER_DIR "/");
        QDir().mkpath(folder);
        image.save(folder + QString::fromStdString(name) + ".png");
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "tests.repaint-icons"};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimAppearance appearance{log};
    platform::sim::SimIcons icons;
    IconCache cache{icons, scheduler, queue};
    ExpansionControls controls;
    DockBarInputs in;
    std::unique_ptr<DockBarView> view;
};

// Kept faces and plate, whole or in part, draw the picture of a plain paint: at rest,
// magnified anywhere along the bar, and twice in a row at one place.
TEST_F(DockBarRepaintTest, TheBarDrawsThePictureOfAPlainPaint) {
    ASSERT_FALSE(DockSurface::showsGlassRim(view->material().composition, in.dock.style));
    const zavorovu::Rect strip = *view->presentedStripScreenFrame();
    struct Case {
        std::string name;
        std::optional<double> fraction;  // of the strip, where the pointer is
    };
    const std::vector<Case> cases = {
        {"rest", std::nullopt},       {"first", 0.02},    {"middle", 0.5},
        {"middle-again", 0.5},        {"between", 0.537}, {"last", 0.98},
        {"rest-again", std::nullopt},
    };
    for (const Case& c : cases) {
        present(c.fraction ? std::optional(strip.minX() + strip.w * *c.fraction) : std::nullopt);
        const QImage drawn = whole();
        const QImage expected = plain();
        save(drawn, "bar-repaint-" + c.name);
        QRect where;
        EXPECT_LE(difference(drawn, expected, &where), tolerance)
            << c.name << " at " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
    }
    EXPECT_GT(view->strip()->model().cells().front()->visual.lastScale->w, 0);
}

// A sweep of the pointer repaints only the icons that moved and the plate's changed
// ends, and the picture painted over frame after frame is the one a whole paint gives,
// with nothing left where an icon was.
TEST_F(DockBarRepaintTest, AHoverSweepRepaintsOnlyWhatChangedAndLeavesNothingBehind) {
    QImage image = blank();
    repaint(image);
    ASSERT_EQ(difference(image, whole()), 0);
    const int plates = view->plateRenders();
    const zavorovu::Rect strip = *view->presentedStripScreenFrame();
    const double area = double(view->width()) * view->height();
    double largest = 0;
    std::vector<std::optional<double>> sweep;
    for (int step = 0; step <= 40; ++step) sweep.push_back(strip.minX() - 20 + (strip.w + 40) * step / 40.0);
    for (int step = 40; step >= 0; step -= 3) sweep.push_back(strip.minX() - 20 + (strip.w + 40) * step / 40.0);
    sweep.push_back(std::nullopt);
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        present(sweep[i]);
        const QRegion region = view->pendingRepaint();
        double repainted = 0;
        for (const QRect& r : region) repainted += double(r.width()) * r.height();
        largest = std::max(largest, repainted / area);
        if (i > 0 && sweep[i] == sweep[i - 1]) {
            EXPECT_TRUE(region.isEmpty()) << "the same pose again repaints nothing";
        }
        repaint(image);
        EXPECT_TRUE(view->pendingRepaint().isEmpty()) << i;
        QRect where;
        const int off = difference(image, whole(), &where);
        EXPECT_LE(off, tolerance) << "step " << i << " at " << where.x() << "," << where.y() << " " << where.width()
                                  << "x" << where.height();
        if (off > tolerance) save(image, "bar-repaint-stale-" + std::to_string(i));
    }
    EXPECT_LT(largest, 0.8) << "a pose repaints part of the bar";
    EXPECT_EQ(view->plateRenders(), plates) << "the plate's picture is kept while only its ends move";
    // A change of look repaints everything.
    platform::AppearanceState dark = appearance.current();
    dark.dark = !dark.dark;
    appearance.set(dark);
    EXPECT_EQ(view->pendingRepaint().boundingRect(), view->rect());
}

// A file held over one icon and then over another darkens each in turn: the picture
// painted over shows the darkening where a drop would go now and nowhere else, and none
// once the drag has left.
TEST_F(DockBarRepaintTest, ADropsDarkeningFollowsTheFileFromIconToIcon) {
    QImage image = blank();
    repaint(image);
    StripModel& model = view->strip()->model();
    const auto& cells = model.cells();
    const auto holdOver = [&](std::optional<std::size_t> icon) {
        model.applyFileDropHover(icon ? std::optional(FileDropHoverTarget{model.dropOwner(*cells[*icon]),
                                                                          DropPreviewAction::move})
                                      : std::nullopt);
        scheduler.runPending();
        repaint(image);
    };
    for (const std::optional<std::size_t> icon : {std::optional<std::size_t>(2), std::optional<std::size_t>(5),
                                                   std::optional<std::size_t>(), std::optional<std::size_t>(5)}) {
        holdOver(icon);
        for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(cells[i]->dropDimmed, icon == i);
        QRect where;
        EXPECT_LE(difference(image, whole(), &where), tolerance)
            << "over " << (icon ? int(*icon) : -1) << ": stale at " << where.x() << "," << where.y() << " "
            << where.width() << "x" << where.height();
    }
}

// An easing's tail moves icons by ever smaller fractions of a point: what no pixel shows
// repaints nothing and keeps the picture of a plain paint; a visible step repaints.
TEST_F(DockBarRepaintTest, AnIconMovedByLessThanAPixelShowsIsNotRepainted) {
    const zavorovu::Rect strip = *view->presentedStripScreenFrame();
    const zavorovu::MagnifiedStrip base = poseAt(strip.minX() + strip.w * 0.4);
    const auto show = [this](const zavorovu::MagnifiedStrip& pose) {
        view->prepareHoverPose(pose);
        view->presentHoverPose();
        scheduler.runPending();
    };
    show(base);
    QImage image = blank();
    repaint(image);
    struct Case {
        const char* name;
        double shift;  // of every item along the bar
        double grow;   // of the magnified item's length
        bool repaints;
    };
    const Case cases[] = {
        {"a tail of a thousandth", 0.001, 0, false},
        {"a tail of a hundredth", 0.01, 0, false},
        {"a thousandth larger", 0, 0.001, false},
        {"a tenth along", 0.1, 0, true},
        {"a tenth larger", 0, 0.1, true},
    };
    const std::size_t magnified =
        std::size_t(std::max_element(base.items.begin(), base.items.end(),
                                     [](const auto& a, const auto& b) { return a.scale < b.scale; }) -
                    base.items.begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zavorovu::MagnifiedStrip pose = base;
        for (auto& item : pose.items) item.center += c.shift;
        auto& item = pose.items[magnified];
        const double grown = item.length + c.grow;
        item.scale *= grown / item.length;
        item.length = grown;
        show(pose);
        EXPECT_EQ(!view->pendingRepaint().isEmpty(), c.repaints);
        repaint(image);
        QRect where;
        EXPECT_LE(difference(image, whole(), &where), tolerance)
            << "nothing stale at " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        // A face kept up to 1/64 pt from its place moves an edge pixel by at most 4 units.
        EXPECT_LE(difference(image, plain(), &where), tolerance + 4)
            << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        show(base);
        repaint(image);
    }
}

// A plate whose ends move (the panel's frame follows the pose) repaints its ends and
// renders only the pictures of the ends that moved within their pixel; its middle stays.
TEST_F(DockBarRepaintTest, APlateWhoseEndsMoveRepaintsAndRendersOnlyItsEnds) {
    QImage image = blank();
    repaint(image);
    DockBarPanelFrames panel = *view->panel();
    const zavorovu::Rect logical = *panel.logical;
    const double area = double(view->width()) * view->height();
    struct Case {
        double left, right;  // how far each end moves out
    };
    const std::vector<Case> cases = {{0, 0}, {10, 10}, {10.5, 10.25}, {20.5, 30.25}, {3, 3.75}, {0, 0}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int renders = view->plateRenders();
        panel.logical =
            zavorovu::Rect{logical.x - cases[i].left, logical.y, logical.w + cases[i].left + cases[i].right, logical.h};
        view->setPanel(panel);
        scheduler.runPending();
        double repainted = 0;
        for (const QRect& r : view->pendingRepaint()) repainted += double(r.width()) * r.height();
        EXPECT_LT(repainted / area, 0.5) << i;
        repaint(image);
        QRect where;
        EXPECT_LE(difference(image, whole(), &where), tolerance)
            << i << " at " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        EXPECT_LE(difference(whole(), plain(), &where), tolerance)
            << i << " at " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        EXPECT_LE(view->plateRenders() - renders, 2) << i;
    }
    save(image, "bar-repaint-plate-ends");
}

}  // namespace
}  // namespace veskadock
