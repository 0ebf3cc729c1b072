/*
 * Checks how window titles and minimized windows are read from a simulated desktop. The reader
 * gets the accessibility interface and two serial queues whose work waits until they are drained,
 * so a test can look at the queued work before anything is delivered. A foreground refresh hands
 * its callback titles and minimized windows, a background refresh hands it minimized windows, and
 * both fill the cache behind titles(). Each test launches applications, opens windows, asks for a
 * read and then calls run() before it looks at the results.
 */
#include "VeskaDock/switcher/SwitcherTitleReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

using platform::InlineSerialQueue;
using Minimized = SwitcherTitleReader::Minimized;

// The members depend on their order: the desktop and both queues take the scheduler, and the
// reader takes the desktop's accessibility and the queues. C++ builds them from top to bottom and
// destroys them in reverse, so the reader must stay last.
class SwitcherTitleReaderTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    InlineSerialQueue foreground{scheduler, "zidiv.edadadova.switcher-titles", InlineSerialQueue::Mode::onDrain};
    InlineSerialQueue background{scheduler, "zidiv.edadadova.switcher-background", InlineSerialQueue::Mode::onDrain};
    SwitcherTitleReader reader{desktop.accessibility(), foreground, background};

    // Trust is granted up front because an untrusted refresh queues nothing; the one test that
    // needs that state turns it off itself.
    SwitcherTitleReaderTest() { desktop.setTrusted(true); }

    std::int32_t launch(const std::string& name) {
        return desktop.launch({"/usr/share/applications/" + name + ".desktop", std::nullopt, name})->pid();
    }
    // A title of nullopt is a window that has no title, which differs from an empty one. The
    // default bounds are 400 wide, well past the 60 pt a minimized window needs to be reported.
    std::uint32_t open(std::int32_t pid, std::optional<std::string> title, zavorovu::Rect bounds = {10, 20, 400, 300}) {
        return desktop.openWindow({.pid = pid, .title = std::move(title), .bounds = bounds});
    }
    // The queues are drained before the scheduler runs what is pending. Call this after each
    // refresh whose results are checked, since until then its work only sits in a queue.
    void run() {
        foreground.drain();
        background.drain();
        scheduler.runPending();
    }
};

TEST_F(SwitcherTitleReaderTest, AReadCachesTitlesOfAtMost64WindowsAndFindsTheMinimizedOnes) {
    const auto editor = launch("editor");
    const auto viewer = launch("viewer");
    std::vector<std::uint32_t> editorWindows;
    for (int index = 0; index < 70; ++index) editorWindows.push_back(open(editor, "Doc " + std::to_string(index)));
    const auto untitled = open(viewer, std::nullopt);
    // At 59 wide this is one point under the limit for minimized windows. Its title is still
    // expected in the cache, so the width decides only what is reported as minimized.
    const auto narrow = open(viewer, "Narrow", {0, 0, 59, 300});
    const auto shown = open(viewer, "Shown", {50, 60, 500, 400});
    const auto folded = open(viewer, "", {70, 80, 640, 480});
    desktop.minimize(narrow);
    desktop.minimize(folded);

    std::optional<SwitcherTitleReader::Titles> delivered;
    std::vector<Minimized> minimized;
    reader.refresh({editor, viewer}, [&](const auto& titles, const auto& windows) {
        delivered = titles;
        minimized = windows;
    });
    run();

    ASSERT_TRUE(delivered);
    // The application lists its windows front to back; the first 64 of them are read.
    std::size_t editorTitles = 0;
    // contains() gives a bool that adds 0 or 1, so the sum is how many of the 70 windows got a
    // title.
    for (const auto window : editorWindows) editorTitles += delivered->contains(window);
    EXPECT_EQ(editorTitles, 64u);
    EXPECT_FALSE(delivered->contains(untitled));
    EXPECT_FALSE(delivered->contains(folded));
    EXPECT_EQ(delivered->at(narrow), "Narrow");
    EXPECT_EQ(delivered->at(shown), "Shown");
    // The cache was empty before this read, so it must now equal what the callback received.
    EXPECT_EQ(reader.titles(), *delivered);
    // A minimized window narrower than 60 pt is not reported; one without a title is.
    EXPECT_EQ(minimized, (std::vector<Minimized>{{folded, viewer, "", {70, 80, 640, 480}}}));
}

TEST_F(SwitcherTitleReaderTest, AnApplicationThatDoesNotAnswerCostsItsTimeOutAndTheNextIsStillRead) {
    const auto frozen = launch("frozen");
    const auto editor = launch("editor");
    open(frozen, "Lost");
    const auto kept = open(editor, "Kept");
    // An endless response time means that only the reader's own limit can end the wait. The frozen
    // application also comes first in the list, so a read that gave up there would miss "Kept".
    desktop.setResponseTime(frozen, std::numeric_limits<double>::infinity());

    // The static read runs here without a queue, and its cost is taken from the scheduler's
    // simulated clock. The difference must be one applicationTimeout: the frozen application uses
    // it up and the answering one adds nothing measurable.
    const double started = scheduler.uptime();
    const auto read = SwitcherTitleReader::read(desktop.accessibility(), {frozen, editor}, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->titles, (SwitcherTitleReader::Titles{{kept, "Kept"}}));
    EXPECT_NEAR(scheduler.uptime() - started, SwitcherTitleReader::applicationTimeout, 1e-9);
}

TEST_F(SwitcherTitleReaderTest, ANewerReadSupersedesTheOlderAndAnEmptyOneOnlyCancels) {
    const auto editor = launch("editor");
    const auto first = open(editor, "First");
    std::vector<std::string> deliveries;
    reader.refresh({editor}, [&](const auto&, const auto&) { deliveries.push_back("older"); });
    // Both reads are asked for before either queue is drained, so the older one is overtaken while
    // it still waits, and its callback must never run.
    reader.refresh({editor}, [&](const auto&, const auto&) { deliveries.push_back("newer"); });
    run();
    EXPECT_EQ(deliveries, (std::vector<std::string>{"newer"}));

    reader.refresh({editor}, [&](const auto&, const auto&) { deliveries.push_back("cancelled"); });
    reader.refresh({}, [&](const auto&, const auto&) { deliveries.push_back("empty"); });
    // The one queued entry belongs to the "cancelled" read. The empty request adds no work of its
    // own and only keeps that entry from delivering.
    EXPECT_EQ(foreground.queuedCount(), 1u);
    run();
    reader.refresh({editor}, [&](const auto&, const auto&) { deliveries.push_back("closed"); });
    reader.cancel();
    run();
    EXPECT_EQ(deliveries, (std::vector<std::string>{"newer"}));
    // Cancelling drops a delivery but not the cache: "First" is still there from the "newer" read.
    EXPECT_EQ(reader.titles().at(first), "First");

    desktop.setTrusted(false);
    reader.refresh({editor}, [&](const auto&, const auto&) { deliveries.push_back("untrusted"); });
    // Without trust the refresh ends before it queues anything, so there is no callback either,
    // not even one with empty results.
    EXPECT_EQ(foreground.queuedCount(), 0u);
    run();
    EXPECT_EQ(deliveries, (std::vector<std::string>{"newer"}));
}

// The limit is approached from below: 7 × 57 = 399 titles, then one more makes 400, which is still
// allowed. The next foreground read would make 401, so the cache is cut down to that read's single
// title.
TEST_F(SwitcherTitleReaderTest, AForegroundReadPast400TitlesKeepsOnlyItsOwn) {
    const auto few = launch("few");
    const auto other = launch("other");
    // 7 reads of 57 fresh windows fill the cache to 399 through the background road,
    // which has no limit.
    for (int batch = 0; batch < 7; ++batch) {
        const auto pid = launch("batch" + std::to_string(batch));
        for (int index = 0; index < 57; ++index) open(pid, "B" + std::to_string(batch) + "-" + std::to_string(index));
        // The empty second argument means no callback; the read still fills the cache. Each batch
        // is run to its end before the next is asked for, because a background request made during
        // another is dropped.
        reader.refreshInBackground(pid, {});
        run();
    }
    ASSERT_EQ(reader.titles().size(), 399u);
    open(few, "One");
    reader.refresh({few}, {});
    run();
    ASSERT_EQ(reader.titles().size(), 400u);

    const auto two = open(other, "Two");
    reader.refresh({other}, {});
    run();
    EXPECT_EQ(reader.titles(), (SwitcherTitleReader::Titles{{two, "Two"}}));
}

TEST_F(SwitcherTitleReaderTest, OneBackgroundReadAtATime) {
    const auto editor = launch("editor");
    const auto viewer = launch("viewer");
    open(editor, "Editing");
    const auto folded = open(viewer, "Folded");
    desktop.minimize(folded);

    std::vector<std::vector<Minimized>> deliveries;
    reader.refreshInBackground(viewer, [&](const auto& windows) { deliveries.push_back(windows); });
    EXPECT_TRUE(reader.backgroundReading());
    // The viewer's read has not been drained yet, so this request is dropped rather than put off:
    // the queue stays at one entry and the editor's callback never runs.
    reader.refreshInBackground(editor, [&](const auto& windows) { deliveries.push_back(windows); });
    EXPECT_EQ(background.queuedCount(), 1u);
    run();
    EXPECT_FALSE(reader.backgroundReading());
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(deliveries[0].size(), 1u);
    EXPECT_EQ(deliveries[0][0].id, folded);
    EXPECT_EQ(reader.titles().at(folded), "Folded");
}

}  // namespace
}  // namespace veskadock
