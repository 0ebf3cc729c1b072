/*
 * Drives the window catalog observation and the tracking of fully minimized applications against a
 * simulated desktop, with time and posted work under the control of a manual scheduler. The
 * observation tests hand over owners and windows through synchronize, run the scheduler so that
 * registrations and notifications arrive, then compare the reported pairs of process and
 * minimization flag. The queue tests count the queues made, or run their jobs on other threads.
 * The later tests answer the loads of the minimized state by hand, in the order they were asked
 * for, and finally read real simulated windows under a time budget.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/ApplicationMinimizedState.h"
#include "VeskaDock/runtime/NativeWindowCatalogObservation.h"
#include "VeskaDockApp/runtime/FakeApplication.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using Owner = WindowCatalogContext::Owner;
using Desktop = platform::sim::Desktop;

// The observation on the simulated desktop, its queues run inline.
class WindowObservationTest : public ::testing::Test {
protected:
    // Nothing is synchronized here, so each test starts with one application and one window that
    // are not yet observed. A test that replaces the observation has to set the callback again.
    WindowObservationTest() {
        observation->setOnChange(
            [this](std::int32_t pid, bool minimization) { changes.emplace_back(pid, minimization); });
        mail = desktop.launch({.bundlePath = "/mail.desktop", .name = "Mail"});
        letter = desktop.openWindow({.pid = mail->pid(), .title = "Letter"});
    }

    // Keyed by process, so an application listed twice would give one entry. The identity is taken
    // from the running application, which is how a relaunched one can be told from its earlier
    // run.
    std::map<std::int32_t, Owner> owners(std::initializer_list<platform::RunningApplicationPtr> applications) {
        std::map<std::int32_t, Owner> result;
        for (const auto& application : applications)
            result[application->pid()] = Owner{ReservationProcessIdentity(*application), false};
        return result;
    }
    static WindowInfo window(std::uint32_t id, std::int32_t pid) { return WindowInfo{.id = id, .pid = pid}; }

    // Counts reads of the windows attribute in the desktop's call log. The log accumulates, so a
    // test clears it first to count from a known point.
    std::size_t rescans() {
        std::size_t count = 0;
        for (const auto& call : desktop.calls().callsTo("Accessibility", "attribute"))
            if (call.argument.ends_with(std::string(ax::attribute::windows))) ++count;
        return count;
    }
    // Looks at registrations on the application element alone; the same notification registered on
    // one of its windows does not count.
    bool hears(std::int32_t pid, std::string_view notification) {
        for (const auto& each : desktop.registrations(pid))
            if (each.element == desktop.accessibility().applicationElement(pid) && each.notification == notification)
                return true;
        return false;
    }
    // Empties the list as it returns it, so each expectation covers just the changes since the
    // previous call. Tests also call it to discard the reports of the first registration.
    std::vector<std::pair<std::int32_t, bool>> take() { return std::exchange(changes, {}); }

    // The order of declaration matters: the desktop is built on the scheduler and the observation
    // on both, and destruction runs the other way round.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop{scheduler};
    std::shared_ptr<NativeWindowCatalogObservation> observation = std::make_shared<NativeWindowCatalogObservation>(
        desktop.accessibility(), scheduler,
        [this](const std::string& label) { return std::make_shared<platform::InlineSerialQueue>(scheduler, label); });
    std::vector<std::pair<std::int32_t, bool>> changes;
    platform::RunningApplicationPtr mail;
    std::uint32_t letter = 0;
};

TEST_F(WindowObservationTest, ObservesEachOwnerOnceAndRescansOnlyChangedWindowSets) {
    const auto notes = desktop.launch({.bundlePath = "/notes.desktop", .name = "Notes"});
    scheduler.runPending();
    observation->synchronize(owners({mail, notes}), {window(letter, mail->pid())});
    scheduler.runPending();
    EXPECT_EQ(take(), (std::vector<std::pair<std::int32_t, bool>>{{mail->pid(), true}, {notes->pid(), true}}));
    EXPECT_EQ(observation->observed(), (std::set<std::int32_t>{mail->pid(), notes->pid()}))
        << "an owner without windows is observed too";
    EXPECT_TRUE(hears(notes->pid(), ax::notification::windowCreated));
    // Four registrations belong to the application element and five to its one window. An
    // application without windows has the four alone.
    EXPECT_EQ(desktop.registrations(mail->pid()).size(), 4u + 5u);

    desktop.calls().clear();
    // The same owners and windows again must cost nothing: no windows are read and no observer is
    // created.
    observation->synchronize(owners({mail, notes}), {window(letter, mail->pid())});
    EXPECT_EQ(rescans(), 0u);
    EXPECT_TRUE(desktop.calls().callsTo("Accessibility", "createObserver").empty());
    desktop.setBounds(letter, {5, 5, 300, 300});
    // Mail keeps its window although the bounds changed, so it is not read again. Notes goes from
    // no windows to window 77, which accounts for the one re-scan.
    observation->synchronize(owners({mail, notes}), {window(letter, mail->pid()), window(77, notes->pid())});
    EXPECT_EQ(rescans(), 1u) << "only the process whose window set changed";
    scheduler.runPending();
    EXPECT_EQ(take(), (std::vector<std::pair<std::int32_t, bool>>{{mail->pid(), false}, {mail->pid(), false}}))
        << "moved and resized";

    scheduler.advance(1);
    const auto again = desktop.relaunch(mail);
    // Notes loses window 77 in this same call, yet the one report expected is that of the
    // relaunched application.
    observation->synchronize(owners({again, notes}), {});
    scheduler.runPending();
    EXPECT_EQ(desktop.observerCount(again->pid()), 1u) << "a new run is observed afresh";
    EXPECT_EQ(take(), (std::vector<std::pair<std::int32_t, bool>>{{again->pid(), true}}));
    observation->synchronize(owners({notes}), {});
    EXPECT_EQ(observation->observed(), std::set<std::int32_t>{notes->pid()});
}

// Twelve applications share a few queues, not one thread each; a queue no application
// uses any more is let go, and one comes back when applications do.
TEST(WindowObservationQueues, ManyApplicationsShareASmallPool) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop(scheduler);
    std::size_t made = 0;
    // The factory counts its calls, which separates queues ever made from queues still held, as
    // queueCount gives them.
    auto observation = std::make_shared<NativeWindowCatalogObservation>(
        desktop.accessibility(), scheduler, [&](const std::string& label) {
            ++made;
            return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
        });
    std::set<std::int32_t> registered;
    observation->setOnChange([&](std::int32_t pid, bool) { registered.insert(pid); });
    std::map<std::int32_t, Owner> owners;
    for (int index = 0; index < 12; ++index) {
        const auto application = desktop.launch(
            {.bundlePath = "/app" + std::to_string(index) + ".desktop", .name = "App " + std::to_string(index)});
        owners[application->pid()] = Owner{ReservationProcessIdentity(*application), false};
    }
    observation->synchronize(owners, {});
    scheduler.runPending();
    EXPECT_EQ(made, NativeWindowCatalogObservation::poolSize);
    EXPECT_EQ(observation->queueCount(), NativeWindowCatalogObservation::poolSize);
    EXPECT_EQ(registered.size(), 12u) << "every application's registrations ran";
    for (const auto& [pid, owner] : owners)
        EXPECT_EQ(desktop.registrations(pid).size(), 4u) << "the application notifications of " << pid;

    observation->synchronize({}, {});
    scheduler.runPending();
    EXPECT_EQ(observation->queueCount(), 0u) << "no application, no queue";
    // The released queues are not kept for reuse: one owner makes the factory run once more, so
    // the total becomes poolSize + 1 while a single queue is held.
    observation->synchronize(std::map<std::int32_t, Owner>{*owners.begin()}, {});
    scheduler.runPending();
    EXPECT_EQ(observation->queueCount(), 1u);
    EXPECT_EQ(made, NativeWindowCatalogObservation::poolSize + 1);
}

// Where the window server announces moves and resizes, the windows are observed only
// for what may concern minimization.
TEST_F(WindowObservationTest, WhereMovesAreAnnouncedWindowsAreObservedForMinimizationAlone) {
    // Takes the place of the fixture's observation, which has not been synchronized and so has
    // registered nothing. The last argument, true, says that moves are announced elsewhere.
    observation = std::make_shared<NativeWindowCatalogObservation>(
        desktop.accessibility(), scheduler,
        [this](const std::string& label) { return std::make_shared<platform::InlineSerialQueue>(scheduler, label); },
        true);
    observation->setOnChange([this](std::int32_t pid, bool minimization) { changes.emplace_back(pid, minimization); });
    observation->synchronize(owners({mail}), {window(letter, mail->pid())});
    scheduler.runPending();
    take();
    // The window now carries three registrations instead of five; the four on the application are
    // unchanged.
    EXPECT_EQ(desktop.registrations(mail->pid()).size(), 4u + 3u);
    // The same change of bounds yields two reports when the observation is built without that last
    // argument.
    desktop.setBounds(letter, {5, 5, 300, 300});
    scheduler.runPending();
    EXPECT_TRUE(take().empty()) << "a move is the window server's to tell";
    desktop.minimize(letter);
    scheduler.runPending();
    EXPECT_FALSE(take().empty());
}

// The flag in each report tells whether minimization may have changed. The cases run in order on
// one desktop and build on each other: the first opens the draft that the fourth moves, and the
// last closes the letter that the second minimized and the third restored.
TEST_F(WindowObservationTest, WhichNotificationsConcernMinimization) {
    observation->synchronize(owners({mail}), {window(letter, mail->pid())});
    scheduler.runPending();
    take();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::pair<std::int32_t, bool>> expected;
    };
    // Captured by reference, because the table is built before the first case runs and gives this
    // its value.
    std::uint32_t draft = 0;
    const std::int32_t pid = mail->pid();
    const std::vector<Case> cases = {
        {"created, then focused",
         [&] { draft = desktop.openWindow({.pid = pid, .title = "Draft"}); },
         {{pid, false}, {pid, false}}},
        {"minimized: once per observer", [&] { desktop.minimize(letter); }, {{pid, true}}},
        {"restored, then focused", [&] { desktop.deminimize(letter); }, {{pid, true}, {pid, false}}},
        {"a window created since carries its own notifications: moved and resized",
         [&] {
             desktop.setBounds(draft, {1, 1, 500, 500});
         },
         {{pid, false}, {pid, false}}},
        {"destroyed, then another focused", [&] { desktop.closeWindow(letter); }, {{pid, true}, {pid, false}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        each.act();
        scheduler.runPending();
        EXPECT_EQ(take(), each.expected);
    }
    // The scheduler is not run between minimizing and stopping, so the notification is still
    // waiting when the observation stops.
    desktop.minimize(draft);
    observation->stop();
    scheduler.runPending();
    EXPECT_TRUE(take().empty()) << "after stop, queued notifications are dropped";
    EXPECT_EQ(desktop.observerCount(pid), 0u);
}

// The scripted failure applies once, so the first registration misses window creation and the
// second can succeed. The second synchronize passes the same owners and windows, which shows that
// an unchanged input still leads to a retry after a failure.
TEST_F(WindowObservationTest, FailedApplicationRegistrationsAreTriedAgain) {
    desktop.scriptFailure({.pid = mail->pid(),
                           .call = "addNotification",
                           .name = std::string(ax::notification::windowCreated),
                           .times = 1});
    observation->synchronize(owners({mail}), {window(letter, mail->pid())});
    scheduler.runPending();
    ASSERT_FALSE(hears(mail->pid(), ax::notification::windowCreated));
    take();
    observation->synchronize(owners({mail}), {window(letter, mail->pid())});
    scheduler.runPending();
    EXPECT_TRUE(hears(mail->pid(), ax::notification::windowCreated));
    desktop.openWindow({.pid = mail->pid(), .title = "Draft"});
    scheduler.runPending();
    EXPECT_FALSE(take().empty()) << "window creation is noticed";
}

// A queue whose jobs the test runs on a thread of its choosing; it records the thread
// that destroys it.
class HeldQueue final : public platform::SerialQueue {
public:
    HeldQueue(platform::Scheduler& scheduler, std::thread::id* destroyedOn)
        : SerialQueue(scheduler, "held"), destroyedOn_(destroyedOn) {}
    // Writes through the pointer, so the variable it points to has to outlive the queue.
    ~HeldQueue() override { *destroyedOn_ = std::this_thread::get_id(); }
    using SerialQueue::async;
    void async(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    // Runs the next job, and lets it go, on a thread of its own.
    void runOneElsewhere() {
        // The deque must not be empty; callers check queued() or know that a job waits. The job
        // leaves the deque before it runs, so it may queue another one.
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Clearing the job inside the thread destroys what it captured there and not on the
        // caller's thread. If that were the last reference to the queue, the destructor would
        // record this thread and the test would fail. The join makes all of it visible to the
        // caller before it goes on.
        std::thread([job = std::move(job)]() mutable {
            job();
            job = nullptr;
        }).join();
    }
    std::size_t queued() const { return jobs_.size(); }

private:
    std::thread::id* destroyedOn_;
    std::deque<std::function<void()>> jobs_;
};

TEST(WindowObservationQueues, AQueueIsReleasedOnTheMainThreadOnceItsWorkIsDone) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop(scheduler);
    const auto mail = desktop.launch({.bundlePath = "/mail.desktop", .name = "Mail"});
    // A default id stands for no thread, so it also means that the queue has not been destroyed
    // yet.
    std::thread::id destroyedOn;
    // A plain pointer, so that the test does not itself keep the queue alive.
    HeldQueue* queue = nullptr;
    auto observation =
        std::make_shared<NativeWindowCatalogObservation>(desktop.accessibility(), scheduler, [&](const std::string&) {
            auto made = std::make_shared<HeldQueue>(scheduler, &destroyedOn);
            queue = made.get();
            return made;
        });
    std::map<std::int32_t, Owner> owners{{mail->pid(), Owner{ReservationProcessIdentity(*mail), false}}};
    observation->synchronize(owners, {});
    observation->synchronize(owners, {WindowInfo{.id = 9, .pid = mail->pid()}});  // a re-scan
    // Stopping comes before any job has run, so the queue has to outlast the work still waiting on
    // it.
    observation->stop();
    ASSERT_NE(queue, nullptr);
    queue->runOneElsewhere();  // the registration, which reports back
    scheduler.runPending();
    while (queue->queued() > 0) {
        HeldQueue* running = queue;
        running->runOneElsewhere();
        scheduler.runPending();
        // The loop condition reads the queue, so the loop must end as soon as the destructor has
        // recorded a thread.
        if (destroyedOn != std::thread::id()) break;
    }
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

// ---- Fully minimized applications ----------------------------------------------------

using Identity = MinimizedApplicationIdentity;

// The date and path are the same for every call, so identities differ by process alone and two
// made for one process are interchangeable.
Identity identity(std::int32_t pid) { return Identity(pid, testing::dateAt(0), "/app"); }

class MinimizedStateTest : public ::testing::Test {
protected:
    std::vector<std::int32_t> pids(const std::vector<Identity>& order) {
        std::vector<std::int32_t> result;
        for (const auto& each : order) result.push_back(each.pid);
        return result;
    }
    // Answers the load that has waited longest, even one that was cancelled since. The callback is
    // taken out of the list before it is called, so a load started from within it can be appended
    // without disturbing this one.
    void answer(std::set<std::int32_t> minimized) {
        ASSERT_FALSE(waiting.empty());
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        std::set<Identity> found;
        for (const auto pid : minimized) found.insert(identity(pid));
        done(found);
    }

    std::vector<std::vector<std::int32_t>> loads;
    std::vector<std::function<void(std::set<Identity>)>> waiting;
    std::vector<std::set<std::int32_t>> published;
    // Declared after the three lists because its callbacks write to them; it is therefore
    // destroyed before they are.
    ApplicationMinimizedState state{[this](std::vector<Identity> order, std::function<void(std::set<Identity>)> done) {
                                        loads.push_back(pids(order));
                                        waiting.push_back(std::move(done));
                                    },
                                    [this](const std::set<std::int32_t>& pids) { published.push_back(pids); }};
    // Deliberately not in ascending order: the first load comes out as 1, 2, 3 all the same.
    const std::vector<Identity> abc{identity(3), identity(1), identity(2)};
};

TEST_F(MinimizedStateTest, EachRefreshStartsOneFurtherAlong) {
    for (int i = 0; i < 4; ++i) {
        state.refresh(abc, {}, true);
        // Each load is answered before the next refresh, since a refresh for the same applications
        // during a load returns that load and starts none.
        answer({});
    }
    EXPECT_EQ(loads, (std::vector<std::vector<std::int32_t>>{{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 2, 3}}));
    // The fifth load would begin at 2. As 2 is visible, it begins at 3 and wraps round to 1.
    state.refresh(abc, {2}, true);
    EXPECT_EQ(loads.back(), (std::vector<std::int32_t>{3, 1})) << "visible applications are never read";
}

TEST_F(MinimizedStateTest, OneLoadAtATime) {
    const auto first = state.refresh(abc, {}, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(state.refresh(abc, {}, true), first) << "the running load";
    EXPECT_EQ(loads.size(), 1u);
    const auto second = state.refresh({identity(1), identity(2)}, {}, true);
    EXPECT_NE(second, first) << "a changed set starts a new load at once";
    EXPECT_EQ(loads.size(), 2u);
    // This answer goes to the first, cancelled load and the next to the second. Both carry the
    // same set, so the number of publications is what tells them apart.
    answer({1, 2});
    EXPECT_TRUE(published.empty()) << "the cancelled load publishes nothing";
    answer({1, 2});
    EXPECT_EQ(published, (std::vector<std::set<std::int32_t>>{{1, 2}}));
}

TEST_F(MinimizedStateTest, SynchronizingDropsVisibleAndQuitApplications) {
    state.refresh(abc, {}, true);
    answer({1, 2, 3});
    state.synchronize(abc, {2}, true);
    EXPECT_EQ(state.minimizedPIDs(), (std::set<std::int32_t>{1, 3})) << "without waiting for a load";
    state.synchronize({identity(1), identity(2)}, {2}, true);
    EXPECT_EQ(state.minimizedPIDs(), std::set<std::int32_t>{1});
    // With false as the last argument the set is emptied, although application 1 is still listed
    // and not visible.
    state.synchronize({identity(1)}, {}, false);
    EXPECT_EQ(published.back(), std::set<std::int32_t>{});
    const std::size_t count = published.size();
    state.stop();
    EXPECT_EQ(published.size(), count) << "the empty set is published once";
    // The earlier load began at 1, so without the reset by stop this one would begin at 2.
    state.refresh(abc, {}, true);
    EXPECT_EQ(loads.back().front(), 1) << "the rotation starts over";
}

// An application counts when its windows are all minimized: one of two is not enough. A floating
// window alone does not count, while a dialog with a document does. Thirty windows are still
// accepted and thirty-one are not.
TEST(MinimizedReader, ReadsTheWindowsOfEachApplication) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop(scheduler);
    const auto launch = [&](const char* name) {
        return desktop.launch({.bundlePath = std::string("/") + name + ".desktop", .name = name});
    };
    const auto down = launch("Down");
    desktop.minimize(desktop.openWindow({.pid = down->pid()}));
    const auto half = launch("Half");
    desktop.minimize(desktop.openWindow({.pid = half->pid()}));
    desktop.openWindow({.pid = half->pid()});
    const auto panels = launch("Panels");
    desktop.minimize(desktop.openWindow({.pid = panels->pid(), .subrole = std::string(ax::subrole::floatingWindow)}));
    const auto document = launch("Document");
    desktop.minimize(desktop.openWindow(
        {.pid = document->pid(), .subrole = std::string(ax::subrole::dialog), .document = "/tmp/a.txt"}));
    const auto many = launch("Many");
    const auto thirty = launch("Thirty");
    for (int i = 0; i < 31; ++i) desktop.minimize(desktop.openWindow({.pid = many->pid()}));
    for (int i = 0; i < 30; ++i) desktop.minimize(desktop.openWindow({.pid = thirty->pid()}));
    // The reader takes its time from the simulated clock, so the response times set below use up
    // its budget without real waiting.
    NativeApplicationMinimizedReader reader(desktop.accessibility(), desktop.workspace(),
                                            [&] { return scheduler.uptime(); });
    const auto read = [&](std::vector<platform::RunningApplicationPtr> applications) {
        std::vector<Identity> order;
        for (const auto& each : applications) order.emplace_back(*each);
        std::set<std::int32_t> pids;
        for (const auto& each : reader.read(order)) pids.insert(each.pid);
        return pids;
    };
    EXPECT_EQ(read({down, half, panels, document, many, thirty}),
              (std::set<std::int32_t>{down->pid(), document->pid(), thirty->pid()}));

    // At 0.01 per answer the reader stops at the first one that brings the total to 0.35, hence
    // the upper bound of 0.36. The application cut short is left out of the result, and so is the
    // one after it, though both are fully minimized.
    desktop.setResponseTime(thirty->pid(), 0.01);
    desktop.setResponseTime(down->pid(), 0.01);
    const double start = scheduler.uptime();
    EXPECT_EQ(read({thirty, down}), std::set<std::int32_t>{}) << "the budget ran out in the thirty windows";
    EXPECT_GE(scheduler.uptime() - start, 0.35);
    EXPECT_LT(scheduler.uptime() - start, 0.36);
}

}  // namespace
}  // namespace veskadock
