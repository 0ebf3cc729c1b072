/*
 * Renders item faces from icon themes written to a temporary folder, taking the whole path from
 * theme files to pixels. A FreedesktopIcons provider is built from an environment of folders and a
 * theme name, an IconCache asks it for pictures, and CellPainter turns a prepared picture into a
 * face. Preparing happens on a queue that runs when the test calls the scheduler's runPending, so
 * a picture is requested, the queue is run, and the picture is asked for again. The theme files
 * must be written before that. The faces are also saved as PNG files for looking at.
 */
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
    // The image starts transparent so that the area around the shape stays empty when a face is
    // drawn from it.
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    // With a lid the body starts at 30 instead of 12, which leaves room for the bar at 18 to 26.
    // Both forms keep the body's left part free of white: the disc and the first stripe each begin
    // at x = 36.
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
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // complete when the provider reads it. Both folders have to be listed under Directories, as a
    // theme's icons are looked up in the listed folders.
    std::ofstream(theme / "index.theme")
        << "[Icon Theme]\nName=Render\nDirectories=128x128/apps,128x128/places\n\n"
           "[128x128/apps]\nSize=128\nType=Fixed\n\n[128x128/places]\nSize=128\nType=Fixed\n";
    drawnIcon(QColor(40, 120, 220), false)
        .save(QString::fromStdString((theme / "128x128/apps/render-editor.png").string()));
    drawnIcon(QColor(110, 110, 120), true)
        .save(QString::fromStdString((theme / "128x128/places/user-trash-full.png").string()));
    // The entry's Icon key is the link between the application and the theme: it names
    // render-editor, the PNG saved above without its ending.
    const auto entry = root / "data/applications/render-editor.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=render-editor\n";

    platform::x11::IconEnvironment environment;
    environment.dataDirs = {(root / "data").string()};
    environment.themeName = "RenderTheme";
    platform::x11::FreedesktopIcons icons(environment);
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-renders"};
    // The cache is built from the provider, the scheduler and the queue and is declared after
    // them, so it is destroyed before them.
    IconCache cache(icons, scheduler, queue);

    zavorovu::DockItem app;
    app.kind = zavorovu::ItemKind::app;
    app.target = entry.string();
    zavorovu::DockStyle style;
    // Called for its effect: the request is what puts the work on the queue, and the result is
    // fetched after runPending.
    ItemArtwork::image(app, style, 2, cache, false);
    scheduler.runPending();
    FaceInputs face;
    face.item = app;
    face.artwork = ItemArtwork::image(app, style, 2, cache, false);
    ASSERT_TRUE(face.artwork);
    EXPECT_EQ(face.artwork->size(), QSize(128, 128));
    face.badge = "12";
    // Two pixels to a point, with 12 points of room around the icon. Point (20, 40) is (20 - 12) *
    // 128 / 48 = 21 across and 75 down in the 128 pixel icon: the body, left of the white disc.
    const QImage appFace = CellPainter::renderFace(face, 2, 12);
    EXPECT_EQ(appFace.pixelColor(2 * 20, 2 * 40), QColor(40, 120, 220));  // the theme's own picture

    zavorovu::DockItem trash;
    trash.kind = zavorovu::ItemKind::trash;
    FaceInputs full;
    full.item = trash;
    // The full state must be the same in both calls, since it selects the picture. The theme has
    // an icon for the full Trash and none for the empty one.
    ItemArtwork::image(trash, style, 2, cache, CellPainter::trashFull(trash, true));
    scheduler.runPending();
    full.artwork = ItemArtwork::image(trash, style, 2, cache, CellPainter::trashFull(trash, true));
    ASSERT_TRUE(full.artwork);
    const QImage trashFace = CellPainter::renderFace(full, 2, 12);
    // The same spot in the lidded icon is below the lid and left of the first stripe, so it shows
    // the body colour.
    EXPECT_EQ(trashFace.pixelColor(2 * 20, 2 * 40), QColor(110, 110, 120));

    // QImage::save does not create folders, so the target has to exist first.
    std::filesystem::create_directories(WHARFLINE_RENDER_DIR);
    appFace.save(QString(WHARFLINE_RENDER_DIR) + "/theme-application-badge.png");
    trashFace.save(QString(WHARFLINE_RENDER_DIR) + "/theme-trash-full.png");
}

// Faces of the Trash, a folder, the file manager and an application through the cache,
// as a Dock's strip draws them.
class ThemeFacesTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The theme name is left unset; each
    // test fills it in before it builds its provider.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = folder.path().toStdString();
        std::filesystem::create_directories(root / "home/Projects");
        std::filesystem::create_directories(root / "data/applications");
        // An application entry that is itself valid but names an icon found nowhere, so a picture
        // for it has to come from somewhere other than a theme.
        std::ofstream(root / "data/applications/unknown.desktop")
            << "[Desktop Entry]\nType=Application\nName=Unknown\nExec=unknown\nIcon=no-theme-has-this\n";
        // Home and data folders point into the temporary folder, so the pictures found do not
        // depend on the machine's own user and themes.
        environment.home = (root / "home").string();
        environment.dataHome = (root / "datahome").string();
        environment.dataDirs = {(root / "data").string()};
    }

    zavorovu::DockItem item(zavorovu::ItemKind kind, const std::string& target = {}) {
        zavorovu::DockItem made;
        made.kind = kind;
        made.target = target;
        return made;
    }

    // The items whose pictures stand in for what the desktop lacks.
    std::vector<std::pair<const char*, zavorovu::DockItem>> items() {
        // The labels show up in failure messages and also become part of the saved file names. The
        // paths depend on root, so SetUp must have run.
        return {{"trash", item(zavorovu::ItemKind::trash)},
                {"folder", item(zavorovu::ItemKind::folder, (root / "home/Projects").string())},
                {"file manager", item(zavorovu::ItemKind::finder)},
                {"application", item(zavorovu::ItemKind::app, (root / "data/applications/unknown.desktop").string())}};
    }

    // The face of an item once its picture is prepared.
    QImage face(IconCache& cache, platform::ManualScheduler& scheduler, const zavorovu::DockItem& shown, bool dark,
                bool trashFull = false) {
        // The default style, with icons of 48 points at a scale of 2; the pixel positions read by
        // the tests rely on it.
        zavorovu::DockStyle style;
        // Drawn on the queue: the theme's picture, else (once that is missing) our own.
        for (int step = 0; step < 3 && !ItemArtwork::image(shown, style, 2, cache, trashFull); ++step)
            scheduler.runPending();
        // The dark flag goes to the painter and not to the request for the picture. An empty image
        // is returned when three runs of the queue brought nothing, which the callers check before
        // they read a pixel.
        FaceInputs inputs;
        inputs.item = shown;
        inputs.dark = dark;
        inputs.artwork = ItemArtwork::image(shown, style, 2, cache, trashFull);
        if (!inputs.artwork) return {};
        return CellPainter::renderFace(inputs, 2, 12);
    }

    // QTemporaryDir removes its folder when it is destroyed, so the files last as long as the test
    // object.
    QTemporaryDir folder;
    std::filesystem::path root;
    platform::x11::IconEnvironment environment;
};

// A theme with symbolic icons only: each is drawn in the plate's text colour, dark on a
// light plate and light on a dark one.
TEST_F(ThemeFacesTest, SymbolicIconsAreDrawnInThePlatesTextColour) {
    // The theme has symbolic names and no coloured ones, which forces the lookup to fall back to
    // them. The size range of 8 to 512 lets the one SVG serve the larger size asked for.
    const auto theme = root / "data/icons/SymbolicOnly";
    std::filesystem::create_directories(theme / "scalable/places");
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Symbolic only\nDirectories=scalable/places\n\n"
                                            "[scalable/places]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n";
    // The disc is filled with a dark grey, neither black nor white, so the pure colours expected
    // below show that it was recoloured. It covers the middle of the icon, where the pixel is
    // read.
    for (const char* name : {"user-trash-symbolic", "folder-symbolic", "system-file-manager-symbolic"})
        std::ofstream(theme / "scalable/places" / (std::string(name) + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
               "<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"#2e3436\"/></svg>\n";
    environment.themeName = "SymbolicOnly";
    platform::x11::FreedesktopIcons icons(environment);
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-renders"};
    IconCache cache(icons, scheduler, queue);
    for (const auto& [what, shown] : items()) {
        // The application names an icon no theme has, in either form.
        if (shown.kind == zavorovu::ItemKind::app) continue;
        // Both rounds share one cache. The picture does not depend on the plate, so the second
        // round can reuse it and the colour has to be chosen when the face is painted.
        for (const bool dark : {false, true}) {
            const QImage drawn = face(cache, scheduler, shown, dark);
            ASSERT_FALSE(drawn.isNull()) << what;
            // The middle of the face (12 points of room, 48 of icon, 2 pixels a point).
            const QColor middle = drawn.pixelColor(2 * 36, 2 * 36);
            EXPECT_GT(middle.alpha(), 150) << what << (dark ? " on dark" : " on light");
            // The comparison is of red, green and blue alone, because QColor::rgb drops the alpha
            // value. That allows for a text colour that is not fully opaque; the check above
            // covers its strength.
            if (dark)
                EXPECT_EQ(middle.rgb(), QColor(255, 255, 255).rgb()) << what;
            else
                EXPECT_EQ(middle.rgb(), QColor(0, 0, 0).rgb()) << what;
            drawn.save(QString(WHARFLINE_RENDER_DIR) + "/symbolic-" + what + (dark ? "-dark" : "-light") + ".png");
        }
    }
}

// No theme has any of them: the bundle's own pictures stand in, the Trash full and empty
// told apart.
TEST_F(ThemeFacesTest, OurOwnPicturesStandInWhenNoThemeHasOne) {
    // The temporary folder holds no theme of this name, so the lookup finds nothing there and the
    // pictures have to come from the fallback folder.
    environment.themeName = "hicolor";
    environment.fallbackFolder = WHARFLINE_SOURCE_DIR "/Resources/Icons";
    platform::x11::FreedesktopIcons icons(environment);
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-renders"};
    IconCache cache(icons, scheduler, queue);
    std::filesystem::create_directories(WHARFLINE_RENDER_DIR);
    // The application takes part here, unlike in the symbolic test, since the fallback folder
    // covers an icon name that no theme has.
    for (const auto& [what, shown] : items()) {
        const QImage drawn = face(cache, scheduler, shown, false);
        ASSERT_FALSE(drawn.isNull()) << what;
        EXPECT_GT(drawn.pixelColor(2 * 36, 2 * 36).alpha(), 200) << what << " is drawn, not an outline";
        drawn.save(QString(WHARFLINE_RENDER_DIR) + "/fallback-" + what + ".png");
    }
    const QImage empty = face(cache, scheduler, item(zavorovu::ItemKind::trash), false, false);
    const QImage full = face(cache, scheduler, item(zavorovu::ItemKind::trash), false, true);
    // QImage compares contents, so this fails if the two states were drawn from the same picture.
    // Both go through one cache, which has to keep them apart.
    EXPECT_NE(empty, full);
    full.save(QString(WHARFLINE_RENDER_DIR) + "/fallback-trash-full.png");

    // Without pictures of its own the provider leaves the outline.
    environment.fallbackFolder.clear();
    // A second provider is built for the changed environment, and a second cache with it, because
    // the first cache already holds pictures of the Trash.
    platform::x11::FreedesktopIcons bare(environment);
    IconCache plain(bare, scheduler, queue);
    // The first call requests the picture and would return nothing in any case; the answer after
    // the queue has run is the one that counts.
    ItemArtwork::image(item(zavorovu::ItemKind::trash), zavorovu::DockStyle{}, 2, plain, false);
    scheduler.runPending();
    EXPECT_FALSE(ItemArtwork::image(item(zavorovu::ItemKind::trash), zavorovu::DockStyle{}, 2, plain, false));
}

}  // namespace
}  // namespace veskadock
