/*
 * Pins the exact text that values take in diagnostic output. These are pure functions from a value
 * to a string, so the tests are mostly tables of input and expected form. Numbers are written so
 * that they read back to the same double, timestamps are cut to whole UTC seconds, and line feeds
 * are escaped so that a message fits on one line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace zavorovu {
namespace {

namespace text = diagnosticText;

// The fewest digits that read back to the same double are used, up to 17 for 0.1 + 0.2. Whole
// values keep ".0" and negative zero its sign; very small and very large values switch to an
// exponent.
TEST(DiagnosticText, NumbersReadBackAndKeepTheirFraction) {
    struct Case {
        double value;
        const char* number;
    };
    const Case cases[] = {
        {982.0, "982.0"},
        {0.35, "0.35"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {-12.5, "-12.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e16, "1e+16"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::number(c.value), c.number) << c.number;
}

TEST(DiagnosticText, FixedDecimalsRoundAsPrintfDoes) {
    struct Case {
        double value;
        int digits;
        const char* fixed;
    };
    // 0.35 is stored slightly below its decimal value, so one digit gives 0.3, not 0.4.
    const Case cases[] = {
        // 0.005 is stored a little above the half, 0.125 and 2.25 exactly on it (to even).
        {0.005, 2, "0.01"},  {0.125, 2, "0.12"},
        {2.25, 1, "2.2"},    {0.35, 1, "0.3"},
        {1.0, 2, "1.00"},    {-0.0, 2, "-0.00"},
        {982.0, 1, "982.0"}, {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::fixed(c.value, c.digits), c.fixed) << c.fixed;
}

// The first three rectangle forms write whole coordinates with ".0", while the braced forms for
// rectangles and points leave it off.
TEST(DiagnosticText, RectanglesPointsAndFlagsInTheirForms) {
    const Rect rect{10, 20.5, 300, 40};
    EXPECT_EQ(text::rect(rect), "(10.0, 20.5, 300.0, 40.0)");
    EXPECT_EQ(text::optionalRect(rect), "Optional((10.0, 20.5, 300.0, 40.0))");
    EXPECT_EQ(text::optionalRect(std::nullopt), "nil");
    EXPECT_EQ(text::modelRect(rect), "Rect(x: 10.0, y: 20.5, w: 300.0, h: 40.0)");
    EXPECT_EQ(text::platformRect(rect), "{{10, 20.5}, {300, 40}}");
    EXPECT_EQ(text::point(-3, 4.25), "{-3, 4.25}");
    EXPECT_EQ(text::boolean(true), "true");
    EXPECT_EQ(text::boolean(false), "false");
    EXPECT_EQ(text::integer(-25204), "-25204");
    EXPECT_EQ(text::unsignedInteger(1048576), "1048576");
    EXPECT_EQ(text::textOrDash(std::nullopt), "-");
    EXPECT_EQ(text::textOrDash(std::string("DP-1")), "DP-1");
}

// Seconds count from the start of 2001 and are rounded down, not towards zero: -0.5 belongs to the
// last second of 2000. For the leap day, 730,900,800 s is 8,459.5 days, and 8,459 days after the
// start of 2001 is 29 February 2024, so the half day gives noon.
TEST(DiagnosticText, TimestampsAreUtcWholeSecondsWithZ) {
    struct Case {
        double referenceSeconds;
        const char* stamp;
    };
    const Case cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {762'513'342, "2025-03-01T09:15:42Z"},
        {762'513'342.999, "2025-03-01T09:15:42Z"},
        {-1, "2000-12-31T23:59:59Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        // 2024-02-29T12:00:00Z, a leap day.
        {730'900'800, "2024-02-29T12:00:00Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::timestamp(c.referenceSeconds), c.stamp) << c.stamp;
}

TEST(DiagnosticText, ALineFeedInAMessageStaysOnItsLine) {
    EXPECT_EQ(text::oneLine("menu-close reason=chosen"), "menu-close reason=chosen");
    // Each line feed becomes a backslash and the letter n, the one at the end included.
    EXPECT_EQ(text::oneLine("first\nsecond\n"), "first\\nsecond\\n");
}

}  // namespace
}  // namespace zavorovu
