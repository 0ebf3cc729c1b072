/*
 * Checks the cache of small window pictures and the captures that fill it. A capture first queues
 * a job for the list of capturable windows, then spreads the windows over its lanes; each finished
 * picture is stored and reported, and a final callback marks the end. The open switcher and the
 * background refresh have separate lanes and age limits but share one store. Queues run when
 * drained and time moves when advanced, so tests can stop between the steps and count what is
 * waiting.
 */
#include "VeskaDock/switcher/SwitcherThumbnails.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimWindowCapture.h"

namespace veskadock {
namespace {

using platform::InlineSerialQueue;

// The window is shrunk to fit both limits but not enlarged, then doubled into pixels. For 1000 x
// 500 within 250 x 160 the scales are 0.25 and 0.32; the smaller gives 250 x 125 points, so 500 x
// 250 pixels.
TEST(SwitcherThumbnails, CapturesAreNeverEnlargedAtTwoPixelsAPoint) {
    struct Case {
        const char* name;
        zavorovu::Rect frame;
        SwitcherSize maxSize;
        std::optional<std::pair<int, int>> pixels;
    };
    // Every ordered comparison with this value is false, so a check for a width of zero or less
    // would let it through. It needs its own refusal before it is turned into an integer.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"small window, large limit", {0, 0, 100, 50}, {400, 400}, std::pair{200, 100}},
        {"large window, small limit", {0, 0, 1000, 500}, {250, 160}, std::pair{500, 250}},
        {"the height limits", {0, 0, 400, 800}, {400, 250}, std::pair{250, 500}},
        {"half a point wide", {0, 0, 0.5, 300}, {400, 400}, std::pair{1, 600}},
        {"no width", {0, 0, 0, 300}, {400, 400}, std::nullopt},
        {"not a number", {0, 0, nan, 300}, {400, 400}, std::nullopt},
        {"larger than a capture may be", {0, 0, 3000, 2500}, {3000, 3000}, std::nullopt},
        {"just as large as allowed", {0, 0, 2048, 100}, {3000, 3000}, std::pair{4096, 200}},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitcherThumbnails::pixelSize(c.frame, c.maxSize), c.pixels) << c.name;
}

// The queues own the lanes, and the two lane lists hold plain pointers to them. The thumbnails are
// declared after both, so they are destroyed while the queues still exist.
class SwitcherThumbnailsTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::SimWindowCapture windows{scheduler};
    std::vector<std::unique_ptr<InlineSerialQueue>> queues;
    std::vector<platform::SerialQueue*> lanes;
    std::vector<platform::SerialQueue*> backgroundLanes;
    std::unique_ptr<SwitcherThumbnails> thumbnails;
    std::vector<std::uint32_t> reported;
    int done = 0;

    SwitcherThumbnailsTest() {
        // The first four queues serve the open switcher, the last two the background. Jobs wait
        // until a queue is drained, which lets the tests see how many run side by side.
        for (int index = 0; index < 6; ++index) {
            queues.push_back(std::make_unique<InlineSerialQueue>(scheduler, "zidiv.edadadova.switcher-capture",
                                                                 InlineSerialQueue::Mode::onDrain));
            (index < 4 ? lanes : backgroundLanes).push_back(queues.back().get());
        }
        thumbnails = std::make_unique<SwitcherThumbnails>(windows, scheduler, lanes, backgroundLanes, false);
    }

    // Each window is also added to the simulated desktop; the cards alone would not make it
    // capturable.
    std::vector<SwitcherWindow> cards(std::uint32_t first, int count,
                                      std::optional<SwitcherWindowState> state = std::nullopt) {
        std::vector<SwitcherWindow> result;
        for (int index = 0; index < count; ++index) {
            SwitcherWindow window;
            window.id = first + static_cast<std::uint32_t>(index);
            window.state = state;
            window.bounds = {0, 0, 400, 300};
            windows.addWindow(window.id, window.bounds, QColor(10 * index % 255, 100, 200));
            result.push_back(window);
        }
        return result;
    }
    // The reported windows and the count of endings add up over all calls in a test, so later
    // expectations include the earlier ones.
    void open(const std::vector<SwitcherWindow>& listed, int parallel = SwitcherThumbnails::openParallel) {
        thumbnails->capture(
            listed, {200, 150}, SwitcherThumbnails::openMinimumAge, parallel,
            [this](std::uint32_t window, const QImage&) { reported.push_back(window); }, [this] { ++done; });
    }
    // Runs every queued job and delivery until nothing is left.
    void settle() {
        // Draining a queue can post deliveries, and a delivery can queue the next job, so one pass
        // is not enough. The loop ends after a round that began with nothing waiting; the limit
        // stops work that keeps renewing itself from hanging the test.
        for (int round = 0; round < 200; ++round) {
            bool any = false;
            for (auto& queue : queues) {
                any = any || queue->queuedCount() > 0;
                queue->drain();
            }
            any = any || scheduler.pendingCount() > 0;
            scheduler.runPending();
            if (!any) return;
        }
    }
    std::size_t queued() const {
        std::size_t count = 0;
        for (const auto& queue : queues) count += queue->queuedCount();
        return count;
    }
};

TEST_F(SwitcherThumbnailsTest, AnOpenSwitcherCapturesAtMostFourAtOnceAndKeepsEachPicture) {
    const auto listed = cards(1, 6);
    open(listed);
    // The list of capturable windows comes first, then one capture per lane.
    EXPECT_EQ(queued(), 1u);
    // Draining alone reads the list; the captures are queued once the scheduler has delivered it.
    queues[0]->drain();
    scheduler.runPending();
    EXPECT_EQ(queued(), 4u);
    for (std::size_t lane = 0; lane < 4; ++lane) EXPECT_EQ(queues[lane]->queuedCount(), 1u) << lane;
    settle();
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(done, 1);
    ASSERT_EQ(thumbnails->images().size(), 6u);
    // A 400 x 300 window within 200 x 150 points is halved, then drawn at two pixels a point,
    // which gives 400 x 300 again.
    EXPECT_EQ(thumbnails->images().at(3).size(), QSize(400, 300));
    for (const auto& capture : windows.captures()) {
        EXPECT_EQ(capture.width, 400);
        EXPECT_EQ(capture.height, 300);
    }
}

TEST_F(SwitcherThumbnailsTest, AWindowCapturedLessThanThreeSecondsAgoIsNotCapturedAgain) {
    const auto listed = cards(1, 1);
    open(listed);
    settle();
    ASSERT_EQ(windows.captures().size(), 1u);

    // At an age of 2.9 seconds there is nothing to do, so the end is reported within the call
    // itself, before any queue runs.
    scheduler.advance(2.9);
    open(listed);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(queued(), 0u);
    settle();
    EXPECT_EQ(windows.captures().size(), 1u);

    // The age is now exactly three seconds, which already counts as old enough.
    scheduler.advance(0.1);
    open(listed);
    settle();
    EXPECT_EQ(windows.captures().size(), 2u);
    ASSERT_TRUE(thumbnails->capturedAt(1));
    EXPECT_DOUBLE_EQ(*thumbnails->capturedAt(1), 3.0);
}

// The store holds 48 pictures and drops by time of storing, not by window id. Storing a window
// again moves it to the back of the order.
TEST_F(SwitcherThumbnailsTest, The49thPictureDropsTheOneStoredLongestAgo) {
    const auto listed = cards(1, 49);
    open(std::vector<SwitcherWindow>(listed.begin(), listed.begin() + 48));
    settle();
    ASSERT_EQ(thumbnails->images().size(), 48u);
    // Window 1 must be older than the minimum age, or the next call would skip it and leave it
    // first in line to be dropped.
    scheduler.advance(5);
    // Window 1 is stored again and becomes the newest; then 49 comes.
    open({listed[0]});
    settle();
    open({listed[48]});
    settle();
    EXPECT_EQ(thumbnails->images().size(), 48u);
    EXPECT_TRUE(thumbnails->images().contains(1));
    EXPECT_FALSE(thumbnails->images().contains(2));
    EXPECT_TRUE(thumbnails->images().contains(49));
    EXPECT_EQ(thumbnails->order().front(), 3u);
    EXPECT_EQ(thumbnails->order().back(), 49u);

    // Window 77 has no picture and is passed over, so 48 less two leaves 46. The picture, its
    // place in the order and its capture time go together.
    thumbnails->forget({1, 49, 77});
    EXPECT_EQ(thumbnails->images().size(), 46u);
    EXPECT_EQ(thumbnails->order().size(), 46u);
    EXPECT_FALSE(thumbnails->capturedAt(1));
}

// A replaced capture stays silent altogether: its pictures are neither stored nor reported and its
// ending is not called, so the count of endings is 1 after two calls.
TEST_F(SwitcherThumbnailsTest, ANewerCaptureSupersedesTheOlderWhichDeliversNothing) {
    const auto first = cards(1, 3);
    const auto second = cards(11, 2);
    open(first, 1);
    queues[0]->drain();
    scheduler.runPending();
    // Window 1 is being captured when the switcher asks again.
    open(second, 1);
    settle();
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(thumbnails->images().contains(1));
    EXPECT_FALSE(thumbnails->images().contains(2));

    open(cards(21, 2));
    // Cancelling works the same way for a capture whose list has not been read yet, and it too
    // calls no ending.
    thumbnails->cancel();
    settle();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(thumbnails->images().contains(21));
}

// With nothing to capture, or no access, the ending still comes at once and no job is queued, so a
// caller waiting for it is not left hanging. Full screen windows are captured like ordinary ones.
TEST_F(SwitcherThumbnailsTest, NothingIsCapturedOfMinimizedAndHiddenWindowsOrWithoutAccess) {
    auto hidden = cards(1, 2, SwitcherWindowState::hidden);
    const auto minimized = cards(3, 2, SwitcherWindowState::minimized);
    hidden.insert(hidden.end(), minimized.begin(), minimized.end());
    open(hidden);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(queued(), 0u);

    const auto full = cards(5, 1, SwitcherWindowState::fullScreen);
    windows.setAccessAllowed(false);
    open(full);
    thumbnails->refreshInBackground(full, {200, 125});
    EXPECT_EQ(done, 2);
    EXPECT_EQ(queued(), 0u);
    windows.setAccessAllowed(true);
    open(full);
    settle();
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{5}));
}

TEST_F(SwitcherThumbnailsTest, AFailedCaptureKeepsTheOldPictureAndAnUnreadableListEndsTheCapture) {
    const auto listed = cards(1, 2);
    open(listed);
    settle();
    const QImage before = thumbnails->images().at(1);
    scheduler.advance(5);
    // The new colour would show in a fresh picture, so equality with the old one proves that the
    // failed capture replaced nothing.
    windows.setColour(1, Qt::red);
    windows.failCaptures(1, 1);
    open(listed);
    settle();
    EXPECT_EQ(thumbnails->images().at(1), before);
    EXPECT_EQ(thumbnails->capturedAt(2), 5.0);

    scheduler.advance(5);
    // Without a list no window can be captured, but the ending is still called, and the capture
    // times stay as they were. That is why the next call can try again at the same instant.
    windows.failLists(1);
    open(listed);
    settle();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(thumbnails->capturedAt(2), 5.0);
    // A window the desktop no longer lists is skipped.
    windows.removeWindow(2);
    open(listed);
    settle();
    EXPECT_EQ(thumbnails->capturedAt(1), 10.0);
    EXPECT_EQ(thumbnails->capturedAt(2), 5.0);
}

// A refresh takes at most six windows, so 7 to 10 are left for a later one.
TEST_F(SwitcherThumbnailsTest, TheBackgroundCapturesSixStaleWindowsTwoAtATime) {
    const auto listed = cards(1, 10);
    thumbnails->refreshInBackground(listed, {200, 125});
    EXPECT_TRUE(thumbnails->backgroundCapturing());
    // A refresh asked for while one is running is dropped, not queued: windows 21 to 23 do not
    // appear in the store below.
    thumbnails->refreshInBackground(cards(21, 3), {200, 125});
    queues[4]->drain();
    scheduler.runPending();
    EXPECT_EQ(queues[4]->queuedCount() + queues[5]->queuedCount(), 2u);
    // The open switcher's capture runs beside it.
    open(cards(31, 1));
    settle();
    EXPECT_FALSE(thumbnails->backgroundCapturing());
    std::vector<std::uint32_t> stored(thumbnails->order().begin(), thumbnails->order().end());
    // The two captures run interleaved, so the order of storing is not what this test is about.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 31}));
    // Background pictures go into the store without being reported to the open switcher.
    EXPECT_TRUE(reported == std::vector<std::uint32_t>{31});

    // Captured within 20 s: not again.
    scheduler.advance(19);
    // Windows 1 to 6 are 19 seconds old and still fresh, so this refresh goes on to those without
    // a picture, starting with 7.
    thumbnails->refreshInBackground(listed, {200, 125});
    settle();
    EXPECT_EQ(thumbnails->capturedAt(7), std::optional<double>(19));
    EXPECT_EQ(thumbnails->capturedAt(1), std::optional<double>(0));
}

}  // namespace
}  // namespace veskadock
