#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "VeskaDock/runtime/BadgeSampling.h"

namespace veskadock {

// The badges applications announce on the session bus with the launcher entry signal
// (`com.canonical.Unity.LauncherEntry.Update`, an "application://<desktop id>" URI and
// properties): the count, shown while count-visible is set. An application is found
// by the desktop-file id of its entry's path. An entry lasts while it holds something
// and while the bus connection that last sent it is there: an application that quits
// takes its entries along. Signals arrive on the main thread; `read` may run on any
// thread.
class LauncherEntryBadges final : public QObject, public BadgeSource {
    Q_OBJECT

public:
    static constexpr const char* interface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* member = "Update";

    // Listens on `bus` (the session bus, or a test's own) for as long as it lives.
    explicit LauncherEntryBadges(QDBusConnection bus, QObject* parent = nullptr);
    ~LauncherEntryBadges() override;

    // Whether the bus took the subscription.
    bool isListening() const { return listening_; }
    // The entries kept now.
    std::size_t entryCount() const;

    std::optional<std::string> dockBundleIdentifier() const override { return std::nullopt; }
    bool needsAccessibility() const override { return false; }
    BadgeSnapshot read(const BadgeReaderInput& input) override;
    bool pushesChanges() const override { return true; }
    void setChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }

public slots:
    // One signal: merges the properties it carries into the application's entry.
    void update(const QString& uri, const QVariantMap& properties);

signals:
    // After each signal that changed something.
    void changed();

private slots:
    // A signal from the bus, with the connection that sent it.
    void received(const QString& uri, const QVariantMap& properties, const QDBusMessage& message);
    void senderLeft(const QString& sender);

private:
    struct Entry {
        std::optional<std::int64_t> count;
        bool visible = false;
        // The unique bus name that sent it last; empty when unknown.
        std::string sender;
    };

    void merge(const QString& uri, const QVariantMap& properties, const std::string& sender);
    // Stops watching a sender that no entry names.
    void release(const std::string& sender);
    void announce();

    QDBusConnection bus_;
    QDBusServiceWatcher senders_;
    std::function<void()> changeHandler_;
    bool listening_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace veskadock
