#include "ZavoRovu/storage/BackupCalendar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fcntl.h>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/storage/TimeZoneFile.h"

namespace zavorovu {
namespace {

constexpr std::string_view zoneDirectory = "/usr/share/zoneinfo/";
constexpr std::string_view unknownZone = "Etc/Unknown";
constexpr std::size_t largestZoneFile = 1 << 20;

constexpr double millisecondsPerDay = 86'400'000.0;
// The calendar's span in milliseconds since the epoch; dates beyond it are named as its ends.
constexpr double earliestMilliseconds = -184'303'902'528'000'000.0;
constexpr double latestMilliseconds = 183'882'168'921'600'000.0;

double clamped(double milliseconds) {
    if (milliseconds > latestMilliseconds) return latestMilliseconds;
    if (milliseconds < earliestMilliseconds) return earliestMilliseconds;
    return milliseconds;
}

double milliseconds(double date) {
    if (!std::isfinite(date)) throw BackupCalendarError("date is not finite");
    return clamped((date + referenceDateUnixSeconds) * 1000.0);
}

// Where an instant falls in the zone: its day since 1970-01-01, the milliseconds into
// that day and the zone's offset.
struct WallTime {
    std::int64_t day = 0;
    std::int32_t millisecondsInDay = 0;
    double offset = 0;  // milliseconds
};

WallTime wallTimeAt(const TimeZoneFile& zone, double instant) {
    const auto second = static_cast<std::int64_t>(std::floor(instant / 1000.0));
    WallTime wall;
    wall.offset = zone.offsetAt(second) * 1000.0;
    const double local = instant + wall.offset;
    const double day = std::floor(local / millisecondsPerDay);
    wall.day = static_cast<std::int64_t>(day);
    wall.millisecondsInDay = static_cast<std::int32_t>(local - day * millisecondsPerDay);
    return wall;
}

// Local midnight of `day` as an instant; see offsetForLocal for midnights a change skips
// or repeats.
double startOfDay(const TimeZoneFile& zone, std::int64_t day) {
    const std::int64_t local = day * 86'400;
    return static_cast<double>(day) * millisecondsPerDay - zone.offsetForLocal(local) * 1000.0;
}

void appendPadded(std::string& text, std::int64_t value, int width) {
    if (value < 0) {
        text += '-';
        value = -value;
    }
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<int>(result.ptr - digits.data());
    for (int pad = length; pad < width; ++pad) text += '0';
    text.append(digits.data(), result.ptr);
}

std::string dayName(std::int64_t day) {
    const CivilDay civil = civilFromDays(day);
    std::string text;
    appendPadded(text, civil.year, 4);
    text += '-';
    appendPadded(text, civil.month, 2);
    text += '-';
    appendPadded(text, civil.day, 2);
    return text;
}

// Components of letters, digits and "._+-" joined by '/': nothing that leaves the zone
// folder. The folder's own views with other instants ("right/"), and its aliases of the
// machine's zone, are no zone names.
bool isZoneFileName(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 255) return false;
    if (identifier == "localtime" || identifier == "posixrules" || identifier.starts_with("posix/") ||
        identifier.starts_with("right/"))
        return false;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t end = std::min(identifier.find('/', start), identifier.size());
        const std::string_view component = identifier.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return false;
        for (const char c : component) {
            const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                 c == '.' || c == '_' || c == '+' || c == '-';
            if (!allowed) return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> zoneFileBytes(std::string_view identifier) {
    std::string path(zoneDirectory);
    path += identifier;
    FileSystem& files = FileSystem::system();
    try {
        // Not blocking on a special file put where a zone file should be.
        FileDescriptor file(files, files.openIfPresent(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
        if (!file) return std::nullopt;
        const FileStatus status = files.status(file.get(), "", AT_EMPTY_PATH);
        if (!status.isRegular() || status.size < 0 || static_cast<std::uint64_t>(status.size) > largestZoneFile)
            return std::nullopt;
        std::string bytes = readUpTo(files, file.get(), largestZoneFile + 1);
        file.close();
        if (bytes.size() > largestZoneFile) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> digitsValue(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct FixedZone {
    std::string identifier;
    std::int32_t offset = 0;
};

// "GMT" (in any case) with a sign and hours, minutes and seconds: "h", "hh", "hmm",
// "hhmm", "hmmss", "hhmmss", or "h[h]:mm[:ss]"; below 24 hours.
std::optional<FixedZone> fixedZone(std::string_view identifier) {
    if (identifier.size() < 5) return std::nullopt;
    for (std::size_t index = 0; index < 3; ++index)
        if ((identifier[index] | 0x20) != "gmt"[index]) return std::nullopt;
    const char sign = identifier[3];
    if (sign != '+' && sign != '-') return std::nullopt;
    const std::string_view rest = identifier.substr(4);
    std::optional<int> hours, minutes = 0, seconds = 0;
    if (rest.find(':') != std::string_view::npos) {
        const std::size_t colon = rest.find(':');
        const std::string_view hourDigits = rest.substr(0, colon);
        const std::string_view afterHours = rest.substr(colon + 1);
        const std::size_t secondColon = afterHours.find(':');
        const std::string_view minuteDigits = afterHours.substr(0, secondColon);
        if (hourDigits.size() > 2 || minuteDigits.size() != 2) return std::nullopt;
        hours = digitsValue(hourDigits);
        minutes = digitsValue(minuteDigits);
        if (secondColon != std::string_view::npos) {
            const std::string_view secondDigits = afterHours.substr(secondColon + 1);
            if (secondDigits.size() != 2) return std::nullopt;
            seconds = digitsValue(secondDigits);
        }
    } else {
        if (rest.size() > 6) return std::nullopt;
        const std::size_t hourLength = rest.size() % 2 == 0 ? 2 : 1;
        const std::size_t hourPart = rest.size() <= 2 ? rest.size() : hourLength;
        hours = digitsValue(rest.substr(0, hourPart));
        if (rest.size() > hourPart) minutes = digitsValue(rest.substr(hourPart, 2));
        if (rest.size() > hourPart + 2) seconds = digitsValue(rest.substr(hourPart + 2, 2));
    }
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
    FixedZone zone;
    const int magnitude = *hours * 3600 + *minutes * 60 + *seconds;
    zone.offset = sign == '-' ? -magnitude : magnitude;
    if (magnitude == 0) {
        zone.identifier = "GMT";
        return zone;
    }
    zone.identifier = "GMT";
    zone.identifier += sign;
    appendPadded(zone.identifier, *hours, 2);
    zone.identifier += ':';
    appendPadded(zone.identifier, *minutes, 2);
    if (*seconds != 0) {
        zone.identifier += ':';
        appendPadded(zone.identifier, *seconds, 2);
    }
    return zone;
}

}  // namespace

BackupCalendar::BackupCalendar(std::string_view timeZoneIdentifier) {
    if (isZoneFileName(timeZoneIdentifier)) {
        if (const auto bytes = zoneFileBytes(timeZoneIdentifier)) {
            if (auto zone = TimeZoneFile::parsed(*bytes)) {
                zone_ = std::make_shared<const TimeZoneFile>(std::move(*zone));
                identifier_ = timeZoneIdentifier;
                return;
            }
        }
    }
    if (const auto fixed = fixedZone(timeZoneIdentifier)) {
        zone_ = std::make_shared<const TimeZoneFile>(TimeZoneFile::fixed(fixed->offset));
        identifier_ = fixed->identifier;
        return;
    }
    zone_ = std::make_shared<const TimeZoneFile>(TimeZoneFile::fixed(0));
    identifier_ = unknownZone;
}

BackupCalendar::~BackupCalendar() = default;
BackupCalendar::BackupCalendar(const BackupCalendar& other) = default;
BackupCalendar& BackupCalendar::operator=(const BackupCalendar& other) = default;

std::string BackupCalendar::day(double date) const { return dayName(wallTimeAt(*zone_, milliseconds(date)).day); }

std::string BackupCalendar::cutoff(double date) const {
    const std::int64_t today = wallTimeAt(*zone_, milliseconds(date)).day;
    // Six days of 24 hours back from the start of the day. Where the offset differs
    // there, the instant moves by the difference (less whole days) to keep the wall
    // time; when that wall time does not exist it moves only when that lands later.
    const double start = startOfDay(*zone_, today);
    const WallTime before = wallTimeAt(*zone_, start);
    double instant = clamped(start - 6 * millisecondsPerDay);
    const WallTime moved = wallTimeAt(*zone_, instant);
    if (moved.millisecondsInDay != before.millisecondsInDay && moved.offset != before.offset) {
        const double unadjusted = instant;
        const auto difference = static_cast<std::int64_t>(before.offset - moved.offset);
        const auto wholeDay = static_cast<std::int64_t>(millisecondsPerDay);
        const std::int64_t adjustment = difference >= 0 ? difference % wholeDay : -(-difference % wholeDay);
        std::int32_t wall = moved.millisecondsInDay;
        if (adjustment != 0) {
            instant = clamped(unadjusted + static_cast<double>(adjustment));
            wall = wallTimeAt(*zone_, instant).millisecondsInDay;
        }
        if (wall != before.millisecondsInDay && adjustment < 0) instant = unadjusted;
    }
    return dayName(wallTimeAt(*zone_, instant).day);
}

std::optional<double> BackupCalendar::parsedDay(std::string_view name) const {
    if (name.size() != 10) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('-', start), name.size());
        if (end > start) pieces.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    std::array<int, 3> fields{};
    for (std::size_t index = 0; index < 3; ++index) {
        const auto value = decimal::parseInt64(pieces[index]);
        if (!value || *value < -1'000'000 || *value > 1'000'000) return std::nullopt;
        fields[index] = static_cast<int>(*value);
    }
    // A name that reads back the same is a real date, so others need no arithmetic.
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > daysInMonth(fields[0], fields[1]))
        return std::nullopt;
    const std::int64_t day = daysFromCivil(fields[0], fields[1], fields[2]);
    const double dayStart = startOfDay(*zone_, day);
    if (dayName(wallTimeAt(*zone_, dayStart).day) != name) return std::nullopt;
    return dayStart / 1000.0 - referenceDateUnixSeconds;
}

}  // namespace zavorovu
