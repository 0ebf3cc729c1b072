#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZavoRovu/rules/Rect.h"

// The printed forms of the values in diagnostic lines, one for each kind of hole, so
// that every line of the log writes a number, a flag or a frame the same way.
namespace zavorovu::diagnosticText {

std::string integer(std::int64_t value);
std::string unsignedInteger(std::uint64_t value);
// "true" or "false".
std::string boolean(bool value);
// The shortest text that reads back as the same value, whole numbers with ".0"
// ("982.0", "0.35", "-0.0"); "nan", "inf" and "-inf" for the rest.
std::string number(double value);
// `digits` fraction digits rounded as printf's "%.<digits>f" rounds ("0.01" for 0.005,
// whose binary value lies above the half).
std::string fixed(double value, int digits);
// The text itself, "-" when there is none.
std::string textOrDash(const std::optional<std::string>& text);

// "{x, y}" and "{{x, y}, {w, h}}", whole numbers without a fraction.
std::string point(double x, double y);
std::string platformRect(const Rect& rect);
// "(x, y, w, h)" in the number form.
std::string rect(const Rect& rect);
// "nil", else "Optional(" rect form ")".
std::string optionalRect(const std::optional<Rect>& rect);
// "Rect(x: 1.0, y: 2.0, w: 3.0, h: 4.0)".
std::string modelRect(const Rect& rect);

// A time stamp of the log: seconds since 2001-01-01 00:00:00 UTC written as
// "2025-03-01T09:15:42Z", whole seconds rounded down.
std::string timestamp(double referenceSeconds);

// One line of text: a line feed inside it is written "\n", so that it stays one entry
// when the file is read back.
std::string oneLine(std::string_view text);

}  // namespace zavorovu::diagnosticText
