#include "Platform/linux/LogindSleepWake.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Platform/EventLoopWait.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"

namespace platform::x11 {
namespace {

// A message bus of the test's own, started with a configuration of its own, so that
// nothing of the machine's buses or their services takes part.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = directory_.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>")
                       .arg(directory_.path())
                       .toUtf8());
        file.close();
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--print-address", "--nofork"});
        if (!daemon_.waitForStarted(10000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }

    bool isRunning() const { return !address_.isEmpty(); }

    // A connection of its own to this bus, as another process would have.
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir directory_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

void emitPrepareForSleep(QDBusConnection& connection, bool sleeping) {
    auto signal =
        QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << sleeping;
    ASSERT_TRUE(connection.send(signal));
}

// Waits until the bus handled everything `connection` sent before.
void roundTrip(QDBusConnection& connection) {
    const auto reply = connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                      "org.freedesktop.DBus", "GetId"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

TEST(LogindSleepWake, HearsPrepareForSleepFromLogindsOwnerAloneUntilCancelled) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QtScheduler scheduler{failTestOnReport()};

    auto logind = bus.connect("logind");
    ASSERT_TRUE(logind.isConnected());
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
    roundTrip(ours);

    // A signal from a connection that does not own logind's name, routed before the
    // owner's: were it heard, it would be counted first.
    emitPrepareForSleep(impostor, true);
    roundTrip(impostor);
    emitPrepareForSleep(logind, true);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return sleeps > 0; }));
    emitPrepareForSleep(logind, false);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return wakes > 0; }));
    EXPECT_EQ(sleeps, 1) << "a signal from a connection that does not own the name was heard";
    EXPECT_EQ(wakes, 1);

    sleepObserver.cancel();
    emitPrepareForSleep(logind, true);
    emitPrepareForSleep(logind, false);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return wakes > 1; }));
    EXPECT_EQ(sleeps, 1) << "a cancelled observer was called";
    EXPECT_EQ(screenNotices, 0);
}

TEST(LogindSleepWake, WithoutABusHearsNothingAndFailsNothing) {
    LogindSleepWake sleepWake(QDBusConnection("no such bus"));
    EXPECT_FALSE(sleepWake.isListening());
    ScopedCancellable observer = sleepWake.observe(SleepWakeEvent::willSleep, [] {});
    EXPECT_TRUE(observer.isPending());
}

}  // namespace
}  // namespace platform::x11
