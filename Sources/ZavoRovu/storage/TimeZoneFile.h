#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zavorovu {

// A day of the proleptic Gregorian calendar with astronomical years (year 0 is 1 BC).
struct CivilDay {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    friend bool operator==(const CivilDay&, const CivilDay&) = default;
};

// Days since 1970-01-01 of a valid day, and back. Exact for every year an int64 of
// days can hold a little over.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CivilDay civilFromDays(std::int64_t days);
bool isLeapYear(std::int64_t year);
int daysInMonth(std::int64_t year, int month);

// The rule of a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"): a standard offset and,
// optionally, a second offset between two yearly dates.
struct PosixZoneRule {
    struct Date {
        enum class Kind { julianWithoutLeapDay, zeroBasedDay, monthWeekDay } kind = Kind::monthWeekDay;
        int day = 0;               // J: 1...365; n: 0...365; M: weekday 0 (Sunday)...6
        int month = 0;             // M only: 1...12
        int week = 0;              // M only: 1...5, 5 meaning the last
        std::int32_t time = 7200;  // seconds after local midnight, -167 h...167 h
    };
    std::int32_t standardOffset = 0;  // seconds east of UTC
    std::optional<std::int32_t> alternateOffset;
    Date start;  // in the standard offset's wall time
    Date end;    // in the alternate offset's wall time

    // Nothing when `text` is not a complete TZ string of this form.
    static std::optional<PosixZoneRule> parsed(std::string_view text);

    // The instants of the year's two changes, each with the offset it changes to, in time order.
    struct Change {
        std::int64_t at = 0;
        std::int32_t offset = 0;
    };
    std::vector<Change> changesOf(std::int64_t year) const;
};

// The offsets from UTC of one time zone over all time, as a compiled zone file (TZif,
// version 2 or later) gives them: its 64-bit table of changes, the first local time type
// before them and the footer's TZ rule after them. Instants are seconds since the Unix epoch.
class TimeZoneFile {
public:
    using Change = PosixZoneRule::Change;

    // Nothing when the bytes are not a whole, consistent zone file of version 2 or later,
    // or when it counts leap seconds (its instants would not be POSIX time).
    static std::optional<TimeZoneFile> parsed(std::string_view bytes);

    // A zone that is always `offset` seconds east of UTC.
    static TimeZoneFile fixed(std::int32_t offset);

    // Seconds east of UTC at `instant`.
    std::int32_t offsetAt(std::int64_t instant) const;

    // Seconds east of UTC that make the wall time `local` (seconds since the epoch, read
    // as local time) an instant: a wall time that a change skips takes the offset before
    // the change, one that a change repeats takes its later occurrence.
    std::int32_t offsetForLocal(std::int64_t local) const;

private:
    std::vector<Change> changesBetween(std::int64_t from, std::int64_t to) const;
    std::vector<Change> ruleChanges(std::int64_t firstYear, std::int64_t lastYear) const;

    std::int32_t initialOffset_ = 0;
    std::vector<Change> changes_;
    std::optional<PosixZoneRule> rule_;
};

}  // namespace zavorovu
