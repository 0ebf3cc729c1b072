/*
 * Checks how typed preferences are read out of stored text settings. Each check builds settings
 * holding one key through settingsWith, where std::nullopt stands for a key that is absent, and
 * passes them to the reader under test. The tests pin down which texts count as valid and what is
 * returned otherwise. That answer differs per preference: a number is clamped or replaced by a
 * default, a choice falls back to a fixed mode, and some texts pass through as they are.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingsFixture.h"

#include <optional>
#include <set>
#include <string>

namespace prefs = zavorovu::AppPreferences;
namespace keys = zavorovu::PreferenceKeys;
using Settings = zavorovu::SettingValue::Settings;
using zavorovu::test::settingsWith;

TEST(AppPreferences, WindowPreviewDelayClampsAndFallsBack) {
    struct Case {
        std::optional<std::string> text;
        double seconds;
    };
    // Finite numbers are clamped to 0.1 through 1.5, so "2" gives 1.5 and "-5" gives 0.1. Text
    // that is not wholly a number, or is not finite, gives the default 0.55 instead: "inf" is not
    // clamped to 1.5, and "1e400", too large for a double, falls back too.
    const Case cases[] = {
        {std::nullopt, 0.55}, {"0.3", 0.3},  {"2", 1.5},    {"0", 0.1},     {"-5", 0.1},     {"1.5", 1.5},
        {"abc", 0.55},        {"nan", 0.55}, {"inf", 0.55}, {"-inf", 0.55}, {"1e400", 0.55}, {"", 0.55},
        {" 0.3", 0.55},       {"0,3", 0.55}, {"+0.2", 0.2}, {"0.3s", 0.55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        const auto settings = settingsWith(keys::windowPreviewDelay, c.text);
        EXPECT_DOUBLE_EQ(prefs::windowPreviewDelay(settings), c.seconds);
        // Reading never rewrites the stored text.
        EXPECT_EQ(settings, settingsWith(keys::windowPreviewDelay, c.text));
    }
}

TEST(AppPreferences, GlobalShortcutModifiersParseAsUnsigned32BitDecimal) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::uint32_t> parsed;
    };
    // An absent key parses as the default 6400, while malformed text parses as nothing, so callers
    // can tell the two apart. 4294967295 is the largest 32-bit value; one more is refused rather
    // than wrapped to 0.
    const Case cases[] = {
        {std::nullopt, 6400u},
        {"6400", 6400u},
        {"4096", 4096u},
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-256", std::nullopt},
        {"256.0", std::nullopt},
        {"", std::nullopt},
        {" 256", std::nullopt},
        {"abc", std::nullopt},
        {"0x100", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        const auto settings = settingsWith(keys::globalShortcutModifiers, c.text);
        EXPECT_EQ(prefs::parsedGlobalShortcutModifiers(settings), c.parsed);
        // This reader hides the difference and answers 6400 for malformed text as well.
        EXPECT_EQ(prefs::globalShortcutModifiers(settings), c.parsed.value_or(6400u));
    }
}

TEST(AppPreferences, ChoicesFallBackOnAnyOtherText) {
    using Mode = prefs::DisplaySwitcherMode;
    EXPECT_EQ(prefs::displaySwitcher(settingsWith(keys::displaySwitcher, "option")), Mode::option);
    EXPECT_EQ(prefs::displaySwitcher(settingsWith(keys::displaySwitcher, "command")), Mode::command);
    // Matching is exact and case-sensitive, so "Option" is as unknown as an empty text.
    for (const std::optional<std::string>& other :
         {std::optional<std::string>(), std::optional<std::string>("off"), std::optional<std::string>(""),
          std::optional<std::string>("Option")}) {
        EXPECT_EQ(prefs::displaySwitcher(settingsWith(keys::displaySwitcher, other)), Mode::off);
    }

    using Style = prefs::AttentionStyle;
    EXPECT_EQ(prefs::attentionStyle(settingsWith(keys::attentionStyle, "glow")), Style::glow);
    EXPECT_EQ(prefs::attentionStyle(settingsWith(keys::attentionStyle, "Glow")), Style::bounce);
    EXPECT_EQ(prefs::attentionStyle(settingsWith(keys::attentionStyle, std::nullopt)), Style::bounce);

    // Only an absent key gives "hide"; stored text is returned unchecked, even when empty.
    EXPECT_EQ(prefs::optionClick(settingsWith(keys::optionClick, std::nullopt)), "hide");
    EXPECT_EQ(prefs::optionClick(settingsWith(keys::optionClick, "Minimize")), "Minimize");
    EXPECT_EQ(prefs::optionClick(settingsWith(keys::optionClick, "")), "");
}

TEST(AppPreferences, DisplayIdentifiersAndMarkers) {
    // An empty identifier means no display, the same answer as having none.
    EXPECT_EQ(prefs::macOSDockLockDisplay(settingsWith(keys::macOSDockLockDisplay, "")), std::nullopt);
    EXPECT_EQ(prefs::macOSDockLockDisplay(settingsWith(keys::macOSDockLockDisplay, "ABC")), "ABC");
    EXPECT_EQ(prefs::macOSDockDisplay(settingsWith(keys::macOSDockDisplay, std::nullopt)), std::nullopt);
    EXPECT_EQ(prefs::macOSDockDisplay(settingsWith(keys::macOSDockDisplay, "ABC")), "ABC");

    // The key's presence is the marker, so even an empty text counts as shown.
    EXPECT_TRUE(prefs::displaySwitcherCoachShown(settingsWith(keys::displaySwitcherCoachShown, "")));
    EXPECT_FALSE(prefs::displaySwitcherCoachShown(settingsWith(keys::displaySwitcherCoachShown, std::nullopt)));

    struct Notes {
        std::optional<std::string> text;
        std::int64_t count;
        bool offers;
    };
    // The note is offered while the count is below 3. Text that is no whole number counts as 0 and
    // so still offers it, and a negative count is kept as it is.
    for (const auto& c : {Notes{std::nullopt, 0, true}, Notes{"2", 2, true}, Notes{"3", 3, false},
                          Notes{"many", 0, true}, Notes{"2.5", 0, true}, Notes{"-4", -4, true}}) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        const auto settings = settingsWith(keys::displaySwitcherContentsNotes, c.text);
        EXPECT_EQ(prefs::displaySwitcherContentsNotes(settings), c.count);
        EXPECT_EQ(prefs::offersDisplaySwitcherContentsNote(settings), c.offers);
    }
}
