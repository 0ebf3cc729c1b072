/*
 * Turns a wish for a file's thumbnail into calls on the desktop's D-Bus service and its signals
 * back into one true or false. The first request asks the service for its types and waits in a
 * list with the ones that follow; once the types are known, each goes out as a Queue call. The
 * handle in the reply then keys the request in a map, Ready marks it as made, and Finished or a
 * timer ends it and runs its callback. A type list once received is kept for the life of the
 * object.
 */
#include "VeskaDock/browser/DBusThumbnailer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

#include "Platform/Scheduler.h"

namespace veskadock {
namespace {

const QString path = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");
const QString interface = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
// Starting the service and making one picture; a file it chokes on is given up after.
constexpr int answerMs = 20'000;
// The same limit in seconds for the scheduler's timer: 20'000 ms gives 20.0. It starts anew for
// each stage, so a request may wait up to 20 s for the Queue reply and then 20 s more for
// Finished.
constexpr double answerSeconds = answerMs / 1000.0;

}  // namespace

DBusThumbnailer::DBusThumbnailer(QDBusConnection bus, platform::Scheduler& scheduler)
    : bus_(std::move(bus)), scheduler_(scheduler) {
    // Subscribed before any request is sent, so no answer is missed. The SLOT strings are matched
    // at run time: a changed name or parameter list of these slots still compiles but leaves the
    // signal unheard.
    const QString name = QString::fromLatin1(service);
    bus_.connect(name, path, interface, QStringLiteral("Ready"), this, SLOT(ready(uint, QStringList)));
    bus_.connect(name, path, interface, QStringLiteral("Error"), this, SLOT(failed(uint, QStringList, int, QString)));
    bus_.connect(name, path, interface, QStringLiteral("Finished"), this, SLOT(finished(uint)));
}

DBusThumbnailer::~DBusThumbnailer() = default;

void DBusThumbnailer::make(const std::string& uri, const std::vector<std::string>& mimeTypes, bool large,
                           std::function<void(bool made)> made) {
    // The address is escaped ASCII: a name that is not UTF-8 goes as its bytes.
    const QString address = QString::fromStdString(uri);
    // With the types known, nothing waits. Until then the request is stored, and of several that
    // arrive before the reply just the first sends GetSupported: three early requests mean one
    // call here and three passes through queue later.
    if (supported_) return queue(address, mimeTypes, large, std::move(made));
    waiting_.push_back({address, mimeTypes, large, std::move(made)});
    if (std::exchange(asking_, true)) return;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interface, QStringLiteral("GetSupported"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher](QDBusPendingCallWatcher*) {
        watcher->deleteLater();
        // Cleared before any callback runs, so that one which calls make again after an error can
        // start a new GetSupported.
        asking_ = false;
        const QDBusPendingReply<QStringList, QStringList> reply = *watcher;
        // The list is taken out first, because a callback may call make and append to waiting_
        // while this loop is still walking.
        std::vector<Waiting> waiting = std::exchange(waiting_, {});
        // No service: nothing is made, and it is asked again for the next picture.
        if (reply.isError()) {
            for (Waiting& each : waiting)
                if (each.done) each.done(false);
            return;
        }
        // The reply holds two lists, address schemes and MIME types; the second is the one kept.
        supported_ = reply.argumentAt<1>();
        for (Waiting& each : waiting) queue(each.uri, each.mimeTypes, each.large, std::move(each.done));
    });
}

void DBusThumbnailer::queue(const QString& uri, const std::vector<std::string>& mimeTypes, bool large,
                            std::function<void(bool made)> made) {
    // The order of mimeTypes decides: the first one the service knows is sent. With a type and its
    // alias given and just the alias supported, the alias goes out. No match answers false at once
    // without a call.
    const auto known = std::find_if(mimeTypes.begin(), mimeTypes.end(), [this](const std::string& type) {
        return supported_->contains(QString::fromStdString(type));
    });
    if (known == mimeTypes.end()) {
        if (made) made(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interface, QStringLiteral("Queue"));
    // One address paired with one type. The suffix in 0u matters, since the handle argument has to
    // travel as an unsigned integer.
    call << QStringList{uri} << QStringList{QString::fromStdString(*known)}
         << (large ? QStringLiteral("large") : QStringLiteral("normal")) << QStringLiteral("background") << 0u;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerMs), this);
    // Held by the reply's lambda until the service names a handle; there is nothing to key it by
    // in the map before that.
    auto request = std::make_shared<Request>(Request{uri, false, std::move(made), {}});
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, request](QDBusPendingCallWatcher*) {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            if (request->done) request->done(false);
            return;
        }
        const uint handle = reply.value();
        // From here the map owns the callback and the shared copy is moved from. The timer is set
        // last because it needs the handle.
        Request& queued = requests_[handle] = std::move(*request);
        // A request the service never finishes ends as a failure; the request owns the
        // timer, so it cannot outlive this object.
        queued.giveUp = scheduler_.after(answerSeconds, "thumbnail given up", [this, handle] { end(handle); });
    });
}

void DBusThumbnailer::ready(uint handle, const QStringList& uris) {
    const auto found = requests_.find(handle);
    // Marks the request without answering it; the callback waits for end. A handle that is not in
    // the map, such as one of another program's request, is ignored.
    if (found != requests_.end() && uris.contains(found->second.uri)) found->second.made = true;
}

void DBusThumbnailer::failed(uint, const QStringList&, int, const QString&) {
    // Told by Finished: the picture was not made.
}

void DBusThumbnailer::finished(uint handle) { end(handle); }

void DBusThumbnailer::end(uint handle) {
    // Finished and the timer both come here. The request leaves the map before its callback runs,
    // so whichever comes second finds nothing, and the callback can call make without disturbing
    // this entry.
    const auto found = requests_.find(handle);
    if (found == requests_.end()) return;
    Request request = std::move(found->second);
    requests_.erase(found);
    if (request.done) request.done(request.made);
}

}  // namespace veskadock
