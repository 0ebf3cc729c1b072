/*
 * Follows a focus filter from its JSON text to the selection the store holds. The text is decoded
 * into three lists and these into a selection; the file reader adds a stamp, and the monitor
 * passes a reading on through the bridge when it is new. The first monitor fixture queues the read
 * callbacks, so a test can put a sleep, a stop or a selection over the bus between a request and
 * its answer. The second one puts the real file reader behind the monitor, and there each read is
 * answered before the request returns.
 */
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimSleepWake.h"
#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/FocusFilter.h"
#include "VeskaDock/shell/FocusVisibilityMonitor.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/model/ConfigError.h"

#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>

namespace veskadock::test {
namespace {

using zavorovu::FocusDockSelection;
using zavorovu::Uuid;
using Selection = std::optional<FocusDockSelection>;

// Absent and empty differ for the allow list only: an empty one still makes a selection, which
// allows no Dock, while empty show and hide lists make none. An id named twice collapses, so {a,
// a} gives {a}, and an id in both the show and the hide list is kept in both.
TEST(FocusFilterValuesTest, SelectionOfTheThreeLists) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    struct Case {
        const char* name;
        FocusFilterValues values;
        Selection expected;
    };
    const std::vector<Case> cases{
        {"nothing chosen", {}, std::nullopt},
        {"empty show and hide lists", {std::nullopt, std::vector<Uuid>{}, std::vector<Uuid>{}}, std::nullopt},
        {"allow none", {std::vector<Uuid>{}, std::nullopt, std::nullopt}, FocusDockSelection(std::set<Uuid>{}, {}, {})},
        {"allow one, named twice",
         {std::vector<Uuid>{a, a}, std::nullopt, std::nullopt},
         FocusDockSelection(std::set<Uuid>{a}, {}, {})},
        {"show and hide the same",
         {std::nullopt, std::vector<Uuid>{a}, std::vector<Uuid>{a, b}},
         FocusDockSelection(std::nullopt, {a}, {a, b})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.values.selection(), testCase.expected);
    }
}

TEST(FocusFilterValuesTest, DecodesOnlyListsOfDockIDs) {
    const Uuid a = Uuid::random();
    const std::string id = "\"" + a.text() + "\"";
    EXPECT_EQ(FocusFilterValues::decode("{}"), FocusFilterValues{});
    // Each key fills its own list: docks the first, docksToHide the third. The missing docksToShow
    // stays nullopt and does not become an empty list.
    EXPECT_EQ(FocusFilterValues::decode("{\"docks\": [], \"docksToHide\": [" + id + "]}"),
              (FocusFilterValues{std::vector<Uuid>{}, std::nullopt, std::vector<Uuid>{a}}));
    std::string tooMany = "{\"docks\": [";
    // The loop includes listLimit itself, so the list has one entry more than allowed. All entries
    // are the same id, which means the limit counts them before duplicates collapse.
    for (std::size_t index = 0; index <= FocusFilterValues::listLimit; ++index) tooMany += (index ? "," : "") + id;
    tooMany += "]}";
    // One wrong part refuses the whole text. A bad entry is not skipped, and an unknown key such
    // as "allowed" throws, so a misspelt key cannot pass for a filter that chooses nothing.
    for (const std::string& refused :
         {std::string("[]"), std::string("not json"), std::string("{\"docks\": " + id + "}"),
          std::string("{\"docks\": [\"not an id\"]}"), std::string("{\"docks\": [1]}"),
          std::string("{\"allowed\": []}"), tooMany}) {
        // Cut to 60 characters because the overlong list would flood the trace.
        SCOPED_TRACE(refused.substr(0, 60));
        EXPECT_THROW(FocusFilterValues::decode(refused), zavorovu::ConfigError);
    }
}

class FocusFilterFileTest : public DockStoreTest {};

TEST_F(FocusFilterFileTest, ReadsTheFileOrItsAbsenceAndLogsAnUnreadableOneOnce) {
    std::vector<std::string> lines;
    FocusFilterFile file(zavorovu::StorageFiles(fileSystem, uuids), directory,
                         [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(file.path(), directory + "/focus-filter.json");
    // A missing file is a valid reading with no selection and a stamp of its own. A bare nullopt
    // is kept for a file that is there but cannot be used.
    EXPECT_EQ(file.read(), (FocusReading{std::nullopt, "absent"}));

    const Uuid a = Uuid::random();
    write("focus-filter.json", "{\"docksToShow\": [\"" + a.text() + "\"]}");
    const std::optional<FocusReading> reading = file.read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->selection, FocusDockSelection(std::nullopt, {a}, {}));

    write("focus-filter.json", "{\"docksToShow\": 3}");
    EXPECT_EQ(file.read(), std::nullopt);
    EXPECT_EQ(file.read(), std::nullopt);
    EXPECT_EQ(lines.size(), 1u);
    // Still unreadable, but in another way, one byte over the limit. That is logged anew although
    // no readable filter came between, so the count goes from 1 to 2.
    write("focus-filter.json", std::string(FocusFilterFile::sizeLimit + 1, ' '));
    EXPECT_EQ(file.read(), std::nullopt);
    EXPECT_EQ(lines.size(), 2u);

    // Unreadable again after a readable filter came in between: told again.
    write("focus-filter.json", "{}");
    EXPECT_TRUE(file.read());
    write("focus-filter.json", std::string(FocusFilterFile::sizeLimit + 1, ' '));
    EXPECT_EQ(file.read(), std::nullopt);
    EXPECT_EQ(lines.size(), 3u);
}

// What stands in the filter's place and is no regular file of the folder's own is never
// waited for nor read: the read answers at once, as an unreadable filter, logged once.
TEST_F(FocusFilterFileTest, WhatIsNoRegularFileIsLeftUnreadAtOnce) {
    std::vector<std::string> lines;
    FocusFilterFile file(zavorovu::StorageFiles(fileSystem, uuids), directory,
                         [&](const std::string& line) { lines.push_back(line); });
    // The target of the link holds a valid filter, so a nullopt for the link shows that it was not
    // followed and not that its content was bad.
    write("elsewhere.json", "{\"docksToShow\": [\"" + Uuid::random().text() + "\"]}");
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        // No writer ever opens it: a blocking open would never return.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path("focus-filter.json").c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(path("focus-filter.json")); }},
        {"link to a filter",
         [&] { std::filesystem::create_symlink(path("elsewhere.json"), path("focus-filter.json")); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The entry of the case before has to go first, because none of the three calls replaces
        // an existing one; remove_all also copes with a folder.
        std::filesystem::remove_all(path("focus-filter.json"));
        // All cases share one reader, so each kind must be logged although the kind before it was
        // unreadable too.
        lines.clear();
        testCase.make();
        EXPECT_EQ(file.read(), std::nullopt);
        EXPECT_EQ(file.read(), std::nullopt);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("left unread"), std::string::npos) << lines[0];
    }
}

// A monitor over the bridge, with reads the test answers when it chooses.
class FocusVisibilityMonitorTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig(2));
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        // The bridge gets a plain pointer, so the store must exist by now and outlive it. The
        // first callback counts how often a changed selection asks for a reconcile.
        bridge.connect(store.get(), {[this] { ++reconciles; }, {}});
    }

    // Builds a monitor whose read only queues its callback: reads counts the requests, and nothing
    // is answered until the test does it. The 5 is the polling interval in seconds, used when no
    // watch is given. The bridge's revision lets the monitor see that a selection was set by
    // another route during a read. A second call destroys the earlier monitor, so a reference to
    // that one must not be used afterwards.
    FocusVisibilityMonitor& makeMonitor(bool mayStart = true, FocusVisibilityMonitor::Watch watch = {}) {
        monitor = std::make_unique<FocusVisibilityMonitor>(FocusVisibilityMonitor::Environment{
            scheduler, &sleepWake,
            [this](std::function<void(std::optional<FocusReading>)> done) {
                ++reads;
                pending.push_back(std::move(done));
            },
            [this](const Selection& selection) { bridge.setFocusSelection(selection); },
            [this]() -> std::optional<Uuid> { return bridge.focusRevision(); }, 5, mayStart, std::move(watch)});
        return *monitor;
    }

    // Answers the oldest read still waiting.
    void answer(Selection selection, std::string stamp) {
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it runs, because done() may start the next read at once and
        // push onto pending.
        auto done = std::move(pending.front());
        pending.pop_front();
        done(FocusReading{std::move(selection), std::move(stamp)});
    }

    // The order of these members matters: they are destroyed from last to first, so the monitor
    // goes before the sleep simulation and the bridge it uses, and the bridge before the store.
    std::unique_ptr<DockStore> store;
    zavorovu::SequentialUuidGenerator revisions{900};
    AutomationBridge bridge{revisions};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimSleepWake sleepWake{log};
    std::unique_ptr<FocusVisibilityMonitor> monitor;
    std::deque<std::function<void(std::optional<FocusReading>)>> pending;
    Uuid a, b;
    int reads = 0;
    int reconciles = 0;
};

TEST_F(FocusVisibilityMonitorTest, ReadsAtStartAndEveryFiveSecondsOneAtATime) {
    FocusVisibilityMonitor& focus = makeMonitor();
    focus.start();
    // A second start() changes nothing: there is still one read and one sleep observer.
    focus.start();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(sleepWake.observerCount(platform::SleepWakeEvent::willSleep), 1u);

    // Ticks while the read runs collapse into one more read after it.
    scheduler.advance(5);
    scheduler.advance(5);
    EXPECT_EQ(reads, 1);
    // One request from start() and one from each of the two ticks make 3, while the first read is
    // still unanswered.
    EXPECT_EQ(focus.refreshRequests(), 3);
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "one");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{a}, {}, {}));
    // Both ticks together are owed a single read, which starts as soon as the first is answered: 2
    // reads and not 3.
    EXPECT_EQ(reads, 2);

    // The same reading again changes nothing and reconciles nothing.
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "one");
    EXPECT_EQ(reconciles, 1);
    scheduler.advance(5);
    answer(std::nullopt, "absent");
    EXPECT_EQ(store->focusSelection(), std::nullopt);
    EXPECT_EQ(reconciles, 2);

    focus.stop();
    EXPECT_EQ(sleepWake.observerCount(platform::SleepWakeEvent::willSleep), 0u);
    scheduler.advance(20);
    // The 3 reads are the one at start, the one owed after it and the one at 15 seconds. The 20
    // seconds after stop() add none.
    EXPECT_EQ(reads, 3);
}

// Where the platform tells of changes to the filter, nothing wakes to read it: it is read
// at start, when told, and after a wake, which watches again.
TEST_F(FocusVisibilityMonitorTest, AWatchedFilterIsReadWhenItChangesAndNeverPolled) {
    struct Watch final : platform::Cancellable::Target {
        // Serves as the callback and as the live flag: cancel() empties it, and isPending() is
        // then false.
        std::function<void()> changed;
        void cancel() override { changed = nullptr; }
        bool isPending() const override { return changed != nullptr; }
    };
    std::vector<std::shared_ptr<Watch>> watches;
    FocusVisibilityMonitor& focus = makeMonitor(true, [&](std::function<void()> changed) {
        auto watch = std::make_shared<Watch>();
        watch->changed = std::move(changed);
        watches.push_back(watch);
        // The Cancellable gets only a weak pointer, so the watches vector keeps each watch alive.
        // That also lets the test look at a watch after the monitor has cancelled it.
        return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(watch));
    });
    focus.start();
    ASSERT_EQ(reads, 1);
    answer(std::nullopt, "absent");
    ASSERT_EQ(watches.size(), 1u);
    scheduler.advance(60);
    EXPECT_EQ(reads, 1) << "no timer reads it";
    // Stronger than the count of reads: no timer is even queued, so nothing wakes up just to find
    // no change.
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    watches[0]->changed();
    EXPECT_EQ(reads, 2);
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "one");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{a}, {}, {}));

    sleepWake.sleep();
    EXPECT_FALSE(watches[0]->isPending()) << "asleep, nothing is watched";
    sleepWake.wake();
    // The first watch was cancelled at sleep, so a change made meanwhile was reported to nobody.
    // The wake makes up for it with one read and sets a second watch for what follows.
    EXPECT_EQ(reads, 3);
    ASSERT_EQ(watches.size(), 2u);
    EXPECT_TRUE(watches[1]->isPending());
    answer(std::nullopt, "absent");
    focus.stop();
    EXPECT_FALSE(watches[1]->isPending());
}

TEST_F(FocusVisibilityMonitorTest, ASelectionAppliedDuringAReadWinsOverIt) {
    FocusVisibilityMonitor& focus = makeMonitor();
    focus.start();
    // The filter comes in over the bus while the poll reads.
    bridge.setFocusSelection(FocusDockSelection(std::nullopt, {}, {b}));
    // This read was requested before the selection came over the bus, so its answer is the older
    // of the two, and applying it would undo the newer choice.
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "file");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {}, {b}));
    // A fresh read follows at once; the reading it was given before counts as seen.
    EXPECT_EQ(reads, 2);
    // The stamp "file" is the one of the dropped answer, so this is no change. If the monitor
    // forgot the stamps of answers it drops, it would take this for a new filter and overwrite the
    // selection from the bus.
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "file");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {}, {b}));
    // Once the filter read here changes, it applies.
    scheduler.advance(5);
    // "absent" differs from "file", so this reading is new. It clears the selection even though
    // that one came over the bus and not from the file.
    answer(std::nullopt, "absent");
    EXPECT_EQ(store->focusSelection(), std::nullopt);
}

TEST_F(FocusVisibilityMonitorTest, SleepDropsTheReadUnderWayAndWakeReadsAtOnce) {
    FocusVisibilityMonitor& focus = makeMonitor();
    focus.start();
    sleepWake.sleep();
    EXPECT_TRUE(focus.isSleeping());
    // The callback queued before the sleep is answered only now. The monitor has given up on that
    // read, so the late answer must neither apply nor start another one.
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "before sleep");
    EXPECT_EQ(store->focusSelection(), std::nullopt);
    scheduler.advance(30);
    // Thirty seconds would be six polls, but none is due while asleep.
    EXPECT_EQ(reads, 1);

    sleepWake.wake();
    EXPECT_EQ(reads, 2);
    answer(FocusDockSelection(std::set<Uuid>{b}, {}, {}), "after wake");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{b}, {}, {}));
    // The wake brings back the polling as well as the single read.
    scheduler.advance(5);
    EXPECT_EQ(reads, 3);

    // After stop, a read that was under way applies nothing.
    focus.stop();
    answer(std::nullopt, "absent");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{b}, {}, {}));
}

TEST_F(FocusVisibilityMonitorTest, AFailedReadChangesNothingAndABackgroundTestNeverStarts) {
    FocusVisibilityMonitor& focus = makeMonitor();
    // Set directly on the store, so that there is a selection for a failed read to clear by
    // mistake.
    store->setFocusSelection(FocusDockSelection(std::set<Uuid>{a}, {}, {}));
    focus.start();
    auto done = std::move(pending.front());
    pending.pop_front();
    // Here nullopt stands for the whole reading and means that the read failed. A reading with an
    // empty selection would clear the store instead.
    done(std::nullopt);
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{a}, {}, {}));

    // This replaces the first monitor, whose timer goes with it. The 10 seconds below therefore
    // show that neither of them reads: the count stays at the 1 from before.
    FocusVisibilityMonitor& refused = makeMonitor(false);
    refused.start();
    EXPECT_FALSE(refused.isRunning());
    scheduler.advance(10);
    EXPECT_EQ(reads, 1);
}

TEST_F(FocusVisibilityMonitorTest, AFilterNamingADeletedDockStillAppliesToTheOthers) {
    FocusVisibilityMonitor& focus = makeMonitor();
    focus.start();
    answer(FocusDockSelection(std::set<Uuid>{a}, {}, {}), "one");
    store->removeDock(a);
    scheduler.advance(5);
    // The filter hides a and b, but a was removed from the store. Only the unknown id is dropped,
    // which leaves {b}; refusing the filter as a whole would leave b visible.
    answer(FocusDockSelection(std::nullopt, {}, {a, b}), "two");
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {}, {b}));
}

// The monitor over the real filter file, read at once whenever the folder tells of a
// change.
class FocusFilterFileMonitorTest : public FocusVisibilityMonitorTest {
protected:
    // The read is answered inside the request, so a refresh() has taken full effect when it
    // returns. The watch never reports a change and is there to turn polling off; a test calls
    // refresh() where the folder would have told of a change. Each call also makes a new reader.
    FocusVisibilityMonitor& makeFileMonitor() {
        file = std::make_unique<FocusFilterFile>(zavorovu::StorageFiles(fileSystem, uuids), directory, nullptr);
        monitor = std::make_unique<FocusVisibilityMonitor>(FocusVisibilityMonitor::Environment{
            scheduler, &sleepWake,
            [this](std::function<void(std::optional<FocusReading>)> done) {
                ++reads;
                done(file->read());
            },
            [this](const Selection& selection) { bridge.setFocusSelection(selection); },
            [this]() -> std::optional<Uuid> { return bridge.focusRevision(); }, 5, true,
            [](std::function<void()>) { return platform::Cancellable(); }});
        return *monitor;
    }

    // The same id gives the same bytes each time, which the test of a filter written again relies
    // on.
    static std::string showing(const Uuid& id) { return "{\"docksToShow\": [\"" + id.text() + "\"]}"; }

    // As a writer that replaces the file: the new one under a temporary name, then renamed.
    void replaceFilter(const std::string& bytes) {
        write("focus-filter.json.new", bytes);
        // The rename puts another file under the name, so even equal bytes arrive as a different
        // file.
        std::filesystem::rename(path("focus-filter.json.new"), path("focus-filter.json"));
    }
    // As a shell's redirection: the same file truncated and written again, later.
    void rewriteInPlace(const std::string& bytes) {
        // The former time is taken before the write and then moved on by one second. Two writes in
        // quick succession could otherwise carry the same time, and with the same file and the
        // same bytes nothing would mark the second one.
        const auto before = std::filesystem::last_write_time(path("focus-filter.json"));
        write("focus-filter.json", bytes);
        std::filesystem::last_write_time(path("focus-filter.json"), before + std::chrono::seconds(1));
    }

    std::unique_ptr<FocusFilterFile> file;
};

TEST_F(FocusFilterFileMonitorTest, AFifoInPlaceOfTheFilterAppliesNothingAndNeverHoldsTheRead) {
    FocusVisibilityMonitor& focus = makeFileMonitor();
    write("focus-filter.json", showing(a));
    focus.start();
    ASSERT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {a}, {}));

    std::filesystem::remove(path("focus-filter.json"));
    ASSERT_EQ(::mkfifo(path("focus-filter.json").c_str(), 0600), 0);
    // The FIFO gives a failed read, so the selection applied at start stays and the reconcile
    // count remains at 1.
    focus.refresh();
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(focus.isReading()) << "the read came back";
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {a}, {}));
    EXPECT_EQ(reconciles, 1);
}

// A filter written again applies again, whatever came in between; a folder change that
// left the filter as it was undoes nothing.
TEST_F(FocusFilterFileMonitorTest, TheFilterWrittenAgainWithBytesItHeldBeforeAppliesAgain) {
    const FocusDockSelection showA(std::nullopt, {a}, {});
    const FocusDockSelection overBus(std::nullopt, {}, {a, b});
    struct Case {
        const char* name;
        // What comes between the first writing and the second.
        std::function<void()> between;
        std::function<void(const std::string&)> writeAgain;
    };
    // In the first case the monitor reads another filter between the two writings. In the other
    // two it reads nothing in between and the bytes are equal, so only the new file or its later
    // time shows that the filter was written again.
    const std::vector<Case> cases{
        {"other values between, replaced",
         [&] {
             replaceFilter(showing(b));
             monitor->refresh();
             ASSERT_EQ(store->focusSelection(), FocusDockSelection(std::nullopt, {b}, {}));
         },
         [&](const std::string& bytes) { replaceFilter(bytes); }},
        {"a selection over the bus between, replaced", [&] { bridge.setFocusSelection(overBus); },
         [&](const std::string& bytes) { replaceFilter(bytes); }},
        {"a selection over the bus between, written in place", [&] { bridge.setFocusSelection(overBus); },
         [&](const std::string& bytes) { rewriteInPlace(bytes); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case begins with no selection, a new monitor and a new reader, so what the case
        // before left cannot satisfy the ASSERT after start().
        store->setFocusSelection(std::nullopt);
        FocusVisibilityMonitor& focus = makeFileMonitor();
        replaceFilter(showing(a));
        focus.start();
        ASSERT_EQ(store->focusSelection(), showA);
        testCase.between();
        testCase.writeAgain(showing(a));
        focus.refresh();
        EXPECT_EQ(store->focusSelection(), showA);
    }

    // The folder told of a change elsewhere in it: the selection over the bus holds.
    bridge.setFocusSelection(overBus);
    write("config.json.tmp", "{}");
    // This is still the monitor of the last case, which has seen the filter in its present state.
    // The read runs, finds the same reading and leaves the selection from the bus alone.
    monitor->refresh();
    EXPECT_EQ(store->focusSelection(), overBus);
}

}  // namespace
}  // namespace veskadock::test
