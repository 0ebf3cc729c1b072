/*
 * Reads a compiled zone file into a table of UTC offset changes plus a yearly rule, and answers
 * which offset holds at an instant or for a wall time. The bytes go through a bounds-aware reader,
 * and the footer's rule text through a text cursor; either parser gives up at the first
 * inconsistency, so a zone exists only when the whole input fits. Lookups use the table up to its
 * last change and from there changes generated from the rule year by year, with the calendar
 * functions turning rule dates into days. A zone holds no cache, so queries leave it unchanged.
 */
#include "ZavoRovu/storage/TimeZoneFile.h"

#include <algorithm>
#include <cstddef>

namespace zavorovu {
namespace {

constexpr std::int64_t secondsPerDay = 86'400;
// The widest offsets a zone file may hold, and a bound on instants that keeps every
// sum of an instant and offsets far from overflow.
constexpr std::int32_t lowestOffset = -89'999;
constexpr std::int32_t highestOffset = 93'599;
constexpr std::int64_t instantBound = std::int64_t{1} << 60;

// Rounds towards negative infinity, where C++ division truncates towards zero. Instant -1 must
// fall on day -1 (1969-12-31), but -1 / 86400 is 0. The divisor must not be zero.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The year in UTC. A change near New Year can belong to the neighbouring local year, so callers
// generate rule changes for extra years on both sides.
std::int64_t yearOfInstant(std::int64_t instant) { return civilFromDays(floorDivide(instant, secondsPerDay)).year; }

// Changes sorted by time; of several at one instant the last generated holds.
void normalise(std::vector<TimeZoneFile::Change>& changes) {
    // Stability matters: equal instants stay in the order they were generated, which lets the loop
    // below keep the last. With "XXX3EDT4,0/0,J365/23" each year's end falls at 03:00 UTC on 1
    // January, exactly when the next year starts; the start is generated later and wins, so the
    // alternate offset holds all year.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    std::vector<TimeZoneFile::Change> kept;
    kept.reserve(changes.size());
    for (const auto& change : changes) {
        if (!kept.empty() && kept.back().at == change.at)
            kept.back() = change;
        else
            kept.push_back(change);
    }
    changes = std::move(kept);
}

// Reads a TZ string from left to right. A failed take() moves nothing, but the larger readers may
// stop midway through their item, so a caller must give up on failure rather than try another
// form.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    bool take(char expected) {
        if (atEnd() || text_[position_] != expected) return false;
        ++position_;
        return true;
    }
    bool peekDigit() const { return !atEnd() && text_[position_] >= '0' && text_[position_] <= '9'; }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    // One to `maximumDigits` decimal digits.
    std::optional<int> number(int maximumDigits) {
        // Digits beyond the maximum stay unread, so "123" read with two digits gives 12 and leaves
        // "3" for the next step to refuse. The limit also keeps the int from overflowing; callers
        // ask for three digits at most.
        int value = 0;
        int digits = 0;
        while (digits < maximumDigits && peekDigit()) {
            value = value * 10 + (text_[position_++] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return value;
    }

    // A zone abbreviation: three or more letters, or "<...>" of letters, digits, '+' and '-'.
    bool skipName() {
        // The name is checked but not kept. The brackets don't count towards the length: "<+03>"
        // has the required three characters. An unquoted name ends at the first non-letter, so
        // "CET-1" leaves "-1" for the offset.
        std::size_t length = 0;
        if (take('<')) {
            while (!atEnd() && text_[position_] != '>') {
                const char c = text_[position_];
                const bool allowed =
                    (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-';
                if (!allowed) return false;
                ++position_;
                ++length;
            }
            return take('>') && length >= 3;
        }
        while (!atEnd() && ((text_[position_] >= 'A' && text_[position_] <= 'Z') ||
                            (text_[position_] >= 'a' && text_[position_] <= 'z'))) {
            ++position_;
            ++length;
        }
        return length >= 3;
    }

    // [+-]h[h...][:mm[:ss]] in seconds, hours at most `maximumHours`.
    std::optional<std::int32_t> duration(int maximumHours, int hourDigits) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(hourDigits);
        if (!hours || *hours > maximumHours) return std::nullopt;
        std::int32_t seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(2);
            if (!minutes || *minutes > 59) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto rest = number(2);
                if (!rest || *rest > 59) return std::nullopt;
                seconds += *rest;
            }
        }
        // The sign covers minutes and seconds too: "-3:30" is -(10800 + 1800) = -12600.
        return sign * seconds;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Reads one of the three date forms, Jn, Mm.w.d or a bare n, with an optional "/time". Without a
// time the default of Date, 02:00, stays.
std::optional<PosixZoneRule::Date> parsedRuleDate(TextCursor& cursor) {
    using Kind = PosixZoneRule::Date::Kind;
    PosixZoneRule::Date date;
    if (cursor.take('J')) {
        const auto day = cursor.number(3);
        if (!day || *day < 1 || *day > 365) return std::nullopt;
        date.kind = Kind::julianWithoutLeapDay;
        date.day = *day;
    } else if (cursor.take('M')) {
        const auto month = cursor.number(2);
        if (!month || *month < 1 || *month > 12 || !cursor.take('.')) return std::nullopt;
        const auto week = cursor.number(1);
        if (!week || *week < 1 || *week > 5 || !cursor.take('.')) return std::nullopt;
        const auto weekday = cursor.number(1);
        if (!weekday || *weekday > 6) return std::nullopt;
        date.kind = Kind::monthWeekDay;
        date.month = *month;
        date.week = *week;
        date.day = *weekday;
    } else {
        const auto day = cursor.number(3);
        // Day 365 is the last day of a leap year; in a common year dayOfRule carries it into 1
        // January of the next.
        if (!day || *day > 365) return std::nullopt;
        date.kind = Kind::zeroBasedDay;
        date.day = *day;
    }
    if (cursor.take('/')) {
        // Hours may be negative or exceed a day, so a change can fall days away from the date
        // named: "/-1" means 23:00 on the day before.
        const auto time = cursor.duration(167, 3);
        if (!time) return std::nullopt;
        date.time = *time;
    }
    return date;
}

std::int64_t dayOfRule(const PosixZoneRule::Date& date, std::int64_t year) {
    using Kind = PosixZoneRule::Date::Kind;
    const std::int64_t newYear = daysFromCivil(year, 1, 1);
    switch (date.kind) {
        // This form never counts 29 February, so day 60 is 1 March in every year. In a leap year
        // days from 60 on therefore move one further.
        case Kind::julianWithoutLeapDay: return newYear + date.day - 1 + ((isLeapYear(year) && date.day >= 60) ? 1 : 0);
        case Kind::zeroBasedDay: return newYear + date.day;
        case Kind::monthWeekDay: break;
    }
    const std::int64_t first = daysFromCivil(year, date.month, 1);
    // 1970-01-01 was a Thursday; weekday 0 is Sunday.
    const auto firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7);
    // Finds the first such weekday of the month, then adds whole weeks; week 5 may overshoot and
    // is pulled back below. For M10.5.0 in 2024, 1 October is a Tuesday (2), so the first Sunday
    // is the 6th, plus 28 days is 3 November, and one step back gives 27 October.
    std::int64_t day = first + (date.day - firstWeekday + 7) % 7 + 7 * (date.week - 1);
    const int length = daysInMonth(year, date.month);
    while (day >= first + length) day -= 7;
    return day;
}

// Walks the file's bytes. Only skip() checks bounds; byte() and unsignedBigEndian() read blindly,
// so the caller must first compare the size it needs with remaining().
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    bool skip(std::uint64_t count) {
        // Compared before the position moves, so a count larger than the data neither wraps around
        // nor changes the reader.
        if (count > remaining()) return false;
        position_ += static_cast<std::size_t>(count);
        return true;
    }
    std::uint64_t unsignedBigEndian(int width) {
        std::uint64_t value = 0;
        for (int index = 0; index < width; ++index)
            value = (value << 8) | static_cast<unsigned char>(bytes_[position_++]);
        return value;
    }
    unsigned char byte() { return static_cast<unsigned char>(bytes_[position_++]); }
    std::string_view rest() const { return bytes_.substr(position_); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct Counts {
    // The file stores 32-bit counts; holding them in 64 bits keeps the block size sums, such as
    // time * 9, from overflowing.
    std::uint64_t isUt = 0, isStd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

// The 44-byte header: magic, a version of 2 or later, 15 reserved bytes and six counts.
std::optional<Counts> parsedHeader(ByteReader& reader) {
    if (reader.remaining() < 44) return std::nullopt;
    const std::string_view magic = reader.rest().substr(0, 4);
    if (magic != "TZif") return std::nullopt;
    reader.skip(4);
    const unsigned char version = reader.byte();
    // The version is an ASCII digit. Version 1 files carry a NUL here and have no 64-bit block, so
    // they are refused.
    if (version < '2') return std::nullopt;
    reader.skip(15);
    Counts counts;
    counts.isUt = reader.unsignedBigEndian(4);
    counts.isStd = reader.unsignedBigEndian(4);
    counts.leap = reader.unsignedBigEndian(4);
    counts.time = reader.unsignedBigEndian(4);
    counts.type = reader.unsignedBigEndian(4);
    counts.chars = reader.unsignedBigEndian(4);
    return counts;
}

// Keeps the low 32 bits and reads them as two's complement: 0xFFFFFFFF becomes -1, not 4294967295.
std::int32_t signed32(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// `month` must be 1...12, as it indexes the table unchecked.
int daysInMonth(std::int64_t year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Years counted from March, so the leap day ends the year; eras of 400 years.
    const std::int64_t shifted = month <= 2 ? year - 1 : year;
    const std::int64_t era = floorDivide(shifted, 400);
    const std::int64_t yearOfEra = shifted - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m, following the 31,
    // 30, 31, 30, 31 pattern: April gives 31, May 61. January and February become months 10 and
    // 11.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146'097 days make an era of 400 years, and 719'468 days lie between 0000-03-01 and
    // 1970-01-01.
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDay civilFromDays(std::int64_t days) {
    const std::int64_t shifted = days + 719'468;
    const std::int64_t era = floorDivide(shifted, 146'097);
    const std::int64_t dayOfEra = shifted - era * 146'097;
    // Takes the leap days out before dividing by 365. The last term matters only on an era's final
    // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDay civil;
    civil.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    civil.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the previous March-based year, so the civil year is one
    // higher.
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    return civil;
}

std::optional<PosixZoneRule> PosixZoneRule::parsed(std::string_view text) {
    TextCursor cursor(text);
    PosixZoneRule rule;
    if (!cursor.skipName()) return std::nullopt;
    // POSIX offsets count hours west of UTC.
    const auto standard = cursor.duration(24, 2);
    if (!standard) return std::nullopt;
    // "CET-1" reads as -3600 and becomes 3600 seconds east.
    rule.standardOffset = -*standard;
    if (cursor.atEnd()) return rule;
    if (!cursor.skipName()) return std::nullopt;
    // A second name without its own offset means one hour ahead of standard. Since the parsed
    // standard offset is at most 89'999, the sum stays within `highestOffset`.
    rule.alternateOffset = rule.standardOffset + 3600;
    if (cursor.peek() != ',') {
        const auto alternate = cursor.duration(24, 2);
        if (!alternate) return std::nullopt;
        rule.alternateOffset = -*alternate;
    }
    // Without dates the changes would be the system's guess; a zone file always has them.
    if (!cursor.take(',')) return std::nullopt;
    const auto start = parsedRuleDate(cursor);
    if (!start || !cursor.take(',')) return std::nullopt;
    const auto end = parsedRuleDate(cursor);
    if (!end || !cursor.atEnd()) return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

// Each date is a wall time in the offset that holds before the change, so that offset is
// subtracted to get UTC. For "CET-1CEST,M3.5.0,M10.5.0/3" in 2024, 02:00 - 1 h on 31 March and
// 03:00 - 2 h on 27 October both give 01:00 UTC.
std::vector<PosixZoneRule::Change> PosixZoneRule::changesOf(std::int64_t year) const {
    if (!alternateOffset) return {};
    std::vector<Change> changes{
        {dayOfRule(start, year) * secondsPerDay + start.time - standardOffset, *alternateOffset},
        {dayOfRule(end, year) * secondsPerDay + end.time - *alternateOffset, standardOffset},
    };
    // Where summer spans New Year, the end comes before the start within a year.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return changes;
}

std::optional<TimeZoneFile> TimeZoneFile::parsed(std::string_view bytes) {
    ByteReader reader(bytes);
    const auto first = parsedHeader(reader);
    if (!first) return std::nullopt;
    // The version 1 block, with 32-bit instants, comes first; only its length matters.
    if (!reader.skip(first->time * 5 + first->type * 6 + first->chars + first->leap * 8 + first->isStd + first->isUt))
        return std::nullopt;
    const auto counts = parsedHeader(reader);
    if (!counts) return std::nullopt;
    // The table names types by a single byte, hence at most 256, and at least one must exist
    // because offsets[0] is read below.
    if (counts->type == 0 || counts->type > 256 || counts->leap != 0) return std::nullopt;
    if ((counts->isStd != 0 && counts->isStd != counts->type) || (counts->isUt != 0 && counts->isUt != counts->type))
        return std::nullopt;
    // Each change takes an 8-byte instant and a 1-byte type index; each type takes a 4-byte offset
    // and two single bytes. Checking the sum first covers the unchecked reads below and keeps a
    // huge count from causing a huge allocation.
    const std::uint64_t blockSize = counts->time * 9 + counts->type * 6 + counts->chars + counts->isStd + counts->isUt;
    if (blockSize > reader.remaining()) return std::nullopt;

    std::vector<std::int64_t> instants(static_cast<std::size_t>(counts->time));
    for (auto& instant : instants) {
        instant = static_cast<std::int64_t>(reader.unsignedBigEndian(8));
        if (instant < -instantBound || instant > instantBound) return std::nullopt;
    }
    // Strict order is what the binary searches in changesBetween and offsetAt rely on.
    for (std::size_t index = 1; index < instants.size(); ++index)
        if (instants[index] <= instants[index - 1]) return std::nullopt;
    std::vector<unsigned char> typeIndices(instants.size());
    for (auto& typeIndex : typeIndices) {
        typeIndex = reader.byte();
        if (typeIndex >= counts->type) return std::nullopt;
    }
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(counts->type));
    for (auto& offset : offsets) {
        offset = signed32(reader.unsignedBigEndian(4));
        const unsigned char isDst = reader.byte();
        const unsigned char designation = reader.byte();
        if (offset < lowestOffset || offset > highestOffset || isDst > 1 || designation >= counts->chars)
            return std::nullopt;
    }
    // Cannot fail, as the block size was checked above.
    reader.skip(counts->chars + counts->isStd + counts->isUt);

    // The footer: a TZ string between two newlines, empty when no rule follows the table.
    const std::string_view footer = reader.rest();
    if (footer.empty() || footer.front() != '\n') return std::nullopt;
    // Searching from 1 passes over the opening newline. For "\nUTC0\n" the close is at 5, so the
    // rule text has 4 characters; "\n\n" gives an empty one.
    const std::size_t close = footer.find('\n', 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view ruleText = footer.substr(1, close - 1);

    TimeZoneFile zone;
    if (!ruleText.empty()) {
        zone.rule_ = PosixZoneRule::parsed(ruleText);
        if (!zone.rule_) return std::nullopt;
    }
    // Type 0 is the one that holds before the first change.
    zone.initialOffset_ = offsets[0];
    zone.changes_.reserve(instants.size());
    for (std::size_t index = 0; index < instants.size(); ++index)
        zone.changes_.push_back({instants[index], offsets[typeIndices[index]]});
    return zone;
}

// With neither changes nor a rule, every lookup falls through to the initial offset.
TimeZoneFile TimeZoneFile::fixed(std::int32_t offset) {
    TimeZoneFile zone;
    zone.initialOffset_ = offset;
    return zone;
}

// Both ends are included and the result is in time order: table changes first, then only those
// rule changes that lie after them. With an empty table the rule covers the whole range.
std::vector<TimeZoneFile::Change> TimeZoneFile::changesBetween(std::int64_t from, std::int64_t to) const {
    std::vector<Change> changes;
    const auto begin = std::lower_bound(changes_.begin(), changes_.end(), from,
                                        [](const Change& change, std::int64_t at) { return change.at < at; });
    for (auto it = begin; it != changes_.end() && it->at <= to; ++it) changes.push_back(*it);
    if (rule_ && rule_->alternateOffset) {
        // The rule holds after the table's last change.
        for (const auto& change : ruleChanges(yearOfInstant(from) - 1, yearOfInstant(to) + 1)) {
            if (change.at < from || change.at > to) continue;
            if (!changes_.empty() && change.at <= changes_.back().at) continue;
            changes.push_back(change);
        }
    }
    return changes;
}

// Needs `rule_` to be set. Long rule times can push a change past one of the next year, so the
// years are sorted together rather than just appended.
std::vector<TimeZoneFile::Change> TimeZoneFile::ruleChanges(std::int64_t firstYear, std::int64_t lastYear) const {
    std::vector<Change> changes;
    for (std::int64_t year = firstYear; year <= lastYear; ++year) {
        const auto ofYear = rule_->changesOf(year);
        changes.insert(changes.end(), ofYear.begin(), ofYear.end());
    }
    normalise(changes);
    return changes;
}

std::int32_t TimeZoneFile::offsetAt(std::int64_t instant) const {
    instant = std::clamp(instant, -instantBound, instantBound);
    // The rule takes over at the very instant of the table's last change, not just after it.
    const bool ruled = rule_ && (changes_.empty() || instant >= changes_.back().at);
    if (ruled) {
        if (!rule_->alternateOffset) return rule_->standardOffset;
        // Two years back always holds a change before `instant`, whatever the rule's times.
        std::int32_t offset = rule_->standardOffset;
        const std::int64_t year = yearOfInstant(instant);
        for (const auto& change : ruleChanges(year - 2, year + 1)) {
            if (change.at > instant) break;
            offset = change.offset;
        }
        return offset;
    }
    // This check also guarantees that the search below passes at least one change, so std::prev
    // has an element to step back to.
    if (changes_.empty() || instant < changes_.front().at) return initialOffset_;
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), instant,
                                        [](std::int64_t at, const Change& change) { return at < change.at; });
    return std::prev(after)->offset;
}

// Starts from the offset before the window and lets each change that has begun on the wall clock
// replace it. In the CET example, 02:30 on 31 March is skipped: the change begins at 03:00 in its
// new offset, so +1 h stays. On 27 October 02:30 occurs twice: the change begins at 02:00 in its
// new offset, so +1 h, the later occurrence, is taken.
std::int32_t TimeZoneFile::offsetForLocal(std::int64_t local) const {
    local = std::clamp(local, -instantBound, instantBound);
    // Every change that can touch this wall time lies within a day and the widest offset of it.
    const std::int64_t reach = secondsPerDay + highestOffset - lowestOffset;
    const std::int64_t from = local - reach;
    // One second before the window, because changesBetween includes a change at `from` itself.
    std::int32_t offset = offsetAt(from - 1);
    // The last change whose wall time, read in its new offset, has begun.
    for (const auto& change : changesBetween(from, local + reach))
        if (local >= change.at + change.offset) offset = change.offset;
    return offset;
}

}  // namespace zavorovu
