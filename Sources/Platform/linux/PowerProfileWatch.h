#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace platform::x11 {

// Whether power-profiles-daemon runs the "power-saver" profile, asked once and then
// followed by the daemon's PropertiesChanged signal, so that reading it costs nothing
// and never waits on the bus. Without a bus or without the daemon it stays false.
class PowerProfileWatch final : public QObject {
    Q_OBJECT

public:
    // `bus`: the system bus. Main thread.
    explicit PowerProfileWatch(QDBusConnection bus);
    ~PowerProfileWatch() override;

    bool powerSaver() const { return powerSaver_; }
    // Whether the change signal is subscribed (false without a bus).
    bool isListening() const { return listening_; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void answered(QDBusPendingCallWatcher* call);
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void ask();

    QDBusConnection bus_;
    bool listening_ = false;
    bool powerSaver_ = false;
};

}  // namespace platform::x11
