/*
 * Runs an AutomationService on a private D-Bus session and talks to it as a client would, through
 * a second connection. Calls go out asynchronously, the bus is pumped until the answer or signal
 * has arrived, and the result is compared with the state of the Dock store. The service reaches
 * the store through a bridge that stays unconnected until a test calls connectBridge(), which is
 * how the end of start-up is played. The wait for start-up runs on the test scheduler, so no test
 * sits through the real five seconds.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/AutomationService.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"

namespace veskadock::test {
namespace {

using zavorovu::FocusDockSelection;
using zavorovu::Uuid;

const QString serviceName = QStringLiteral("app.wharfline.Test");

QString q(const Uuid& id) { return QString::fromStdString(id.text()); }

// Receives the catalog signal on the client's connection.
class CatalogListener : public QObject {
    Q_OBJECT
public:
    std::vector<QList<AutomationDock>> received;

public slots:
    void catalogChanged(const QDBusMessage& message) {
        // The slot takes the whole message, so the array arrives undecoded and qdbus_cast unpacks
        // it. value(0) gives an invalid QVariant for a signal without arguments instead of reading
        // past the end of the list.
        received.push_back(qdbus_cast<QList<AutomationDock>>(message.arguments().value(0)));
    }
};

class AutomationServiceTest : public DockStoreTest {
protected:
    void SetUp() override {
        // A skip returns from SetUp and keeps the test body from running, so the pointers and
        // connections left unset are not touched.
        if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
        // Two Docks are needed because a and b are taken from indexes 0 and 1 below.
        writeSettled(settledConfig(2));
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        // The bridge has no store yet at this point. The tests for early calls depend on that, so
        // connecting it here would leave them nothing to wait for.
        service = std::make_unique<AutomationService>(AutomationService::Environment{
            bridge, scheduler, [this](const std::string& line) { lines.push_back(line); }});
        // Service and client get connections of their own, so the bus sees two peers with
        // different addresses and the calls really travel through it.
        serverConnection.emplace(bus.connect(QStringLiteral("automation-server")));
        clientConnection.emplace(bus.connect(QStringLiteral("automation-client")));
        ASSERT_TRUE(service->publish(*serverConnection, serviceName));
    }

    // Plays the end of start-up. The first callback counts reconciles, which a focus filter
    // causes, and the second counts passes, which a visibility change causes.
    void connectBridge() {
        bridge.setLog([this](const std::string& line) { lines.push_back(line); });
        bridge.connect(store.get(), {[this] { ++reconciles; }, [this] { ++passes; }});
    }

    QDBusPendingCall call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(serviceName, QString::fromLatin1(AutomationService::objectPath),
                                           AutomationService::interfaceName(serviceName), method);
        message.setArguments(arguments);
        // The service answers from this same thread, so a blocking call would stop it from running
        // and wait for a reply that cannot come.
        return clientConnection->asyncCall(message);
    }

    // Waits for the reply of a call the service answers at once.
    QDBusMessage reply(QDBusPendingCall pending) {
        // A timeout is recorded as a failure without ending the test. reply() then returns an
        // invalid message, so the caller's check of the type fails as well.
        EXPECT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    // Pumps the bus until the service holds the call in its wait for start-up.
    void untilWaiting(std::size_t count) {
        EXPECT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return service->waitingCalls() == count; }));
    }

    // Members are destroyed in reverse order: the connections go before the service, the service
    // before the bridge, the bridge before the store it points to, and the bus last. Keep this
    // order when adding a member.
    testing::PrivateSessionBus bus;
    std::unique_ptr<DockStore> store;
    // Declared before the bridge, whose constructor takes it.
    zavorovu::SequentialUuidGenerator revisions{700};
    AutomationBridge bridge{revisions};
    std::unique_ptr<AutomationService> service;
    std::optional<QDBusConnection> serverConnection;
    std::optional<QDBusConnection> clientConnection;
    std::vector<std::string> lines;
    Uuid a, b;
    int passes = 0;
    int reconciles = 0;
};

// Covers three states of the name: free, already held by the publishing connection, and held by
// another one. publish() succeeds in all three; ownsServiceName() is false just for the last.
TEST_F(AutomationServiceTest, OwnsTheApplicationsNameOnceAndLeavesItToAnotherOwner) {
    EXPECT_TRUE(service->ownsServiceName());
    EXPECT_EQ(serverConnection->interface()->serviceOwner(serviceName).value(), serverConnection->baseService());

    // The single-instance hand-off took the name first: publishing keeps it as it is.
    const QString handedOff = QStringLiteral("app.wharfline.HandedOff");
    QDBusConnection prior = bus.connect(QStringLiteral("automation-prior"));
    ASSERT_EQ(prior.interface()->registerService(handedOff).value(), QDBusConnectionInterface::ServiceRegistered);
    AutomationService first(AutomationService::Environment{bridge, scheduler, {}});
    EXPECT_TRUE(first.publish(prior, handedOff));
    EXPECT_TRUE(first.ownsServiceName());
    EXPECT_EQ(prior.interface()->serviceOwner(handedOff).value(), prior.baseService());

    // Another process holds the name: the object answers at its own address.
    QDBusConnection other = bus.connect(QStringLiteral("automation-other"));
    AutomationService second(AutomationService::Environment{bridge, scheduler, {}});
    EXPECT_TRUE(second.publish(other, serviceName));
    EXPECT_FALSE(second.ownsServiceName());
    EXPECT_EQ(other.interface()->serviceOwner(serviceName).value(), serverConnection->baseService());
}

TEST_F(AutomationServiceTest, SetVisibilityChecksEveryDockBeforeAnyChange) {
    connectBridge();
    // The first id is valid and the second unknown. Hiding Docks while walking the list would have
    // hidden a before the refusal, which the empty hiddenDocks() below rules out.
    QDBusMessage refused = reply(call("SetVisibility", {QStringLiteral("hide"), QStringList{q(a), q(Uuid::random())}}));
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    // A well-formed request that cannot be met carries the service's own error name; malformed
    // arguments get the standard InvalidArgs, as the loop below checks.
    EXPECT_EQ(refused.errorName(), service->refusalName());
    EXPECT_TRUE(refused.errorMessage().startsWith(QStringLiteral("自动化引用的 Dock 已不存在")))
        << refused.errorMessage().toStdString();
    EXPECT_TRUE(store->hiddenDocks().empty());
    EXPECT_EQ(passes, 0);

    // The first case has an unknown action with a valid, empty list, the second a known action
    // with text that is no id, so each has a single reason to be refused.
    for (const QVariantList& bad : {QVariantList{QStringLiteral("explode"), QStringList{}},
                                    QVariantList{QStringLiteral("hide"), QStringList{QStringLiteral("not-an-id")}}}) {
        const QDBusMessage answer = reply(call("SetVisibility", bad));
        EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    EXPECT_TRUE(store->hiddenDocks().empty());

    // Named twice, acted on once.
    EXPECT_EQ(reply(call("SetVisibility", {QStringLiteral("toggle"), QStringList{q(a), q(a).toLower()}})).type(),
              QDBusMessage::ReplyMessage);
    // Two toggles would have cancelled out and left this set empty. The lower-case spelling counts
    // as the same id.
    EXPECT_EQ(store->hiddenDocks(), DockStore::DockIDSet{a});
    EXPECT_EQ(store->dockHiddenSources().at(a), DockVisibilitySource::shortcut);
    // An empty list stands for the Docks as a whole: it sets the global hidden state instead of
    // doing nothing.
    EXPECT_EQ(reply(call("SetVisibility", {QStringLiteral("hide"), QStringList{}})).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(store->globalHiddenSource(), DockVisibilitySource::shortcut);
    // One pass for the toggle and one for the global hide. The three refused calls added none.
    EXPECT_EQ(passes, 2);
}

TEST_F(AutomationServiceTest, ListDocksAndTheCatalogSignalCarryIdsAndNames) {
    connectBridge();
    const QDBusMessage answer = reply(call("ListDocks", {}));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    ASSERT_EQ(answer.signature(), QStringLiteral("a(ss)"));
    const auto docks = qdbus_cast<QList<AutomationDock>>(answer.arguments().value(0));
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(docks.size(), 2);
    EXPECT_EQ(docks[0].id, q(a));
    EXPECT_EQ(docks[1].name.toStdString(), store->config().docks[1].name);

    CatalogListener listener;
    // The empty service name matches a signal from whichever sender. The subscription has to come
    // before announceCatalog(), because D-Bus does not keep signals for late listeners.
    ASSERT_TRUE(clientConnection->connect(
        QString(), QString::fromLatin1(AutomationService::objectPath), AutomationService::interfaceName(serviceName),
        QStringLiteral("CatalogChanged"), &listener, SLOT(catalogChanged(QDBusMessage))));
    // The announced list differs from the store's two Docks, so the check shows that the signal
    // carries what it was handed and not a fresh reading of the store.
    service->announceCatalog({{b, "Only"}});
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return !listener.received.empty(); }));
    ASSERT_EQ(listener.received[0].size(), 1);
    EXPECT_EQ(listener.received[0][0].id, q(b));
    EXPECT_EQ(listener.received[0][0].name, QStringLiteral("Only"));
}

TEST_F(AutomationServiceTest, SetFocusFilterAppliesTheFilterAndLeavesOutDeletedDocks) {
    connectBridge();
    const Uuid gone = Uuid::random();
    QVariantMap filter{{QStringLiteral("docks"), QStringList{q(a), q(gone)}},
                       {QStringLiteral("docksToHide"), QStringList{}}};
    EXPECT_EQ(reply(call("SetFocusFilter", {filter})).type(), QDBusMessage::ReplyMessage);
    // The unknown id is dropped and the rest of the filter still applies, unlike SetVisibility,
    // which refuses the whole call. The one log line names the dropped id.
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{a}, {}, {}));
    EXPECT_EQ(reconciles, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(gone.text()), std::string::npos);

    // An unknown key and a known key with a value of the wrong type. Both are refused, and the
    // selection set above has to survive them.
    for (const QVariantMap& bad : {QVariantMap{{QStringLiteral("allowed"), QStringList{}}},
                                   QVariantMap{{QStringLiteral("docks"), QStringLiteral("not a list")}}}) {
        EXPECT_EQ(reply(call("SetFocusFilter", {bad})).errorName(),
                  QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    EXPECT_EQ(store->focusSelection(), FocusDockSelection(std::set<Uuid>{a}, {}, {}));

    // An empty filter ends the Focus selection.
    EXPECT_EQ(reply(call("SetFocusFilter", {QVariantMap{}})).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(store->focusSelection(), std::nullopt);
}

TEST_F(AutomationServiceTest, ACallBeforeStartUpWaitsAboutFiveSecondsForTheStore) {
    QDBusPendingCall answered = call("SetVisibility", {QStringLiteral("hide"), QStringList{}});
    untilWaiting(1);
    // Scheduler time, not real time: 4.9 seconds is just inside the wait, so the call is still
    // held when the bridge gets its store.
    scheduler.advance(4.9);
    EXPECT_FALSE(answered.isFinished());
    connectBridge();
    // Connecting the bridge does not answer the held call by itself here; one more interval lets
    // the service look again and find the store.
    scheduler.advance(AutomationService::startupInterval);
    EXPECT_EQ(reply(answered).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(store->globallyHidden());
    EXPECT_EQ(service->waitingCalls(), 0u);
}

TEST_F(AutomationServiceTest, ACallThatFindsNoStoreInTimeFails) {
    QDBusPendingCall listed = call("ListDocks", {});
    untilWaiting(1);
    // Stops 0.01 short of the last attempt, where the call must still be open. The next step of
    // 0.02 passes that point by 0.01 and brings the refusal.
    scheduler.advance(AutomationService::startupAttempts * AutomationService::startupInterval - 0.01);
    EXPECT_FALSE(listed.isFinished());
    scheduler.advance(0.02);
    const QDBusMessage answer = reply(listed);
    EXPECT_EQ(answer.errorName(), service->refusalName());
    EXPECT_TRUE(answer.errorMessage().startsWith(QStringLiteral("VeskaDock 启动尚未完成，请稍后重试")));
    EXPECT_TRUE(answer.errorMessage().contains(QStringLiteral("请等待 VeskaDock 完成启动后重试。")));
    EXPECT_EQ(service->waitingCalls(), 0u);
}

}  // namespace
}  // namespace veskadock::test

#include "AutomationServiceTests.moc"
