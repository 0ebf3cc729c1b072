#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/artwork/ItemArtwork.h"

namespace veskadock {
namespace {

// Icons of a small fixture theme, drawn so that a render shows where they came from.
QImage drawnIcon(QColor body, bool lid) {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(12, lid ? 30 : 12, 104, lid ? 86 : 104), 22, 22);
    painter.setBrush(Qt::white);
    if (lid) {
        painter.drawRect(QRectF(4, 18, 120, 8));
        for (int i = 0; i < 3; ++i) painter.drawRect(QRectF(36 + 22 * i, 46, 8, 54));
    } else {
        painter.drawEllipse(QPointF(64, 64), 28, 28);
    }
    return image;
}

TEST(ThemeRenders, FacesFromAFixtureTheme) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const auto theme = root / "data/icons/RenderTheme";
    std::filesystem::create_directories(theme / "128x128/apps");
    std::filesystem::create_directories(theme / "128x128/places");
    std::filesystem::create_directories(root / "data/applications");
    std::ofstream(theme / "index.theme")
        << "[Icon Theme]\nName=Render\nDirectories=128x128/apps,128x128/places\n\n"
           "[128x128/apps]\nSize=128\nType=Fixed\n\n[128x128/places]\nSize=128\nType=Fixed\n";
    drawnIcon(QColor(40, 120, 220), false)
        .save(QString::fromStdString((theme / "128x128/apps/render-editor.png").string()));
    drawnIcon(QColor(110, 110, 120), true)
        .save(QString::fromStdString((theme / "128x128/places/user-trash-full.png").string()));
    const auto entry = root / "data/applications/render-editor.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=render-editor\n";

    platform::x11::IconEnvironment environment;
    environment.dataDirs = {(root / "data").string()};
    environment.themeName = "RenderTheme";
    platform::x11::FreedesktopIcons icons(environment);
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-renders"};
    IconCache cache(icons, scheduler, queue);

    zavorovu::DockItem app;
    app.kind = zavorovu::ItemKind::app;
    app.target = entry.string();
    zavorovu::DockStyle style;
    ItemArtwork::image(app, style, 2, cache, false);
    scheduler.runPending();
    FaceInputs face;
    face.item = app;
    face.artwork = ItemArtwork::image(app, style, 2, cache, false);
    ASSERT_TRUE(face.artwork);
    EXPECT_EQ(face.artwork->size(), QSize(128, 128));
    face.badge = "12";
    const QImage appFace = CellPainter::renderFace(face, 2, 12);
    EXPECT_EQ(appFace.pixelColor(2 * 20, 2 * 40), QColor(40, 120, 220));  // the theme's own picture

    zavorovu::DockItem trash;
    trash.kind = zavorovu::ItemKind::trash;
    FaceInputs full;
    full.item = trash;
    full.artwork = ItemArtwork::image(trash, style, 2, cache, CellPainter::trashFull(trash, true));
    ASSERT_TRUE(full.artwork);
    const QImage trashFace = CellPainter::renderFace(full, 2, 12);
    EXPECT_EQ(trashFace.pixelColor(2 * 20, 2 * 40), QColor(110, 110, 120));

    std::filesystem::create_directories(WHARFLINE_RENDER_DIR);
    appFace.save(QString(WHARFLINE_RENDER_DIR) + "/theme-application-badge.png");
    trashFace.save(QString(WHARFLINE_RENDER_DIR) + "/theme-trash-full.png");
}

}  // namespace
}  // namespace veskadock
