/*
 * Runs the visual pass over hand-built cells and checks when it renders faces again and what those
 * faces hold. The fixture owns the picture cache, the pass and a context whose clock, presentation
 * and style a test changes between runs. A run returns whether it changed something, and the pass
 * keeps a running total of rendered faces, so the totals expected below add up over a test.
 */
#include "VeskaDock/strip/StripVisualPass.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QPainter>

#include "VeskaDock/strip/StripVisuals.h"
#include "VeskaDockApp/artwork/ArtworkTestSupport.h"

namespace veskadock {
namespace {

using testing_artwork::CacheFixture;
using zavorovu::ItemKind;

StripCellPtr cellFor(ItemKind kind, std::string target) {
    zavorovu::DockItem item;
    item.kind = kind;
    item.target = std::move(target);
    auto cell = std::make_shared<StripCell>(DockRenderedItem::configured(item), ViewSize{48, 48});
    return cell;
}

// The cache is declared before the pass because the pass is built from a reference to it, and so
// it also outlives the pass. The presentation hook captures this fixture, so a fixture must stay
// where it was built: in a copy the hook would still read the old one.
struct PassFixture {
    CacheFixture cache{[](Picture, int, IconCache::Completion) {}};
    StripVisualPass pass{*cache.cache};
    StripVisualContext context;
    std::vector<StripCellPtr> cells{cellFor(ItemKind::app, "/a/Tool.desktop"), cellFor(ItemKind::app, "/x/Clock.app"),
                                    cellFor(ItemKind::runningApps, "")};
    FacePresentation presentation;

    PassFixture() {
        // A fixed time keeps the clock's face the same between runs until a test moves it.
        context.now = std::chrono::system_clock::from_time_t(std::time_t(1'800'000'000));
        // Every cell gets the same presentation, so one changed field affects both faces at once.
        context.presentation = [this](const StripCell&) { return presentation; };
    }
};

// A rendered face is kept only where it is painted, yet gives back the whole face pixel
// for pixel and draws where the whole one would.
TEST(StripVisualPasses, AFaceKeepsOnlyItsPaintedPartAndGivesBackTheWhole) {
    QImage whole(80, 60, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    // 80 by 60 pixels at ratio 2 make 40 by 30 logical units, the size it is drawn at below.
    whole.setDevicePixelRatio(2);
    whole.setDotsPerMeterX(2835);
    // The alpha differs by column, 158 to 172, so a part put back shifted sideways would not
    // compare equal.
    for (int y = 20; y < 30; ++y)
        for (int x = 30; x < 45; ++x) whole.setPixelColor(x, y, QColor(200, 40, 10, 128 + x));
    const StripVisuals::FaceImage face(whole);
    EXPECT_EQ(face.size(), whole.size());
    // Columns 30 to 44 and rows 20 to 29 are painted, which is 15 by 10; two pixels more on each
    // side give 19 by 14 from (28, 18).
    EXPECT_EQ(face.content(), QRect(28, 18, 19, 14)) << "the painted part and a clear border of two";
    EXPECT_EQ(face.pixels().size(), face.content().size());
    const QImage back = face.whole();
    EXPECT_EQ(back, whole);
    EXPECT_EQ(back.devicePixelRatio(), 2);
    EXPECT_EQ(back.dotsPerMeterX(), 2835);

    QImage drawn(40, 30, QImage::Format_ARGB32_Premultiplied), expected = drawn;
    drawn.fill(Qt::transparent);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        face.draw(painter, QRectF(0, 0, 40, 30));
        QPainter reference(&expected);
        reference.drawImage(QRectF(0, 0, 40, 30), whole);
    }
    EXPECT_EQ(drawn, expected);

    QImage clear(16, 16, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const StripVisuals::FaceImage none(clear);
    // With nothing painted no pixels are kept, yet the size is remembered, so the whole can still
    // be rebuilt.
    EXPECT_TRUE(none.pixels().isNull());
    EXPECT_EQ(none.whole(), clear);
}

TEST(StripVisualPasses, RenderOnlyWhenTheKeyChanges) {
    PassFixture f;
    EXPECT_TRUE(f.pass.run(f.cells, f.context, false));
    EXPECT_EQ(f.pass.renders(), 2);  // the running-applications cell has no face
    EXPECT_FALSE(f.cells[2]->hasImage());
    EXPECT_FALSE(f.pass.run(f.cells, f.context, false));
    EXPECT_EQ(f.pass.renders(), 2);
    // A clock-only pass a second later touches only the clock.
    f.context.now += std::chrono::seconds(1);
    EXPECT_TRUE(f.pass.run(f.cells, f.context, true));
    EXPECT_EQ(f.pass.renders(), 3);
    f.presentation.badge = "2";
    EXPECT_TRUE(f.pass.run(f.cells, f.context, false));
    // The badge changes both faces, so the total goes from 3 to 5.
    EXPECT_EQ(f.pass.renders(), 5);
}

TEST(StripVisualPasses, FacesAreKeptDuringAnIconSizeDrag) {
    PassFixture f;
    f.pass.run(f.cells, f.context, false);
    const auto* before = StripVisuals::faceImage(*f.cells[0]);
    // The new base size calls for a new face, but while resizing is set the pass keeps the one it
    // has. The first pass after the drag replaces it.
    f.cells[0]->baseSize = {64, 64};
    f.context.resizing = true;
    f.pass.run(f.cells, f.context, false);
    EXPECT_EQ(StripVisuals::faceImage(*f.cells[0]), before);
    f.context.resizing = false;
    f.pass.run(f.cells, f.context, false);
    EXPECT_NE(StripVisuals::faceImage(*f.cells[0]), before);
}

TEST(StripVisualPasses, AGlowingRequestShowsTheHostedCell) {
    PassFixture f;
    f.pass.run(f.cells, f.context, false);
    f.context.attentionStyle = "glow";
    f.presentation.attention = true;
    EXPECT_TRUE(f.pass.run(f.cells, f.context, false));
    EXPECT_FALSE(f.cells[0]->hasImage());
    // The key goes with the image. Were it kept, the presentation would match it again once the
    // request ends, and the cell would stay without a face.
    EXPECT_FALSE(f.cells[0]->visualKey);
    f.presentation.attention = false;
    EXPECT_TRUE(f.pass.run(f.cells, f.context, false));
    EXPECT_TRUE(f.cells[0]->hasImage());
}

// Faces are rendered for the largest size they are drawn at: magnified only where the
// Dock magnifies.
TEST(StripVisualPasses, FacesAreRenderedForMagnificationOnlyWhereTheDockMagnifies) {
    PassFixture f;
    f.context.windowScale = 2;
    f.context.style.magnificationScale = 2;
    // Gives the width of the face in pixels, not logical units, after a run with magnification on
    // or off.
    auto width = [&](bool magnifies) {
        f.context.style.magnification = magnifies;
        f.pass.run(f.cells, f.context, false);
        return StripVisuals::faceImage(*f.cells[0])->width();
    };
    const int resting = width(false);
    const int magnified = width(true);
    EXPECT_NEAR(resting, (48 + 2 * StripVisuals::faceInset(f.context.style.iconSize)) * 2, 1) << "at the window scale";
    // Window scale 2 and magnification 2 together give twice the resting width; the tolerance of
    // one leaves room for rounding.
    EXPECT_NEAR(magnified, 2 * resting, 1);
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

TEST(StripVisualPasses, AMinimizedWindowsTileIsDrawnAgainWhenItsPictureArrives) {
    PassFixture f;
    const auto tile = std::make_shared<StripCell>(
        DockRenderedItem::displayItem(ItemKind::file, MinimizedWindow{9, 40, "Notes", {0, 0, 1600, 1000}}),
        ViewSize{48, 48});
    f.cells = {tile};
    f.context.style.iconSize = 48;
    Picture picture;
    // Captures the picture by reference, so assigning it later is what makes the thumbnail arrive.
    // Until then the pass gets null and draws something else.
    f.context.thumbnail = [&picture](const StripCell& cell) -> Picture {
        return cell.entry.minimizedWindow && cell.entry.minimizedWindow->id == 9 ? picture : nullptr;
    };
    const auto centre = [&tile] {
        const QImage image = StripVisuals::faceImage(*tile)->whole();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    ASSERT_TRUE(f.pass.run(f.cells, f.context, false));
    ASSERT_TRUE(StripVisuals::faceImage(*tile));
    const QColor outline = centre();
    EXPECT_NE(outline, QColor(Qt::red));
    // A thumbnail that is still missing is no change, so nothing is drawn again.
    EXPECT_FALSE(f.pass.run(f.cells, f.context, false));

    auto red = std::make_shared<QImage>(320, 200, QImage::Format_ARGB32_Premultiplied);
    red->fill(Qt::red);
    picture = red;
    EXPECT_TRUE(f.pass.run(f.cells, f.context, false));
    EXPECT_EQ(centre(), QColor(Qt::red));
    // One render before the picture arrived and one with it.
    EXPECT_EQ(f.pass.renders(), 2);
}

}  // namespace
}  // namespace veskadock

namespace veskadock {
namespace {

// An item without a picture shows its symbol as the icon theme draws it; once the theme
// changed and the cache let go of its pictures, the next pass draws the new one.
TEST(StripVisualPasses, ASymbolIsDrawnAgainAfterAThemeChange) {
    PassFixture f;
    f.cells = {cellFor(ItemKind::link, "https://example.org/")};
    const auto centre = [&f] {
        const QImage image = StripVisuals::faceImage(*f.cells[0])->whole();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // The symbol is drawn on the queue: the face waits for it, empty, then shows it.
    const auto drawnRun = [&f] {
        f.pass.run(f.cells, f.context, false);
        f.cache.settle();
        return f.pass.run(f.cells, f.context, false);
    };
    f.cache.icons.setColor("emblem-symbolic-link", Qt::red);
    ASSERT_TRUE(drawnRun());
    EXPECT_EQ(centre(), QColor(Qt::red));
    EXPECT_FALSE(f.pass.run(f.cells, f.context, false));

    f.cache.icons.setColor("emblem-symbolic-link", Qt::blue);
    f.cache.cache->clear();
    EXPECT_TRUE(drawnRun());
    EXPECT_EQ(centre(), QColor(Qt::blue));
    // Each drawn run renders twice, the empty face and the one with the symbol, which makes 2 + 2;
    // the idle run between them adds none.
    EXPECT_EQ(f.pass.renders(), 4);
}

}  // namespace
}  // namespace veskadock
