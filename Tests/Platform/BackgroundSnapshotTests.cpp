/*
 * Drives a BackgroundSnapshot through chosen orders of requests, reads and results, and checks
 * which results reach the publish handler. In the fixture a read comes in two halves, runRead for
 * the queued job and deliver for its result or failure, so a test can put a request, a reset or a
 * release between them. A read that succeeds returns its input with the count of reads so far,
 * which tells a fresh result from an outdated one of the same input. The last test runs a reader
 * on a real thread and scheduler.
 */
#include "Platform/BackgroundSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EventLoopWait.h"
#include "Platform/ManualScheduler.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform {
namespace {

using Reader = BackgroundSnapshot<std::string, std::string>;

struct Publication {
    std::string input;
    std::string output;
    friend bool operator==(const Publication&, const Publication&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints "a->a#1"
// rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Publication& publication) {
    return out << publication.input << "->" << publication.output;
}

// A reader on a queue whose jobs run only when the test says, with the results handed
// back through a scheduler that runs only when the test says.
class BackgroundSnapshotTest : public ::testing::Test {
protected:
    void makeReader(bool installPublish = true) {
        // The input is recorded before the check for failure, so a read that throws also takes a
        // number: after two failed reads, "a" gives "a#3".
        reader = std::make_unique<Reader>(queue, [this](const std::string& input) {
            reads.push_back(input);
            if (input == failingInput) throw std::runtime_error("window list unavailable");
            return input + "#" + std::to_string(reads.size());
        });
        if (installPublish)
            reader->setPublish([this](const std::string& input, std::string output) {
                // Recorded before onPublish runs, so the publication is kept even when that hook
                // throws or destroys the reader.
                published.push_back({input, output});
                if (onPublish) onPublish(input);
            });
    }

    // The queued read runs; its result is on its way to the main thread.
    void runRead() { queue->drain(); }
    // The results on their way arrive.
    void deliver() { scheduler.runPending(); }
    // One round only: a follow-up that starts while the result is delivered stays in the queue
    // until the next call. Tests therefore call this once for each read they expect, or once more
    // to show that nothing follows.
    void finish() {
        runRead();
        deliver();
    }

    // The order of these members matters: the scheduler takes its reporter from failures, and the
    // queue is built on the scheduler.
    ReportedFailures failures;
    ManualScheduler scheduler{failures.reporter()};
    std::shared_ptr<InlineSerialQueue> queue = std::make_shared<InlineSerialQueue>(
        scheduler, "zidiv.edadadova.window-catalog-read", InlineSerialQueue::Mode::onDrain);
    std::unique_ptr<Reader> reader;
    std::vector<std::string> reads;
    std::vector<Publication> published;
    std::function<void(const std::string&)> onPublish;
    // Compared when the read runs, not when it is requested, so a test can change the outcome of a
    // read that is already queued.
    std::string failingInput = "unreadable";
};

// One step of an interleaving of the owner, the queue and the main thread.
struct Step {
    enum Kind { request, invalidate, reset, runRead, deliver, finish, release } kind;
    // Only request and invalidate use the input; the default lets the other steps be written as
    // the kind alone.
    std::string input = {};
};

// The expected reads include those whose results are dropped; published lists only what reached
// the handler.
struct Interleaving {
    std::string what;
    std::vector<Step> steps;
    std::vector<std::string> reads;
    std::vector<Publication> published;
};

TEST_F(BackgroundSnapshotTest, InterleavingsOfRequestsReadsAndResults) {
    using enum Step::Kind;
    // A result is published only if the revision has not moved since its read began. With a, b, c,
    // d requested in a row, a starts at revision 1 and the others move it to 4; the first finish
    // drops a#1 and queues d, the second publishes d#2. Inputs themselves are not what is
    // compared: a, b, a ends at revision 3, so the first read of a is dropped although its input
    // is again the newest.
    const std::vector<Interleaving> table{
        {"one request, one read, one result", {{request, "a"}, {finish}}, {"a"}, {{"a", "a#1"}}},
        {"the same input during a read keeps the generation: both results are published",
         {{request, "a"}, {request, "a"}, {finish}, {finish}},
         {"a", "a"},
         {{"a", "a#1"}, {"a", "a#2"}}},
        {"three new inputs during a read: the running result is dropped, one follow-up reads the newest",
         {{request, "a"}, {request, "b"}, {request, "c"}, {request, "d"}, {finish}, {finish}},
         {"a", "d"},
         {{"d", "d#2"}}},
        {"an invalidating request with the same input during a read drops the running result",
         {{request, "a"}, {invalidate, "a"}, {finish}, {finish}},
         {"a", "a"},
         {{"a", "a#2"}}},
        {"a request after the read ran but before its result arrived still counts as during the read",
         {{request, "a"}, {runRead}, {request, "b"}, {deliver}, {finish}},
         {"a", "b"},
         {{"b", "b#2"}}},
        {"a request while idle always reads, also for the input read last",
         {{request, "a"}, {finish}, {request, "a"}, {finish}},
         {"a", "a"},
         {{"a", "a#1"}, {"a", "a#2"}}},
        {"going back to the input of the running read before it ends still drops that result",
         {{request, "a"}, {request, "b"}, {request, "a"}, {finish}, {finish}},
         {"a", "a"},
         {{"a", "a#2"}}},
        {"reset during a read drops the result and the follow-up",
         {{request, "a"}, {request, "b"}, {reset}, {finish}, {finish}},
         {"a"},
         {}},
        {"reset during a read, then a new request: exactly one read of the new input follows",
         {{request, "a"}, {reset}, {request, "b"}, {finish}, {finish}},
         {"a", "b"},
         {{"b", "b#2"}}},
        {"reset, then the same input again: a new generation, so the running result is dropped",
         {{request, "a"}, {reset}, {request, "a"}, {finish}, {finish}},
         {"a", "a"},
         {{"a", "a#2"}}},
        {"the owner released mid-read: the read completes, nothing is published, nothing follows",
         {{request, "a"}, {request, "b"}, {release}, {finish}, {finish}},
         {"a"},
         {}},
        {"the owner released after the read ran: its result is dropped on arrival",
         {{request, "a"}, {runRead}, {release}, {deliver}},
         {"a"},
         {}},
    };

    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        reads.clear();
        published.clear();
        // A new reader for each row, so that its count of started reads begins at zero along with
        // the cleared lists.
        makeReader();
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case request: reader->request(step.input, false); break;
                case invalidate: reader->request(step.input, true); break;
                case reset: reader->reset(); break;
                // The using enum above brings in enumerators named runRead, deliver and finish,
                // which hide the fixture's methods here; this-> reaches the methods.
                case runRead: this->runRead(); break;
                case deliver: this->deliver(); break;
                case finish: this->finish(); break;
                // This resets the pointer and destroys the reader, unlike reader->reset() above,
                // which keeps it and only discards its state.
                case release: reader.reset(); break;
            }
        }
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(published, c.published);
        EXPECT_EQ(queue->queuedCount(), 0u) << "no read is left over";
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        // Rows that release the owner leave no reader to ask; for them the lists and the empty
        // queue and scheduler are the whole check.
        if (reader) {
            EXPECT_FALSE(reader->isInFlight());
            EXPECT_FALSE(reader->isPending());
            EXPECT_EQ(reader->started(), static_cast<std::int64_t>(c.reads.size()));
        }
    }
    EXPECT_EQ(failures.take(), std::vector<std::string>{});
}

TEST_F(BackgroundSnapshotTest, StartsInIdleWithoutReading) {
    makeReader();
    EXPECT_EQ(reader->latest(), std::nullopt);
    EXPECT_EQ(reader->revision(), 0);
    EXPECT_FALSE(reader->isPending());
    EXPECT_FALSE(reader->isInFlight());
    EXPECT_EQ(reader->started(), 0);
    EXPECT_EQ(reader->label(), "zidiv.edadadova.window-catalog-read");
    EXPECT_EQ(queue->queuedCount(), 0u);
}

TEST_F(BackgroundSnapshotTest, TheRevisionMovesOnlyForNewInputsInvalidationAndReset) {
    makeReader();
    reader->request("a", false);
    EXPECT_EQ(reader->revision(), 1);
    // The equal input leaves the revision at 1, so the result of the running read would still be
    // published; only a follow-up is added.
    reader->request("a", false);
    EXPECT_EQ(reader->revision(), 1);
    EXPECT_TRUE(reader->isPending()) << "an equal input during a read still asks for one more read";
    reader->request("a", true);
    EXPECT_EQ(reader->revision(), 2);
    reader->request("b", false);
    EXPECT_EQ(reader->revision(), 3);
    reader->reset();
    EXPECT_EQ(reader->revision(), 4);
    EXPECT_EQ(reader->latest(), std::nullopt);
    EXPECT_FALSE(reader->isPending());
    EXPECT_TRUE(reader->isInFlight()) << "reset leaves the running read alone";
    // The read began at revision 1 and the revision is now 4, so its result is outdated, yet its
    // arrival must still end the flight. Reset cleared the pending request, so no other read
    // starts.
    finish();
    EXPECT_FALSE(reader->isInFlight());
}

TEST_F(BackgroundSnapshotTest, WithoutAPublishHandlerResultsAreDroppedAndFollowUpsStillRun) {
    makeReader(false);
    reader->request("a", false);
    reader->request("b", false);
    finish();
    finish();
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "b"}));

    reader->setPublish([this](const std::string& input, std::string output) { published.push_back({input, output}); });
    reader->request("b", false);
    finish();
    // The number is 3 because the two reads made without a handler were counted too; their results
    // are not kept for a handler set later.
    EXPECT_EQ(published, (std::vector<Publication>{{"b", "b#3"}}));
}

TEST_F(BackgroundSnapshotTest, APublishHandlerThatRequestsStartsTheReadAtOnceAndNoSecondOne) {
    makeReader();
    onPublish = [this](const std::string& input) {
        if (input == "a") {
            // A follow-up for "a" is already due at this point. If it were started as well as this
            // request, a second job would be queued.
            reader->request("b", false);
            EXPECT_TRUE(reader->isInFlight()) << "the handler's request starts its read at once";
        }
    };
    reader->request("a", false);
    reader->request("a", false);  // a follow-up is due when the first read ends
    finish();
    EXPECT_EQ(queue->queuedCount(), 1u) << "the handler's read replaces the follow-up";
    finish();
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(published, (std::vector<Publication>{{"a", "a#1"}, {"b", "b#2"}}));
}

TEST_F(BackgroundSnapshotTest, APublishHandlerThatReleasesTheOwnerStartsNothingMore) {
    makeReader();
    // The reader is destroyed from inside its own delivery, with a follow-up due, so nothing after
    // the handler may rely on the reader still being there.
    onPublish = [this](const std::string&) { reader.reset(); };
    reader->request("a", false);
    reader->request("a", false);
    finish();
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(queue->queuedCount(), 0u) << "the follow-up of a released reader is not started";
    EXPECT_EQ(reads, std::vector<std::string>{"a"});
}

TEST_F(BackgroundSnapshotTest, AFailingReadIsReportedPublishesNothingAndKeepsTheFollowUp) {
    makeReader();
    reader->request("unreadable", false);
    finish();
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(reader->isInFlight()) << "a failed read does not leave the reader waiting forever";
    // A report is the queue's label, a colon and the exception's text.
    EXPECT_EQ(failures.take(),
              std::vector<std::string>{"zidiv.edadadova.window-catalog-read: window list unavailable"});

    reader->request("unreadable", false);
    reader->request("a", false);
    finish();
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(queue->queuedCount(), 1u) << "the request made during the failed read still gets its read";
    finish();
    EXPECT_EQ(published, (std::vector<Publication>{{"a", "a#3"}}));
    EXPECT_EQ(failures.take().size(), 1u);
}

// The owner hears of a failed read of its newest request, and may ask again at once; a
// failed read that no longer answers the newest request is not told.
TEST_F(BackgroundSnapshotTest, TheOwnerHearsOfAFailedReadOfItsNewestRequest) {
    makeReader();
    std::vector<std::string> failed;
    reader->setFailed([&](const std::string& input) {
        failed.push_back(input);
        // Asks again on the first failure only; otherwise an input that keeps failing would be
        // requested without end.
        if (failed.size() == 1) reader->request(input, false);
    });
    reader->request("unreadable", false);
    finish();
    EXPECT_EQ(failed, std::vector<std::string>{"unreadable"});
    EXPECT_TRUE(reader->isInFlight()) << "asked again at once";
    // The second read is queued but has not run, so this change lets it succeed, as read number 2.
    failingInput.clear();
    finish();
    EXPECT_EQ(published, (std::vector<Publication>{{"unreadable", "unreadable#2"}}));

    failingInput = "b";
    reader->request("b", false);
    // The read of "b" has already thrown here, but its failure has not arrived. The request for
    // "c" comes in between, so on arrival the failure no longer belongs to the newest request.
    runRead();
    reader->request("c", false);
    deliver();
    EXPECT_EQ(failed.size(), 1u) << "outdated by then";
    // The failures of "unreadable" and "b" are both reported; being outdated keeps a failure from
    // the owner's handler, not from the reporter.
    EXPECT_EQ(failures.take().size(), 2u);
}

TEST_F(BackgroundSnapshotTest, AFailingPublishHandlerStillGetsItsFollowUpRead) {
    makeReader();
    onPublish = [](const std::string& input) {
        if (input == "a") throw std::runtime_error("handler failed");
    };
    reader->request("a", false);
    reader->request("a", false);
    finish();
    // The added word "result" tells a failure in the handler from a failure in the read, which is
    // reported under the label alone.
    EXPECT_EQ(failures.take(), std::vector<std::string>{"zidiv.edadadova.window-catalog-read result: handler failed"});
    EXPECT_TRUE(reader->isInFlight());
    finish();
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "a"}));
}

TEST(BackgroundSnapshot, ReadsOnItsQueuesThreadAndPublishesOnTheMainThread) {
    QtScheduler scheduler{failTestOnReport()};
    auto queue = std::make_shared<ThreadedSerialQueue>(scheduler, "zidiv.edadadova.presentation-read");
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> readThreads;
    std::vector<std::thread::id> publishThreads;
    std::vector<int> published;

    // The output is a move-only type, so this compiles only if the result is moved, never copied,
    // on its way from the queue's thread to the handler.
    BackgroundSnapshot<int, std::unique_ptr<int>> reader(queue, [&](const int& input) {
        readThreads.push_back(std::this_thread::get_id());
        return std::make_unique<int>(input * 10);
    });
    reader.setPublish([&](const int&, std::unique_ptr<int> output) {
        publishThreads.push_back(std::this_thread::get_id());
        published.push_back(*output);
    });
    reader.request(1, false);
    // Results are handed over on this thread, which is still busy here, so the first one cannot
    // arrive before this request even if its read is done. It is therefore always outdated, and
    // only 2 * 10 = 20 is published.
    reader.request(2, false);
    // Waiting for the flight to end as well means that no read is still adding to readThreads when
    // it is examined below.
    ASSERT_TRUE(waitUntil(scheduler, [&] { return !published.empty() && !reader.isInFlight(); }));

    EXPECT_EQ(published, std::vector<int>{20});
    ASSERT_EQ(readThreads.size(), 2u);
    EXPECT_NE(readThreads[0], mainThread);
    EXPECT_EQ(readThreads[1], readThreads[0]);
    EXPECT_EQ(publishThreads, std::vector<std::thread::id>{mainThread});
}

}  // namespace
}  // namespace platform
