#pragma once

#include <chrono>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QThread>

namespace veskadock::testing {

// A session bus of the test's own: a private dbus-daemon that lives as long as the
// object, so that no test touches the user's session. Connections to it are named.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted(10'000)) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!daemon_.canReadLine() && std::chrono::steady_clock::now() < deadline) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(10'000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

    // A new connection to the bus.
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

    // Sends the launcher entry signal of an application from its own connection.
    static bool sendLauncherEntry(QDBusConnection& sender, const QString& desktopID, qlonglong count, bool visible) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/example/launcher"),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        signal << QStringLiteral("application://") + desktopID
               << QVariantMap{{QStringLiteral("count"), QVariant::fromValue(count)},
                              {QStringLiteral("count-visible"), visible}};
        return sender.send(signal);
    }

    // Runs the event loop until the condition holds, at most `timeout` seconds.
    template <class Condition>
    static bool waitUntil(Condition condition, double timeout = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

}  // namespace veskadock::testing
