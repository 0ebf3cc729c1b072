/*
 * Asks the KDE Connect daemon over D-Bus for its devices and hands it file URLs to share. The
 * blocking and the asynchronous listing use the same call and the same reply parser, so they agree
 * on content and order. Asynchronous replies hang on `replies_`, which is both parent of the
 * watchers and context of their connections, so destroying the object drops the callbacks still
 * awaited.
 */
#include "VeskaDock/shell/KdeConnectDevices.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <algorithm>

namespace veskadock {
namespace {

const QString daemonPath = QStringLiteral("/modules/kdeconnect");
const QString daemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString shareInterface = QStringLiteral("org.kde.kdeconnect.device.share");
// A daemon that does not answer in this long has no devices for the menu being built.
constexpr int listTimeoutMs = 1500;
// Sending waits for the daemon to take the files, not for the transfer.
constexpr int sendTimeoutMs = 10'000;

}  // namespace

KdeConnectDevices::KdeConnectDevices(QDBusConnection bus) : bus_(std::move(bus)) {}

KdeConnectDevices::~KdeConnectDevices() = default;

QDBusMessage KdeConnectDevices::listCall() {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), daemonPath, daemonInterface,
                                                       QStringLiteral("deviceNames"));
    // Asking never starts the daemon: where it does not run, there are no devices.
    call.setAutoStartService(false);
    // Reachable and paired only: files go to no other.
    call << true << true;
    return call;
}

std::vector<NearbyDevices::Device> KdeConnectDevices::listed(const QDBusMessage& reply) {
    // Errors, timeouts included, and replies without arguments all become an empty list; the
    // caller cannot tell them from a daemon with no devices.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariantMap names = qdbus_cast<QVariantMap>(reply.arguments().front());
    std::vector<Device> found;
    for (auto it = names.begin(); it != names.end(); ++it)
        found.push_back({it.key().toStdString(), it.value().toString().toStdString()});
    // The map arrives in id order. Sorting by name with the id as tie-break keeps two devices of
    // the same name in a fixed order. Names compare by bytes, so "Zeta" comes before "alpha".
    std::sort(found.begin(), found.end(),
              [](const Device& a, const Device& b) { return a.name != b.name ? a.name < b.name : a.id < b.id; });
    return found;
}

std::vector<NearbyDevices::Device> KdeConnectDevices::devices() {
    const QString name = QString::fromLatin1(service);
    // The bus interface is null without a connection, so the connection is tested first. A missing
    // daemon is answered by the bus itself, without waiting on the device call.
    if (!bus_.isConnected() || !bus_.interface() || !bus_.interface()->isServiceRegistered(name).value()) return {};
    return listed(bus_.call(listCall(), QDBus::Block, listTimeoutMs));
}

void KdeConnectDevices::listDevices(std::function<void(std::vector<Device>)> done) {
    // Here `done` runs before this method returns, while otherwise it runs later from the event
    // loop; callers must cope with both.
    if (!bus_.isConnected()) return done({});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(listCall(), listTimeoutMs), &replies_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies_,
                     [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                         // The watcher is still emitting its signal, so it cannot be deleted
                         // outright; the deferred deletion leaves it valid for the reply read
                         // below.
                         watcher->deleteLater();
                         done(listed(watcher->reply()));
                     });
}

void KdeConnectDevices::send(const std::string& device, const std::vector<std::string>& urls, Sent sent) {
    QStringList list;
    // The URLs are escaped ASCII: a name that is not UTF-8 goes as its bytes.
    for (const std::string& url : urls) list << QString::fromStdString(url);
    // The device id becomes one element of the object path: "abc_1" gives
    // "/modules/kdeconnect/devices/abc_1/share".
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service),
        daemonPath + QStringLiteral("/devices/") + QString::fromStdString(device) + QStringLiteral("/share"),
        shareInterface, QStringLiteral("shareUrls"));
    // The whole list goes in as one string array argument, not as one argument per URL.
    call << list;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, sendTimeoutMs), &replies_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies_,
                     [watcher, sent = std::move(sent)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         const QDBusPendingReply<> reply = *watcher;
                         if (!reply.isError()) return sent(std::nullopt);
                         const QString message = reply.error().message();
                         // An error without text is reported by its D-Bus name, so that a failure
                         // still says something. Success is the empty optional above.
                         sent(message.isEmpty() ? reply.error().name().toStdString() : message.toStdString());
                     });
}

}  // namespace veskadock
