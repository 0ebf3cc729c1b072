#include "VeskaDock/shell/UDisksEject.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "VeskaDockApp/runtime/PrivateSessionBus.h"

namespace veskadock {
namespace {

const QString blocks = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString drives = QStringLiteral("/org/freedesktop/UDisks2/drives/");

// UDisks2 as far as an eject asks it: devices resolved to blocks, a block's drive and
// hints, the drive's removable, eject and power-off flags, and the calls that unmount,
// eject and power off.
// It records what it was asked in order; a device named in `busy` refuses its unmount.
class FakeUDisks final : public QDBusVirtualObject {
public:
    // The order of the fields matters: the tests fill them by position, so {false, true} is a
    // drive that can be powered off but not ejected.
    struct Drive {
        bool ejectable = false;
        bool canPowerOff = false;
        bool removable = false;
        bool mediaRemovable = false;
    };
    struct Hints {
        bool system = false;
        bool ignore = false;
    };
    // An empty drive name stands for a block that has no drive.
    std::map<QString, QString> driveOf;  // block name → drive name
    std::map<QString, Drive> drivesByName;
    std::map<QString, Hints> hintsOf;  // block name → its hints
    std::vector<QString> busy;
    // Holds entries such as "Unmount sdb1". ResolveDevice and Get are not recorded, so a test
    // compares the acting calls alone.
    std::vector<std::string> calls;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QString path = message.path();
        QDBusMessage reply = message.createReply();
        if (member == QStringLiteral("ResolveDevice")) {
            // A map of variants arrives as a QDBusArgument that is still packed; the cast unpacks
            // it.
            const auto wanted = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString device = wanted.value(QStringLiteral("path")).toString();
            QList<QDBusObjectPath> found;
            // The last part of the path is the key: "/dev/sdb1" gives "sdb1".
            const QString name = device.section('/', -1);
            if (device.startsWith(QStringLiteral("/dev/")) && driveOf.contains(name))
                found.push_back(QDBusObjectPath(blocks + name));
            // An unknown device is answered with an empty list and not with an error.
            reply << QVariant::fromValue(found);
        } else if (member == QStringLiteral("Get")) {
            // Get carries the interface first and the property second. The interface is not looked
            // at, as the property names handled here do not clash.
            const QString property = message.arguments().at(1).toString();
            // The object's path ends in the block or drive name. For the flags, a name that the
            // maps do not hold is entered with its defaults, so all its flags read false.
            const QString name = path.section('/', -1);
            QVariant value;
            if (property == QStringLiteral("Drive"))
                value = QVariant::fromValue(QDBusObjectPath(
                    driveOf.contains(name) && !driveOf[name].isEmpty() ? drives + driveOf[name] : QStringLiteral("/")));
            else if (property == QStringLiteral("Ejectable"))
                value = drivesByName[name].ejectable;
            else if (property == QStringLiteral("CanPowerOff"))
                value = drivesByName[name].canPowerOff;
            else if (property == QStringLiteral("Removable"))
                value = drivesByName[name].removable;
            else if (property == QStringLiteral("MediaRemovable"))
                value = drivesByName[name].mediaRemovable;
            else if (property == QStringLiteral("HintSystem"))
                value = hintsOf[name].system;
            else if (property == QStringLiteral("HintIgnore"))
                value = hintsOf[name].ignore;
            // Get is declared to return a variant, so the value must be wrapped; a bare bool would
            // go out with another signature.
            reply << QVariant::fromValue(QDBusVariant(value));
        } else {
            // Any other call lands here and is recorded, so an unexpected one shows up when calls
            // is compared.
            const QString name = path.section('/', -1);
            // Recorded before the refusal is decided, so a refused unmount is in the list as well.
            calls.push_back((member + " " + name).toStdString());
            if (member == QStringLiteral("Unmount") && std::find(busy.begin(), busy.end(), name) != busy.end())
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                                 QStringLiteral("Error unmounting /dev/%1: target is busy").arg(name));
        }
        // A virtual object sends its own reply; returning true then tells Qt that the message has
        // been dealt with.
        connection.send(reply);
        return true;
    }
};

// Ejects the volumes one after another off the main thread, as the file queue does,
// while the main thread serves the fake.
std::vector<std::optional<std::string>> ejectAll(const UDisksEject& udisks, const std::vector<std::string>& volumes) {
    std::vector<std::optional<std::string>> reasons;
    QEventLoop loop;
    std::thread worker([&] {
        for (const std::string& volume : volumes) reasons.push_back(udisks.eject(volume));
        // The quit is queued to the loop's thread. Called directly, it would be lost if the worker
        // finished before exec began; as a queued call it waits until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // After the join the worker no longer writes to reasons, so it can be returned without a lock.
    worker.join();
    return reasons;
}

// What each path is as a volume, read off the main thread while it serves the fake.
std::map<std::string, std::optional<bool>> rootsOf(const UDisksEject& udisks, const std::vector<std::string>& paths) {
    std::map<std::string, std::optional<bool>> roots;
    QEventLoop loop;
    std::thread worker([&] {
        for (const std::string& path : paths) roots[path] = udisks.volumeRoot(path);
        // Queued for the same reason as in ejectAll.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return roots;
}

// Lines in the form of Linux's mountinfo. The fifth field is the mount point, with a space written
// as \040; optional fields such as shared:7 may follow the options, so the device has to be
// counted from the lone "-": file system type, then source. For the stick that gives /dev/sdc1.
constexpr const char* mounts =
    "24 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
    "40 24 8:17 / /media/mira/CAMERA rw,nosuid - vfat /dev/sdb1 rw\n"
    "41 24 8:33 / /media/mira/My\\040Stick rw shared:7 - exfat /dev/sdc1 rw\n"
    "42 24 8:49 / /media/mira/BACKUP rw - ext4 /dev/sdd1 rw\n"
    "43 24 0:50 / /mnt/shared rw - nfs4 server:/export rw\n"
    "44 24 8:65 / /mnt/fixed rw - ext4 /dev/sde1 rw\n";

TEST(UDisksEject, DevicesOfMountPointsComeFromTheMountTable) {
    EXPECT_EQ(UDisksEject::deviceOf("/media/mira/CAMERA", mounts), "/dev/sdb1");
    EXPECT_EQ(UDisksEject::deviceOf("/media/mira/My Stick", mounts), "/dev/sdc1") << "escapes read, optional fields";
    EXPECT_EQ(UDisksEject::deviceOf("/mnt/shared", mounts), std::nullopt) << "no device file";
    EXPECT_EQ(UDisksEject::deviceOf("/media/mira", mounts), std::nullopt) << "no mount point";
    // The added line mounts a tmpfs over the camera's folder. Its source is no device file, so the
    // answer is none and not the /dev/sdb1 of the earlier line.
    EXPECT_EQ(UDisksEject::deviceOf("/media/mira/CAMERA",
                                    std::string(mounts) + "50 40 0:60 / /media/mira/CAMERA rw - tmpfs none rw\n"),
              std::nullopt)
        << "the last mount over a point is the one a drop sees";
}

// Each volume is unmounted, then its drive ejected, or powered off where that is all the
// drive offers; a fixed disk is only unmounted. A refused unmount is told with UDisks2's
// reason and stops that volume alone; a mount UDisks2 does not know goes to the fallback.
TEST(UDisksEject, VolumesAreUnmountedThenEjectedOrPoweredOffOnTheBus) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // Service and client get connections of their own, so the calls really cross the bus.
    QDBusConnection service = bus.connect(QStringLiteral("udisks"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
    FakeUDisks udisks;
    udisks.driveOf = {{"sdb1", "Camera"}, {"sdc1", "Stick"}, {"sdd1", "Backup"}, {"sde1", ""}};
    // Camera offers both ways and must be ejected, not powered off. Stick and Backup can just be
    // powered off, and sde1 has no drive to act on.
    udisks.drivesByName = {{"Camera", {true, true}}, {"Stick", {false, true}}, {"Backup", {false, true}}};
    udisks.busy = {QStringLiteral("sdc1")};
    // SubPath lets the one object answer for all paths below this one, so blocks and drives need
    // no objects of their own.
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks, QDBusConnection::SubPath));

    std::vector<std::string> fellBack;
    // Takes the bus connection, a reader for the mount table, and the fallback for volumes that
    // UDisks2 does not handle.
    const UDisksEject eject(
        bus.connect(QStringLiteral("dock")), [] { return std::optional<std::string>(mounts); },
        [&fellBack](const std::string& volume) -> std::optional<std::string> {
            fellBack.push_back(volume);
            return std::nullopt;
        });
    const auto reasons = ejectAll(
        eject, {"/media/mira/CAMERA", "/media/mira/My Stick", "/media/mira/BACKUP", "/mnt/shared", "/mnt/fixed"});
    ASSERT_EQ(reasons.size(), 5u);
    EXPECT_EQ(reasons[0], std::nullopt);
    // The message of the D-Bus error is passed on unchanged as the reason.
    EXPECT_EQ(reasons[1], "Error unmounting /dev/sdc1: target is busy");
    EXPECT_EQ(reasons[2], std::nullopt);
    EXPECT_EQ(reasons[3], std::nullopt);
    EXPECT_EQ(reasons[4], std::nullopt);
    // Nothing follows "Unmount sdc1" for the stick, as its unmount was refused, yet BACKUP and
    // fixed are still worked on after it.
    EXPECT_EQ(udisks.calls, (std::vector<std::string>{"Unmount sdb1", "Eject Camera", "Unmount sdc1", "Unmount sdd1",
                                                      "PowerOff Backup", "Unmount sde1"}));
    // The nfs4 mount has no device file, so it reaches the fallback and causes no call on the bus.
    EXPECT_EQ(fellBack, std::vector<std::string>{"/mnt/shared"});
}

// Only a removable or ejectable device that is no system device and not hidden is offered
// for an eject, never the file system of a kept folder; a share of another machine is,
// anything else UDisks2 cannot tell of is not.
TEST(UDisksEject, OnlyRemovableDevicesOutsideTheKeptFoldersMayBeEjected) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QDBusConnection service = bus.connect(QStringLiteral("udisks"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
    FakeUDisks udisks;
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks, QDBusConnection::SubPath));
    // Adds file systems that hold the kept folders, a tmpfs, and a second mount of /dev/sda1, the
    // device of the root file system.
    const std::string table = std::string(mounts) +
                              "45 24 8:81 / /home rw - ext4 /dev/sdf1 rw\n"
                              "46 24 8:97 / /srv/data rw - ext4 /dev/sdg1 rw\n"
                              "47 24 0:70 / /mnt/scratch rw - tmpfs tmpfs rw\n"
                              "48 24 8:1 /home /mnt/home-again rw - ext4 /dev/sda1 rw\n";
    // The reader refers to table, which is declared earlier and so outlives this object. No
    // fallback is given since nothing is ejected here. The last argument lists the kept folders:
    // /home/mira lies on the mount /home, and /srv/data/wharfline on /srv/data.
    const UDisksEject volumes(bus.connect(QStringLiteral("dock")),
                              [&table] { return std::optional<std::string>(table); }, nullptr,
                              {"/home/mira", "/srv/data/wharfline"});

    using Drive = FakeUDisks::Drive;
    using Hints = FakeUDisks::Hints;
    struct Case {
        const char* name;
        std::optional<Drive> drive;  // none: the block has no drive
        Hints hints;
        // True if the volume may be offered for an eject, false if it is a mount that may not,
        // unset if the path is no mount point.
        std::optional<bool> root;
    };
    // One of ejectable, removable and mediaRemovable is enough, while canPowerOff does not count.
    // Either hint overrules them all, even with all four flags set.
    const std::vector<Case> cases{
        {"a removable drive", Drive{false, true, true, false}, {}, true},
        {"an ejectable drive", Drive{true, false, false, false}, {}, true},
        {"removable media", Drive{false, false, false, true}, {}, true},
        {"a fixed disk that could be powered off", Drive{false, true, false, false}, {}, false},
        {"a removable drive of the system", Drive{false, true, true, false}, {true, false}, false},
        {"a removable drive hidden from the user", Drive{true, true, true, true}, {false, true}, false},
        {"a block without a drive", std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same UDisksEject serves all cases and must give different answers for sdb1, so the
        // flags have to be read anew each time.
        udisks.driveOf = {{"sdb1", c.drive ? "Camera" : ""}};
        udisks.drivesByName = {{"Camera", c.drive.value_or(Drive{})}};
        udisks.hintsOf = {{"sdb1", c.hints}};
        // The closing slash must not keep the path from matching its mount point. The map is keyed
        // by the path as it was passed in, hence the slash in the lookup too.
        EXPECT_EQ(rootsOf(volumes, {"/media/mira/CAMERA/"}).at("/media/mira/CAMERA/"), c.root);
    }

    // Whatever the devices say of themselves.
    udisks.driveOf = {{"sdf1", "Home"}, {"sdg1", "Data"}, {"sda1", "System"}, {"sdc1", "Stick"}};
    // Home, Data and System have every flag set and no hint against them, so a false for their
    // mounts cannot come from what the drive says. Stick shows that a device outside those file
    // systems is still offered.
    udisks.drivesByName = {{"Home", Drive{true, true, true, true}},
                           {"Data", Drive{true, true, true, true}},
                           {"System", Drive{true, true, true, true}},
                           {"Stick", Drive{false, true, true, false}}};
    udisks.hintsOf.clear();
    // The last two paths are plain folders and not mount points; even a kept folder gives no value
    // there, where its file system gives false.
    const auto roots = rootsOf(volumes, {"/", "/home", "/srv/data", "/mnt/home-again", "/mnt/shared", "/mnt/scratch",
                                         "/media/mira/My Stick", "/media/mira", "/home/mira"});
    const std::map<std::string, std::optional<bool>> expected{
        {"/", false},
        {"/home", false},
        {"/srv/data", false},
        {"/mnt/home-again", false},
        {"/mnt/shared", true},
        {"/mnt/scratch", false},
        {"/media/mira/My Stick", true},
        {"/media/mira", std::nullopt},
        {"/home/mira", std::nullopt},
    };
    EXPECT_EQ(roots, expected);
}

// Without UDisks2 a device cannot be told removable: it stays.
TEST(UDisksEject, WithoutUDisksNoDeviceIsOffered) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // No fake needs the event loop here, so the calls can be made on the main thread: the bus
    // itself answers that nobody owns the service's name.
    const UDisksEject volumes(
        bus.connect(QStringLiteral("dock")), [] { return std::optional<std::string>(mounts); }, nullptr);
    // The path is a mount point, so the answer is false and not unset.
    EXPECT_EQ(volumes.volumeRoot("/media/mira/CAMERA"), false);
    // A network share is known by the mount table alone and needs no answer from UDisks2.
    EXPECT_EQ(volumes.volumeRoot("/mnt/shared"), true);
}

// A bus without UDisks2 leaves every volume to the fallback.
TEST(UDisksEject, ABusWithoutUDisksLeavesTheVolumeToTheFallback) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    std::vector<std::string> fellBack;
    const UDisksEject eject(
        bus.connect(QStringLiteral("dock")), [] { return std::optional<std::string>(mounts); },
        [&fellBack](const std::string& volume) -> std::optional<std::string> {
            fellBack.push_back(volume);
            // A reason rather than no value, so the test sees that the fallback's own result is
            // what eject returns.
            return "not mounted by the fallback";
        });
    const auto reasons = ejectAll(eject, {"/media/mira/CAMERA"});
    EXPECT_EQ(reasons, (std::vector<std::optional<std::string>>{"not mounted by the fallback"}));
    // The camera does have a device file; it is the unanswered request to UDisks2 that sends it to
    // the fallback.
    EXPECT_EQ(fellBack, std::vector<std::string>{"/media/mira/CAMERA"});
}

}  // namespace
}  // namespace veskadock
