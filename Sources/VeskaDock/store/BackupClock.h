#pragma once

#include "ZavoRovu/storage/BackupCalendar.h"

namespace veskadock {

// The wall clock and calendar that date and name configuration backups. Dates are
// seconds since the reference date. Injected, so tests choose the day.
class BackupClock {
public:
    virtual ~BackupClock() = default;

    virtual double now() const = 0;
    virtual zavorovu::BackupCalendar calendar() const = 0;

    // The system clock in the user's current time zone.
    static const BackupClock& system();
};

}  // namespace veskadock
