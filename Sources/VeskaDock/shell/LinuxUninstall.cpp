/*
 * Builds the callbacks the uninstall runs, around one Trash object that they keep alive through a
 * shared pointer. Two of the steps have nothing to do here and are empty.
 */
#include "VeskaDock/shell/LinuxUninstall.h"

#include <unistd.h>

#include <memory>

#include <QDateTime>

#include "VeskaDock/shell/ApplicationEnvironment.h"
#include "VeskaDock/shell/FreedesktopTrash.h"
#include "ZavoRovu/storage/BackupCalendar.h"

namespace veskadock {

DirectUninstall::Operations linuxUninstallOperations(const ApplicationEnvironment& application,
                                                     std::function<void(const std::string&)> log) {
    const std::string homeTrash = FreedesktopTrash::homeTrash(application.launch);
    // An item on another volume goes to that volume's own Trash.
    auto trash = std::make_shared<FreedesktopTrash>(
        application.storageFiles(), homeTrash,
        [clock = &application.clock] {
            // The clock counts from its own reference date, so the offset brings it to Unix
            // seconds, and the factor 1000 to the milliseconds Qt takes. The clock is held by
            // pointer and must outlive the returned operations.
            const double unix = clock->now() + zavorovu::referenceDateUnixSeconds;
            return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unix * 1000))
                .toLocalTime()
                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                .toStdString();
        },
        FreedesktopTrash::systemVolumes(application.storageFiles(), homeTrash), static_cast<unsigned>(::getuid()));
    return DirectUninstall::Operations{
        [](const std::string&, const std::vector<std::string>&) -> std::optional<int> { return std::nullopt; },
        [trash](const std::string& path) { return trash->moveToTrash(path); }, [] {},
        [log = std::move(log)](const std::string& step) {
            // An empty `log` is allowed, and the failure is then dropped.
            if (log) log("Uninstall step failed: " + step);
        }};
}

}  // namespace veskadock
