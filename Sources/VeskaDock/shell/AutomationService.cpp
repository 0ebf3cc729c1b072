/*
 * Carries bus calls to the bridge and its results back as D-Bus replies. Each scriptable slot
 * wraps its work in a closure and passes it to `answer`, which takes over the reply and queues the
 * call; `poll` then runs the work as soon as the bridge has a store, or tries again later through
 * the scheduler. Input errors and refusals are thrown inside the work and become error replies in
 * `poll`. `publish` supplies the connection and interface name that replies, refusals and the
 * catalog signal use, so it comes before any of them.
 */
#include "VeskaDock/shell/AutomationService.h"

#include <optional>
#include <set>
#include <vector>

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/FocusFilter.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::Uuid;

// The order of the fields is the wire format: the reading operator below must take them in the
// same order, and both must open and close the structure.
QDBusArgument& operator<<(QDBusArgument& argument, const AutomationDock& dock) {
    argument.beginStructure();
    argument << dock.id << dock.name;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AutomationDock& dock) {
    argument.beginStructure();
    argument >> dock.id >> dock.name;
    argument.endStructure();
    return argument;
}

namespace {

const QString invalidArguments = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

QString text(const std::string& value) { return QString::fromStdString(value); }

// Bad input from the bus, refused before the bridge sees it.
struct BadArguments {
    std::string message;
};

// One malformed id refuses the whole list, and the length is checked before any parsing. Order and
// duplicates are kept; whether an id names a Dock is left to the bridge.
std::vector<Uuid> dockIDs(const QStringList& texts) {
    if (static_cast<std::size_t>(texts.size()) > FocusFilterValues::listLimit)
        throw BadArguments{L("Dock 数量或 ID 不合法")};
    std::vector<Uuid> ids;
    for (const QString& entry : texts) {
        const auto id = Uuid::parse(entry.toStdString());
        if (!id) throw BadArguments{L("Dock 数量或 ID 不合法")};
        ids.push_back(*id);
    }
    return ids;
}

// A key that is absent leaves its field unset, whereas a key with an empty list sets the field to
// an empty vector, so the two cases stay distinct for `selection`.
FocusFilterValues focusFilter(const QVariantMap& filter) {
    FocusFilterValues values;
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        const std::string key = it.key().toStdString();
        std::optional<std::vector<Uuid>>* target = nullptr;
        if (key == FocusFilterValues::docksKey)
            target = &values.docks;
        else if (key == FocusFilterValues::docksToShowKey)
            target = &values.docksToShow;
        else if (key == FocusFilterValues::docksToHideKey)
            target = &values.docksToHide;
        // An unknown key leaves `target` null and is refused, not skipped, so a misspelt key
        // cannot silently weaken a filter. The type must be exactly a string list; a value that
        // could merely be converted to one is refused as well.
        if (!target || it.value().metaType() != QMetaType::fromType<QStringList>())
            throw BadArguments{L("专注模式筛选条件的格式无法识别")};
        *target = dockIDs(it.value().toStringList());
    }
    return values;
}

QList<AutomationDock> busDocks(const DockCatalog& catalog) {
    QList<AutomationDock> docks;
    for (const DockCatalogEntry& entry : catalog) docks.append({text(entry.id.text()), text(entry.name)});
    return docks;
}

}  // namespace

// One delayed call, with what is needed to answer it after the slot has returned. It is held by
// unique_ptr in a list so its address stays fixed: `poll` and the scheduled retry refer to it by
// reference.
struct AutomationService::Waiting {
    QDBusMessage call;
    Work work;
    int attempts = 0;
    platform::ScopedCancellable next;
};

AutomationService::AutomationService(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), connection_(QString()) {
    // QtDBus has to know the structure and the list of it before either can be sent in a reply or
    // a signal.
    qDBusRegisterMetaType<AutomationDock>();
    qDBusRegisterMetaType<QList<AutomationDock>>();
}

AutomationService::~AutomationService() {
    waiting_.clear();
    if (connection_.isConnected()) connection_.unregisterObject(QString::fromLatin1(objectPath));
}

QString AutomationService::interfaceName(const QString& serviceName) {
    return serviceName + QStringLiteral(".Automation");
}

// Success means that the object is registered. Losing the name to another process still returns
// true, since callers can reach the object under the connection's unique name; `ownsServiceName`
// tells the difference.
bool AutomationService::publish(QDBusConnection connection, const QString& serviceName) {
    connection_ = connection;
    interface_ = interfaceName(serviceName);
    if (!connection_.registerObject(
            QString::fromLatin1(objectPath), interface_, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        if (environment_.log)
            environment_.log("Automation: the object " + std::string(objectPath) + " could not be registered");
        return false;
    }
    QDBusConnectionInterface* bus = connection_.interface();
    if (!bus) return true;
    // The single-instance hand-off may have taken the name already; asking again for a
    // name this connection owns changes nothing.
    const QDBusReply<QString> owner = bus->serviceOwner(serviceName);
    // `serviceOwner` reports the unique name of the holder, so equality with `baseService` means
    // that this very connection has the name and no request is needed.
    ownsName_ = owner.isValid() && owner.value() == connection_.baseService();
    if (!ownsName_) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
            serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        ownsName_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        if (!ownsName_ && environment_.log)
            environment_.log("Automation: the bus name " + serviceName.toStdString() +
                             " belongs to another process; answering at " + connection_.baseService().toStdString());
    }
    return true;
}

void AutomationService::announceCatalog(const DockCatalog& catalog) {
    if (!connection_.isConnected() || interface_.isEmpty()) return;
    // Built by hand so that it leaves under `interface_`, the name the object was registered with.
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(objectPath), interface_, QStringLiteral("CatalogChanged"));
    signal << QVariant::fromValue(busDocks(catalog));
    connection_.send(signal);
}

// `starting` picks the advice added on a second line: wait and retry, or choose the Docks again.
QDBusMessage AutomationService::refusal(const QDBusMessage& call, const std::string& message, bool starting) const {
    const std::string suggestion =
        starting ? L("请等待 VeskaDock 完成启动后重试。") : L("请在快捷指令中重新选择 Dock 后再运行。");
    return call.createErrorReply(refusalName(), text(message + "\n" + suggestion));
}

// Has to run inside the slot itself, because `message()` is valid only while QtDBus dispatches the
// call. The delayed flag stops QtDBus from replying when the slot returns, which leaves `poll` to
// send the one reply. A direct C++ call has no caller to answer and does nothing.
void AutomationService::answer(Work work) {
    if (!calledFromDBus()) return;
    setDelayedReply(true);
    auto waiting = std::make_unique<Waiting>();
    waiting->call = message();
    waiting->work = std::move(work);
    Waiting& entry = *waiting;
    waiting_.push_back(std::move(waiting));
    poll(entry);
}

void AutomationService::poll(Waiting& waiting) {
    // Destroys the entry that `waiting` refers to, so it comes after the reply is sent and the
    // function returns right after it.
    const auto forget = [this, &waiting] {
        waiting_.remove_if([&](const std::unique_ptr<Waiting>& entry) { return entry.get() == &waiting; });
    };
    if (environment_.bridge.store()) {
        QDBusMessage reply;
        try {
            reply = waiting.work(waiting.call);
        } catch (const BadArguments& bad) {
            reply = waiting.call.createErrorReply(invalidArguments, text(bad.message));
        } catch (const zavorovu::ConfigError& error) {
            // The store is looked up again after the failure, so the advice to wait is given only
            // if there is no store at that moment.
            reply = refusal(waiting.call, error.message(), !environment_.bridge.store());
        }
        connection_.send(reply);
        forget();
        return;
    }
    // The first try runs at once as attempt 1. Attempts 1 to 100 each schedule another one 0.05 s
    // later, and attempt 101 gives up, hence about 5 s of waiting.
    if (++waiting.attempts > startupAttempts) {
        connection_.send(refusal(waiting.call, L("VeskaDock 启动尚未完成，请稍后重试"), true));
        forget();
        return;
    }
    waiting.next =
        environment_.scheduler.after(startupInterval, "shell.automation-wait", [this, &waiting] { poll(waiting); });
}

void AutomationService::SetVisibility(const QString& action, const QStringList& docks) {
    // The arguments are captured by value, as the work may run long after the slot has returned.
    // They are also checked in there, so a malformed request that arrives during start-up gets its
    // error once the store exists.
    answer([this, action, docks](const QDBusMessage& call) {
        const auto chosen = fromRawValue<DockVisibilityAction>(action.toStdString());
        if (!chosen) throw BadArguments{L("未知的 Dock 显示操作")};
        std::optional<std::set<Uuid>> ids;
        // No Docks named: all Docks; one named twice counts once.
        if (!docks.isEmpty()) {
            const std::vector<Uuid> named = dockIDs(docks);
            ids = std::set<Uuid>(named.begin(), named.end());
        }
        // With this source the bridge does not let a show request override the Focus filter.
        environment_.bridge.set(*chosen, ids, DockVisibilitySource::shortcut);
        return call.createReply();
    });
}

QList<AutomationDock> AutomationService::ListDocks() {
    answer([this](const QDBusMessage& call) {
        return call.createReply(QVariant::fromValue(busDocks(dockCatalog(environment_.bridge.store()->config()))));
    });
    // This value is not sent, because the reply was marked as delayed; it exists so the slot has
    // the return type that introspection shows. The list travels in the reply made by the work.
    return {};
}

void AutomationService::SetFocusFilter(const QVariantMap& filter) {
    answer([this, filter](const QDBusMessage& call) {
        environment_.bridge.setFocusSelection(focusFilter(filter).selection());
        return call.createReply();
    });
}

}  // namespace veskadock
