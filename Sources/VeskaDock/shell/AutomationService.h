#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/shell/ShortcutsRegistration.h"

namespace veskadock {

class AutomationBridge;

// Where the automation service is offered: the session bus and the application's name
// on it (its bundle identifier).
struct AutomationBus {
    QDBusConnection connection;
    QString serviceName;
};

// A Dock as the bus carries it: (id, name), D-Bus signature "(ss)".
struct AutomationDock {
    QString id;
    QString name;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AutomationDock& dock);
const QDBusArgument& operator>>(const QDBusArgument& argument, AutomationDock& dock);

// The automation door of the running application on the session bus, at "/automation":
// show, hide or toggle Docks, list them, set the Focus filter, and a signal whenever the
// Docks that can be named change. Every request goes through the bridge, which checks it
// before anything changes. A request that comes while start-up has not yet connected the
// bridge waits for it a bounded time. Only Dock ids and names go on the bus.
// Main thread only.
class AutomationService final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char* objectPath = "/automation";
    // The wait for start-up: this many tries, this far apart (about 5 s).
    static constexpr int startupAttempts = 100;
    static constexpr double startupInterval = 0.05;

    struct Environment {
        AutomationBridge& bridge;
        platform::Scheduler& scheduler;
        std::function<void(const std::string& line)> log;
    };

    explicit AutomationService(Environment environment, QObject* parent = nullptr);
    ~AutomationService() override;

    // The interface the object answers under: "<bundle identifier>.Automation".
    static QString interfaceName(const QString& serviceName);

    // Registers the object on the connection and, unless this connection owns
    // `serviceName` already, asks for that name too (it stays with another process
    // that holds it). False when the object could not be registered.
    bool publish(QDBusConnection connection, const QString& serviceName);
    bool ownsServiceName() const { return ownsName_; }

    // Sends CatalogChanged with the Docks that can be named.
    void announceCatalog(const DockCatalog& catalog);

    // Requests waiting for start-up.
    std::size_t waitingCalls() const { return waiting_.size(); }

    // The error name of a refusal: "<interface>.Error.Refused".
    QString refusalName() const { return interface_ + QStringLiteral(".Error.Refused"); }

public slots:
    // `action`: "show", "hide" or "toggle"; `docks`: Dock UUIDs, none for all Docks.
    Q_SCRIPTABLE void SetVisibility(const QString& action, const QStringList& docks);
    // Every configured Dock, in order, disabled ones included.
    Q_SCRIPTABLE QList<veskadock::AutomationDock> ListDocks();
    // The Focus filter in force: any of "docks" (allow only these), "docksToShow" and
    // "docksToHide", each a list of Dock UUIDs; an empty map ends the Focus filter.
    Q_SCRIPTABLE void SetFocusFilter(const QVariantMap& filter);

signals:
    // Declared so that introspection lists it; never emitted: Qt would relay it under
    // an interface named after this class. `announceCatalog` sends it.
    Q_SCRIPTABLE void CatalogChanged(const QList<veskadock::AutomationDock>& docks);

private:
    using Work = std::function<QDBusMessage(const QDBusMessage& call)>;
    struct Waiting;

    // Answers the current call with `work` once the bridge has a store.
    void answer(Work work);
    void poll(Waiting& waiting);
    QDBusMessage refusal(const QDBusMessage& call, const std::string& message, bool starting) const;

    Environment environment_;
    QDBusConnection connection_;
    QString interface_;
    bool ownsName_ = false;
    std::list<std::unique_ptr<Waiting>> waiting_;
};

}  // namespace veskadock

Q_DECLARE_METATYPE(veskadock::AutomationDock)
