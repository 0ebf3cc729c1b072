/*
 * Checks how PowerProfileWatch follows the power profile daemon, with ProfileDaemon standing in
 * for it on a private bus. The watch learns the profile in two ways: by a Get call when the daemon
 * is there or appears, and by PropertiesChanged signals after that. The number of Get calls shows
 * which way was taken. Signals from a connection that does not own the name must change nothing,
 * and losing the owner must clear the profile.
 */
#include "Platform/linux/PowerProfileWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "Platform/EventLoopWait.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/PrivateBus.h"

namespace platform::x11 {
namespace {

const QString service = QStringLiteral("net.hadess.PowerProfiles");
const QString path = QStringLiteral("/net/hadess/PowerProfiles");

// The daemon's one property, answered to Get as the daemon answers it.
class ProfileDaemon final : public QDBusVirtualObject {
public:
    explicit ProfileDaemon(QString profile) : profile(std::move(profile)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Calls other than Get are left unhandled and not counted.
        if (message.member() != "Get") return false;
        ++gets;
        // Get returns its value inside a variant, so the text is wrapped in QDBusVariant and not
        // sent as a bare string.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(profile))));
        return true;
    }

    QString profile;
    int gets = 0;
};

void announce(QDBusConnection& connection, const QString& profile) {
    auto signal = QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The signal's arguments are the interface, the changed values and the names of invalidated
    // properties. The interface has the same name as the service, so one constant serves for both.
    signal << service << QVariantMap{{"ActiveProfile", profile}} << QStringList{};
    ASSERT_TRUE(connection.send(signal));
}

TEST(PowerProfileWatch, FollowsTheDaemonsProfileFromItsOwnerAloneAndAsksOnlyWhenItMust) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QtScheduler scheduler{failTestOnReport()};

    auto ours = bus.connect("ours");
    PowerProfileWatch watch(ours);
    ASSERT_TRUE(watch.isListening());
    // Lets the bus handle what the watch has sent so far, before the daemon takes its name.
    ASSERT_TRUE(roundTrip(ours));
    EXPECT_FALSE(watch.powerSaver()) << "without the daemon there is no profile";

    // The daemon starting later is asked once.
    ProfileDaemon daemon("power-saver");
    auto daemonBus = bus.connect("daemon");
    // The object goes up before the name: the name's appearance is what makes the watch ask, and
    // the question must find something to answer it.
    ASSERT_TRUE(daemonBus.registerVirtualObject(path, &daemon));
    ASSERT_TRUE(daemonBus.registerService(service));
    ASSERT_TRUE(waitUntil(scheduler, [&] { return watch.powerSaver(); }));
    EXPECT_EQ(daemon.gets, 1);

    // A change is heard from the signal, without a question; one from a connection
    // that does not own the name is not.
    announce(daemonBus, "balanced");
    ASSERT_TRUE(waitUntil(scheduler, [&] { return !watch.powerSaver(); }));
    auto impostor = bus.connect("impostor");
    announce(impostor, "power-saver");
    // Once the bus answered both, the impostor's signal reached our connection; the
    // events it posted are handled below.
    ASSERT_TRUE(roundTrip(impostor));
    ASSERT_TRUE(roundTrip(ours));
    // Handles the events already posted. There is no change to wait for, as the expected result is
    // that nothing happens.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.powerSaver()) << "a signal from a connection that does not own the name was heard";
    // Still the one question from the start, so "balanced" was learned from the signal alone.
    EXPECT_EQ(daemon.gets, 1);

    // The daemon going away leaves no profile behind.
    announce(daemonBus, "power-saver");
    // Power saving must be on first, or the fall to false after the name is given up would prove
    // nothing.
    ASSERT_TRUE(waitUntil(scheduler, [&] { return watch.powerSaver(); }));
    daemonBus.unregisterService(service);
    ASSERT_TRUE(waitUntil(scheduler, [&] { return !watch.powerSaver(); }));
}

TEST(PowerProfileWatch, ADaemonAlreadyRunningIsAskedAtOnce) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QtScheduler scheduler{failTestOnReport()};
    ProfileDaemon daemon("power-saver");
    auto daemonBus = bus.connect("daemon");
    ASSERT_TRUE(daemonBus.registerVirtualObject(path, &daemon));
    ASSERT_TRUE(daemonBus.registerService(service));

    PowerProfileWatch watch(bus.connect("ours"));
    // No signal is sent in this test, so the profile can come only from asking.
    ASSERT_TRUE(waitUntil(scheduler, [&] { return watch.powerSaver(); }));
}

TEST(PowerProfileWatch, WithoutABusIsNeverPowerSaving) {
    PowerProfileWatch watch(QDBusConnection("no such bus"));
    EXPECT_FALSE(watch.isListening());
    EXPECT_FALSE(watch.powerSaver());
}

}  // namespace
}  // namespace platform::x11
