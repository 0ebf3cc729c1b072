#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zavorovu {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the reference date
// of every date the backups store.
inline constexpr double referenceDateUnixSeconds = 978'307'200;

// A date the backups cannot name or keep: one that is not a finite number. A fault of
// the value handed in, not of the system.
class BackupCalendarError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TimeZoneFile;

// A proleptic Gregorian calendar in one time zone, naming days as "yyyy-MM-dd" with
// astronomical years (year 0 is 1 BC). Only the zone of a caller's calendar matters to
// the backups, so that is all it takes. Dates are seconds since the reference date; the
// calendar spans about 5.8 million years either way from 1970, and a date beyond that
// is named as the calendar's first or last instant.
//
// The zone is read once, from the system's compiled zone file, and shared by copies;
// naming and parsing days read nothing.
class BackupCalendar {
public:
    // A zone of the system's zone files ("Europe/Berlin", "UTC") or a fixed offset
    // "GMT+hh:mm[:ss]" (also "GMT-h", "GMT+hhmm"). Any other identifier, or a zone file
    // that is missing or damaged, gives the unknown zone "Etc/Unknown", which behaves as GMT.
    explicit BackupCalendar(std::string_view timeZoneIdentifier);
    ~BackupCalendar();
    BackupCalendar(const BackupCalendar& other);
    BackupCalendar& operator=(const BackupCalendar& other);

    // The zone's identifier: the one given, "GMT+hh:mm[:ss]" (or "GMT" for no offset)
    // for a fixed offset, or "Etc/Unknown".
    const std::string& timeZoneIdentifier() const { return identifier_; }

    // Year, month and day of `date` in the zone, "%04d-%02d-%02d" (a year below zero
    // with its '-' before the padded digits). A date that is not finite throws
    // BackupCalendarError.
    std::string day(double date) const;

    // The day name six calendar days before the day of `date`: the oldest day kept. The
    // start of the day moves back by six days of 24 hours, keeping its wall time across a
    // change of offset where that wall time exists, so a day that a zone skips still counts.
    std::string cutoff(double date) const;

    // The start of the named day, when `name` is exactly a day name as `day` writes it:
    // its midnight, or when a change skips midnight, the instant the wall time resumes.
    // A day the zone skips whole has no start and is no day name.
    std::optional<double> parsedDay(std::string_view name) const;

private:
    std::shared_ptr<const TimeZoneFile> zone_;
    std::string identifier_;
};

}  // namespace zavorovu
