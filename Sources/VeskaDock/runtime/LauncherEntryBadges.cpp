/*
 * Keeps what applications announce about their badges in one map from desktop-file id to count,
 * visibility and sending bus name. Bus signals and direct `update` calls both end in `merge`,
 * which changes an entry and reports only a real difference; `read` later turns entry paths into
 * the same ids and looks them up. The service watcher follows senders named by entries, so that a
 * vanished connection clears its entries. `mutex_` guards the map and is not recursive, so
 * `release` and `announce` are called only after it has been let go.
 */
#include "VeskaDock/runtime/LauncherEntryBadges.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace veskadock {

namespace {

constexpr std::string_view scheme = "application://";

// Twenty characters hold the longest value, -9223372036854775808, so the buffer cannot overflow.
// `to_chars` writes no terminator; the returned end bounds the string.
std::string decimal(std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The desktop-file id of an entry's path: below an "applications" folder, its path there
// with dashes for slashes; elsewhere its file name.
std::string desktopID(const std::string& path) {
    // The last such folder counts: "/usr/share/applications/kde/mail.desktop" gives
    // "kde-mail.desktop", while "/opt/mail/mail.desktop" gives "mail.desktop".
    constexpr std::string_view folder = "/applications/";
    if (const auto found = path.rfind(folder); found != std::string::npos) {
        std::string id = path.substr(found + folder.size());
        std::ranges::replace(id, '/', '-');
        return id;
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LauncherEntryBadges::LauncherEntryBadges(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), senders_(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration) {
    // Empty service and path match any sender and any object path. The slot is found by its
    // signature text, so this string, the one in the destructor and the declaration of `received`
    // have to change together.
    listening_ = bus_.connect(QString(), QString(), QString::fromLatin1(interface), QString::fromLatin1(member), this,
                              SLOT(received(QString, QVariantMap, QDBusMessage)));
    connect(&senders_, &QDBusServiceWatcher::serviceUnregistered, this, &LauncherEntryBadges::senderLeft);
}

LauncherEntryBadges::~LauncherEntryBadges() {
    if (listening_)
        bus_.disconnect(QString(), QString(), QString::fromLatin1(interface), QString::fromLatin1(member), this,
                        SLOT(received(QString, QVariantMap, QDBusMessage)));
}

std::size_t LauncherEntryBadges::entryCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// Without a sender an existing entry keeps the one it has, and a new entry has none, so no
// departing connection removes it.
void LauncherEntryBadges::update(const QString& uri, const QVariantMap& properties) { merge(uri, properties, {}); }

void LauncherEntryBadges::received(const QString& uri, const QVariantMap& properties, const QDBusMessage& message) {
    merge(uri, properties, message.service().toStdString());
}

void LauncherEntryBadges::merge(const QString& uri, const QVariantMap& properties, const std::string& sender) {
    const std::string text = uri.toStdString();
    if (!text.starts_with(scheme) || text.size() == scheme.size()) return;
    const std::string id = text.substr(scheme.size());
    bool changed = false;
    std::string released;
    {
        std::lock_guard lock(mutex_);
        // Creates the entry if the id is new. The copy lets the end of the merge tell a real
        // change from a repeated signal, which is not announced.
        Entry& entry = entries_[id];
        const Entry before = entry;
        // A property the signal does not carry leaves the stored value alone, while a count that
        // does not convert to a number clears it.
        if (const auto count = properties.find(QStringLiteral("count")); count != properties.end()) {
            bool ok = false;
            const qlonglong value = count->toLongLong(&ok);
            entry.count = ok ? std::optional<std::int64_t>(value) : std::nullopt;
        }
        if (const auto visible = properties.find(QStringLiteral("count-visible")); visible != properties.end())
            entry.visible = visible->toBool();
        if (!sender.empty()) entry.sender = sender;
        changed = entry.count != before.count || entry.visible != before.visible;
        // A hidden count is still kept: after count 3 and then count-visible false, a signal
        // carrying only count-visible true shows 3 again.
        if (!entry.count && !entry.visible) {
            // It holds nothing: it goes, rather than wait for an application that may
            // never name it again.
            released = entry.sender;
            entries_.erase(id);
        } else if (!sender.empty() && !senders_.watchedServices().contains(QString::fromStdString(sender))) {
            senders_.addWatchedService(QString::fromStdString(sender));
        }
        // When another connection takes the entry over, say ":1.9" after ":1.5", the earlier one
        // becomes a candidate for release.
        if (before.sender != sender && !before.sender.empty() && released.empty()) released = before.sender;
    }
    if (!released.empty()) release(released);
    if (changed) announce();
}

void LauncherEntryBadges::senderLeft(const QString& sender) {
    const std::string name = sender.toStdString();
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = std::erase_if(entries_, [&name](const auto& entry) { return entry.second.sender == name; }) > 0;
    }
    senders_.removeWatchedService(sender);
    if (changed) announce();
}

// Other entries may still name this sender, so the watch ends only after the whole map has been
// searched.
void LauncherEntryBadges::release(const std::string& sender) {
    {
        std::lock_guard lock(mutex_);
        if (std::ranges::any_of(entries_, [&sender](const auto& entry) { return entry.second.sender == sender; }))
            return;
    }
    senders_.removeWatchedService(QString::fromStdString(sender));
}

// Called with the mutex free, because a listener may call `read` straight away, and that locks it.
void LauncherEntryBadges::announce() {
    emit this->changed();
    if (changeHandler_) changeHandler_();
}

BadgeSnapshot LauncherEntryBadges::read(const BadgeReaderInput& input) {
    BadgeSnapshot snapshot;
    snapshot.complete = true;
    std::lock_guard lock(mutex_);
    for (const std::string& path : input.paths) {
        const auto found = entries_.find(desktopID(path));
        // Each requested path gets a value, empty when there is no entry, no count or no
        // visibility. A visible count of zero is a badge and reads "0".
        if (found != entries_.end() && found->second.visible && found->second.count)
            snapshot.values[path] = decimal(*found->second.count);
        else
            snapshot.values[path] = std::string();
    }
    return snapshot;
}

}  // namespace veskadock
