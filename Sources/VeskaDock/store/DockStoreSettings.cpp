// The store's writers of application-wide settings.

#include "VeskaDock/store/DockStore.h"

#include <cmath>
#include <limits>

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingValue.h"
#include "ZavoRovu/operations/PermissionExperience.h"

namespace veskadock {

using zavorovu::AppConfig;
namespace keys = zavorovu::PreferenceKeys;

namespace {

// Preferences are held as text, so numbers are formatted by the caller. An existing value is
// replaced.
void store(AppConfig& config, std::string_view key, std::string value) {
    config.preferences.insert_or_assign(std::string(key), std::move(value));
}

// Erasing a key that is not there does nothing, so callers need not check first.
void remove(AppConfig& config, std::string_view key) { config.preferences.erase(std::string(key)); }

}  // namespace

void DockStore::setRunningIndicators(bool on) {
    mutate([on](AppConfig& config) {
        zavorovu::SettingValue::setOnUnlessFalse(config.preferences, keys::runningIndicators, on);
    });
}

void DockStore::setShowTrashFullIcon(bool on) {
    mutate([on](AppConfig& config) {
        zavorovu::SettingValue::setOnWhenTrue(config.preferences, keys::showTrashFullIcon, on);
    });
}

void DockStore::setPeekOnDisplayEntry(bool on) {
    mutate([on](AppConfig& config) {
        zavorovu::SettingValue::setOnWhenTrue(config.preferences, keys::peekOnDisplayEntry, on);
    });
}

void DockStore::setWindowPreviews(bool on) {
    mutate([on](AppConfig& config) {
        zavorovu::SettingValue::setOnWhenTrue(config.preferences, keys::windowPreviews, on);
    });
}

// Returns the delay read back from the configuration after the change, so the caller can show what
// is in force instead of what it asked for. For an infinite or NaN input nothing is written and
// the current delay is returned.
double DockStore::setWindowPreviewDelay(double seconds) {
    // A slider gives finite values; anything else would store a text no reader takes.
    if (std::isfinite(seconds)) {
        // Rounds to steps of 0.05 seconds: 0.33 * 20 = 6.6, which rounds to 7, and 7 / 20 = 0.35.
        const double rounded = std::round(seconds * 20) / 20;
        mutate([rounded](AppConfig& config) {
            store(config, keys::windowPreviewDelay, zavorovu::decimal::formatShortest(rounded));
        });
    }
    return zavorovu::AppPreferences::windowPreviewDelay(config_.preferences);
}

void DockStore::setBringWindowsToClickedDisplay(bool on) {
    mutate([on](AppConfig& config) { config.setBringWindowsToClickedDisplay(on); });
}

// Clears the choice only if it still names this display. A choice made for another display in the
// meantime is kept, and mutate is not called at all.
void DockStore::releaseMacOSDockDisplay(const std::string& displayID) {
    if (zavorovu::AppPreferences::macOSDockDisplay(config_.preferences) != displayID) return;
    mutate([](AppConfig& config) { remove(config, keys::macOSDockDisplay); });
}

// No display is stored as a missing key, not as an empty text. An empty ID that is passed in is
// stored as given, unlike in the lock setting below.
void DockStore::setMacOSDockDisplay(const std::optional<std::string>& displayID) {
    mutate([&](AppConfig& config) {
        if (displayID)
            store(config, keys::macOSDockDisplay, *displayID);
        else
            remove(config, keys::macOSDockDisplay);
    });
}

// An empty ID counts as no display here and removes the key, just as a missing one does.
void DockStore::setMacOSDockLockDisplay(const std::optional<std::string>& displayID) {
    mutate([&](AppConfig& config) {
        if (displayID && !displayID->empty())
            store(config, keys::macOSDockLockDisplay, *displayID);
        else
            remove(config, keys::macOSDockLockDisplay);
    });
}

// Both keys change within one mutate call, so the introduction is not recorded as seen in one
// change while setup remains pending until another.
void DockStore::completePermissionIntroduction() {
    mutate([](AppConfig& config) {
        store(config, zavorovu::PermissionExperience::preferenceKey,
              std::string(zavorovu::PermissionExperience::introductionVersion));
        remove(config, keys::setupPending);
    });
}

void DockStore::setDisplaySwitcher(zavorovu::AppPreferences::DisplaySwitcherMode mode) {
    using Mode = zavorovu::AppPreferences::DisplaySwitcherMode;
    mutate([mode](AppConfig& config) {
        // Off is kept as the absence of the key; the other two modes store their raw text. There
        // is no default branch, so a mode added later would leave the preference unchanged until
        // it gets a case.
        switch (mode) {
            case Mode::off: remove(config, keys::displaySwitcher); break;
            case Mode::option:
            case Mode::command: store(config, keys::displaySwitcher, std::string(rawValue(mode))); break;
        }
    });
}

// Repeating the call writes the same value again, so callers need not check whether it was already
// marked.
void DockStore::markDisplaySwitcherCoachShown() {
    mutate([](AppConfig& config) { store(config, keys::displaySwitcherCoachShown, "1"); });
}

// The count is read inside the closure, from the same configuration that is then written, so it
// builds on the latest value: 2 becomes 3.
void DockStore::countDisplaySwitcherContentsNote() {
    mutate([](AppConfig& config) {
        const std::int64_t shown = zavorovu::AppPreferences::displaySwitcherContentsNotes(config.preferences);
        // The largest count stays where it is rather than wrapping round to a negative one.
        const std::int64_t next = shown == std::numeric_limits<std::int64_t>::max() ? shown : shown + 1;
        store(config, keys::displaySwitcherContentsNotes, zavorovu::decimal::formatInteger(next));
    });
}

// Writes the limit itself whatever the count was, so a count of 1 jumps straight to it without
// passing through the numbers between.
void DockStore::settleDisplaySwitcherContentsNotes() {
    mutate([](AppConfig& config) {
        store(config, keys::displaySwitcherContentsNotes,
              zavorovu::decimal::formatInteger(zavorovu::AppPreferences::displaySwitcherContentsNotesLimit));
    });
}

}  // namespace veskadock
