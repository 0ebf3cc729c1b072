#include "VeskaDock/shell/KdeConnectDevices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "VeskaDock/browser/BrowserSharing.h"
#include "VeskaDock/browser/DesktopShareService.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

// KDE Connect's daemon as far as sharing asks it: the names of its reachable, paired
// devices, and each device's share interface. It serves on a thread of its own, as the
// daemon is another process; what it was sent is recorded.
class FakeKdeConnect final : public QDBusVirtualObject {
public:
    QVariantMap names;
    // A device whose share refuses, with this message.
    QString refusing;

    // While set, the list is answered only by `answerHeld`, as a daemon that hangs.
    std::atomic<bool> holding = false;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply = message.createReply();
        if (message.member() == QStringLiteral("deviceNames") &&
            message.interface() == QStringLiteral("org.kde.kdeconnect.daemon")) {
            const QList<QVariant> flags = message.arguments();
            // Only what is in reach and paired: asked for anything else, it would list more.
            if (flags.size() == 2 && flags[0].toBool() && flags[1].toBool())
                reply << names;
            else
                reply << QVariantMap{{QStringLiteral("stranger"), QStringLiteral("Unpaired")}};
            if (holding) {
                std::lock_guard lock(mutex_);
                held_.emplace_back(reply, connection);
                return true;
            }
        } else if (message.member() == QStringLiteral("shareUrls") &&
                   message.interface() == QStringLiteral("org.kde.kdeconnect.device.share")) {
            const QString device = message.path().section('/', -2, -2);
            {
                std::lock_guard lock(mutex_);
                for (const QString& url : message.arguments().at(0).toStringList())
                    shared_.push_back(device.toStdString() + " " + url.toStdString());
            }
            if (device == refusing)
                reply = message.createErrorReply(QStringLiteral("org.kde.kdeconnect.Error"),
                                                 QStringLiteral("Device is not reachable"));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), {});
        }
        connection.send(reply);
        return true;
    }

    std::vector<std::string> shared() const {
        std::lock_guard lock(mutex_);
        return shared_;
    }

    // How many lists are held; each is answered by `answerHeld`.
    std::size_t heldCount() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    void answerHeld() {
        std::lock_guard lock(mutex_);
        for (auto& [reply, connection] : held_) connection.send(reply);
        held_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> shared_;
    std::vector<std::pair<QDBusMessage, QDBusConnection>> held_;
};

class KdeConnectDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
        daemon.names = {{QStringLiteral("b1"), QStringLiteral("Pixel")}, {QStringLiteral("a2"), QStringLiteral("Tab")}};
        serving.start();
        daemon.moveToThread(&serving);
    }
    void TearDown() override {
        serving.quit();
        serving.wait();
    }

    // The daemon comes on the bus.
    void startDaemon() {
        service = bus.connect(QStringLiteral("kdeconnectd"));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.kde.kdeconnect")));
        ASSERT_TRUE(
            service.registerVirtualObject(QStringLiteral("/modules/kdeconnect"), &daemon, QDBusConnection::SubPath));
    }

    testing::PrivateSessionBus bus;
    FakeKdeConnect daemon;
    QThread serving;
    QDBusConnection service{QString()};
};

// Without the daemon on the bus there is no device and nothing is started; with it, its
// reachable paired devices are listed by name, and files go to the one chosen as their
// escaped addresses, a name that is not UTF-8 included. A refusal is told with its reason.
TEST_F(KdeConnectDevicesTest, DevicesComeFromTheDaemonAndFilesGoToTheChosenOneExactly) {
    KdeConnectDevices devices(bus.connect(QStringLiteral("dock")));
    EXPECT_TRUE(devices.devices().empty()) << "no daemon, no device";

    startDaemon();
    EXPECT_EQ(devices.devices(), (std::vector<NearbyDevices::Device>{{"b1", "Pixel"}, {"a2", "Tab"}}));

    const std::vector<std::string> urls{zavorovu::fileUrl("/tmp/caf\xE9 notes.txt"), zavorovu::fileUrl("/tmp/b")};
    std::optional<std::optional<std::string>> outcome;
    devices.send("b1", urls, [&](const std::optional<std::string>& error) { outcome = error; });
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_EQ(daemon.shared(), (std::vector<std::string>{"b1 file:///tmp/caf%E9%20notes.txt", "b1 file:///tmp/b"}));

    daemon.refusing = QStringLiteral("a2");
    outcome.reset();
    devices.send("a2", {urls[1]}, [&](const std::optional<std::string>& error) { outcome = error; });
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, "Device is not reachable");
}

// The Share row of the browser opens a submenu: an e-mail with the files attached, and
// one row per device. Choosing a row sends the files there; e-mail starts xdg-email with
// each path as its bytes. Without the daemon only the e-mail row is there.
TEST_F(KdeConnectDevicesTest, TheShareRowOffersEmailAndEachDeviceAndSendsTheFilesThere) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.path().toStdString() + "/caf\xE9.txt";
    std::ofstream(file) << "x";
    const std::vector<std::string> urls{zavorovu::fileUrl(file)};

    KdeConnectDevices devices(bus.connect(QStringLiteral("dock")));
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> told;
    DesktopShareService service(
        [&](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        },
        &devices, [&](const std::string& message) { told.push_back(message); });
    BrowserInteractionContext allowing{[](auto&&...) { return true; }};
    BrowserSharing sharing(service, zavorovu::FileSystem::system(), allowing);

    const auto rows = [&](QAction& row) {
        QMenu* menu = row.menu();
        EXPECT_TRUE(menu);
        if (!menu) return std::vector<QAction*>{};
        QMetaObject::invokeMethod(menu, "aboutToShow");
        std::vector<QAction*> found;
        for (QAction* action : menu->actions()) found.push_back(action);
        return found;
    };
    const auto titles = [](const std::vector<QAction*>& actions) {
        std::vector<std::string> made;
        for (QAction* action : actions) made.push_back(action->text().toStdString());
        return made;
    };
    const std::string email = zavorovu::L(DesktopShareService::emailTitle);

    std::unique_ptr<QAction> row = sharing.menuItem(urls, allowing, {});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text().toStdString(), zavorovu::L(BrowserSharing::title));
    EXPECT_EQ(titles(rows(*row)), std::vector<std::string>{email}) << "no daemon, no device row";

    // A daemon slow to answer holds nothing up: the submenu opens with the e-mail row, and
    // the devices join it once the answer comes.
    startDaemon();
    daemon.holding = true;
    row = sharing.menuItem(urls, allowing, {});
    ASSERT_TRUE(row);
    EXPECT_EQ(titles(rows(*row)), std::vector<std::string>{email});
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return daemon.heldCount() == 1; }));
    daemon.holding = false;
    daemon.answerHeld();
    std::vector<QAction*> offered;
    EXPECT_TRUE(testing::PrivateSessionBus::waitUntil([&] {
        const QList<QAction*> actions = row->menu()->actions();
        offered.assign(actions.begin(), actions.end());
        return offered.size() == 3;
    }));
    ASSERT_EQ(titles(offered), (std::vector<std::string>{email, "Pixel", "Tab"}));
    offered[1]->trigger();
    ASSERT_TRUE(testing::PrivateSessionBus::waitUntil([&] { return !daemon.shared().empty(); }));
    EXPECT_EQ(daemon.shared(), std::vector<std::string>{"b1 " + urls[0]});

    row = sharing.menuItem(urls, allowing, {});
    ASSERT_TRUE(row);
    rows(*row).front()->trigger();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-email", "--attach", file}}));
    EXPECT_TRUE(told.empty());

    // A file gone since the row was built is offered nowhere.
    row = sharing.menuItem(urls, allowing, {});
    ASSERT_TRUE(row);
    std::filesystem::remove(file);
    EXPECT_EQ(titles(rows(*row)), std::vector<std::string>{zavorovu::L("无")});
}

}  // namespace
}  // namespace veskadock
