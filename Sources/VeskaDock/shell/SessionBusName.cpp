/*
 * Builds a valid session bus name from a bundle identifier, claims it, and passes URLs or a reopen
 * request between instances over it. A claim reports whether this connection owns the name. The
 * owner exports a URLReceiver, and the two hand-off functions call its slots by the same path and
 * interface constants, so both sides stay in step.
 */
#include "VeskaDock/shell/SessionBusName.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace veskadock {

namespace SessionBusName {

namespace {

// D-Bus refuses longer bus names.
constexpr std::size_t maximumNameLength = 255;

bool nameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string fromBundleIdentifier(const std::optional<std::string>& identifier) {
    std::vector<std::string> elements;
    std::string element;
    auto finish = [&] {
        if (element.empty()) return;
        // "org.7up" gives "org" and "_7up".
        if (element.front() >= '0' && element.front() <= '9') element.insert(element.begin(), '_');
        elements.push_back(std::exchange(element, {}));
    };
    for (const char c : identifier.value_or(std::string())) {
        if (c == '.')
            finish();
        else
            element += nameCharacter(c) ? c : '_';
    }
    // The last element has no dot after it, so it is closed here.
    finish();
    if (elements.empty()) return defaultBundleIdentifier;
    // A bus name needs at least two elements: "dock" becomes "app.dock".
    if (elements.size() == 1) elements.insert(elements.begin(), "app");
    std::string name;
    for (const std::string& part : elements) name += (name.empty() ? "" : ".") + part;
    if (name.size() > maximumNameLength) return defaultBundleIdentifier;
    return name;
}

Claim claim(const QDBusConnection& connection, const QString& name) {
    if (!connection.isConnected()) return Claim::noBus;
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus) return Claim::noBus;
    // Asking for the owner first lets a repeated claim end without a new request. A name without
    // an owner gives an invalid reply and goes on to registration.
    const QDBusReply<QString> owner = bus->serviceOwner(name);
    if (owner.isValid() && owner.value() == connection.baseService()) return Claim::owned;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // A failed request on a live connection counts as owned elsewhere; noBus is left for a
    // connection that has dropped.
    if (!reply.isValid()) return connection.isConnected() ? Claim::ownedElsewhere : Claim::noBus;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::ownedElsewhere;
}

}  // namespace SessionBusName

URLReceiver::URLReceiver(std::function<void(const std::vector<std::string>&)> open, std::function<void()> reopen)
    : open_(std::move(open)), reopen_(std::move(reopen)) {}

bool URLReceiver::attach(QDBusConnection connection) {
    return connection.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
}

void URLReceiver::Open(const QStringList& urls) {
    std::vector<std::string> texts;
    for (const QString& url : urls) {
        // Of 20 URLs the first 16 are kept and the rest dropped.
        if (texts.size() == maximumURLs) break;
        texts.push_back(url.toStdString());
    }
    // An empty list calls nothing, not even reopen_.
    if (open_ && !texts.empty()) open_(texts);
}

void URLReceiver::Reopen() {
    if (reopen_) reopen_();
}

namespace {

bool delivered(const QDBusConnection& connection, const QDBusMessage& call, double timeout) {
    // Blocks the calling thread; the timeout turns from seconds into milliseconds, 5 into 5000. An
    // error or a timeout is not a ReplyMessage, so it gives false.
    const QDBusMessage answer = connection.call(call, QDBus::Block, static_cast<int>(timeout * 1000));
    return answer.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool handOffURLs(const QDBusConnection& connection, const QString& name, const std::vector<std::string>& urls,
                 double timeout) {
    QStringList list;
    for (const std::string& url : urls) list.push_back(QString::fromStdString(url));
    QDBusMessage call = QDBusMessage::createMethodCall(name, URLReceiver::path, URLReceiver::interface, "Open");
    // The whole list goes as one argument, matching Open's signature.
    call << list;
    return delivered(connection, call, timeout);
}

bool handOffReopen(const QDBusConnection& connection, const QString& name, double timeout) {
    return delivered(
        connection, QDBusMessage::createMethodCall(name, URLReceiver::path, URLReceiver::interface, "Reopen"), timeout);
}

}  // namespace veskadock
