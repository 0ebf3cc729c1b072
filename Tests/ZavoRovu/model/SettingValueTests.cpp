/*
 * Checks how settings held as a text map are read and written as flags and lists. The readers for
 * preferences and item options get a map built by settingsWith, and their results are compared
 * with the expected value. The writer test works on one map in sequence, so each of its steps
 * starts from what the previous one left.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingsFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace prefs = zavorovu::AppPreferences;
namespace options = zavorovu::ItemOptions;
namespace keys = zavorovu::PreferenceKeys;
namespace optionKeys = zavorovu::ItemOptionKeys;
using Settings = zavorovu::SettingValue::Settings;
using zavorovu::test::settingsWith;

// Puts each reader in the table through the same inputs. A missing key and an unrecognized text
// both give the flag's default, so snapping with "FALSE" still reads true and windowPreviews with
// "TRUE" still reads false.
TEST(SettingValue, FlagsCompareExactTexts) {
    struct Flag {
        const char* name;
        std::string_view key;
        std::function<bool(const Settings&)> read;
        bool onWhenAbsent;
    };
    const Flag flags[] = {
        {"runningIndicators", keys::runningIndicators, prefs::runningIndicators, true},
        {"showTrashFullIcon", keys::showTrashFullIcon, prefs::showTrashFullIcon, false},
        {"peekOnDisplayEntry", keys::peekOnDisplayEntry, prefs::peekOnDisplayEntry, false},
        {"windowPreviews", keys::windowPreviews, prefs::windowPreviews, false},
        {"deepHideNativeDock", keys::deepHideNativeDock, prefs::deepHideNativeDock, false},
        {"snapping", keys::snapping, prefs::snapping, true},
        {"setupPending", keys::setupPending, prefs::setupPending, false},
        {"activeSpaceOnly", optionKeys::activeSpaceOnly, options::activeSpaceOnly, false},
        {"favicon", optionKeys::favicon, options::favicon, true},
        {"dimMinimized", optionKeys::dimMinimized, options::dimMinimized, false},
        {"hideRunningIndicator", optionKeys::hideRunningIndicator, options::hideRunningIndicator, false},
        {"liveIcon", optionKeys::liveIcon, options::liveIcon, true},
        {"reverse", optionKeys::reverse, options::reverse, false},
        {"foldersFirst", optionKeys::foldersFirst, options::foldersFirst, false},
        {"hidden", optionKeys::hidden, options::hidden, false},
        {"compact", optionKeys::compact, options::compact, false},
        {"showLabels", optionKeys::showLabels, options::showLabels, true},
        {"hideExtension", optionKeys::hideExtension, options::hideExtension, false},
        {"contents", optionKeys::contents, options::contents, false},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.name);
        const bool d = flag.onWhenAbsent;
        EXPECT_EQ(flag.read(settingsWith(flag.key, std::nullopt)), d);
        // Only the one exact text away from the default changes the reading.
        EXPECT_EQ(flag.read(settingsWith(flag.key, "true")), true);
        EXPECT_EQ(flag.read(settingsWith(flag.key, "false")), false);
        // Letter case, digits and surrounding spaces all matter here: a text is not trimmed or
        // folded before it is compared.
        for (const char* other : {"True", "FALSE", "False", "TRUE", "", "1", "0", "yes", " true", "false "}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(flag.read(settingsWith(flag.key, other)), d);
        }
    }
}

TEST(SettingValue, FlagWritersLeaveNoStoredDefault) {
    // "False" reads as on, so the writer has to put the exact text "false" in its place before the
    // flag is really off.
    Settings settings{{"snapping", "False"}};
    zavorovu::SettingValue::setOnUnlessFalse(settings, keys::snapping, false);
    EXPECT_EQ(settings.at("snapping"), "false");
    EXPECT_FALSE(prefs::snapping(settings));
    zavorovu::SettingValue::setOnUnlessFalse(settings, keys::snapping, true);
    // Going back to the default erases the entry. A stored "true" would read the same but leave
    // the map non-empty.
    EXPECT_TRUE(settings.empty());
    EXPECT_TRUE(prefs::snapping(settings));

    zavorovu::SettingValue::setOnWhenTrue(settings, keys::windowPreviews, true);
    EXPECT_EQ(settings.at("windowPreviews"), "true");
    zavorovu::SettingValue::setOnWhenTrue(settings, keys::windowPreviews, false);
    EXPECT_TRUE(settings.empty());
}

TEST(SettingValue, ListsSplitAndDropEmptyEntries) {
    // Blanks around an entry are removed, U+3000 included, and empty pieces between neighbouring
    // separators are dropped: "com.b\n\ncom.c" gives two entries, not three.
    const auto apps = settingsWith(keys::excludedApps, " com.a.one , com.b\n\ncom.c\r\n,\u2028com.d\u3000,");
    const std::vector<std::string> expectedApps{"com.a.one", "com.b", "com.c", "com.d"};
    EXPECT_EQ(prefs::excludedApps(apps), expectedApps);
    EXPECT_EQ(options::excludedApps(
                  settingsWith(optionKeys::excludedApps, " com.a.one , com.b\n\ncom.c\r\n,\u2028com.d\u3000,")),
              expectedApps);
    EXPECT_TRUE(prefs::excludedApps(settingsWith(keys::excludedApps, std::nullopt)).empty());
    EXPECT_TRUE(prefs::excludedApps(settingsWith(keys::excludedApps, " , \n ")).empty());

    // Paths are kept byte for byte: spaces, commas and invalid UTF-8 stay.
    const auto paths = settingsWith(optionKeys::excludedPaths, "/Apps/A, B.app\n\n /Apps/C.app \r\n/Apps/\xff.app");
    // Commas do not split here, only line breaks do. The empty line is dropped and the carriage
    // return goes with its line feed, while the spaces around C.app stay. The \xff escape ends at
    // the dot because that is not a hex digit; a letter from a to f there would be read as part of
    // it.
    const std::vector<std::string> expectedPaths{"/Apps/A, B.app", " /Apps/C.app ", "/Apps/\xff.app"};
    EXPECT_EQ(options::excludedPaths(paths), expectedPaths);
}
