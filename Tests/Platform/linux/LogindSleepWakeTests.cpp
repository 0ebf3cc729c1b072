/*
 * Plays logind on a private bus and checks that its sleep signal reaches the observers of
 * LogindSleepWake. One connection owns logind's name, a second sends the same signal without
 * owning it, and a third carries the object under test. Since signals arrive asynchronously, the
 * tests order them with round trips and wait on counters before they check anything.
 */
#include "Platform/linux/LogindSleepWake.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "Platform/EventLoopWait.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/PrivateBus.h"

namespace platform::x11 {
namespace {

void emitPrepareForSleep(QDBusConnection& connection, bool sleeping) {
    auto signal =
        QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    // The one argument is true before the system sleeps and false after it has woken, so a single
    // signal serves both events.
    signal << sleeping;
    ASSERT_TRUE(connection.send(signal));
}

TEST(LogindSleepWake, HearsPrepareForSleepFromLogindsOwnerAloneUntilCancelled) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QtScheduler scheduler{failTestOnReport()};

    auto logind = bus.connect("logind");
    ASSERT_TRUE(logind.isConnected());
    // The name is owned before the observer is built, so an owner is there to be found from the
    // start.
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    auto impostor = bus.connect("impostor");
    auto ours = bus.connect("ours");

    LogindSleepWake sleepWake(ours);
    ASSERT_TRUE(sleepWake.isListening());
    int sleeps = 0;
    int wakes = 0;
    int screenNotices = 0;
    ScopedCancellable sleepObserver = sleepWake.observe(SleepWakeEvent::willSleep, [&] { ++sleeps; });
    ScopedCancellable wakeObserver = sleepWake.observe(SleepWakeEvent::didWake, [&] { ++wakes; });
    ScopedCancellable screensAsleep = sleepWake.observe(SleepWakeEvent::screensDidSleep, [&] { ++screenNotices; });
    ScopedCancellable screensAwake = sleepWake.observe(SleepWakeEvent::screensDidWake, [&] { ++screenNotices; });
    // Our subscription is in place on the bus once it answered us.
    ASSERT_TRUE(roundTrip(ours));

    // A signal from a connection that does not own logind's name, routed before the
    // owner's: were it heard, it would be counted first.
    emitPrepareForSleep(impostor, true);
    // The bus handles one connection's messages in order, so its answer shows that the signal sent
    // before was routed already.
    ASSERT_TRUE(roundTrip(impostor));
    emitPrepareForSleep(logind, true);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return sleeps > 0; }));
    emitPrepareForSleep(logind, false);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return wakes > 0; }));
    EXPECT_EQ(sleeps, 1) << "a signal from a connection that does not own the name was heard";
    EXPECT_EQ(wakes, 1);

    sleepObserver.cancel();
    emitPrepareForSleep(logind, true);
    emitPrepareForSleep(logind, false);
    // The sleep signal went out ahead of this wake on the same connection. Once the second wake is
    // counted, a sleep still being heard would have been counted too.
    ASSERT_TRUE(waitUntil(scheduler, [&] { return wakes > 1; }));
    EXPECT_EQ(sleeps, 1) << "a cancelled observer was called";
    EXPECT_EQ(screenNotices, 0);
}

TEST(LogindSleepWake, WithoutABusHearsNothingAndFailsNothing) {
    LogindSleepWake sleepWake(QDBusConnection("no such bus"));
    EXPECT_FALSE(sleepWake.isListening());
    ScopedCancellable observer = sleepWake.observe(SleepWakeEvent::willSleep, [] {});
    // Observing without a bus still gives a live registration, so callers need no special case.
    EXPECT_TRUE(observer.isPending());
}

}  // namespace
}  // namespace platform::x11
