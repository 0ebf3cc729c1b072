/*
 * Asks desktop applications and the file manager over the session bus to activate, run an action,
 * open URIs or show folders, and hands each outcome to a callback. An application path is looked
 * up in the desktop entries, turned into a bus name and object path, and sent as an asynchronous
 * call whose watcher translates the reply. Callbacks run from the event loop and not inside the
 * method that took them, even when nothing could be sent. Watchers and queued answers belong to
 * this object, so destroying it drops the callbacks still outstanding.
 */
#include "Platform/linux/DBusApplicationBus.h"

#include <limits>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/ProcessInfo.h"

namespace platform::x11 {

namespace {

// Compares ASCII ranges by hand, so the locale has no say and a byte of a non-ASCII character is
// turned down.
bool isElementCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks the name one element at a time between dots. "org.example.Editor" counts three elements
// and passes; "Editor" counts one and fails the final test.
bool isWellKnownName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    int elements = 0;
    std::size_t start = 0;
    while (true) {
        // The last element has no dot after it: find gives npos, which min cuts to the length of
        // the name. An empty element shows as end equal to start, which catches a leading, doubled
        // or trailing dot: in "a..b" the second element starts and ends at 2.
        const std::size_t end = std::min(name.find('.', start), name.size());
        if (end == start) return false;
        if (name[start] >= '0' && name[start] <= '9') return false;
        for (std::size_t i = start; i < end; ++i)
            if (!isElementCharacter(name[i])) return false;
        ++elements;
        if (end == name.size()) break;
        start = end + 1;
    }
    return elements >= 2;
}

// Used for calls that need no more than a coarse answer. The errors of time are kept apart from
// the rest because the application may still have acted on the call, so a caller cannot take them
// for a refusal.
ApplicationBus::Reply replyOf(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::NoError: return ApplicationBus::Reply::taken;
        // The call went out; whether it arrived cannot be told.
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut: return ApplicationBus::Reply::unanswered;
        default: return ApplicationBus::Reply::refused;
    }
}

// Builds a question to the bus itself, not to the owner of the name, so it is answered even while
// that application is busy. The answer is an unsigned 32-bit process id, or an error when nobody
// owns the name.
QDBusMessage processOfName(const std::string& name) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << QString::fromStdString(name);
    return ask;
}

}  // namespace

ApplicationBus::Opened openedOf(std::string_view errorName, bool instance) {
    using Outcome = ApplicationBus::Opened::Outcome;
    constexpr std::string_view prefix = "org.freedesktop.DBus.Error.";
    if (errorName.empty()) return {Outcome::taken};
    // Only the bus's standard errors are cut to their last part:
    // "org.freedesktop.DBus.Error.UnknownMethod" becomes "UnknownMethod". An application's error
    // under another prefix leaves this empty, matches none of the cases below and ends as failed.
    const std::string_view own = errorName.starts_with(prefix) ? errorName.substr(prefix.size()) : std::string_view();
    // The call went out; whether it arrived cannot be told.
    if (own == "NoReply" || own == "Timeout" || own == "TimedOut") return {Outcome::unanswered};
    if (own == "ServiceUnknown" || own == "NameHasNoOwner") return {instance ? Outcome::exited : Outcome::refused};
    if (own == "UnknownObject" || own == "UnknownInterface" || own == "UnknownMethod") return {Outcome::refused};
    if (own == "AccessDenied" || own == "AuthFailed" || own == "InteractiveAuthorizationRequired")
        return {Outcome::denied};
    // The full name goes along as a copy, since the view may point into a string that is gone once
    // the callback runs.
    return {Outcome::failed, std::string(errorName)};
}

// "org.example.Editor.desktop" gives "org.example.Editor", while "editor.desktop" gives nothing:
// "editor" is a single element and cannot be owned as a bus name. Callers take nothing as a sign
// that the application cannot be reached on the bus.
std::optional<std::string> busApplicationId(const std::string& desktopFileId) {
    constexpr std::string_view suffix = ".desktop";
    if (!desktopFileId.ends_with(suffix)) return std::nullopt;
    std::string id = desktopFileId.substr(0, desktopFileId.size() - suffix.size());
    if (!isWellKnownName(id)) return std::nullopt;
    return id;
}

// A bus name may hold '-', an object path may not, hence the second replacement. The id is not
// checked here; callers pass one that came from busApplicationId.
std::string busObjectPath(const std::string& applicationId) {
    std::string path = "/" + applicationId;
    for (char& c : path) {
        if (c == '.') c = '/';
        if (c == '-') c = '_';
    }
    return path;
}

DBusApplicationBus::DBusApplicationBus(QDBusConnection bus, const DesktopEntries& entries)
    : bus_(std::move(bus)), entries_(entries) {}

// Used where no call is made. The queued call is tied to this object and is dropped if the object
// is destroyed first.
void DBusApplicationBus::replyLater(Reply reply, Replied replied) {
    // Never inside the call: the caller may not be waiting yet.
    QMetaObject::invokeMethod(
        this, [reply, replied = std::move(replied)] { replied(reply); }, Qt::QueuedConnection);
}

// The common way out for calls whose outcome is a plain Reply. Each accepted call runs its
// callback once, either from the queue or from the watcher.
void DBusApplicationBus::call(const QDBusMessage& message, Replied replied) {
    if (!bus_.isConnected()) return replyLater(Reply::refused, std::move(replied));
    // The timeout is in seconds and the bus wants milliseconds. The watcher is a child of this
    // object, so it cannot outlive it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, int(timeout * 1000)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [replied = std::move(replied)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<> reply = *finished;
                // The watcher is still emitting its signal here, so it is deleted later from the
                // event loop and not on the spot.
                finished->deleteLater();
                replied(replyOf(reply.error()));
            });
}

void DBusApplicationBus::activate(const std::string& applicationPath, Replied replied) {
    const auto entry = entries_.byPath(applicationPath);
    // Both conditions count: the entry must declare itself activatable and its id must be a bus
    // name. Otherwise nothing is sent and the caller hears refused. The bus may start the
    // application for this call, as auto-start is left on.
    const auto id = entry && entry->dbusActivatable ? busApplicationId(entry->id) : std::nullopt;
    if (!id) return replyLater(Reply::refused, std::move(replied));
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromStdString(*id), QString::fromStdString(busObjectPath(*id)),
                                       QString::fromLatin1(applicationInterface), QStringLiteral("Activate"));
    // No startup notification id: this desktop has no launch feedback to hand on.
    message << QVariantMap{};
    call(message, std::move(replied));
}

void DBusApplicationBus::activateAction(const std::string& applicationPath, const std::string& actionID,
                                        Replied replied) {
    const auto entry = entries_.byPath(applicationPath);
    const auto id = entry && entry->dbusActivatable ? busApplicationId(entry->id) : std::nullopt;
    if (!id) return replyLater(Reply::refused, std::move(replied));
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromStdString(*id), QString::fromStdString(busObjectPath(*id)),
                                       QString::fromLatin1(applicationInterface), QStringLiteral("ActivateAction"));
    // The action's name, its parameters (none here) and the platform data, in the order the
    // interface expects. The empty list and map must still be sent, or the signature would not
    // match the method.
    message << QString::fromStdString(actionID) << QVariantList{} << QVariantMap{};
    call(message, std::move(replied));
}

void DBusApplicationBus::openedLater(Opened opened, OpenReplied replied) {
    QMetaObject::invokeMethod(
        this, [opened = std::move(opened), replied = std::move(replied)] { replied(opened); }, Qt::QueuedConnection);
}

// Differs from call in keeping the name of the error, which openedOf needs to tell an exited
// instance from a refusal. It does not look at the connection; open has done so before.
void DBusApplicationBus::sendOpen(const QDBusMessage& message, bool instance, OpenReplied replied) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, int(timeout * 1000)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [instance, replied = std::move(replied)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<> reply = *finished;
                finished->deleteLater();
                // A reply without error is passed on as an empty name, which openedOf reads as
                // taken.
                replied(openedOf(reply.isError() ? reply.error().name().toStdString() : std::string(), instance));
            });
}

// Without an owner the files go straight to whoever holds the name. With one it takes two steps:
// ask which process holds the name, then send only if that is the wanted run.
void DBusApplicationBus::open(const std::string& applicationPath, const std::vector<std::string>& uris,
                              std::optional<Instance> owner, OpenReplied replied) {
    using Outcome = Opened::Outcome;
    const auto entry = entries_.byPath(applicationPath);
    const bool activatable = entry && entry->dbusActivatable;
    // One run of a process may hold its id on the bus without its entry saying so, as a
    // GApplication does: that run is reached there too.
    const auto id = entry && (activatable || owner) ? busApplicationId(entry->id) : std::nullopt;
    if (!id || uris.empty() || !bus_.isConnected()) return openedLater({Outcome::refused}, std::move(replied));
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromStdString(*id), QString::fromStdString(busObjectPath(*id)),
                                       QString::fromLatin1(applicationInterface), QStringLiteral("Open"));
    // Only an instance that runs: a started one would be a second road beside the Exec line.
    message.setAutoStartService(false);
    QStringList list;
    for (const std::string& uri : uris) list << QString::fromStdString(uri);
    message << list << QVariantMap{};
    if (!owner) return sendOpen(message, false, std::move(replied));
    // The name must belong to that very run of the process, not to another instance that
    // took it, nor to a process that took its pid over.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(processOfName(*id), int(timeout * 1000)), this);
    // The message is captured by value because open has long returned when the answer comes. The
    // lambda is mutable so that the callback can be moved on into sendOpen.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, message, activatable, wanted = *owner,
             replied = std::move(replied)](QDBusPendingCallWatcher* finished) mutable {
                const QDBusPendingReply<std::uint32_t> reply = *finished;
                finished->deleteLater();
                // Where the entry is not started on the bus, a name that another process
                // holds, or nobody, is no road to this one: it still runs.
                const Outcome elsewhere = activatable ? Outcome::exited : Outcome::refused;
                if (reply.isError()) {
                    // Asked as for an instance, so a name without owner comes back as exited and
                    // can be replaced by the outcome that fits the entry. Timeouts and denials
                    // pass through unchanged.
                    Opened opened = openedOf(reply.error().name().toStdString(), true);
                    if (opened.outcome == Outcome::exited) opened = {elsewhere};
                    return replied(opened);
                }
                // Compared in 64 bits, so that an unsigned id above the signed range cannot wrap
                // round and match: 4294967295 stays that and does not become -1.
                const std::int64_t holder = reply.value();
                if (holder != std::int64_t(wanted.pid)) return replied({elsewhere});
                // A process id can be used again after its process ends; the launch date tells the
                // two runs apart. Without a known date the id alone decides.
                if (wanted.launched && process::launchDate(wanted.pid) != wanted.launched)
                    return replied({Outcome::exited});
                // The owner may still quit between the two calls. With auto-start off that shows
                // as an unknown service, which is reported as exited because of the true passed
                // here.
                sendOpen(message, true, std::move(replied));
            });
}

// Does not ask whether the entry is activatable: an application may own its name without declaring
// it. An unknown entry, an unusable id, a lost connection and a failed query all give nothing.
void DBusApplicationBus::nameOwner(const std::string& applicationPath, OwnerReplied replied) {
    const auto entry = entries_.byPath(applicationPath);
    const auto id = entry ? busApplicationId(entry->id) : std::nullopt;
    if (!id || !bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this, [replied = std::move(replied)] { replied(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(processOfName(*id), int(timeout * 1000)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [replied = std::move(replied)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<std::uint32_t> reply = *finished;
                finished->deleteLater();
                // The bus answers unsigned, the callback takes a signed id. Zero names no process,
                // and 2147483648 or more would turn negative in the cast, so both count as no
                // owner.
                if (reply.isError() || reply.value() == 0 ||
                    reply.value() > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
                    return replied(std::nullopt);
                replied(std::int32_t(reply.value()));
            });
}

// The service's name is also the name of its interface, so the same constant is passed twice.
// Auto-start stays on, which lets the bus start a file manager when none runs.
void DBusApplicationBus::showFolders(const std::vector<std::string>& folderURIs, Replied replied) {
    QStringList uris;
    for (const std::string& uri : folderURIs) uris << QString::fromStdString(uri);
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService), QString::fromLatin1(fileManagerPath),
                                       QString::fromLatin1(fileManagerService), QStringLiteral("ShowFolders"));
    message << uris << QString();
    call(message, std::move(replied));
}

// Takes the same road as showFolders with another method. The URIs are those of the items
// themselves, not of the folders that hold them.
void DBusApplicationBus::showItems(const std::vector<std::string>& itemURIs, Replied replied) {
    QStringList uris;
    for (const std::string& uri : itemURIs) uris << QString::fromStdString(uri);
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService), QString::fromLatin1(fileManagerPath),
                                       QString::fromLatin1(fileManagerService), QStringLiteral("ShowItems"));
    message << uris << QString();
    call(message, std::move(replied));
}

}  // namespace platform::x11
