#include "ZavoRovu/storage/BackupCalendar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu {
namespace {

std::unique_ptr<icu::Calendar> cloned(const icu::Calendar& calendar) {
    return std::unique_ptr<icu::Calendar>(calendar.clone());
}

void checkStatus(UErrorCode status) {
    if (U_FAILURE(status)) throw BackupCalendarError(u_errorName(status));
}

UDate milliseconds(double date) {
    if (!std::isfinite(date)) throw BackupCalendarError("date is not finite");
    return (date + referenceDateUnixSeconds) * 1000.0;
}

void appendPadded(std::string& text, int value, int width) {
    if (value < 0) {
        text += '-';
        value = -value;
    }
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<int>(result.ptr - digits.data());
    for (int pad = length; pad < width; ++pad) text += '0';
    text.append(digits.data(), result.ptr);
}

std::string dayName(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const int year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar.get(UCAL_MONTH, status) + 1;
    const int dayOfMonth = calendar.get(UCAL_DATE, status);
    checkStatus(status);
    std::string text;
    appendPadded(text, year, 4);
    text += '-';
    appendPadded(text, month, 2);
    text += '-';
    appendPadded(text, dayOfMonth, 2);
    return text;
}

}  // namespace

BackupCalendar::BackupCalendar(std::string_view timeZoneIdentifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneIdentifier.data(), static_cast<std::int32_t>(timeZoneIdentifier.size())))));
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    checkStatus(status);
    // Proleptic Gregorian: no switch to the Julian calendar for old dates.
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    checkStatus(status);
    icu::UnicodeString id;
    calendar->getTimeZone().getID(id);
    id.toUTF8String(identifier_);
    calendar_ = std::move(calendar);
}

BackupCalendar::~BackupCalendar() = default;

BackupCalendar::BackupCalendar(const BackupCalendar& other)
    : calendar_(cloned(*other.calendar_)), identifier_(other.identifier_) {}

BackupCalendar& BackupCalendar::operator=(const BackupCalendar& other) {
    if (this != &other) {
        calendar_ = cloned(*other.calendar_);
        identifier_ = other.identifier_;
    }
    return *this;
}

std::string BackupCalendar::day(double date) const {
    auto calendar = cloned(*calendar_);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(milliseconds(date), status);
    checkStatus(status);
    return dayName(*calendar);
}

std::string BackupCalendar::cutoff(double date) const {
    auto calendar = cloned(*calendar_);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(milliseconds(date), status);
    checkStatus(status);
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status);
    const int dayOfMonth = calendar->get(UCAL_DATE, status);
    checkStatus(status);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, dayOfMonth);
    calendar->add(UCAL_DATE, -6, status);
    checkStatus(status);
    return dayName(*calendar);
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
    auto calendar = cloned(*calendar_);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, fields[0]);
    calendar->set(UCAL_MONTH, fields[1] - 1);
    calendar->set(UCAL_DATE, fields[2]);
    UErrorCode status = U_ZERO_ERROR;
    const UDate dayStart = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (dayName(*calendar) != name) return std::nullopt;
    return dayStart / 1000.0 - referenceDateUnixSeconds;
}

}  // namespace zavorovu
