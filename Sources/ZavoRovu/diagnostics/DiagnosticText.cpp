/*
 * Formats numbers, flags, rectangles and times as text for diagnostic lines. The floating-point
 * forms share one helper that picks the shortest digits, and the rectangle forms are built from
 * the point or number form, so a change to either shows in all that use it. The time stamp is
 * computed with integer calendar arithmetic, without the C library's time functions or a time
 * zone.
 */
#include "ZavoRovu/diagnostics/DiagnosticText.h"

#include <array>
#include <charconv>
#include <cmath>

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/storage/BackupCalendar.h"

namespace zavorovu::diagnosticText {

namespace {

// Without a precision, to_chars gives the fewest digits that read back as the same value. The
// fixed format is asked for only below 1e16, which keeps the text well inside the buffer.
std::string charsOf(double value, std::chars_format format) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    if (error != std::errc()) return decimal::formatShortest(value);
    return std::string(buffer.data(), end);
}

std::string nonFinite(double value) {
    // NaN is tested first because it compares false with 0 and would otherwise print as "inf".
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

// Shortest digits, positional between 1e-4 and 1e16 and with an exponent outside, the
// way the rest of the platform's diagnostics print a double.
std::string shortest(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    const double magnitude = std::fabs(value);
    // Zero is named on its own since it lies below 1e-4 and would otherwise get an exponent.
    const bool positional = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    return charsOf(value, positional ? std::chars_format::fixed : std::chars_format::scientific);
}

std::string pair(double a, double b) { return "{" + shortest(a) + ", " + shortest(b) + "}"; }

}  // namespace

std::string integer(std::int64_t value) { return decimal::formatInteger(value); }

std::string unsignedInteger(std::uint64_t value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error;
    // The largest 64-bit value has 20 digits, so the buffer cannot run out and the error needs no
    // check.
    return std::string(buffer.data(), end);
}

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string number(double value) {
    std::string text = shortest(value);
    // Returned before the suffix test: "nan" and "inf" hold neither a point nor an "e" and would
    // become "nan.0" and "inf.0".
    if (!std::isfinite(value)) return text;
    // "982" becomes "982.0", while "1e+16" already reads as floating point and stays.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    return decimal::formatFixed(value, digits);
}

std::string textOrDash(const std::optional<std::string>& text) { return text ? *text : "-"; }

std::string point(double x, double y) { return pair(x, y); }

std::string platformRect(const Rect& rect) { return "{" + pair(rect.x, rect.y) + ", " + pair(rect.w, rect.h) + "}"; }

std::string rect(const Rect& rect) {
    return "(" + number(rect.x) + ", " + number(rect.y) + ", " + number(rect.w) + ", " + number(rect.h) + ")";
}

std::string optionalRect(const std::optional<Rect>& value) {
    return value ? "Optional(" + rect(*value) + ")" : std::string("nil");
}

std::string modelRect(const Rect& rect) {
    return "Rect(x: " + number(rect.x) + ", y: " + number(rect.y) + ", w: " + number(rect.w) +
           ", h: " + number(rect.h) + ")";
}

std::string timestamp(double referenceSeconds) {
    const auto unix = static_cast<std::int64_t>(std::floor(referenceSeconds + referenceDateUnixSeconds));
    std::int64_t days = unix / 86'400;
    std::int64_t seconds = unix % 86'400;
    // Integer division rounds toward zero, so times before 1970 need a borrow: -1 gives day 0 and
    // second -1, corrected to day -1 and second 86399.
    if (seconds < 0) {
        seconds += 86'400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    const std::int64_t z = days + 719'468;
    // An era is 400 years, or 146097 days, counted from 1 March of year 0. The shift for negative
    // z makes the division round down.
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    // Years here start in March, which puts the leap day last. For 2001-01-01, days is 11323, z is
    // 730791, era 5, dayOfEra 306, yearOfEra 0 and dayOfYear 306.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Day 306 gives index 10, so day 1 and month 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the March-based year before, hence the added 1: 0 + 2000 + 1
    // = 2001.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const auto two = [](std::int64_t value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); };
    std::string yearText = decimal::formatInteger(year);
    while (yearText.size() < 4) yearText.insert(yearText.begin(), '0');
    return yearText + "-" + two(month) + "-" + two(day) + "T" + two(seconds / 3600) + ":" + two(seconds / 60 % 60) +
           ":" + two(seconds % 60) + "Z";
}

std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

}  // namespace zavorovu::diagnosticText
