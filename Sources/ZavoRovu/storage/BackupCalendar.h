#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace zavorovu {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the reference date
// of every date the backups store.
inline constexpr double referenceDateUnixSeconds = 978'307'200;

// A date the backups cannot name or keep: one that is not a finite number, or one
// that ICU's calendar refuses. A fault of the value handed in, not of the system.
class BackupCalendarError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Gregorian calendar in one time zone, naming days as "yyyy-MM-dd". Only the
// zone of a caller's calendar matters to the backups, so that is all it takes.
// Dates are seconds since the reference date.
class BackupCalendar {
public:
    // An identifier ICU does not know gives its unknown zone, which behaves as GMT.
    explicit BackupCalendar(std::string_view timeZoneIdentifier);
    ~BackupCalendar();
    BackupCalendar(const BackupCalendar& other);
    BackupCalendar& operator=(const BackupCalendar& other);

    // The zone's identifier as ICU names it.
    const std::string& timeZoneIdentifier() const { return identifier_; }

    // Year, month and day of `date` in the zone, "%04d-%02d-%02d". A date that is not
    // finite throws BackupCalendarError, as does every failure of ICU.
    std::string day(double date) const;

    // The day name six calendar days before the day of `date`: the oldest day kept.
    std::string cutoff(double date) const;

    // The start of the named day, when `name` is exactly a day name as `day` writes it.
    std::optional<double> parsedDay(std::string_view name) const;

private:
    std::unique_ptr<icu::Calendar> calendar_;
    std::string identifier_;
};

}  // namespace zavorovu
