/*
 * Supplies the process-wide clock for backups, built on the system's time and time zone.
 */
#include "VeskaDock/store/BackupClock.h"

#include <chrono>

#include <QTimeZone>

namespace veskadock {

namespace {

class SystemBackupClock final : public BackupClock {
public:
    double now() const override {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        // Moves the count from the Unix epoch to the reference date, keeping fractions of a
        // second.
        return std::chrono::duration<double>(since).count() - zavorovu::referenceDateUnixSeconds;
    }

    zavorovu::BackupCalendar calendar() const override {
        // The zone is asked for on each call, not kept.
        return zavorovu::BackupCalendar(QTimeZone::systemTimeZoneId().toStdString());
    }
};

}  // namespace

const BackupClock& BackupClock::system() {
    static const SystemBackupClock clock;
    return clock;
}

}  // namespace veskadock
