/*
 * Pins how ItemOptions turns an item's text settings into usable values. Numbers are parsed first
 * and clamped second, so unreadable text gives the default while a readable number outside the
 * range gives the nearest bound. Text settings differ in how they treat an empty value, and
 * folderApp also consults a second settings map. The cases build their input with settingsWith,
 * where nullopt stands for an absent key.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingsFixture.h"

#include <optional>
#include <string>

namespace options = zavorovu::ItemOptions;
namespace keys = zavorovu::PreferenceKeys;
namespace optionKeys = zavorovu::ItemOptionKeys;
using Settings = zavorovu::SettingValue::Settings;
using zavorovu::test::settingsWith;

TEST(ItemOptions, GridColumnsAndIconSizeClamp) {
    struct Columns {
        std::optional<std::string> text;
        int value;
    };
    // "0" parses and is raised to 3, while "5.5" and " 5" are not whole integers and give the
    // default 4. Twenty nines overflow 64 bits and also give 4, but 9223372036854775807 still fits
    // and is clamped to 8.
    for (const auto& c : {Columns{std::nullopt, 4}, Columns{"0", 3}, Columns{"12", 8}, Columns{"+5", 5},
                          Columns{"-3", 3}, Columns{"abc", 4}, Columns{"", 4}, Columns{"5.5", 4}, Columns{" 5", 4},
                          Columns{"99999999999999999999", 4}, Columns{"9223372036854775807", 8}}) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(options::columns(settingsWith(optionKeys::columns, c.text)), c.value);
    }
    struct Size {
        std::optional<std::string> text;
        double value;
    };
    // NaN must end at the lower bound 24, not at the default 40. A plain std::clamp would let it
    // through, since comparisons with NaN are false.
    for (const auto& c : {Size{std::nullopt, 40}, Size{"10", 24}, Size{"200", 96}, Size{"50.5", 50.5}, Size{"abc", 40},
                          Size{"", 40}, Size{"nan", 24}, Size{"inf", 96}, Size{"-inf", 24}}) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_DOUBLE_EQ(options::iconSize(settingsWith(optionKeys::iconSize, c.text)), c.value);
    }
}

TEST(ItemOptions, TextsWithFallbacks) {
    EXPECT_EQ(options::frontClick(settingsWith(optionKeys::frontClick, std::nullopt), "activate"), "activate");
    EXPECT_EQ(options::frontClick(settingsWith(optionKeys::frontClick, ""), "activate"), "activate");
    EXPECT_EQ(options::frontClick(settingsWith(optionKeys::frontClick, "cycle"), "activate"), "cycle");

    EXPECT_EQ(options::symbol(settingsWith(optionKeys::symbol, "star.fill")), "star.fill");
    // This one name reads as no symbol, just like an absent key.
    EXPECT_EQ(options::symbol(settingsWith(optionKeys::symbol, "arrow.down.circle.fill")), std::nullopt);
    EXPECT_EQ(options::symbol(settingsWith(optionKeys::symbol, std::nullopt)), std::nullopt);

    // The item's own application wins; an empty text falls through to the preferences as an absent
    // one does.
    const auto preferences = settingsWith(keys::folderApp, "/Apps/Files.app");
    EXPECT_EQ(options::folderApp(settingsWith(optionKeys::folderApp, "/Apps/Own.app"), preferences), "/Apps/Own.app");
    EXPECT_EQ(options::folderApp(settingsWith(optionKeys::folderApp, ""), preferences), "/Apps/Files.app");
    EXPECT_EQ(options::folderApp(settingsWith(optionKeys::folderApp, std::nullopt), preferences), "/Apps/Files.app");
    EXPECT_EQ(options::folderApp(Settings{}, Settings{}), std::nullopt);

    // Unlike the settings above, an empty faviconTarget stays distinct from an absent one.
    EXPECT_EQ(options::faviconTarget(settingsWith(optionKeys::faviconTarget, "")), "");
    EXPECT_EQ(options::faviconTarget(settingsWith(optionKeys::faviconTarget, std::nullopt)), std::nullopt);
}
