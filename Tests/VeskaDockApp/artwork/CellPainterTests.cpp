/*
 * Checks the pictures of dock cells by rendering them off screen and probing single pixels, along
 * with the geometry and decision rules around them. Artwork comes either from a plain filled image
 * put straight into the face inputs or from the sim icon cache, which has to be drained before it
 * answers. A face is then rendered at a density with a margin around a 48-point icon, so the
 * expected sizes and probe points follow from those numbers. Some renders are also written to disk
 * to be looked at, and no assertion reads those files.
 */
#include "VeskaDock/artwork/CellPainter.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "VeskaDock/artwork/BadgeView.h"
#include "VeskaDock/artwork/GripDrawing.h"
#include "VeskaDock/artwork/ItemArtwork.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "VeskaDockApp/artwork/ArtworkTestSupport.h"

namespace veskadock {
namespace {

using testing_artwork::CacheFixture;
using zavorovu::ItemKind;

// Builds an item with no options set; tests add the options they are about.
zavorovu::DockItem made(ItemKind kind, std::string name = {}, std::string target = {}) {
    zavorovu::DockItem item;
    item.kind = kind;
    item.name = std::move(name);
    item.target = std::move(target);
    return item;
}

// The directory is created on demand, and one that already exists is fine, so tests can save in
// any order.
void save(const QImage& image, const std::string& name) {
    std::filesystem::create_directories(WHARFLINE_RENDER_DIR);
    image.save(QString::fromStdString(std::string(WHARFLINE_RENDER_DIR) + "/" + name), "PNG");
}

// Takes a position in points and scales it to pixels: in a face rendered at density 2, point (36,
// 36) is pixel (72, 72).
QColor at(const QImage& image, double x, double y) {
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(int(x * dpr), int(y * dpr));
}

TEST(CellDisplayNames, HidesOnlyARealExtension) {
    struct Case {
        std::string name;
        bool hide;
        std::string shown;
    };
    // Only the last suffix goes, so "report.final.pdf" keeps ".final". A suffix that is a number
    // or contains a space is part of the name, as is a leading dot. A full path is cut to its last
    // component.
    for (const Case& c : std::vector<Case>{{"Calendar.app", true, "Calendar"},
                                           {"v1.2 Notes", true, "v1.2 Notes"},
                                           {"v1.2", true, "v1.2"},
                                           {"report.final.pdf", true, "report.final"},
                                           {".profile", true, ".profile"},
                                           {"/home/a/Tool.desktop", true, "Tool"},
                                           {"Calendar.app", false, "Calendar.app"}}) {
        auto item = made(ItemKind::file, c.name);
        // The option is left out entirely when not hiding, so the last case covers an absent
        // option and not a "false" one.
        if (c.hide) item.options["hideExtension"] = "true";
        EXPECT_EQ(CellPainter::displayName(item), c.shown) << c.name;
    }
}

TEST(CellArtworkRoads, AFullTrashIsFullOnEveryRoad) {
    CacheFixture fixture;
    // Two different colours let one pixel tell which of the two icons was used.
    fixture.icons.setColor("user-trash", Qt::gray);
    fixture.icons.setColor("user-trash-full", Qt::black);
    const auto trash = made(ItemKind::trash);
    zavorovu::DockStyle style;
    // The face, the name preview and the edit drag each show the full Trash.
    for (const Picture& picture :
         {fixture.drawn([&] {
              return ItemArtwork::image(trash, style, 2, *fixture.cache, CellPainter::trashFull(trash, true));
          }),
          fixture.drawn([&] { return ItemArtwork::namePreviewImage(trash, style, std::nullopt, *fixture.cache, true); }),
          fixture.drawn([&] { return ItemArtwork::editDragImage(trash, style, *fixture.cache, true); })}) {
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelColor(4, 4), QColor(Qt::black));
    }
    // The same road with the flag off gives the gray icon, so the black above came from the flag
    // and not from a fixed choice of icon.
    EXPECT_EQ(fixture.drawn([&] { return ItemArtwork::editDragImage(trash, style, *fixture.cache, false); })
                  ->pixelColor(4, 4),
              QColor(Qt::gray));
    // The full flag counts for the Trash alone; a folder passed with true is still not a full
    // Trash.
    EXPECT_FALSE(CellPainter::trashFull(made(ItemKind::folder), true));
}

TEST(CellFaces, AttentionNeverEntersTheFaceImage) {
    FaceInputs face;
    face.item = made(ItemKind::app, "Editor", "/a/Editor.desktop");
    auto picture = std::make_shared<QImage>(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture->fill(QColor(40, 160, 80));
    face.artwork = picture;
    const QImage still = CellPainter::renderFace(face, 2, 12);
    // 48 points of icon plus a margin of 12 on both sides is 72 points, and density 2 doubles that
    // to 144 pixels.
    ASSERT_EQ(still.size(), QSize(144, 144));
    // Whatever the attention state, the face is the same picture: the hop and the ring
    // are drawn by the hosted cell, which the strip shows while they last.
    const AttentionEffect hop{.style = "bounce-inline", .bounce = LaunchBounce{0, 5}, .iconSize = 48};
    // The glow lasts until 5 and is painted below at time 1, so it is still running.
    const AttentionEffect glow{.until = 5, .style = "glow", .iconSize = 48};
    QImage hosted(72, 72, QImage::Format_ARGB32_Premultiplied);
    hosted.fill(Qt::transparent);
    QPainter painter(&hosted);
    // At rest the icon covers rows 12 to 59. Row 58 comes out empty and row 20 still green, so at
    // 0.31 the hop has lifted it by at least 2 points and by no more than 40.
    CellPainter::paintCell(painter, QRectF(12, 12, 48, 48), face, hop, 0.31);
    painter.end();
    EXPECT_EQ(hosted.pixelColor(36, 58), QColor(Qt::transparent));  // moved up by the hop
    EXPECT_EQ(hosted.pixelColor(36, 20), QColor(40, 160, 80));
    QImage ringed(72, 72, QImage::Format_ARGB32_Premultiplied);
    ringed.fill(Qt::transparent);
    QPainter ringPainter(&ringed);
    CellPainter::paintCell(ringPainter, QRectF(6, 6, 60, 60), face, glow, 1);
    ringPainter.end();
    EXPECT_GT(qAlpha(ringed.pixel(36, 6)), 0);  // the ring inside the frame's top edge
    // Rendered again from the same inputs after both effects, the face must match pixel for pixel.
    EXPECT_EQ(CellPainter::renderFace(face, 2, 12), still);
}

TEST(CellFaces, DimmingBadgeAndSymbol) {
    FaceInputs face;
    face.item = made(ItemKind::app, "Mail", "/a/Mail.desktop");
    auto picture = std::make_shared<QImage>(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture->fill(Qt::blue);
    face.artwork = picture;
    face.dimmed = true;
    const QImage dimmed = CellPainter::renderFace(face, 1, 12);
    // Dimming shows as alpha: 0.4 * 255 = 102, with 1.5 allowed for rounding.
    EXPECT_NEAR(qAlpha(dimmed.pixel(36, 36)), 0.4 * 255, 1.5);
    face.dimmed = false;
    face.badge = "3";
    const QImage badged = CellPainter::renderFace(face, 2, 12);
    save(badged, "face-badge.png");
    // The capsule sits on the top-trailing corner: red there, the icon's blue inside.
    const QRectF capsule =
        badgeRect(QRectF(12, 12, 48, 48), "3", 48, CellPainter::badgeEdgeAllowance(face.style), 1.22);
    EXPECT_EQ(capsule.height(), 19);
    // Probes 3 points in from the capsule's left end at mid-height. The rectangle comes from
    // badgeRect, so the probe follows the capsule if its placement changes.
    const QColor corner = at(badged, capsule.left() + 3, capsule.center().y());
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.blue(), 80);
    EXPECT_EQ(at(badged, 30, 40), QColor(Qt::blue));
    // A file never shows a badge.
    face.item.kind = ItemKind::file;
    // The badge text is still "3"; the change of kind alone brings the icon's blue back at the
    // same point.
    EXPECT_EQ(at(CellPainter::renderFace(face, 2, 12), capsule.left() + 3, capsule.center().y()), QColor(Qt::blue));
    // Without a picture the item's symbol stands in, inside the icon's square.
    face.artwork = nullptr;
    // Density 1 makes a pixel equal a point, so the pixel coordinates below can be tested against
    // the 48-point square directly.
    const QImage symbol = CellPainter::renderFace(face, 1, 12);
    int drawn = 0;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (qAlpha(symbol.pixel(x, y)) > 0) {
                ++drawn;
                EXPECT_TRUE(QRect(12, 12, 48, 48).contains(x, y)) << x << "," << y;
            }
    // 48 * 48 / 20 is 115 in whole numbers, so a few stray pixels do not pass for a symbol.
    EXPECT_GT(drawn, 48 * 48 / 20) << "no symbol drawn";
}

TEST(CellFaces, RendersForALook) {
    CacheFixture fixture;
    fixture.icons.setColor("user-trash-full", QColor(90, 90, 100));
    fixture.icons.setColor("text-x-generic", QColor(220, 120, 40));
    FaceInputs app;
    app.item = made(ItemKind::app, "Tool", "/a/Tool.desktop");
    // Asks through drawn, because a first request to the cache has no picture to give until the
    // queue has run.
    app.artwork = fixture.drawn([&] { return fixture.cache->image("/a/Tool.desktop", false, 128); });
    save(CellPainter::renderFace(app, 2, 12), "face-application.png");
    FaceInputs clock;
    clock.item = made(ItemKind::app, "Clock", "/x/Clock.app");
    // A fixed instant in place of the current time, so the hands do not move from run to run.
    clock.now = std::chrono::system_clock::from_time_t(std::time_t(1'800'000'000));
    const QImage clockFace = CellPainter::renderFace(clock, 2, 12);
    save(clockFace, "face-clock.png");
    // Point (14, 14) lies inside the icon's square, but it is about 31 points from the centre at
    // (36, 36), and a dial 48 points wide reaches only 24.
    EXPECT_EQ(qAlpha(clockFace.pixel(2 * 14, 2 * 14)), 0);  // outside the dial
    EXPECT_LT(at(clockFace, 36, 36).lightness(), 100);      // where the hands meet
    // Copied from the clock to keep the same instant; only the item changes.
    FaceInputs calendar = clock;
    calendar.item = made(ItemKind::app, "Calendar", "/x/Calendar.app");
    save(CellPainter::renderFace(calendar, 2, 12), "face-calendar.png");
    FaceInputs trash;
    trash.item = made(ItemKind::trash, "Trash");
    trash.artwork = fixture.drawn([&] {
        return ItemArtwork::image(trash.item, trash.style, 2, *fixture.cache, CellPainter::trashFull(trash.item, true));
    });
    const QImage trashFace = CellPainter::renderFace(trash, 2, 12);
    save(trashFace, "face-trash-full.png");
    // The centre has the colour given to the full icon, so the picture went from cache to face
    // unchanged.
    EXPECT_EQ(at(trashFace, 36, 36), QColor(90, 90, 100));
}

TEST(StripVisualRules, DotsDensityInsetAndDecisions) {
    zavorovu::DockStyle style;
    style.padding = 7;
    style.iconSize = 48;
    // Works out to 3.35 for a padding of 7.
    EXPECT_DOUBLE_EQ(StripVisuals::indicatorOffset(style), 7 + 2.5 - 6.15);
    const QRectF icon(10, 10, 48, 48);
    // The icon spans 10 to 58 with its centre at 34. The dot sits 1 point inside the named edge,
    // so the bottom gives 58 - 1 = 57 and the top 10 + 1 = 11.
    EXPECT_EQ(StripVisuals::dotCentre(icon, ViewEdge::bottom, 1), QPointF(34, 57));
    EXPECT_EQ(StripVisuals::dotCentre(icon, ViewEdge::top, 1), QPointF(34, 11));
    EXPECT_EQ(StripVisuals::dotCentre(icon, ViewEdge::leading, 1), QPointF(11, 34));
    EXPECT_EQ(StripVisuals::dotCentre(icon, ViewEdge::trailing, 1), QPointF(57, 34));
    auto app = made(ItemKind::app);
    EXPECT_TRUE(StripVisuals::dotShown(app, true, true));
    EXPECT_FALSE(StripVisuals::dotShown(app, false, true));
    app.options["hideRunningIndicator"] = "TRUE";
    // The option value is matched exactly: "TRUE" does not hide the dot, while "true" below does.
    EXPECT_TRUE(StripVisuals::dotShown(app, true, true));
    app.options["hideRunningIndicator"] = "true";
    EXPECT_FALSE(StripVisuals::dotShown(app, true, true));
    for (auto kind : {ItemKind::folder, ItemKind::file, ItemKind::link})
        EXPECT_FALSE(StripVisuals::dotShown(made(kind), true, true));
    // 2 times 6 would be 12, but 8 is expected. A factor of 0.5 does not lower the density below
    // 2, and a zero density with no second value falls back to 1.
    EXPECT_DOUBLE_EQ(StripVisuals::renderDensity(2, 2, 6), 8);
    EXPECT_DOUBLE_EQ(StripVisuals::renderDensity(2, 2, 0.5), 2);
    EXPECT_DOUBLE_EQ(StripVisuals::renderDensity(0, std::nullopt, 1), 1);
    // 16.8 is 0.35 of 48. The same share of 20 would be 7, yet 12 is expected, so small icons keep
    // a wider margin.
    EXPECT_DOUBLE_EQ(StripVisuals::faceInset(20), 12);
    EXPECT_DOUBLE_EQ(StripVisuals::faceInset(48), 16.8);

    VisualKey key;
    key.item = app;
    VisualKey resized = key;
    // Differs from key in size alone, which is the one change that may be put off during a drag.
    resized.size = {80, 80};
    using StripVisuals::FaceDecision;
    // With no earlier key to compare against, the face has to be rendered.
    EXPECT_EQ(StripVisuals::decide(key, std::nullopt, false, false, false), FaceDecision::render);
    EXPECT_EQ(StripVisuals::decide(key, key, true, false, false), FaceDecision::keep);
    EXPECT_EQ(StripVisuals::decide(resized, key, true, true, false), FaceDecision::keep);  // kept during the drag
    EXPECT_EQ(StripVisuals::decide(resized, key, true, false, false), FaceDecision::render);
    // The last flag wins even though the keys are equal and the face would otherwise be kept.
    EXPECT_EQ(StripVisuals::decide(key, key, true, false, true), FaceDecision::clear);
}

TEST(StripVisualRules, AFaceReachesTheCell) {
    StripCell cell(DockRenderedItem{}, ViewSize{48, 48});
    FaceInputs face;
    face.item = made(ItemKind::divider);
    VisualKey key;
    key.item = face.item;
    // A null image is refused and leaves the cell without a picture.
    EXPECT_FALSE(StripVisuals::applyFace(cell, QImage(), key, 16));
    EXPECT_FALSE(cell.hasImage());
    // The margin of 16 is passed to both calls. 48 + 2 * 16 = 80 points is the size the cell
    // records, and density 2 gives the 160 pixels of the image.
    ASSERT_TRUE(StripVisuals::applyFace(cell, CellPainter::renderFace(face, 2, 16), key, 16));
    ASSERT_TRUE(StripVisuals::faceImage(cell));
    EXPECT_EQ(StripVisuals::faceImage(cell)->size(), QSize(160, 160));
    EXPECT_EQ(cell.visual.imageSize, (ViewSize{80, 80}));
}

TEST(GripDrawingTable, DotsSpanTheCentre) {
    for (bool vertical : {true, false}) {
        // Starts as a null rectangle, so the first union yields just the first dot and the origin
        // is not drawn in.
        QRectF span;
        for (const QPointF& c : GripDrawing::dotCentres(QRectF(0, 0, 32, 32), vertical))
            span |= QRectF(c.x() - 1.25, c.y() - 1.25, 2.5, 2.5);
        // Taking off one dot's 2.5 leaves 10 between the outermost centres on the long side and 5
        // on the short side.
        EXPECT_EQ(span.size(), vertical ? QSizeF(12.5, 7.5) : QSizeF(7.5, 12.5));
        EXPECT_EQ(span.center(), QPointF(16, 16));
    }
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GripDrawing::paint(painter, QRectF(0, 0, 32, 32), false, false, Qt::black, Qt::black);
    painter.end();
    // On the short side the centres lie at 13.5 and 18.5. The right dot covers 17.25 to 19.75,
    // which takes in the whole of pixel column 18.
    EXPECT_GT(qRed(image.pixel(18, 16)), 150);  // a white dot right of the centre
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);    // nothing else painted
}

TEST(ActionButtons, AtLeastTheMinimumAndOneActionPerPress) {
    int presses = 0;
    ActionButton button("OK", "ok", "OK", [&] { ++presses; });
    EXPECT_GE(button.sizeHint().width(), 92);
    EXPECT_GE(button.sizeHint().height(), 36);
    // Eighty wide letters need more than the minimum, so 92 is a floor and not a fixed width. The
    // empty action is never run here.
    ActionButton wide(QString(80, 'W'), "wide", "wide", {});
    EXPECT_GT(wide.sizeHint().width(), 92);
    button.click();
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace veskadock
