#pragma once

#include <string_view>

// Every key of AppConfig.preferences that the application reads or writes. The typed
// readers, with their defaults and bounds, are in AppPreferences.h; the retired keys
// that validation removes are AppConfig::retiredWindowPreviewPreferences.
namespace zavorovu::PreferenceKeys {

inline constexpr std::string_view runningIndicators = "runningIndicators";
inline constexpr std::string_view showTrashFullIcon = "showTrashFullIcon";
inline constexpr std::string_view peekOnDisplayEntry = "peekOnDisplayEntry";
inline constexpr std::string_view windowPreviews = "windowPreviews";
inline constexpr std::string_view windowPreviewDelay = "windowPreviewDelay";
inline constexpr std::string_view deepHideNativeDock = "deepHideNativeDock";
inline constexpr std::string_view macOSDockDisplay = "macOSDockDisplay";
inline constexpr std::string_view macOSDockLockDisplay = "macOSDockLockDisplay";
inline constexpr std::string_view bringWindowsToClickedDisplay = "bringWindowsToClickedDisplay";
inline constexpr std::string_view globalShortcutModifiers = "globalShortcutModifiers";
inline constexpr std::string_view displaySwitcher = "displaySwitcher";
inline constexpr std::string_view displaySwitcherCoachShown = "displaySwitcherCoachShown";
inline constexpr std::string_view displaySwitcherContentsNotes = "displaySwitcherContentsNotes";
inline constexpr std::string_view excludedApps = "excludedApps";
inline constexpr std::string_view optionClick = "optionClick";
inline constexpr std::string_view attentionStyle = "attentionStyle";
inline constexpr std::string_view snapping = "snapping";
inline constexpr std::string_view folderApp = "folderApp";
inline constexpr std::string_view permissionIntroduction = "permissionIntroduction";
inline constexpr std::string_view setupPending = "setupPending";
inline constexpr std::string_view nativeAppearanceVersion = "nativeAppearanceVersion";
inline constexpr std::string_view nativeSpacingVersion = "nativeSpacingVersion";
inline constexpr std::string_view workAreaModeVersion = "workAreaModeVersion";

}  // namespace zavorovu::PreferenceKeys
