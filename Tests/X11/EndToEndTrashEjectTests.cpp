/*
 * Mounts a small tmpfs, drops its folder on the Trash of a running Dock and checks that the
 * application asks for an unmount and then an eject. A fake service on a private bus answers the
 * application's questions about the device and logs its other calls. The bus address goes into
 * `systemBus` before `launch()`, and the service is registered by then. Because the fake runs the
 * real `umount`, the test can check both the logged calls and the kernel's mount table.
 */
#include "X11/EndToEndDropFixture.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- Volumes dropped on the Trash ------------------------------------------------------

// UDisks2 on the application's system bus, as far as an eject asks it: one removable
// stick, mounted from "/dev/wharfline-stick" at `point`, that goes once it is unmounted.
// It records the calls that change something, in order.
class FakeStickService final : public QDBusVirtualObject {
public:
    explicit FakeStickService(std::string point) : point_(std::move(point)) {}

    std::vector<std::string> calls;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString block = QStringLiteral("/org/freedesktop/UDisks2/block_devices/wharfline_stick");
        const QString drive = QStringLiteral("/org/freedesktop/UDisks2/drives/Wharfline_Stick");
        QDBusMessage reply = message.createReply();
        const QString member = message.member();
        if (member == QStringLiteral("ResolveDevice")) {
            const auto wanted = qdbus_cast<QVariantMap>(message.arguments().at(0));
            QList<QDBusObjectPath> found;
            // Any other path gets an empty list, not an error.
            if (wanted.value(QStringLiteral("path")).toString() == QStringLiteral("/dev/wharfline-stick"))
                found.push_back(QDBusObjectPath(block));
            reply << QVariant::fromValue(found);
        } else if (member == QStringLiteral("Get")) {
            const QString property = message.arguments().at(1).toString();
            // A property not named below reads as false, whatever its real type.
            QVariant value = false;
            if (property == QStringLiteral("Drive")) value = QVariant::fromValue(QDBusObjectPath(drive));
            if (property == QStringLiteral("Removable") || property == QStringLiteral("Ejectable")) value = true;
            // The reply of a property `Get` has the D-Bus type variant, so the value is wrapped; a
            // bare bool or path would change the signature.
            reply << QVariant::fromValue(QDBusVariant(value));
        } else {
            // Logged before the unmount is tried, so a failed one is listed too. The last path
            // segment names the target: `Eject` on ".../drives/Wharfline_Stick" becomes "Eject
            // Wharfline_Stick".
            calls.push_back((member + " " + message.path().section('/', -1)).toStdString());
            // `execute` waits for the command and returns 0 on success; any other result swaps the
            // prepared reply for an error.
            if (member == QStringLiteral("Unmount") && QProcess::execute("umount", {QString::fromStdString(point_)}))
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                                 QStringLiteral("umount failed"));
        }
        connection.send(reply);
        return true;
    }

private:
    std::string point_;
};

// A removable stick dropped on a Dock's Trash is offered for an eject while it hovers, and
// is unmounted and ejected through UDisks2 once dropped.
TEST_F(EndToEndDropTest, AStickDroppedOnTheTrashIsEjectedThroughUDisks) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the stand-in stick takes root";
    const std::string point = directory.path().toStdString() + "/media/STICK";
    std::filesystem::create_directories(point);
    // tmpfs takes any string as its source and the mount table shows it, so this name must match
    // the one `ResolveDevice` knows.
    ASSERT_EQ(QProcess::execute(
                  "mount", {"-t", "tmpfs", "-o", "size=1m", "/dev/wharfline-stick", QString::fromStdString(point)}),
              0)
        << "a tmpfs stands in for the stick";
    const auto mounted = [&] {
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);)
            if (line.find(" " + point + " ") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(mounted());
    // Unmounts on early returns as well, before the fixture is torn down. After a successful eject
    // this `umount` merely fails, and its result is ignored.
    struct Unmount {
        std::string point;
        ~Unmount() { QProcess::execute("umount", {QString::fromStdString(point)}); }
    } unmountAtEnd{point};

    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QDBusConnection service = bus.connect(QStringLiteral("udisks"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
    FakeStickService udisks(point);
    // `SubPath` lets one object answer for the block device and the drive, which both lie below
    // this path.
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks, QDBusConnection::SubPath));
    systemBus = bus.address();

    zavorovu::AppConfig config = standardConfig();
    // Added last, so `main.icons.back()` is the Trash.
    config.docks[0].items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    const zavorovu::Point onTrash{main.icons.back().midX(), main.icons.back().midY()};
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(main.frame); }, 15))
        << logged();

    EXPECT_EQ(dropFiles({point}, onTrash, "copy"), "dragged copy");
    // The stick goes with its unmount; the eject of its drive comes after.
    EXPECT_TRUE(eventually(
        "stick-ejected", [&] { return udisks.calls.size() >= 2; }, 15))
        << logged();
    // Comparing the whole list also catches a wrong order or an extra call logged by now.
    EXPECT_EQ(udisks.calls, (std::vector<std::string>{"Unmount wharfline_stick", "Eject Wharfline_Stick"}));
    EXPECT_FALSE(mounted());
    terminate();
}

}  // namespace
}  // namespace platform::test
