#include "Platform/linux/PowerProfileWatch.h"

#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace platform::x11 {

namespace {

const QString service = QStringLiteral("net.hadess.PowerProfiles");
const QString path = QStringLiteral("/net/hadess/PowerProfiles");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString profileProperty = QStringLiteral("ActiveProfile");
const QString powerSaverProfile = QStringLiteral("power-saver");

}  // namespace

PowerProfileWatch::PowerProfileWatch(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // With the service name, Qt delivers the signal only from the name's owner.
    listening_ = bus_.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // A daemon started or restarted later is asked again; one that quit leaves no profile.
    auto* owner = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &PowerProfileWatch::ownerChanged);
    ask();
}

PowerProfileWatch::~PowerProfileWatch() {
    if (listening_)
        bus_.disconnect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void PowerProfileWatch::ask() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << service << profileProperty;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PowerProfileWatch::answered);
}

void PowerProfileWatch::answered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    call->deleteLater();
    if (reply.isValid()) powerSaver_ = reply.value().variant().toString() == powerSaverProfile;
}

void PowerProfileWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated) {
    if (interface != service) return;
    if (const auto found = changed.find(profileProperty); found != changed.end())
        powerSaver_ = found.value().toString() == powerSaverProfile;
    else if (invalidated.contains(profileProperty))
        ask();
}

void PowerProfileWatch::ownerChanged(const QString&, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty())
        powerSaver_ = false;
    else
        ask();
}

}  // namespace platform::x11
