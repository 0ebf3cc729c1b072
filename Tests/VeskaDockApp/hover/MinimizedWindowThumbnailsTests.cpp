/*
 * Checks how pictures of minimized windows are read, retried, scaled, published and dropped. Each
 * test hands over the current list of minimized windows through sync, then moves a manual
 * scheduler or drains a queue to let the reads and retries happen. Simulated contents decide which
 * reads succeed and record when each began, so a test can tell a kept picture from a second read.
 * Leaving the list clears a window's state, and its next appearance starts from the first attempt.
 */
#include "VeskaDock/hover/MinimizedWindowThumbnails.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimOffscreenContents.h"

namespace veskadock {
namespace {

WindowInfo minimized(std::uint32_t id) {
    WindowInfo window;
    window.id = id;
    window.pid = 40;
    window.bounds = {0, 0, 800, 600};
    return window;
}

// Holds the object under test with its simulated surroundings. Members are built in the order they
// are declared, so the scheduler, queue, contents, log and counter exist before the objects that
// use them. They are destroyed in reverse, so the observer goes before the thumbnails it watches.
struct Thumbnails {
    // In immediate mode a test needs only the scheduler to move things on; with onDrain the read
    // stays queued until drain is called, which lets a test change the list in between.
    explicit Thumbnails(platform::InlineSerialQueue::Mode mode = platform::InlineSerialQueue::Mode::immediate,
                        bool backgroundTest = false)
        : queue(scheduler, MinimizedWindowThumbnails::queueLabel, mode),
          contents(scheduler),
          thumbnails({scheduler, queue, contents, backgroundTest,
                      [this](const ActivationLogMessage& message) {
                          // The virtual time is added to each line, so comparing the log also
                          // checks when every attempt was reported.
                          log.push_back(message.text() + " at=" + std::to_string(scheduler.uptime()));
                      }}),
          observer(thumbnails.observePictures([this] { ++publications; })) {}

    std::vector<double> readTimes() const {
        std::vector<double> times;
        for (const auto& read : contents.reads()) times.push_back(read.began);
        return times;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue;
    platform::sim::SimOffscreenContents contents;
    std::vector<std::string> log;
    MinimizedWindowThumbnails thumbnails;
    int publications = 0;
    platform::ScopedCancellable observer;
};

TEST(MinimizedWindowThumbnails, APictureIsReadOnceScaledAndKeptUntilTheWindowLeaves) {
    Thumbnails t;
    t.contents.keep(7, QSize(3000, 1000), Qt::red);
    t.thumbnails.sync({minimized(7)}, true);
    t.scheduler.runPending();
    ASSERT_TRUE(t.thumbnails.picture(7));
    // The longer side is brought to 320 and the other follows: 1000 × 320 / 3000 = 106.7, rounded
    // to 107.
    EXPECT_EQ(t.thumbnails.picture(7)->size(), QSize(320, 107));
    EXPECT_EQ(t.thumbnails.picture(7)->pixelColor(160, 50), QColor(Qt::red));
    EXPECT_EQ(t.log, std::vector<std::string>{"minimized thumbnail window=7 attempt=0 captured=true at=0.000000"});
    EXPECT_EQ(t.publications, 1);

    // Still minimized, even with other contents: no second read, nothing published.
    t.contents.keep(7, QSize(3000, 1000), Qt::blue);
    // The contents are blue by now, so a second read would show up as a new picture as well as in
    // the count.
    t.thumbnails.sync({minimized(7)}, true);
    t.scheduler.advance(10);
    EXPECT_EQ(t.contents.reads().size(), 1u);
    EXPECT_EQ(t.publications, 1);

    // Restored: the picture goes at once; minimized again, it is read afresh.
    t.thumbnails.sync({}, true);
    // The scheduler has not run since the sync, so the picture must be dropped within that call.
    EXPECT_FALSE(t.thumbnails.picture(7));
    EXPECT_FALSE(t.thumbnails.attempted(7));
    EXPECT_EQ(t.publications, 2);
    t.thumbnails.sync({minimized(7)}, true);
    t.scheduler.runPending();
    EXPECT_EQ(t.contents.reads().size(), 2u);
    EXPECT_EQ(t.thumbnails.picture(7)->pixelColor(10, 10), QColor(Qt::blue));
}

TEST(MinimizedWindowThumbnails, AReadThatFindsNothingIsTriedFourTimesOnTheRetrySchedule) {
    Thumbnails t;
    t.contents.keep(3, QSize(200, 100), Qt::green);
    // Four failures use up all four attempts, and a fifth read would succeed. That is why the
    // window gets its picture once it has left the list and come back.
    t.contents.failReads(3, 4);
    t.thumbnails.sync({minimized(3)}, true);
    t.scheduler.advance(60);
    // The waits between attempts grow: 0.6, then 1.5, then 3 seconds. Advancing by 60 leaves ample
    // time for a fifth read to show itself.
    EXPECT_EQ(t.readTimes(), (std::vector<double>{0, 0.6, 2.1, 5.1}));
    EXPECT_EQ(t.log, (std::vector<std::string>{"minimized thumbnail window=3 attempt=0 captured=false at=0.000000",
                                               "minimized thumbnail window=3 attempt=1 captured=false at=0.600000",
                                               "minimized thumbnail window=3 attempt=2 captured=false at=2.100000",
                                               "minimized thumbnail window=3 attempt=3 captured=false at=5.100000"}));
    // Attempted but neither pending nor pictured is the state of a window that was given up, and
    // it is what keeps the next sync from reading.
    EXPECT_TRUE(t.thumbnails.attempted(3));
    EXPECT_FALSE(t.thumbnails.pending(3));
    EXPECT_FALSE(t.thumbnails.picture(3));
    // Given up: another sync of the same list reads nothing.
    t.thumbnails.sync({minimized(3)}, true);
    t.scheduler.advance(60);
    EXPECT_EQ(t.contents.reads().size(), 4u);
    // Back in the list after leaving it, the window starts again; a small picture is kept as it is.
    t.thumbnails.sync({}, true);
    t.thumbnails.sync({minimized(3)}, true);
    t.scheduler.runPending();
    ASSERT_TRUE(t.thumbnails.picture(3));
    EXPECT_EQ(t.thumbnails.picture(3)->size(), QSize(200, 100));
}

TEST(MinimizedWindowThumbnails, TilesNotShownEmptyEverythingAndReadNothing) {
    Thumbnails t;
    t.contents.keep(1, QSize(100, 100), Qt::red);
    t.contents.keep(2, QSize(100, 100), Qt::red);
    // Window 2 fails all its attempts, so the test has one window with a picture and one given up,
    // and both kinds of state must be cleared.
    t.contents.failReads(2, 9);
    t.thumbnails.sync({minimized(1), minimized(2)}, true);
    t.scheduler.advance(10);
    ASSERT_TRUE(t.thumbnails.picture(1));
    ASSERT_TRUE(t.thumbnails.attempted(2));
    // Five reads by now: one for window 1 and four for window 2, whose last attempt comes 5.1
    // seconds in.
    const auto reads = t.contents.reads().size();
    t.thumbnails.sync({minimized(1), minimized(2)}, false);
    EXPECT_TRUE(t.thumbnails.images().empty());
    EXPECT_FALSE(t.thumbnails.attempted(1));
    EXPECT_FALSE(t.thumbnails.attempted(2));
    t.scheduler.advance(10);
    EXPECT_EQ(t.contents.reads().size(), reads);
}

TEST(MinimizedWindowThumbnails, AWindowRestoredWhileItsReadRunsGetsNoPictureAndNoLine) {
    Thumbnails t(platform::InlineSerialQueue::Mode::onDrain);
    t.contents.keep(5, QSize(100, 100), Qt::red);
    t.thumbnails.sync({minimized(5)}, true);
    // Under way: syncing the same list again queues nothing new.
    t.thumbnails.sync({minimized(5)}, true);
    // The count stays at one because a window whose read is pending is not queued again.
    EXPECT_EQ(t.queue.queuedCount(), 1u);
    EXPECT_TRUE(t.thumbnails.pending(5));
    // The read is still queued when the window leaves. Draining may run it, but its result must be
    // discarded without a picture, a log line or a publication.
    t.thumbnails.sync({}, true);
    t.queue.drain();
    t.scheduler.advance(10);
    EXPECT_FALSE(t.thumbnails.picture(5));
    EXPECT_FALSE(t.thumbnails.pending(5));
    EXPECT_TRUE(t.log.empty());
    // Emptying the list publishes nothing either, since no picture had been held.
    EXPECT_EQ(t.publications, 0);
}

TEST(MinimizedWindowThumbnails, AWindowRestoredWhileItsRetryWaitsIsNotReadAgain) {
    Thumbnails t;
    t.contents.failReads(6, 9);
    t.thumbnails.sync({minimized(6)}, true);
    t.scheduler.runPending();
    // The first read failed at time 0 and the retry is due at 0.6, so the window leaves during
    // that wait; the 10 seconds that follow would expose a retry left running.
    t.thumbnails.sync({}, true);
    t.scheduler.advance(10);
    EXPECT_EQ(t.contents.reads().size(), 1u);
    EXPECT_FALSE(t.thumbnails.pending(6));
}

TEST(MinimizedWindowThumbnails, NothingIsReadUntilReadingIsAllowedThenEveryWantedWindowIs) {
    Thumbnails t;
    t.contents.keep(1, QSize(50, 50), Qt::red);
    t.contents.keep(2, QSize(50, 50), Qt::red);
    t.contents.setAccessAllowed(false);
    t.thumbnails.sync({minimized(1), minimized(2)}, true);
    t.scheduler.advance(10);
    // Ten seconds outlast the whole retry schedule, yet the windows still get their pictures
    // below: time spent without access does not use up their chance.
    EXPECT_TRUE(t.contents.reads().empty());
    // The minimized list did not change: being told is what reads them.
    t.contents.setAccessAllowed(true);
    t.thumbnails.availabilityChanged();
    t.scheduler.runPending();
    EXPECT_TRUE(t.thumbnails.picture(1));
    EXPECT_TRUE(t.thumbnails.picture(2));
}

TEST(MinimizedWindowThumbnails, ABackgroundTestReadsAndLogsNothing) {
    Thumbnails t(platform::InlineSerialQueue::Mode::immediate, true);
    t.contents.keep(1, QSize(50, 50), Qt::red);
    t.thumbnails.sync({minimized(1)}, true);
    t.scheduler.advance(10);
    EXPECT_TRUE(t.contents.reads().empty());
    EXPECT_TRUE(t.log.empty());
}

TEST(MinimizedWindowThumbnails, ScalingKeepsProportionsWithinTheLimit) {
    struct Case {
        QSize source;
        QSize scaled;  // empty: no picture
    };
    // A very thin source keeps at least one pixel: 5000 × 1 would scale to 0.06 and gives 1. A
    // source 16385 wide yields no picture at all, and neither does an empty one.
    for (const Case& c : std::vector<Case>{{{3000, 1000}, {320, 107}},
                                           {{1000, 3000}, {107, 320}},
                                           {{200, 100}, {200, 100}},
                                           {{320, 320}, {320, 320}},
                                           {{641, 2}, {320, 1}},
                                           {{5000, 1}, {320, 1}},
                                           {{16385, 100}, {}},
                                           {{0, 0}, {}}}) {
        QImage source;
        // An empty size leaves the source a null image, which covers the case of nothing to scale.
        if (!c.source.isEmpty()) {
            source = QImage(c.source, QImage::Format_RGB32);
            source.fill(Qt::red);
        }
        const QImage scaled = MinimizedWindowThumbnails::scaled(source, 320);
        const std::string name = std::to_string(c.source.width()) + "x" + std::to_string(c.source.height());
        // A default QSize is -1 × -1 and counts as empty, so the braces in the table mean that a
        // null image is expected.
        if (c.scaled.isEmpty())
            EXPECT_TRUE(scaled.isNull()) << name;
        else
            EXPECT_EQ(scaled.size(), c.scaled) << name;
    }
}

}  // namespace
}  // namespace veskadock
