/*
 * Exercises the window previews that open beside a hovered Dock icon, first the pure geometry and
 * then the controller over time. The geometry tests feed tables of numbers to static functions for
 * picture widths, placement, pointer corridors and artwork bounds. The fixture tests then run one
 * path: a hover waits out the delay, a capture runs on the inline queue, and the images reach a
 * recording panel. Clock, pointer, process instance and panel log are shared fixture state, so a
 * test changes one of them and then advances the scheduler for the controller to notice.
 */
#include "VeskaDock/hover/WindowPreviewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimWindowCapture.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;
using Controller = WindowPreviewController;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The panel as what it was told.
struct RecordingPanel final : WindowPreviewSurface {
    // Kept apart from the panel and shared with the fixture, because the controller owns the panel
    // through a unique_ptr. The record of what was shown and hidden stays readable whatever the
    // controller does with the panel itself.
    struct Log {
        std::vector<std::vector<std::uint32_t>> shows;
        std::vector<Rect> frames;
        std::vector<std::optional<std::uint32_t>> hovered;
        int hides = 0;
        bool shown = false;
        // Not owned. It leads from the log back to the panel made last, so that a test can call
        // open() on it as a click on a picture would. Use it only while the controller still holds
        // that panel.
        WindowPreviewSurface* panel = nullptr;
    };
    // The parameter has the member's name and is already moved from when the body runs, so a plain
    // log here would be an empty pointer. Only this->log reaches the shared record.
    explicit RecordingPanel(std::shared_ptr<Log> log) : log(std::move(log)) { this->log->panel = this; }
    void show(const std::vector<WindowPreview>& previews, const WindowPreviewStrip::Layout&,
              const Rect& frame) override {
        // Just the ids are kept, in the order given. That is enough to compare both which windows
        // were shown and their order, without comparing images.
        std::vector<std::uint32_t> ids;
        for (const auto& preview : previews) ids.push_back(preview.id);
        log->shows.push_back(ids);
        log->frames.push_back(frame);
        log->shown = true;
    }
    void setHovered(std::optional<std::uint32_t> id) override { log->hovered.push_back(id); }
    void hide() override {
        ++log->hides;
        log->shown = false;
    }
    bool shown() const override { return log->shown; }
    std::shared_ptr<Log> log;
};

TEST(WindowPreviewStripTest, PictureWidthsFollowTheImagesAspectWithinTheirBounds) {
    struct Case {
        double w, h, expected;
    };
    // At a fixed height of 118, 400 x 300 gives 118 * 400 / 300 = 157.3, which becomes 157. 100 x
    // 200 would give 59 and is raised to 96, while 1000 x 100 would give 1180 and is cut to 236.
    // Empty, NaN and infinite sizes fall to the lower bound, so no division result leaks into the
    // layout.
    for (const Case& c : std::vector<Case>{{400, 300, 157},
                                           {100, 200, 96},
                                           {1000, 100, 236},
                                           {0, 0, 96},
                                           {236, 118, 236},
                                           {96, 118, 96},
                                           {nan, 100, 96},
                                           {100, infinity, 96}})
        EXPECT_EQ(WindowPreviewStrip::pictureWidth(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST(WindowPreviewStripTest, TheRowPadsItsTilesAndThePointerFindsOnlyTheTileUnderIt) {
    // The second window has no size at all, yet it still gets a tile of the least width, 96 plus
    // 14 of padding. The last argument is the height of the label under each picture.
    const auto layout = WindowPreviewStrip::layout({{1, 400, 300}, {2, 0, 0}}, 14);
    ASSERT_EQ(layout.tiles.size(), 2u);
    // The strip keeps 8 around and between tiles, and a tile keeps 7 beside and above its picture.
    // The height adds up to 7 + 118 + 6 + 14 + 6 = 151, the 14 being the label height passed in.
    EXPECT_EQ(layout.tiles[0].frame, (Rect{8, 8, 157 + 14, 7 + 118 + 6 + 14 + 6}));
    EXPECT_EQ(layout.tiles[0].picture, (Rect{15, 15, 157, 118}));
    EXPECT_EQ(layout.tiles[1].frame.x, 8 + 171 + 8);
    EXPECT_EQ(layout.tiles[1].frame.w, 96 + 14);
    // 8 + 171 + 8 + 110 + 8 = 305: padding, first tile, gap, second tile, padding.
    EXPECT_EQ(layout.width, 8 + 171 + 8 + 110 + 8);
    EXPECT_EQ(layout.height, 151 + 16);
    // A single picture keeps the whole padding.
    EXPECT_EQ(WindowPreviewStrip::layout({{1, 100, 50}}, 14).width, 8 + 236 + 14 + 8);

    // A panel at (100, 200) in screen space (y up): strip space has its origin top left.
    const Rect panel{100, 200, layout.width, layout.height};
    // Turns a strip position, counted down from the top left, into a screen point counted up. The
    // panel's top is 200 + 167 = 367, so (20, 20) in the strip is (120, 347) on the screen.
    const auto at = [&](double x, double yDown) { return Point{panel.minX() + x, panel.maxY() - yDown}; };
    EXPECT_EQ(WindowPreviewStrip::hovered(layout, at(20, 20), panel), 1u);
    EXPECT_EQ(WindowPreviewStrip::hovered(layout, at(190, 100), panel), 2u);
    // The first tile ends at 8 + 171 = 179 and the second begins at 187, so 183 lies in the gap.
    // Neither neighbour may claim it.
    EXPECT_EQ(WindowPreviewStrip::hovered(layout, at(8 + 171 + 4, 100), panel), std::nullopt) << "between tiles";
    EXPECT_EQ(WindowPreviewStrip::hovered(layout, at(4, 100), panel), std::nullopt) << "in the padding";
}

TEST(WindowPreviewRulesTest, CountScaleAndRoomFollowTheirTables) {
    struct Count {
        double width;
        int expected;
    };
    // From 548 on, another picture fits with every 258 pt until the cap of 6: 548 + 3 * 258 = 1322
    // gives 5 and 1580 gives 6. 258 is the widest tile, 236 + 14, plus the gap of 8. Negative,
    // tiny and non-finite widths still give 1, so callers never have to deal with a count of zero.
    for (const Count& c : std::vector<Count>{
             {547, 1}, {548, 2}, {1322, 5}, {1580, 6}, {4000, 6}, {20, 1}, {-5, 1}, {nan, 1}, {infinity, 1}})
        EXPECT_EQ(Controller::previewCount(c.width), c.expected) << c.width;

    // The four numbers are the capture size in pixels, then the picture size in points, at two
    // pixels a point. 1000 x 500 shrinks to 236 x 118 pt, whereas 100 x 50 already fits and is not
    // enlarged.
    EXPECT_EQ(Controller::scaled(1000, 500), (Controller::Scaled{472, 236, 236, 118}));
    EXPECT_EQ(Controller::scaled(100, 50), (Controller::Scaled{200, 100, 100, 50}));
    // A side of 1 or less, a side above 16384 and non-finite sizes give no result at all, which
    // leaves such a window out of the strip. The limit itself is still accepted, as the check
    // after the loop shows.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{
             {1, 100}, {100, 1}, {0, 0}, {16385, 100}, {100, 16385}, {nan, 100}, {infinity, 100}})
        EXPECT_EQ(Controller::scaled(w, h), std::nullopt) << w << " x " << h;
    EXPECT_TRUE(Controller::scaled(16384, 100));

    // Beside a side Dock only the room next to the icon counts, never the whole width.
    const Rect usable{0, 0, 600, 1000};
    EXPECT_EQ(Controller::previewCount(Controller::availableWidth(usable, {0, 400, 64, 64}, Edge::bottom)), 2);
    // The icon takes 64 and the gap to the panel 10, so 600 - 74 = 526 remain. That is below 548,
    // hence one picture here where the same area gives two for a Dock at the bottom.
    EXPECT_EQ(Controller::availableWidth(usable, {0, 400, 64, 64}, Edge::left), 600 - 74);
    EXPECT_EQ(Controller::previewCount(Controller::availableWidth(usable, {0, 400, 64, 64}, Edge::left)), 1);
    // For a Dock on the right the room ends at the icon's left edge less the gap: 536 - 10 = 526.
    EXPECT_EQ(Controller::availableWidth(usable, {536, 400, 64, 64}, Edge::right), 526);
}

TEST(WindowPreviewRulesTest, ThePanelStandsBesideTheArtworkOnEveryEdgeInsideTheUsableArea) {
    const Rect usable{0, 0, 1920, 1080};
    struct Case {
        Edge edge;
        Rect artwork;
        Rect expected;
    };
    // Along the Dock the panel is centred on the artwork, and across it stands 10 away. For the
    // bottom edge the centre is 900 + 32 = 932, less half of 300 gives 782, and y is 4 + 64 + 10 =
    // 78. In the last row centring would give y = 1032 - 80 = 952 and a top of 1112, so it is
    // pulled down to 912.
    for (const Case& c : std::vector<Case>{
             {Edge::bottom, {900, 4, 64, 64}, {932 - 150, 78, 300, 160}},
             {Edge::floating, {900, 4, 64, 64}, {932 - 150, 78, 300, 160}},
             {Edge::top, {900, 1012, 64, 64}, {782, 1012 - 10 - 160, 300, 160}},
             {Edge::left, {4, 500, 64, 64}, {78, 532 - 80, 300, 160}},
             {Edge::right, {1852, 500, 64, 64}, {1842 - 300, 452, 300, 160}},
             // Near the corners the panel is kept 8 pt inside.
             {Edge::bottom, {0, 4, 64, 64}, {8, 78, 300, 160}},
             {Edge::right, {1852, 1000, 64, 64}, {1542, 1080 - 160 - 8, 300, 160}},
         }) {
        EXPECT_EQ(Controller::placement(c.artwork, 300, 160, c.edge, usable), c.expected) << static_cast<int>(c.edge);
    }
    // Wider than the area allows: its left edge at the area's left plus 8.
    EXPECT_EQ(Controller::placement({900, 4, 64, 64}, 2000, 160, Edge::bottom, usable).x, 8);
}

TEST(WindowPreviewRulesTest, TheCorridorWidensFromTheIconToThePanelAndTheHeadingIsATriangle) {
    // The icon's top is at 60 and the panel's bottom at 100, so y = 80 is halfway. There the left
    // side has moved from 100 halfway to 0, which is 50, and the right side from 160 halfway to
    // 260, which is 210.
    const Rect icon{100, 0, 60, 60};
    const Rect panel{0, 100, 260, 160};
    EXPECT_TRUE(Controller::inCorridor({130, 80}, panel, icon, icon, Edge::bottom));
    // Halfway up the band runs from 50 to 210.
    EXPECT_TRUE(Controller::inCorridor({52, 80}, panel, icon, icon, Edge::bottom));
    EXPECT_FALSE(Controller::inCorridor({48, 80}, panel, icon, icon, Edge::bottom));
    EXPECT_FALSE(Controller::inCorridor({130, 40}, panel, icon, icon, Edge::bottom)) << "below the near line";
    EXPECT_FALSE(Controller::inCorridor({130, 80}, {0, 60, 260, 160}, icon, icon, Edge::bottom))
        << "near and far lines meet";

    // The triangle has its tip at the origin and its base on the panel's near edge, from (0, 100)
    // to (260, 100). At (300, 70) a quarter of the way is done and the right side has only reached
    // 130 + 130 / 4 = 162.5, so that point is outside.
    const Point origin{130, 60};
    EXPECT_TRUE(Controller::heading({130, 90}, origin, panel, Edge::bottom));
    EXPECT_TRUE(Controller::heading({60, 95}, origin, panel, Edge::bottom));
    EXPECT_FALSE(Controller::heading({300, 70}, origin, panel, Edge::bottom)) << "turned away";
    EXPECT_FALSE(Controller::heading(origin, origin, panel, Edge::bottom)) << "not moved";
    EXPECT_FALSE(Controller::heading({130, 150}, {130, 120}, panel, Edge::bottom)) << "origin inside the panel";

    // Windows touching the display come first and the rest follow, each group in its original
    // order. Window 3 counts as on the display, since its left edge at 1900 lies within 1920
    // although most of it hangs over.
    EXPECT_EQ(
        Controller::preferredWindowIndices(
            {{2000, 0, 100, 100}, {10, 10, 100, 100}, {3000, 0, 10, 10}, {1900, 0, 100, 100}}, {0, 0, 1920, 1080}),
        (std::vector<std::size_t>{1, 3, 0, 2}));
}

// The previews stand beside the opaque part of the icon's picture as it is drawn in the
// icon: a picture fitted into the icon, scanned at 64 x 64.
TEST(WindowPreviewArtworkTest, TheArtworkIsTheOpaquePartOfThePictureAsDrawnInTheIcon) {
    const Rect icon{100, 200, 64, 64};
    // Builds a transparent picture with one red rectangle. The fill is needed because a new QImage
    // of a given size has uninitialised pixels, which could count as opaque.
    const auto picture = [](int w, int h, QRect opaque) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=.
        // For an empty QRect() they are -1, so nothing is painted and the picture stays fully
        // transparent.
        for (int y = opaque.top(); y <= opaque.bottom(); ++y)
            for (int x = opaque.left(); x <= opaque.right(); ++x) image.setPixelColor(x, y, Qt::red);
        return image;
    };
    struct Case {
        const char* what;
        QImage image;
        double inset;
        Rect expected;
    };
    // With nothing opaque the result falls back to the whole icon, so there is always a frame to
    // stand beside. The 128 x 64 picture is fitted to 64 x 32 and centred, which puts its bottom
    // at 200 + 16 = 216. An inset of 0.25 takes 16 from each side of the 64 pt icon.
    for (const Case& c : std::vector<Case>{
             {"no picture", QImage(), 0, icon},
             {"nothing opaque", picture(64, 64, QRect()), 0, icon},
             {"opaque all over", picture(64, 64, QRect(0, 0, 64, 64)), 0, icon},
             // Rows from the top of the picture; y up on the screen.
             {"the lower half", picture(64, 64, QRect(0, 32, 64, 32)), 0, {100, 200, 64, 32}},
             {"a centred square", picture(128, 128, QRect(32, 32, 64, 64)), 0, {116, 216, 32, 32}},
             {"a wide picture", picture(128, 64, QRect(0, 0, 128, 64)), 0, {100, 216, 64, 32}},
             {"inset by a quarter", picture(64, 64, QRect(0, 0, 64, 64)), 0.25, {116, 216, 32, 32}},
         }) {
        SCOPED_TRACE(c.what);
        const Rect found = Controller::artworkFrame(c.image, icon, c.inset);
        EXPECT_NEAR(found.x, c.expected.x, 0.01);
        EXPECT_NEAR(found.y, c.expected.y, 0.01);
        EXPECT_NEAR(found.w, c.expected.w, 0.01);
        EXPECT_NEAR(found.h, c.expected.h, 0.01);
    }
}

// The controller over the simulated desktop's window capture, on a manual clock, with
// the capture queue run inline: a hovered icon at the bottom of a 1920 x 1080 display.
class WindowPreviewControllerTest : public ::testing::Test {
protected:
    static constexpr std::int32_t pid = 42;
    const Rect icon{900, 4, 64, 64};
    // Declared before the capture and the queue because both are built on it. The clock starts at
    // 100, so capture times in the tests read as 100 plus the time since the start.
    platform::ManualScheduler scheduler{platform::failTestOnReport(), 100};
    platform::sim::SimWindowCapture capture{scheduler};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.window-previews"};
    std::shared_ptr<RecordingPanel::Log> panel = std::make_shared<RecordingPanel::Log>();
    // The centre of the icon: 900 + 32 and 4 + 32. A test that does not move it therefore keeps
    // the pointer on the hovered icon.
    Point pointer{932, 36};
    std::vector<std::string> lines;
    std::vector<Controller::Opened> raised;
    // Stands for one run of the process. A test changes it to act out a process id that passed to
    // another run, and an empty string makes the lookup below answer nothing.
    std::string instance = "42/1000";
    int hideNames = 0;
    DockNamePreviews::Reach reach;
    // Declared last, so it is destroyed first, while the scheduler, queue, capture and the members
    // its callbacks reach through this are still alive.
    std::unique_ptr<Controller> controller;

    WindowPreviewControllerTest() {
        Controller::Environment e;
        e.scheduler = &scheduler;
        e.queue = &queue;
        e.capture = &capture;
        e.pointer = [this] { return pointer; };
        e.screens = [] {
            platform::Screen screen;
            screen.frame = {0, 0, 1920, 1080};
            screen.visibleFrame = {0, 0, 1920, 1080};
            return std::vector<platform::Screen>{screen};
        };
        e.flip = [] { return std::optional(platform::CoordinateFlip(1080)); };
        e.makePanel = [this] { return std::make_unique<RecordingPanel>(panel); };
        // Knows only the fixture's own process and answers nothing for other ids, as for a process
        // that is not running.
        e.instance = [this](std::int32_t asked) -> std::optional<std::string> {
            if (asked != pid || instance.empty()) return std::nullopt;
            return instance;
        };
        e.raise = [this](const Controller::Opened& opened) { raised.push_back(opened); };
        e.log = [this](const std::string& line) { lines.push_back(line); };
        controller = std::make_unique<Controller>(std::move(e));
        // Previews are off unless the preference says so, so without this refresh the hovers in
        // the tests would show nothing.
        controller->refresh({{"windowPreviews", "true"}});
    }

    // The defaults describe an ordinary window of the hovered application. Passing another owner
    // or a level above 0 makes a window that the previews must leave out.
    void addWindow(std::uint32_t number, Rect frame, std::int32_t owner = pid, std::int32_t level = 0) {
        capture.addWindow(number, frame, Qt::red);
        capture.setOwner(number, owner, "Window " + std::to_string(number), level);
    }

    // The key is a scope, a slash and an item. Tests hover under a new item to begin a fresh
    // owner, and holdsDock and withdrawn address the part before the slash.
    void hover(const std::string& key = "dock/app") {
        controller->hovered(key, pid, icon, Edge::bottom, reach, [this] { ++hideNames; });
    }

    std::vector<std::uint32_t> captured() const {
        std::vector<std::uint32_t> windows;
        for (const auto& each : capture.captures()) windows.push_back(each.window);
        return windows;
    }
};

TEST_F(WindowPreviewControllerTest, TheDelayAndTheSwitchComeFromThePreferences) {
    struct Case {
        std::map<std::string, std::string> preferences;
        double delay;
        bool active;
    };
    // Text that is not a finite number falls back to 0.55, while finite numbers are held between
    // 0.1 and 1.5, so 0.05 becomes 0.1 and 2 becomes 1.5. The switch takes exactly "true"; neither
    // "TRUE" nor "1" turns it on.
    for (const Case& c : std::vector<Case>{
             {{{"windowPreviews", "true"}}, 0.55, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "nan"}}, 0.55, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "inf"}}, 0.55, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "abc"}}, 0.55, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "0.05"}}, 0.1, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "2"}}, 1.5, true},
             {{{"windowPreviews", "true"}, {"windowPreviewDelay", "0.8"}}, 0.8, true},
             {{{"windowPreviews", "TRUE"}}, 0.55, false},
             {{{"windowPreviews", "1"}}, 0.55, false},
             {{}, 0.55, false},
         }) {
        controller->refresh(c.preferences);
        EXPECT_DOUBLE_EQ(controller->showDelay(), c.delay);
        EXPECT_EQ(controller->active(), c.active);
    }
    controller->refresh({{"windowPreviews", "true"}});
    capture.setAccessAllowed(false);
    // Access is looked at again here: the preference is unchanged, so only the lost access can
    // account for the controller being inactive.
    controller->refresh({{"windowPreviews", "true"}});
    EXPECT_FALSE(controller->active()) << "without access to other windows' contents";
}

TEST_F(WindowPreviewControllerTest, AHoveredApplicationsWindowsShowAfterTheDelayAndTheStripClosesOnceThePointerLeft) {
    addWindow(7, {100, 100, 1000, 500});
    addWindow(8, {200, 200, 400, 300});
    addWindow(9, {200, 200, 400, 300}, 77);       // another application's
    addWindow(10, {200, 200, 400, 300}, pid, 3);  // a floating panel of the application
    addWindow(11, {200, 200, 1, 300});            // too thin to show
    hover();
    // Stops just short of the 0.55 s delay. Not even a capture may have begun, as passing over
    // icons should cost nothing; the next 0.02 s crosses the limit.
    scheduler.advance(0.54);
    EXPECT_TRUE(panel->shows.empty());
    EXPECT_TRUE(capture.captures().empty());
    scheduler.advance(0.02);
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0], (std::vector<std::uint32_t>{7, 8}));
    const auto first = capture.captures()[0];
    EXPECT_EQ(first.window, 7u);
    EXPECT_EQ(first.width, 472) << "twice the picture's 236 x 118 pt";
    EXPECT_EQ(first.height, 236);
    // 100 on the starting clock plus the 0.55 s delay. The capture begins when the delay ends and
    // not at the next convenient tick.
    EXPECT_NEAR(first.began, 100.55, 1e-9);
    EXPECT_EQ(controller->shownPreviews()[0].width, 236);
    EXPECT_EQ(controller->shownPreviews()[0].title, "Window 7");
    EXPECT_EQ(hideNames, 1) << "the name gives way";
    EXPECT_TRUE(controller->showing("dock/app"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Window preview attempt 1 returned 2 images"}));
    // Above the icon, 10 pt away.
    EXPECT_EQ(panel->frames[0].minY(), icon.maxY() + 10);
    EXPECT_NEAR(panel->frames[0].midX(), icon.midX(), 0.01);

    // Hover highlighting follows the pointer over the tiles.
    const Rect frame = panel->frames[0];
    const auto& tile = controller->layout().tiles[1];
    // Tile frames count down from the strip's top, the pointer counts up the screen, so y is taken
    // from the panel's upper edge.
    pointer = {frame.minX() + tile.frame.midX(), frame.maxY() - tile.frame.midY()};
    scheduler.advance(0.04);
    EXPECT_EQ(controller->hoveredPreview(), 8u);
    // The corridor between icon and panel holds it too.
    pointer = {icon.midX(), icon.maxY() + 5};
    scheduler.advance(1);
    EXPECT_TRUE(controller->panelShown());

    // Sideways off everything: closed on the first tick after 0.25 s outside.
    pointer = {100, 30};
    scheduler.advance(0.04);
    // The pointer is already away during the 0.04 s before this reading, so the controller may
    // have noticed earlier. The loop then moves in steps of 1/300 s to find the closing moment
    // closely, and gives up after 1 s if the panel never closes.
    const double left = scheduler.uptime();
    while (controller->panelShown() && scheduler.uptime() < left + 1) scheduler.advance(1.0 / 300);
    EXPECT_FALSE(controller->panelShown());
    // The lower bound gives back the 0.04 s that may have counted before the reading. The upper
    // one allows one watch tick of 1/30 s beyond the 0.25 s.
    EXPECT_GT(scheduler.uptime() - left, 0.25 - 0.04);
    EXPECT_LT(scheduler.uptime() - left, 0.25 + 1.0 / 30);
    EXPECT_FALSE(controller->watching());
    EXPECT_EQ(controller->owner(), std::nullopt);
}

TEST_F(WindowPreviewControllerTest, EachPictureGivesTheAttemptAnotherDeadlineAndASlowOneIsRetriedFourTimesAtMost) {
    addWindow(7, {0, 0, 400, 300});
    addWindow(8, {0, 0, 400, 300});
    addWindow(9, {0, 0, 400, 300});
    // 0.3 s a picture: 0.9 s in all, yet never 0.4 s without progress.
    capture.setLatency(0.3);
    hover();
    scheduler.advance(0.55);
    scheduler.advance(1.5);
    // The pictures come one after another, so a single 0.4 s deadline for the whole attempt would
    // have cut it off during the second one. One show with three pictures proves the deadline
    // moves on with every arrival.
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0].size(), 3u);
    EXPECT_EQ(lines, (std::vector<std::string>{"Window preview attempt 1 returned 3 images"}));

    // 0.5 s a picture: every attempt times out, the next one starts at once, four in all.
    controller->close();
    lines.clear();
    panel->shows.clear();
    capture.setLatency(0.5);
    hover("dock/other");
    // 6 s is far more than the delay and four attempts need, so a fifth attempt would appear as a
    // further line.
    for (int step = 0; step < 60; ++step) scheduler.advance(0.1);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Window preview attempt 1 timed out", "Window preview attempt 2 timed out",
                                        "Window preview attempt 3 timed out", "Window preview attempt 4 timed out"}));
    EXPECT_TRUE(panel->shows.empty()) << "no picture arrived in time";
    EXPECT_FALSE(controller->capturing());
}

TEST_F(WindowPreviewControllerTest, AFailedPictureIsRetriedAndAPartialResultNeverReplacesAFullerOne) {
    addWindow(7, {0, 0, 400, 300});
    addWindow(8, {0, 0, 400, 300});
    addWindow(9, {0, 0, 400, 300});
    // The next two captures of window 9 fail, which spoils the first two attempts and lets the
    // third succeed.
    capture.failCaptures(9, 2);
    hover();
    scheduler.advance(0.56);
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0], (std::vector<std::uint32_t>{7, 8}));
    // The second attempt loses 8 and 9: fewer than shown, after a failure, so it stays.
    capture.failCaptures(8, 1);
    scheduler.advance(0.3);
    EXPECT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(controller->shownPreviewIDs(), (std::vector<std::uint32_t>{7, 8}));
    // The third one has them all and replaces the strip; nothing follows it.
    scheduler.advance(0.3);
    ASSERT_EQ(panel->shows.size(), 2u);
    EXPECT_EQ(panel->shows[1], (std::vector<std::uint32_t>{7, 8, 9}));
    // Time for further attempts to appear. A complete result ends the series although a fourth
    // attempt was still allowed.
    scheduler.advance(2);
    EXPECT_EQ(panel->shows.size(), 2u);
    EXPECT_EQ(lines, (std::vector<std::string>{"Window capture failed", "Window preview attempt 1 returned 2 images",
                                               "Window capture failed", "Window capture failed",
                                               "Window preview attempt 2 returned 1 images",
                                               "Window preview attempt 3 returned 3 images"}));
}

TEST_F(WindowPreviewControllerTest, AnUnreadableListOrNoWindowIsRetriedUntilTheFourthAttempt) {
    // More failures than there are attempts, so the list stays unreadable to the end and the limit
    // of four is what stops the retries.
    capture.failLists(10);
    hover();
    scheduler.advance(5);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Window list unavailable"), 4);
    EXPECT_EQ(lines.back(), "Window preview attempt 4 returned 0 images");
    EXPECT_TRUE(panel->shows.empty());

    // No window of the application: empty results, retried the same way, no panel.
    controller->close();
    lines.clear();
    // The list can be read again, and it holds just a window of another process. The retries below
    // therefore come from an empty result and not from a failed read.
    capture.failLists(0);
    addWindow(9, {0, 0, 400, 300}, 77);
    hover("dock/other");
    scheduler.advance(5);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Window preview attempt 1 returned 0 images", "Window preview attempt 2 returned 0 images",
                         "Window preview attempt 3 returned 0 images", "Window preview attempt 4 returned 0 images"}));
    EXPECT_TRUE(panel->shows.empty());
}

TEST_F(WindowPreviewControllerTest, APendingStartIsReplacedAndAPointerThatLeftStartsNothing) {
    addWindow(7, {0, 0, 400, 300});
    hover();
    // The hover has already set a start at 0.55 s, so three starts compete here. Each call drops
    // the one before it, and a single capture of window 7 remains.
    controller->scheduleCapture(0.1, 0);
    controller->scheduleCapture(0.2, 0);
    scheduler.advance(1);
    EXPECT_EQ(captured(), (std::vector<std::uint32_t>{7})) << "one attempt, not one per schedule";

    // The pointer goes while the pictures are taken: no panel, no further attempt.
    controller->close();
    capture.setLatency(0.2);
    hover("dock/other");
    // The capture began at 0.55 s and needs 0.2 s, so at 0.56 s it is under way when the pointer
    // moves off. The one show and the one line counted below belong to the first hover.
    scheduler.advance(0.56);
    pointer = {10, 500};
    scheduler.advance(3);
    EXPECT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(captured().size(), 2u);
    EXPECT_TRUE(lines.size() == 1) << "no line for a dropped result";
}

TEST_F(WindowPreviewControllerTest, AClickRaisesThatWindowOfTheSameRunOnly) {
    addWindow(7, {10, 20, 400, 300});
    addWindow(8, {30, 40, 400, 300});
    hover();
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // Acts as the click on the second picture. The panel closes, and the request carries the
    // process, title and frame along with the window number, the frame in the coordinates the
    // capture gave.
    panel->panel->open(8);
    EXPECT_FALSE(controller->panelShown());
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].pid, pid);
    EXPECT_EQ(raised[0].window, 8u);
    EXPECT_EQ(raised[0].title, "Window 8");
    EXPECT_EQ(raised[0].frame, (Rect{30, 40, 400, 300}));

    // The application quit and its process id went to another run meanwhile.
    hover("dock/again");
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // Changed between showing the strip and clicking in it, with the process id staying 42. The
    // comparison of runs is what stops the raise; the strip closes all the same.
    instance = "42/2000";
    panel->panel->open(7);
    EXPECT_FALSE(controller->panelShown());
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(WindowPreviewControllerTest, ThePanelHoldsTheAimAcrossANeighbourForAtMostAMoment) {
    addWindow(7, {0, 0, 400, 300});
    hover();
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // The pointer rests low on the icon, then heads up and right toward the panel, over
    // the next icon and outside the band between icon and panel.
    pointer = {962, 60};
    // Hovering its own icon again sets the point from which the aim is measured. From (962, 60)
    // the panel's near edge lies 18 up, at y = 78, and reaches right to 1025.5.
    controller->hovered("dock/app", pid, icon, Edge::bottom, {}, {});
    pointer = {975, 65};
    int retries = 0;
    // At (975, 65) the pointer is 5 / 18 of the way up, where the triangle reaches right to 962 +
    // 63.5 * 5 / 18 = 979.6, so it is still heading for the panel. Asking twice must leave one
    // pending retry and not two.
    EXPECT_TRUE(controller->holdsAim("dock/next", [&] { ++retries; }));
    EXPECT_TRUE(controller->holdsAim("dock/next", [&] { ++retries; }));
    scheduler.advance(0.11);
    EXPECT_EQ(retries, 1) << "the label is asked again";
    EXPECT_TRUE(controller->panelShown());
    // 0.11 + 0.25 = 0.36 s since the hold began, past the limit of 0.3 s. The neighbour gets its
    // label even though the pointer is still in the triangle.
    scheduler.advance(0.25);
    EXPECT_TRUE(controller->panelShown());
    EXPECT_FALSE(controller->holdsAim("dock/next", [&] { ++retries; })) << "after 0.3 s it lets go";
    // Turning away lets go at once.
    pointer = {962, 60};
    controller->hovered("dock/app", pid, icon, Edge::bottom, {}, {});
    // Only 2 / 18 of the way up the triangle reaches to about 969, so 1010 is a move sideways
    // along the Dock.
    pointer = {1010, 62};
    EXPECT_FALSE(controller->holdsAim("dock/next", {}));
    pointer = {975, 65};
    EXPECT_FALSE(controller->holdsAim("dock/app", {})) << "its own icon is never held";
}

// The way from the icon to the open strip starts at the Dock's own frame, which a magnified
// icon stands out of; and the pointer counts as on the item wherever its strip cell moved,
// not only on the icon's frame of the hover.
TEST_F(WindowPreviewControllerTest, TheWayUpStartsAtTheDocksFrameAndTheItemsCellHoldsWhereverItMoved) {
    addWindow(7, {0, 0, 400, 300});
    Rect cell{1000, 4, 64, 64};
    // The Dock's top is 56 while the icon's is 68. Between the two lies the stretch that would be
    // lost if the way up began at the icon.
    reach.dock = Rect{600, 0, 700, 56};
    // Refers to the local cell itself, so assigning a new rectangle later moves the item without
    // another hover.
    reach.overItem = [&cell](Point p) {
        return p.x >= cell.minX() && p.x < cell.maxX() && p.y >= cell.minY() && p.y < cell.maxY();
    };
    hover();
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // Beside the icon's top, above the Dock's: in the band that widens from the Dock's top.
    const Point beside{icon.minX() - 5, 62};
    EXPECT_TRUE(controller->holdsDock("dock", beside));
    pointer = beside;
    scheduler.advance(1);
    EXPECT_TRUE(controller->panelShown()) << "on the way up";
    // The cell moved on under the pointer, off the icon's frame and the way up.
    pointer = {cell.midX(), cell.midY()};
    // (1032, 36) is off the icon, which ends at 964, and below the panel. Only overItem can keep
    // the strip open here, for longer than the 0.25 s grace.
    scheduler.advance(1);
    EXPECT_TRUE(controller->panelShown()) << "on the item's cell";
    cell = {1200, 4, 64, 64};
    scheduler.advance(1);
    EXPECT_FALSE(controller->panelShown()) << "the cell moved away from the pointer";
}

// The strip opens 10 pt above the opaque part of the icon's picture, not above its frame.
TEST_F(WindowPreviewControllerTest, TheStripStandsAboveTheOpaquePartOfTheIconsPicture) {
    addWindow(7, {0, 0, 400, 300});
    reach.artwork = [] {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 32; y < 64; ++y)
            for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, Qt::red);
        return image;
    };
    hover();
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // The opaque half covers the lower 32 pt of the icon, so the strip's bottom is at 4 + 32 + 10
    // = 46 instead of 78.
    EXPECT_DOUBLE_EQ(controller->panelFrame()->minY(), icon.minY() + icon.h / 2 + Controller::panelGap);
}

TEST_F(WindowPreviewControllerTest, ALabelLeavingStopsOnlyTheCaptureOfAShownStrip) {
    addWindow(7, {0, 0, 400, 300});
    hover();
    // Leaves before the delay is over. With nothing on screen to keep, the whole hover ends and
    // its owner is cleared.
    controller->released("dock/app");
    scheduler.advance(1);
    EXPECT_TRUE(panel->shows.empty()) << "not yet shown: closed";
    EXPECT_EQ(controller->owner(), std::nullopt);

    hover();
    scheduler.advance(0.56);
    ASSERT_TRUE(controller->panelShown());
    // Puts another capture in the queue of a strip already open, so that the release below has
    // something to stop. The count of one capture after 0.3 s shows that it never ran.
    controller->scheduleCapture(0.25, 1);
    // A release by an item that does not own the strip changes nothing. Labels may leave late,
    // after another item took over.
    controller->released("dock/other");
    controller->released("dock/app");
    EXPECT_TRUE(controller->panelShown()) << "shown: it stays, its pending capture stops";
    scheduler.advance(0.3);
    EXPECT_EQ(captured().size(), 1u);

    // While open, the previews keep their Dock revealed where they hold the pointer.
    const Rect frame = *controller->panelFrame();
    // The point is passed in, so these answers depend on the open strip and the Dock's scope and
    // not on the fixture's pointer.
    EXPECT_TRUE(controller->holdsDock("dock", {frame.midX(), frame.midY()}));
    EXPECT_TRUE(controller->holdsDock("dock", {icon.midX(), icon.maxY() + 5})) << "on the way up";
    EXPECT_TRUE(controller->holdsDock("dock", {icon.midX(), icon.midY()}));
    EXPECT_FALSE(controller->holdsDock("dock", {icon.maxX() + 40, icon.midY()}));
    EXPECT_FALSE(controller->holdsDock("other", {frame.midX(), frame.midY()})) << "another Dock's";

    // A menu opens over that Dock, or it hides: its labels close, and so do its previews.
    controller->withdrawn("other");
    // "doc" is the beginning of "dock" but not its scope. The scope has to match up to the slash,
    // or closing one Dock's labels would take down the previews of another.
    controller->withdrawn("doc");
    EXPECT_TRUE(controller->panelShown()) << "another Dock's, or a scope that only begins the same";
    controller->withdrawn("dock");
    EXPECT_FALSE(controller->panelShown());
    EXPECT_EQ(controller->owner(), std::nullopt);
}

}  // namespace
}  // namespace veskadock::test
