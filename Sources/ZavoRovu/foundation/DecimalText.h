#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number parsing and formatting that never depends on the process locale: a full stop
// is the decimal separator, whatever LC_NUMERIC says.
namespace zavorovu::decimal {

// The whole text must be the number: no surrounding spaces, an optional sign,
// digits with an optional fraction and exponent, or "inf", "infinity", "nan".
std::optional<double> parseDouble(std::string_view text);

// Decimal digits with an optional sign; out-of-range values fail.
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<std::uint64_t> parseUInt64(std::string_view text);

// The shortest text that reads back as the same value ("0.45", "1", "1e+16").
std::string formatShortest(double value);

// A fixed number of fraction digits, correctly rounded from the exact binary value.
std::string formatFixed(double value, int fractionDigits);

std::string formatInteger(std::int64_t value);

}  // namespace zavorovu::decimal
