// A Dock's bar on the X server: its icons, their magnification under the pointer and their pictures.

#include "X11/X11DockBarFixture.h"

namespace platform::test {
namespace {

TEST_F(X11DockBarTest, ADockShowsItsIconsMagnifiesUnderThePointerAndMarksARunningApplication) {
    X11TestClient client("wharfline-bar-client");
    client.open("main", 320, 200, "Bar client");
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());

    // Every entry has its face, including the running client under the group.
    auto faced = [&] {
        DockBarContent* bar = content();
        if (!bar || !bar->view().presentedStripScreenFrame()) return false;
        const auto& cells = bar->view().strip()->model().cells();
        bool running = false;
        for (const auto& cell : cells) running = running || cell->entry.dynamic;
        if (!running) return false;
        for (const auto& cell : cells)
            if (cell->entry.item.kind != ItemKind::divider && !DockStripView::faceRect(*cell)) return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(faced, 15));
    // The panel has slid in to where the Dock rests.
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        if (!panel || !panel->logical || entry.animation->isAnimating()) return false;
        const Rect& rest = entry.state->restingFrame;
        return std::abs(panel->logical->y - rest.y) < 1 && std::abs(panel->logical->x - rest.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const auto rects = iconRects();
    QImage shot;
    // The compositor shows the panel a moment after it was mapped.
    auto drawn = [&] {
        shot = grabRoot();
        if (shot.isNull()) return false;
        const Rect plate = *content()->view().plateScreenFrame();
        const QColor base = shot.pixelColor(pixel({plate.minX() + plate.w / 2, plate.maxY() - 3}));
        for (const auto& [kind, rect] : rects) {
            if (kind == ItemKind::divider) continue;
            const QPoint centre = pixel({rect.midX(), rect.midY()});
            if (!differs(shot.pixelColor(centre), base)) return false;
        }
        return true;
    };
    const bool shown = waitUntil(drawn, 10);
    shot.save(WHARFLINE_BUILD_DIR "/dock-bar-icons.png");
    ASSERT_TRUE(shown) << "every icon differs from the plate";
    // The application's own picture, the theme's folder and Trash.
    for (const auto& [kind, rect] : rects) {
        const QColor centre = shot.pixelColor(pixel({rect.midX(), rect.midY()}));
        if (kind == ItemKind::app && rect.minX() == rects.front().second.minX()) {
            EXPECT_GT(centre.red(), 150) << "the tester's red icon";
        } else if (kind == ItemKind::folder) {
            EXPECT_GT(centre.blue(), 150) << "the theme's folder";
        } else if (kind == ItemKind::trash) {
            EXPECT_GT(centre.green(), 120) << "the theme's Trash";
        }
    }

    // The running client's entry carries its dot, drawn below its icon; the tester, which
    // does not run, has none.
    DockBarContent* bar = content();
    const Rect view = bar->view().panel()->view;
    const Rect plate = *bar->view().plateScreenFrame();
    const QColor plateColour = shot.pixelColor(pixel({plate.minX() + 3, plate.midY()}));
    int dots = 0;
    for (const auto& cell : bar->view().strip()->model().cells()) {
        const bool ours = cell->entry.app && cell->entry.app->pid() == client.pid();
        EXPECT_EQ(bar->showsIndicator(*cell), ours) << cell->entry.id;
        if (!ours || !cell->indicatorCenter) continue;
        const QColor dot =
            shot.pixelColor(pixel({view.minX() + cell->indicatorCenter->x, view.maxY() - cell->indicatorCenter->y}));
        EXPECT_LT(dot.lightness(), plateColour.lightness() - 60) << "the dot on the plate";
        ++dots;
    }
    EXPECT_EQ(dots, 1);

    // The pointer over the first icon magnifies it.
    ASSERT_FALSE(rects.empty());
    const Rect first = rects.front().second;
    movePointer({first.midX(), first.midY()});
    auto magnified = [&] {
        const auto now = iconRects();
        return !now.empty() && now.front().second.w > first.w + 8;
    };
    ASSERT_TRUE(waitUntil(magnified, 5));
    const Rect grown = iconRects().front().second;
    EXPECT_NEAR(grown.minY(), first.minY(), 1) << "it grows away from the bottom edge";
    ASSERT_TRUE(content()->view().panel() && content()->view().panel()->envelope) << "the panel took its envelope";
    auto drawnMagnified = [&] {
        shot = grabRoot();
        return !shot.isNull() && shot.pixelColor(pixel({grown.midX(), grown.maxY() - 4})).red() > 150;
    };
    const bool shownMagnified = waitUntil(drawnMagnified, 5);
    shot.save(WHARFLINE_BUILD_DIR "/dock-bar-magnified.png");
    EXPECT_TRUE(shownMagnified) << "the magnified icon is drawn on screen";

    // The enlarged window takes input only over the plate and the magnified icons: the
    // transparent rest of it passes clicks to the windows below.
    auto* window = dynamic_cast<QtPanelWindow*>(&coordinator->entries().begin()->second.panel->window());
    ASSERT_TRUE(window);
    XcbConnection& connection = desktop.connection();
    // The shape follows the bounds as the magnification eases in: once it has caught up.
    Rect frame;
    Rect bounds;
    xcb_rectangle_t input{};
    int rectangles = 0;
    waitUntil(
        [&] {
            frame = window->frame();
            bounds = *content()->hoverInputBounds();
            auto shape = connection.reply<xcb_shape_get_rectangles_reply_t>(
                xcb_shape_get_rectangles(connection.raw(), window->nativeWindow(), XCB_SHAPE_SK_INPUT).sequence);
            rectangles = shape ? xcb_shape_get_rectangles_rectangles_length(shape.get()) : 0;
            if (rectangles != 1) return false;
            input = *xcb_shape_get_rectangles_rectangles(shape.get());
            return std::abs(input.x - (bounds.minX() - frame.minX())) <= 1 &&
                   std::abs(input.y - (frame.maxY() - bounds.maxY())) <= 1 && std::abs(input.width - bounds.w) <= 1 &&
                   std::abs(input.height - bounds.h) <= 1;
        },
        5);
    ASSERT_EQ(rectangles, 1);
    EXPECT_NEAR(input.x, bounds.minX() - frame.minX(), 1);
    EXPECT_NEAR(input.y, frame.maxY() - bounds.maxY(), 1);
    EXPECT_NEAR(input.width, bounds.w, 1);
    EXPECT_NEAR(input.height, bounds.h, 1);
    EXPECT_LT(double(input.width) * input.height, frame.w * frame.h * 0.8) << "less than the whole window";

    // Into the transparent part of the window: the window lets the pointer go and the
    // icons rest.
    const Rect magnifiedPlate = *content()->view().plateScreenFrame();
    const zavorovu::Point clear{magnifiedPlate.minX() + 4, std::min(frame.maxY() - 4, bounds.maxY() + 8)};
    if (clear.y > bounds.maxY()) {
        movePointer(clear);
        EXPECT_TRUE(waitUntil([&] { return !iconRects().empty() && iconRects().front().second.w < first.w + 1; }, 5));
        // Back over the icon, as a pointer moves: a little at a time until it magnifies (the
        // window manager may still be resizing the window when the first motion comes).
        int step = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                movePointer({first.midX() + (step++ % 2), first.midY()});
                return magnified();
            },
            5))
            << "and magnify again when the pointer comes back";
    }

    // Away from the Dock it rests again.
    movePointer({first.midX(), first.maxY() + 400});
    EXPECT_TRUE(waitUntil([&] { return !iconRects().empty() && iconRects().front().second.w < first.w + 1; }, 5));
    // The window gives up its envelope once the icons have eased all the way down.
    EXPECT_TRUE(waitUntil([&] { return !coordinator->entries().begin()->second.panel->hoverEnvelope(); }, 5));
}

// One motion of the pointer onto an icon magnifies it: the window learns of the pointer
// from its arrival, without a second motion. From far away, and from the transparent part
// of the enlarged window the pointer left it through.
TEST_F(X11DockBarTest, OneMotionOntoAnIconMagnifiesIt) {
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    // Away from where the Dock comes up, which may be under the pointer.
    movePointer({0, 400});
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        return panel && panel->logical && !entry.animation->isAnimating() && !entry.panel->hoverEnvelope() &&
               !iconRects().empty() && std::abs(panel->logical->y - entry.state->restingFrame.y) < 1 &&
               std::abs(panel->logical->x - entry.state->restingFrame.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const Rect first = iconRects().front().second;
    auto magnified = [&] {
        const auto now = iconRects();
        return !now.empty() && now.front().second.w > first.w + 8;
    };
    auto rested = [&] { return !magnified() && resting(); };
    for (int round = 0; round < 3; ++round) {
        movePointer({first.midX(), first.maxY() + 400});
        ASSERT_TRUE(waitUntil(rested, 5)) << round;
        movePointer({first.midX(), first.midY()});
        EXPECT_TRUE(waitUntil(magnified, 3)) << "from far away, round " << round;
        // Into the transparent part of the enlarged window above the magnified icons, where
        // it lets the pointer go, and back in one motion.
        const Rect plate = *content()->view().plateScreenFrame();
        const Rect bounds = *content()->hoverInputBounds();
        const Rect frame = coordinator->entries().begin()->second.panel->window().frame();
        const zavorovu::Point clear{plate.minX() + 4, std::min(frame.maxY() - 4, bounds.maxY() + 8)};
        if (clear.y <= bounds.maxY()) continue;
        movePointer(clear);
        ASSERT_TRUE(waitUntil([&] { return !magnified(); }, 5)) << round;
        movePointer({first.midX(), first.midY()});
        EXPECT_TRUE(waitUntil(magnified, 3)) << "from the window's transparent part, round " << round;
    }
}

// The magnified bar repaints only what moves: after the pointer swept along the icons and
// left, the screen shows the Dock as it was before, with nothing left where icons were.
TEST_F(X11DockBarTest, APointerSweepLeavesTheDockAsItWas) {
    build(zavorovu::Edge::bottom);
    ASSERT_TRUE(content());
    // Away from where the Dock comes up, which may be under the pointer.
    movePointer({0, 400});
    auto resting = [&] {
        const auto& entry = coordinator->entries().begin()->second;
        const auto& panel = content()->view().panel();
        return panel && panel->logical && !entry.animation->isAnimating() && !entry.panel->hoverEnvelope() &&
               iconRects().size() > 1 && std::abs(panel->logical->y - entry.state->restingFrame.y) < 1 &&
               std::abs(panel->logical->x - entry.state->restingFrame.x) < 1;
    };
    ASSERT_TRUE(waitUntil(resting, 10));
    const auto rects = iconRects();
    const Rect first = rects.front().second, last = rects.back().second;
    // The area the enlarged window may take, in root pixels.
    const Rect plate = *content()->view().plateScreenFrame();
    const QRect area = QRect(pixel({plate.minX() - 60, plate.maxY() + 80}), pixel({plate.maxX() + 60, plate.minY()}))
                           .normalized()
                           .intersected(QRect(QPoint(0, 0), grabRoot().size()));
    // Two pictures in a row alike: the Dock has stopped changing.
    auto steady = [&](QImage& picture) {
        QImage previous;
        return waitUntil(
            [&] {
                previous = std::exchange(picture, grabRoot().copy(area));
                return !picture.isNull() && picture == previous;
            },
            10);
    };
    QImage before;
    ASSERT_TRUE(steady(before));
    before.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-before.png");
    auto grown = [&] {
        const auto now = iconRects();
        return !now.empty() &&
               std::any_of(now.begin(), now.end(), [&](const auto& r) { return r.second.w > first.w + 8; });
    };
    const int steps = 24;
    for (int step = 0; step <= steps; ++step) {
        const double x = first.midX() + (last.midX() - first.midX()) * step / steps;
        movePointer({x, first.midY() + (step % 3)});
        if (step == 0) {
            ASSERT_TRUE(waitUntil(grown, 5));
        }
        const int commits = content()->view().poseCommits();
        waitUntil([&] { return content()->view().poseCommits() > commits; }, 0.2);
        if (step == steps / 2) {
            QImage during;
            steady(during);
            during.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-during.png");
        }
    }
    movePointer({first.midX(), first.maxY() + 400});
    ASSERT_TRUE(waitUntil([&] { return !grown() && resting(); }, 5));
    QImage after;
    ASSERT_TRUE(steady(after));
    after.save(WHARFLINE_BUILD_DIR "/dock-bar-sweep-after.png");
    ASSERT_EQ(after.size(), before.size());
    int off = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QColor a = after.pixelColor(x, y), b = before.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12)
                ++off;
        }
    EXPECT_EQ(off, 0) << "pixels that differ from the Dock before the sweep";
}

// The application itself: at start-up it reads icons from the desktop's data folders and
// hands them to every bar, so a configured application shows its own picture.
TEST_F(X11DockBarTest, TheApplicationShowsAConfiguredApplicationsIconFromTheDesktopsDataFolders) {
    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig dock("Launch", uuids);
    dock.items.emplace_back(ItemKind::app, "Bar Tester", desktopEntry, zavorovu::ItemsMode::separate, uuids);
    dock.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(dock));
    config = savedForm(std::move(config));
    writeDataFolder(root(), config);
    startApplication(launchEnvironment(true));
    if (HasFatalFailure()) return;

    // The tester's red and the theme's green Trash near the bottom edge, whole once the
    // panel has slid in.
    QImage shot;
    auto shown = [&] {
        shot = grabRoot();
        if (shot.isNull()) return false;
        int redRows = 0, greenRows = 0;
        for (int y = shot.height() - 120; y < shot.height(); ++y) {
            bool red = false, green = false;
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                red = red || (c.red() > 200 && c.green() < 70 && c.blue() < 70);
                green = green || (c.green() > 160 && c.red() < 70 && c.blue() < 90);
            }
            redRows += red;
            greenRows += green;
        }
        return redRows >= 40 && greenRows >= 40;
    };
    const bool found = waitUntil(shown, 15);
    evidence::keep(shot, "application-dock-icons");
    EXPECT_TRUE(found) << application.readAllStandardError().toStdString();
    stopApplication();
}

}  // namespace
}  // namespace platform::test
