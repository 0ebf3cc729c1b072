/*
 * Reads typed settings out of the text map of preferences, working out each value anew at every
 * call. A missing key, and for most settings a text that can't be read, turns into a default here,
 * so callers need no handling of their own. The readers keep no state and can be called in any
 * order.
 */
#include "ZavoRovu/model/AppPreferences.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/model/PreferenceKeys.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace zavorovu::AppPreferences {

using namespace SettingValue;

bool runningIndicators(const Settings& preferences) {
    return isOnUnlessFalse(preferences, PreferenceKeys::runningIndicators);
}

bool showTrashFullIcon(const Settings& preferences) {
    return isOnWhenTrue(preferences, PreferenceKeys::showTrashFullIcon);
}

bool peekOnDisplayEntry(const Settings& preferences) {
    return isOnWhenTrue(preferences, PreferenceKeys::peekOnDisplayEntry);
}

bool windowPreviews(const Settings& preferences) { return isOnWhenTrue(preferences, PreferenceKeys::windowPreviews); }

double windowPreviewDelay(const Settings& preferences) {
    const auto value = number(preferences, PreferenceKeys::windowPreviewDelay);
    // The finite check must come before the clamp: clamping infinity would give 1.5 rather than
    // the default, and a value that is not a number would pass through the clamp unchanged. A
    // stored "3" reads as 1.5.
    if (!value || !std::isfinite(*value)) return windowPreviewDelayDefault;
    return std::clamp(*value, windowPreviewDelayMinimum, windowPreviewDelayMaximum);
}

bool deepHideNativeDock(const Settings& preferences) {
    return isOnWhenTrue(preferences, PreferenceKeys::deepHideNativeDock);
}

std::optional<std::string> macOSDockDisplay(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::macOSDockDisplay);
    // A stored empty text is returned as an empty text, unlike in macOSDockLockDisplay, so callers
    // can tell it from a missing key.
    if (!value) return std::nullopt;
    return *value;
}

std::optional<std::string> macOSDockLockDisplay(const Settings& preferences) {
    return nonEmptyText(preferences, PreferenceKeys::macOSDockLockDisplay);
}

// Keeps a missing key, which gives the default, apart from a text that can't be used, which gives
// none; globalShortcutModifiers folds the two together again.
std::optional<std::uint32_t> parsedGlobalShortcutModifiers(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::globalShortcutModifiers);
    if (!value) return globalShortcutModifiersDefault;
    const auto parsed = decimal::parseUInt64(*value);
    // The range is checked before the narrowing cast, which would turn 4294967296 into 0.
    if (!parsed || *parsed > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*parsed);
}

std::uint32_t globalShortcutModifiers(const Settings& preferences) {
    return parsedGlobalShortcutModifiers(preferences).value_or(globalShortcutModifiersDefault);
}

DisplaySwitcherMode displaySwitcher(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::displaySwitcher);
    // Comparing with rawValue keeps the stored spellings in one place. Off is not in the list
    // because it is the result when nothing matches.
    for (DisplaySwitcherMode mode : {DisplaySwitcherMode::option, DisplaySwitcherMode::command}) {
        if (value && *value == rawValue(mode)) return mode;
    }
    return DisplaySwitcherMode::off;
}

bool displaySwitcherCoachShown(const Settings& preferences) {
    return find(preferences, PreferenceKeys::displaySwitcherCoachShown) != nullptr;
}

std::int64_t displaySwitcherContentsNotes(const Settings& preferences) {
    return wholeNumber(preferences, PreferenceKeys::displaySwitcherContentsNotes).value_or(0);
}

bool offersDisplaySwitcherContentsNote(const Settings& preferences) {
    // Counts of 0, 1 and 2 still offer the note; 3 ends it.
    return displaySwitcherContentsNotes(preferences) < displaySwitcherContentsNotesLimit;
}

std::vector<std::string> excludedApps(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::excludedApps);
    return value ? commaOrLineList(*value) : std::vector<std::string>{};
}

std::string optionClick(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::optionClick);
    return value ? *value : std::string(optionClickDefault);
}

AttentionStyle attentionStyle(const Settings& preferences) {
    const auto* value = find(preferences, PreferenceKeys::attentionStyle);
    return value && *value == rawValue(AttentionStyle::glow) ? AttentionStyle::glow : AttentionStyle::bounce;
}

bool snapping(const Settings& preferences) { return isOnUnlessFalse(preferences, PreferenceKeys::snapping); }

std::optional<std::string> folderApp(const Settings& preferences) {
    return nonEmptyText(preferences, PreferenceKeys::folderApp);
}

bool setupPending(const Settings& preferences) { return isOnWhenTrue(preferences, PreferenceKeys::setupPending); }

}  // namespace zavorovu::AppPreferences
