#include <gtest/gtest.h>

#include "ZavoRovu/foundation/DecimalText.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace decimal = zavorovu::decimal;

namespace {

// Switches the process to a locale with a decimal comma for one test, as the
// application's QApplication would from the environment.
class CommaLocale {
public:
    CommaLocale() {
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                active_ = true;
                break;
            }
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_ && std::localeconv()->decimal_point == std::string(","); }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace

TEST(DecimalText, ParsesWholeTextsOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.45", 0.45},        {"-2", -2.0},           {"+1.5", 1.5},         {"1e3", 1000.0},
        {".5", 0.5},           {"", std::nullopt},     {" 1", std::nullopt},  {"1 ", std::nullopt},
        {"1,5", std::nullopt}, {"0x10", std::nullopt}, {"+-1", std::nullopt}, {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal::parseDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(*decimal::parseDouble("1e400")));
    EXPECT_TRUE(std::isnan(*decimal::parseDouble("nan")));
    EXPECT_EQ(*decimal::parseDouble("1e-400"), 0.0);
}

TEST(DecimalText, ParsesIntegersStrictly) {
    EXPECT_EQ(decimal::parseInt64("42"), 42);
    EXPECT_EQ(decimal::parseInt64("-42"), -42);
    EXPECT_EQ(decimal::parseInt64("+7"), 7);
    EXPECT_EQ(decimal::parseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_FALSE(decimal::parseInt64("9223372036854775808"));
    EXPECT_FALSE(decimal::parseInt64("1.0"));
    EXPECT_FALSE(decimal::parseInt64(""));
    EXPECT_FALSE(decimal::parseUInt64("-1"));
    EXPECT_EQ(decimal::parseUInt64("18446744073709551615"), UINT64_MAX);
}

TEST(DecimalText, FormatsShortestAndFixed) {
    EXPECT_EQ(decimal::formatShortest(0.45), "0.45");
    EXPECT_EQ(decimal::formatShortest(1.0), "1");
    EXPECT_EQ(decimal::formatShortest(-0.125), "-0.125");
    EXPECT_EQ(decimal::formatFixed(0.437, 2), "0.44");
    EXPECT_EQ(decimal::formatFixed(2.0, 1), "2.0");
    EXPECT_EQ(decimal::formatInteger(-17), "-17");
}

TEST(DecimalText, IgnoresTheProcessLocale) {
    CommaLocale locale;
    // The build generates de_DE.UTF-8 into LOCPATH; without localedef there is none.
    if (!locale.active() && !std::getenv("LOCPATH")) GTEST_SKIP() << "no locale with a decimal comma is available";
    ASSERT_TRUE(locale.active());
    EXPECT_EQ(decimal::parseDouble("0.45"), 0.45);
    EXPECT_FALSE(decimal::parseDouble("0,45"));
    EXPECT_EQ(decimal::formatShortest(0.45), "0.45");
    EXPECT_EQ(decimal::formatFixed(1234.5, 1), "1234.5");
}
