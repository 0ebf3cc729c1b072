/*
 * Decides whether a path is the top of a volume that may be ejected, and ejects it, by joining two
 * sources: the text of the mount table and what UDisks2 answers over D-Bus. The table gives the
 * device and file system number behind a mount point; UDisks2 turns the device into a block
 * object, and that into its drive. volumeRoot() only reads, with the short timeout, while eject()
 * changes things in a fixed order: resolve, read the drive, unmount, then eject or power off. Both
 * take a new mount table on each call, so no state is carried from one to the other.
 */
#include "VeskaDock/shell/UDisksEject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QVariantMap>

#include <algorithm>
#include <vector>

#include "Platform/linux/MountTable.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// Blocks until the reply or the timeout. A failure comes back as a message of another type than
// ReplyMessage, so callers test the type before they read arguments.
QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& member,
                  const QVariantList& arguments, int timeout = UDisksEject::callTimeout) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, timeout);
}

// The value of a property, none when it could not be read.
std::optional<QVariant> property(const QDBusConnection& bus, const QString& path, const QString& interface,
                                 const QString& name, int timeout = UDisksEject::callTimeout) {
    const QDBusMessage reply = call(bus, path, properties, QStringLiteral("Get"), {interface, name}, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // Get wraps its result in a D-Bus variant; this takes the inner value out.
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
}

// The path may arrive as a finished QDBusObjectPath or still packed in a QDBusArgument, which has
// to be streamed out. Any other type gives an empty string, which callers treat as no drive.
QString objectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return qvariant_cast<QDBusObjectPath>(value).path();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QDBusObjectPath path;
        qvariant_cast<QDBusArgument>(value) >> path;
        return path.path();
    }
    return {};
}

// Prefers the readable message and falls back to the error name, so that the user is not shown a
// blank where only the name is filled.
std::string reasonOf(const QDBusMessage& reply) {
    const QString message = reply.errorMessage().trimmed();
    return (message.isEmpty() ? reply.errorName() : message).toStdString();
}

// The bus has no UDisks2, or could not be reached: the fallback has a try.
bool unreachable(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.Disconnected") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.NoServer");
}

// One parsed line of the mount table; `number` identifies the file system, so two mounts of the
// same one share it.
struct Mount {
    std::string number;  // major:minor
    std::string point;
    std::string type;
    std::string source;
};

// The mounts of a table in its order; lines that do not parse are passed over.
std::vector<Mount> mountsOf(std::string_view mountinfo) {
    std::vector<Mount> mounts;
    platform::x11::forEachMountTableLine(mountinfo, [&](std::string_view line) {
        auto fields = platform::x11::mountTableFields(line);
        // id parent major:minor root point options [optional...] - type source super
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        // The optional fields vary in number, so type and source are found from the "-". In "36 35
        // 8:17 / /media/stick rw shared:1 - vfat /dev/sdb1 rw" the separator is field 7, which
        // makes the type field 8 and the source field 9; a line that ends before its source is
        // dropped.
        if (fields.size() < 5 || separator + 2 >= fields.size()) return;
        mounts.push_back({std::move(fields[2]), std::move(fields[4]), std::move(fields[separator + 1]),
                          std::move(fields[separator + 2])});
    });
    return mounts;
}

// The last mount over a point is the one a path there reaches.
const Mount* mountAt(const std::vector<Mount>& mounts, const std::string& point) {
    // The result points into `mounts`, so the caller must keep that vector alive while using it.
    const Mount* found = nullptr;
    for (const Mount& mount : mounts)
        if (mount.point == point) found = &mount;
    return found;
}

// Mount points in the table carry no trailing slash: "/media/stick/" becomes "/media/stick" to
// match, while "/" stays as it is.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A share of another machine: unmounting it takes nothing away from this one.
bool isNetworkFileSystem(const std::string& type) {
    static constexpr std::string_view types[] = {"nfs",   "nfs4",       "cifs",       "smb3",
                                                 "smbfs", "fuse.sshfs", "fuse.davfs", "davfs"};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

}  // namespace

UDisksEject::UDisksEject(QDBusConnection bus, std::function<std::optional<std::string>()> mountTable, Fallback fallback,
                         std::vector<std::string> kept)
    : bus_(std::move(bus)),
      mountTable_(std::move(mountTable)),
      fallback_(std::move(fallback)),
      kept_(std::move(kept)) {}

std::optional<std::string> UDisksEject::deviceOf(const std::string& volume, std::string_view mountinfo) {
    const auto mounts = mountsOf(mountinfo);
    const Mount* mount = mountAt(mounts, volume);
    // Network shares and virtual file systems have sources that are no path under /dev/, so they
    // end here and eject() hands them to the fallback.
    if (!mount || !mount->source.starts_with("/dev/")) return std::nullopt;
    return mount->source;
}

std::optional<std::string> UDisksEject::fileSystemOf(const std::string& path, std::string_view mountinfo) {
    std::optional<std::string> number;
    std::size_t deepest = 0;
    for (const Mount& mount : mountsOf(mountinfo)) {
        // A plain prefix is not enough: "/media/ab" starts with "/media/a" but has 'b' at index 8
        // instead of a slash, so it is not below it. The root needs its own test, as its slash is
        // already part of the prefix.
        const bool above =
            mount.point == "/" || path == mount.point ||
            (path.starts_with(mount.point) && path.size() > mount.point.size() && path[mount.point.size()] == '/');
        // Equal depth also replaces the earlier find, so the last mount over a point wins here as
        // it does in mountAt().
        if (above && mount.point.size() >= deepest) {
            deepest = mount.point.size();
            number = mount.number;
        }
    }
    return number;
}

bool UDisksEject::offersEject(const Device& device) {
    return !device.hintSystem && !device.hintIgnore && (device.removable || device.ejectable || device.mediaRemovable);
}

// Gathers the facts for offersEject(). Gives none when the device does not resolve or a hint
// cannot be read, which volumeRoot() turns into "must stay".
std::optional<UDisksEject::Device> UDisksEject::deviceFacts(const std::string& device) const {
    const QDBusMessage resolved =
        call(bus_, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
             QStringLiteral("org.freedesktop.UDisks2.Manager"), QStringLiteral("ResolveDevice"),
             {QVariant::fromValue(QVariantMap{{QStringLiteral("path"), QString::fromStdString(device)}}),
              QVariant::fromValue(QVariantMap{})},
             readTimeout);
    if (resolved.type() != QDBusMessage::ReplyMessage || resolved.arguments().isEmpty()) return std::nullopt;
    const auto blocks = qdbus_cast<QList<QDBusObjectPath>>(resolved.arguments().front());
    if (blocks.isEmpty()) return std::nullopt;
    const QString block = blocks.front().path();
    const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
    const auto flag = [this](const QString& path, const QString& interface, const char* name) -> std::optional<bool> {
        const auto value = property(bus_, path, interface, QString::fromLatin1(name), readTimeout);
        if (!value) return std::nullopt;
        return value->toBool();
    };
    const auto hintSystem = flag(block, blockInterface, "HintSystem");
    const auto hintIgnore = flag(block, blockInterface, "HintIgnore");
    // What cannot be read is no reason to eject.
    if (!hintSystem || !hintIgnore) return std::nullopt;
    Device facts{*hintSystem, *hintIgnore};
    const auto driveValue = property(bus_, block, blockInterface, QStringLiteral("Drive"), readTimeout);
    const QString drive = driveValue ? objectPath(*driveValue) : QString();
    // UDisks2 gives "/" for a block without a drive. The three drive flags then stay false, and
    // offersEject() declines.
    if (drive.isEmpty() || drive == QStringLiteral("/")) return facts;
    const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
    // An unreadable drive flag counts as not set; unlike the hints, it can only make an eject less
    // likely.
    facts.removable = flag(drive, driveInterface, "Removable").value_or(false);
    facts.ejectable = flag(drive, driveInterface, "Ejectable").value_or(false);
    facts.mediaRemovable = flag(drive, driveInterface, "MediaRemovable").value_or(false);
    return facts;
}

std::optional<bool> UDisksEject::volumeRoot(const std::string& path) const {
    const std::string point = withoutTrailingSlashes(path);
    // Answered before the table is read, so the root is refused even when no table can be had.
    if (point == "/") return false;
    const auto table = mountTable_ ? mountTable_() : std::nullopt;
    if (!table) return std::nullopt;
    const auto mounts = mountsOf(*table);
    const Mount* mount = mountAt(mounts, point);
    if (!mount) return std::nullopt;
    // The root file system stays wherever else it is mounted too.
    if (fileSystemOf("/", *table) == mount->number) return false;
    // Comparing file system numbers protects a volume whatever the depth of the kept folder: with
    // "/home" mounted as 8:2 and "/home/u" kept, the folder's number is 8:2 as well, so "/home"
    // must stay.
    for (const std::string& folder : kept_)
        if (fileSystemOf(folder, *table) == mount->number) return false;
    // Without a device file UDisks2 has nothing to resolve, so the file system type alone decides
    // and no bus is needed.
    if (!mount->source.starts_with("/dev/")) return isNetworkFileSystem(mount->type);
    if (!bus_.isConnected()) return false;
    const auto facts = deviceFacts(mount->source);
    // Missing facts give false, not none: the path is a mount point, only not one to eject.
    return facts && offersEject(*facts);
}

std::optional<std::string> UDisksEject::eject(const std::string& volume) const {
    const auto table = mountTable_ ? mountTable_() : std::nullopt;
    const auto device = table ? deviceOf(volume, *table) : std::nullopt;
    // The fallback's own result is passed on, so none from it means success; a missing fallback is
    // itself a reason.
    const auto fallback = [&]() -> std::optional<std::string> {
        if (!fallback_) return zavorovu::L("没有可用的卸载工具。");
        return fallback_(volume);
    };
    if (!device || !bus_.isConnected()) return fallback();

    const QDBusMessage resolved =
        call(bus_, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
             QStringLiteral("org.freedesktop.UDisks2.Manager"), QStringLiteral("ResolveDevice"),
             {QVariant::fromValue(QVariantMap{{QStringLiteral("path"), QString::fromStdString(*device)}}),
              QVariant::fromValue(QVariantMap{})});
    if (resolved.type() != QDBusMessage::ReplyMessage) {
        // Only an absent service or bus goes to the fallback. Any other error is UDisks2's own
        // answer and is reported as the reason.
        if (unreachable(resolved)) return fallback();
        return reasonOf(resolved);
    }
    QList<QDBusObjectPath> blocks;
    if (!resolved.arguments().isEmpty()) blocks = qdbus_cast<QList<QDBusObjectPath>>(resolved.arguments().front());
    // UDisks2 answered but knows no block for this device, so the fallback gets the volume while
    // nothing has been changed yet.
    if (blocks.isEmpty()) return fallback();
    const QString block = blocks.front().path();

    // The drive is read first: once unmounted, the block may go with it.
    const auto driveValue =
        property(bus_, block, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"));
    const QString drive = driveValue ? objectPath(*driveValue) : QString();

    const QDBusMessage unmounted = call(bus_, block, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                        QStringLiteral("Unmount"), {QVariant::fromValue(QVariantMap{})});
    // A busy volume stops here, before the drive is touched. The fallback is not tried after a
    // refused unmount.
    if (unmounted.type() != QDBusMessage::ReplyMessage) return reasonOf(unmounted);
    if (drive.isEmpty() || drive == QStringLiteral("/")) return std::nullopt;

    const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
    const auto ejectable = property(bus_, drive, driveInterface, QStringLiteral("Ejectable"));
    const auto canPowerOff = property(bus_, drive, driveInterface, QStringLiteral("CanPowerOff"));
    // Eject goes before PowerOff, and a property that cannot be read counts as false: Ejectable
    // false with CanPowerOff true gives PowerOff.
    QString member;
    if (ejectable && ejectable->toBool())
        member = QStringLiteral("Eject");
    else if (canPowerOff && canPowerOff->toBool())
        member = QStringLiteral("PowerOff");
    // A fixed disk stays powered: the volume went with its unmount.
    if (member.isEmpty()) return std::nullopt;
    const QDBusMessage done = call(bus_, drive, driveInterface, member, {QVariant::fromValue(QVariantMap{})});
    // The file system is already unmounted at this point, so a reason returned here concerns the
    // drive step alone.
    if (done.type() != QDBusMessage::ReplyMessage) return reasonOf(done);
    return std::nullopt;
}

}  // namespace veskadock
