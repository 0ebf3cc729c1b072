#pragma once

#include "ZavoRovu/model/SettingValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Typed readers of AppConfig.preferences. Each applies its own default and bounds at
// the moment it reads and never changes the stored text.
namespace zavorovu::AppPreferences {

using SettingValue::Settings;

enum class DisplaySwitcherMode { off, option, command };
enum class AttentionStyle { bounce, glow };

// The stored texts. The switcher's off is stored as no key, and any text other than
// the other modes' reads as off.
constexpr std::string_view rawValue(DisplaySwitcherMode mode) {
    switch (mode) {
        case DisplaySwitcherMode::off: return "off";
        case DisplaySwitcherMode::option: return "option";
        case DisplaySwitcherMode::command: return "command";
    }
    return "off";
}

constexpr std::string_view rawValue(AttentionStyle style) { return style == AttentionStyle::glow ? "glow" : "bounce"; }

inline constexpr double windowPreviewDelayDefault = 0.55;
inline constexpr double windowPreviewDelayMinimum = 0.1;
inline constexpr double windowPreviewDelayMaximum = 1.5;
// Command, Option and Control.
inline constexpr std::uint32_t globalShortcutModifiersDefault = 6400;
inline constexpr std::string_view optionClickDefault = "hide";
// The switcher's note on window contents is offered while fewer showings are counted.
inline constexpr std::int64_t displaySwitcherContentsNotesLimit = 3;

bool runningIndicators(const Settings& preferences);
bool showTrashFullIcon(const Settings& preferences);
bool peekOnDisplayEntry(const Settings& preferences);
bool windowPreviews(const Settings& preferences);
// Seconds, clamped to 0.1...1.5; 0.55 when absent, unreadable, infinite or not a number.
double windowPreviewDelay(const Settings& preferences);
bool deepHideNativeDock(const Settings& preferences);

// The display left to the system Dock, as stored.
std::optional<std::string> macOSDockDisplay(const Settings& preferences);
// The display the system Dock is locked to; an empty text counts as none.
std::optional<std::string> macOSDockLockDisplay(const Settings& preferences);

// The stored mask parsed as an unsigned 32-bit decimal number, 6400 when absent; none
// when the text does not parse (validation refuses such a configuration).
std::optional<std::uint32_t> parsedGlobalShortcutModifiers(const Settings& preferences);
// The mask to register with: 6400 also when the text does not parse.
std::uint32_t globalShortcutModifiers(const Settings& preferences);

// "option" or "command" exactly; anything else turns the switcher off.
DisplaySwitcherMode displaySwitcher(const Settings& preferences);
// Only whether the marker is present counts.
bool displaySwitcherCoachShown(const Settings& preferences);
// How often the note on window contents was shown; 0 when absent or unreadable.
std::int64_t displaySwitcherContentsNotes(const Settings& preferences);
bool offersDisplaySwitcherContentsNote(const Settings& preferences);

// Bundle identifiers never shown by running-application items.
std::vector<std::string> excludedApps(const Settings& preferences);

// The Option-click action text as stored, "hide" when absent. The click plan decides
// what a text outside "hide", "minimize" and "cycle" means.
std::string optionClick(const Settings& preferences);

// "glow" exactly; anything else bounces.
AttentionStyle attentionStyle(const Settings& preferences);
bool snapping(const Settings& preferences);

// The application that opens folders; none (the system's default) when absent or empty.
std::optional<std::string> folderApp(const Settings& preferences);

// "true" exactly while first-run setup is unfinished.
bool setupPending(const Settings& preferences);

}  // namespace zavorovu::AppPreferences
