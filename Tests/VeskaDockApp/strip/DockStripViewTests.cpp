/*
 * Drives the dock strip through a simulated desktop: launches, activations and exits change what
 * the runtime service reports, renderedItems turns that into entries, and the view lays them out,
 * calls its hooks and paints faces. Work is queued on the scheduler, so a test changes something,
 * calls runPending and then looks. Face pictures add a second step: the artwork cache must settle,
 * and another runPending brings its results to the cells. Painting is judged by rendering the view
 * into a QImage and reading its pixels.
 */
#include "VeskaDock/strip/DockStripView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "VeskaDock/strip/RuntimeRenderedItems.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "VeskaDockApp/artwork/ArtworkTestSupport.h"
#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using testing::RuntimeServiceTest;
using zavorovu::ItemKind;

class DockStripViewTest : public RuntimeServiceTest {
protected:
    // The id of the launched Files app; passing it to renderedItems keeps that app out of the
    // group's entries.
    const std::optional<std::string> files = "org.example.Files";

    // A dock of three items whose middle one, the group, gives way to an entry for each running
    // application not listed elsewhere. With Notes and Zed running that makes four entries:
    // finder, Notes, Zed and the pinned Mail.
    zavorovu::DockConfig groupDock() {
        zavorovu::DockConfig dock;
        dock.id = testing::numbered(900);
        zavorovu::DockItem finder;
        finder.id = testing::numbered(1);
        finder.kind = ItemKind::finder;
        zavorovu::DockItem group;
        group.id = testing::numbered(2);
        group.kind = ItemKind::runningApps;
        group.options["displayOnly"] = "false";
        zavorovu::DockItem pinned;
        pinned.id = testing::numbered(3);
        pinned.kind = ItemKind::app;
        // The path has a redundant /./ step, and a running Mail is still expected to match this
        // item.
        pinned.target = "/wharfline-test/applications/./Mail.desktop";
        dock.items = {finder, group, pinned};
        return dock;
    }
};

TEST_F(DockStripViewTest, TheRuntimeModelsEntriesKeepTheirIDs) {
    desktop.launch(app("Notes"), 601);
    desktop.launch(app("Mail"), 602);
    desktop.launch(app("Files", "org.example.Files"), 604);
    RuntimeService& runtime = make(RuntimeInjections{.readShowRecents = [] { return false; }});
    const auto first = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    ASSERT_EQ(first.size(), 3u) << "neither the pinned Mail nor the file manager is listed again";
    EXPECT_EQ(*first[1].app->localizedName(), "Notes");
    // The entry's id is built from the group's id and the application's item id, not from its
    // place in the list, so a later launch does not shift it.
    EXPECT_EQ(first[1].id, DockRenderedItem::entryID(testing::numbered(2), first[1].item.id));

    desktop.launch(app("Zed"), 603);
    scheduler.runPending();
    const auto second = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[1].id, first[1].id) << "the same instance, the same id";
    EXPECT_EQ(renderedItems(runtime, groupDock(), std::nullopt, true, files).size(), 3u);
}

TEST_F(DockStripViewTest, TheProcessesOfOneApplicationAreOneEntryThatKeepsItsID) {
    const auto first = desktop.launch(app("Notes"), 601);
    const auto second = desktop.launch(app("Notes"), 605);
    desktop.launch(app("Zed"), 603);
    RuntimeService& runtime = make(RuntimeInjections{.readShowRecents = [] { return false; }});
    auto notes = [&] {
        std::vector<DockRenderedItem> found;
        for (const auto& entry : renderedItems(runtime, groupDock(), std::nullopt, false, files))
            if (entry.app && entry.app->localizedName() == "Notes") found.push_back(entry);
        return found;
    };
    const auto before = notes();
    ASSERT_EQ(before.size(), 1u) << "one icon for the application, not one per process";
    EXPECT_TRUE(before[0].instanceBound);
    EXPECT_EQ(renderedItems(runtime, groupDock(), std::nullopt, false, files).size(), 4u);

    // The active process changes in each round, so the application shown must follow it while the
    // entry id stays put. An id made from the process would differ between 601 and 605.
    for (const auto& presenting : {first, second}) {
        desktop.activate(presenting);
        scheduler.runPending();
        const auto now = notes();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].app, presenting) << "the active process presents it";
        EXPECT_EQ(runtime.presentedApplication(now[0].item, now[0].app, true), presenting);
        EXPECT_EQ(now[0].id, before[0].id) << "the same application, the same entry";
    }

    // The process that quits is the one presenting the entry, as it was activated last, so the
    // entry has to fall back to the first process without getting a new id.
    desktop.quit(second);
    scheduler.runPending();
    const auto after = notes();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].app, first);
    EXPECT_EQ(after[0].id, before[0].id) << "a process of it still runs";
}

TEST_F(DockStripViewTest, TheRuntimeModelAsksForRedrawsAndTheLayoutPlacesTheCells) {
    desktop.launch(app("Notes"), 601);
    RuntimeService& runtime = make();
    // The hooks capture these counters by reference, so they are declared before the view and
    // outlive it.
    int indicators = 0, bounces = 0;
    std::vector<bool> visuals;
    StripHooks hooks;
    hooks.refreshIndicators = [&] { ++indicators; };
    hooks.refreshVisuals = [&](bool clockOnly) { visuals.push_back(clockOnly); };
    hooks.refreshBounces = [&] { ++bounces; };
    DockStripView view(scheduler, hooks);
    view.setSources(&runtime, nullptr);
    EXPECT_EQ(view.subscriptionCount(), 3);

    DockStripInput input = testing::stripInput({});
    input.items = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    view.update(testing::contents(input), testing::restingPose(input));
    view.model().directPresentation = true;
    view.resize(300, 60);
    scheduler.runPending();
    EXPECT_GE(view.model().poseApplications(), 1);
    EXPECT_FALSE(view.layoutPending());
    // Clearing drops the calls made while the view was being set up, so the exact counts below
    // belong to the launch of Zed.
    indicators = 0;
    visuals.clear();

    desktop.launch(app("Zed"), 603);
    scheduler.runPending();
    EXPECT_EQ(indicators, 1) << "one indicator pass for the burst";
    EXPECT_EQ(visuals, (std::vector<bool>{false}));
    EXPECT_GE(bounces, 1);

    // A clock tick while nothing is presented by faces is dropped.
    visuals.clear();
    runtime.clock().stamp();
    scheduler.runPending();
    EXPECT_TRUE(visuals.empty());
}

// The share of pixels in `rect` that are not transparent.
double coverage(const QImage& image, const QRect& rect) {
    int painted = 0, total = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // Pixels outside the image count neither as painted nor in the total, so a rect may
            // run past the edge, as the check beyond the last cell does. With no pixel inside, the
            // result is 0 and nothing is divided.
            if (!image.rect().contains(x, y)) continue;
            ++total;
            if (qAlpha(image.pixel(x, y)) > 0) ++painted;
        }
    return total ? double(painted) / total : 0;
}

TEST_F(DockStripViewTest, TheStripPaintsEachCellsFaceWhereItsCellLies) {
    testing_artwork::CacheFixture cache;
    struct Case {
        bool artwork;
        bool expectFaces;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.artwork ? "with an icon cache" : "without one");
        DockStripView view(scheduler);
        view.model().directPresentation = true;
        if (c.artwork) view.setArtwork(cache.cache.get());
        DockStripInput input =
            testing::stripInput({testing::stripEntry(1, ItemKind::file), testing::stripEntry(2, ItemKind::folder)});
        view.resize(200, 60);
        view.update(testing::contents(input), testing::restingPose(input));
        // The first run lets the view lay out its cells and ask for faces, settle waits for the
        // cache, and the second run puts the results in place. Rendering earlier could miss the
        // faces.
        scheduler.runPending();
        cache.settle();
        scheduler.runPending();

        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared first. DrawChildren without
        // DrawWindowBackground then keeps the widget's own background out, so that a pixel with
        // alpha was painted by the strip.
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::DrawChildren);
        ASSERT_EQ(view.model().cells().size(), 2u);
        double right = 0;
        for (const auto& cell : view.model().cells()) {
            const QRect frame = QRectF(cell->frame.x, cell->frame.y, cell->frame.w, cell->frame.h).toAlignedRect();
            right = std::max(right, cell->frame.x + cell->frame.w);
            ASSERT_FALSE(frame.isEmpty());
            if (c.expectFaces) {
                ASSERT_TRUE(DockStripView::faceRect(*cell));
                EXPECT_GT(coverage(image, frame), 0.2) << "the face is painted over its cell";
            } else {
                EXPECT_EQ(coverage(image, frame), 0);
            }
        }
        // Past the last cell's face room the strip is clear.
        EXPECT_EQ(coverage(image, QRect(int(right) + 14, 0, 200, 60)), 0);
    }
}

// The mean of red, green and blue over the opaque pixels in `rect`.
double brightness(const QImage& image, const QRect& rect) {
    double sum = 0;
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            // Translucent pixels, such as soft edges, are left out, as they would distort the
            // mean. An opaque (30, 60, 90) adds 60; with no opaque pixel the result is 0.
            if (c.alpha() < 250) continue;
            sum += (c.red() + c.green() + c.blue()) / 3.0;
            ++count;
        }
    return count ? sum / count : 0;
}

// A drop's target is drawn dimmed; the other cells as they are.
TEST_F(DockStripViewTest, ADimmedCellIsDrawnDarkerOverItsFace) {
    testing_artwork::CacheFixture cache;
    DockStripView view(scheduler);
    view.model().directPresentation = true;
    view.setArtwork(cache.cache.get());
    DockStripInput input =
        testing::stripInput({testing::stripEntry(1, ItemKind::folder), testing::stripEntry(2, ItemKind::folder)});
    view.resize(200, 60);
    view.update(testing::contents(input), testing::restingPose(input));
    scheduler.runPending();
    cache.settle();
    scheduler.runPending();
    const auto render = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    StripModel& model = view.model();
    ASSERT_EQ(model.cells().size(), 2u);
    const auto frame = [&](int index) {
        const ViewRect& f = model.cells()[static_cast<std::size_t>(index)]->frame;
        return QRectF(f.x, f.y, f.w, f.h).toAlignedRect();
    };
    const QImage plain = render();
    // The darkening checked below is a ratio, and on a face near black it would be too small to
    // tell from the tolerance of 4.
    ASSERT_GT(brightness(plain, frame(0)), 20);
    // The hover names its target by drop owner, taken from the first cell, so only that cell is
    // dimmed. No scheduler run is needed before the next image, since render paints at once.
    model.applyFileDropHover(FileDropHoverTarget{model.dropOwner(*model.cells()[0]), DropPreviewAction::move});
    ASSERT_TRUE(model.cells()[0]->dropDimmed);
    const QImage dimmed = render();
    // A black layer of opacity a turns a value v into v * (1 - a), so 100 under an opacity of 0.3
    // would become 70. The second cell must stay as it was.
    EXPECT_NEAR(brightness(dimmed, frame(0)), brightness(plain, frame(0)) * (1 - Scrim::alpha), 4);
    EXPECT_NEAR(brightness(dimmed, frame(1)), brightness(plain, frame(1)), 0.5);
    EXPECT_EQ(coverage(dimmed, frame(0)), coverage(plain, frame(0))) << "only the face is darkened";
}

TEST_F(DockStripViewTest, FacesShowTheBadgeTheirCellPresents) {
    testing_artwork::CacheFixture cache;
    RuntimeService& runtime = make();
    DockStripView view(scheduler);
    view.model().directPresentation = true;
    view.setArtwork(cache.cache.get());
    view.setSources(&runtime, nullptr);
    DockStripInput input =
        testing::stripInput({testing::stripEntry(1, ItemKind::app), testing::stripEntry(2, ItemKind::file)});
    view.resize(200, 60);
    view.update(testing::contents(input), testing::restingPose(input));
    // The sample holds a badge for both entries, so its absence on the file comes from the entry's
    // kind and not from missing data.
    runtime.applyBadgeSample({{{"/files/1", "4"}, {"/files/2", "9"}}, true},
                             std::set<std::string>{"/files/1", "/files/2"});
    scheduler.runPending();
    cache.settle();
    scheduler.runPending();
    const auto& cells = view.model().cells();
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_TRUE(cells[0]->visualKey);
    EXPECT_EQ(cells[0]->visualKey->badge, "4");
    ASSERT_TRUE(cells[1]->visualKey);
    EXPECT_FALSE(cells[1]->visualKey->badge) << "files never show badges";

    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(70, 96, 130));
    view.render(&image, {}, {}, QWidget::DrawChildren);
    // QImage::save does not create directories, so the folder must exist first. The picture is
    // written for viewing; no check here reads it.
    QDir().mkpath(QStringLiteral(WHARFLINE_RENDER_DIR));
    image.save(QStringLiteral(WHARFLINE_RENDER_DIR "/strip-badge.png"));
}

TEST_F(DockStripViewTest, WhileEditedTheCellsGetTheirControlsBesideTheStrip) {
    std::optional<StripEditSession> session;
    StripHooks hooks;
    // The hook reads session at the time of the call, so assigning it later changes what the view
    // is told from then on.
    hooks.editSession = [&] { return session; };
    QWidget bar;
    bar.resize(400, 100);
    // The bar is the Qt parent and deletes the view, so the test must not. The bar is declared
    // after session and is destroyed before it, while the hook's reference is still valid.
    auto* view = new DockStripView(scheduler, hooks, &bar);
    view->setGeometry(50, 20, 200, 60);
    DockCellControls& controls = view->enableCellControls({});
    DockStripInput input = testing::stripInput({testing::stripEntry(1, ItemKind::app)});
    input.dock.items = {input.items[0].item};
    view->update(testing::contents(input), testing::restingPose(input));
    scheduler.runPending();
    const std::string id = view->model().cells().front()->entry.id;
    EXPECT_FALSE(controls.dragSurface(id));

    session = StripEditSession{input.dock.id, false};
    view->update(testing::contents(input), testing::restingPose(input));
    scheduler.runPending();
    CellDragSurface* surface = controls.dragSurface(id);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->parentWidget(), &bar) << "the strip itself lets the pointer through";
    const auto& frame = view->model().cells().front()->frame;
    // A cell's frame is relative to the strip, while the surface is a child of the bar, so the
    // strip's offset of (50, 20) is added: a frame at x = 6 lies at 56.
    EXPECT_EQ(surface->geometry(), QRectF(50 + frame.x, 20 + frame.y, frame.w, frame.h).toAlignedRect());
}

// A face whose picture is read from a file on the cache's thread is drawn once the picture
// arrives, with nothing else happening to the strip.
TEST_F(DockStripViewTest, AFacesPictureReadLaterIsDrawnWhenItArrives) {
    testing_artwork::CacheFixture cache;
    // The folder deletes its contents when it goes out of scope, so it has to live until the cache
    // has read the picture.
    QTemporaryDir folder;
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor(20, 160, 150));
    DockStripView view(scheduler);
    view.model().directPresentation = true;
    view.setArtwork(cache.cache.get());
    DockRenderedItem entry = testing::stripEntry(1, ItemKind::file);
    entry.item.icon = testing_artwork::writeImage(folder, "custom.png", picture);
    DockStripInput input = testing::stripInput({entry});
    view.resize(200, 60);
    view.update(testing::contents(input), testing::restingPose(input));
    scheduler.runPending();
    ASSERT_EQ(view.model().cells().size(), 1u);
    // The middle of the face: the picture's colour once it is drawn.
    const auto teal = [&] {
        const StripVisuals::FaceImage* kept = StripVisuals::faceImage(*view.model().cells().front());
        if (!kept) return false;
        const QImage face = kept->whole();
        if (face.isNull()) return false;
        const QColor middle = face.pixelColor(face.width() / 2, face.height() / 2);
        // The margin leaves room for small colour changes on the way to the face: red passes from
        // 9 to 31.
        return std::abs(middle.red() - 20) < 12 && std::abs(middle.green() - 160) < 12 &&
               std::abs(middle.blue() - 150) < 12;
    };
    EXPECT_FALSE(teal()) << "still being read";

    cache.settle();
    scheduler.runPending();
    EXPECT_TRUE(teal());
}

}  // namespace
}  // namespace veskadock
