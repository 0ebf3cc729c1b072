/*
 * Creates, names, copies and migrates the application's configuration. A new or duplicated Dock is
 * handed back by value, and adding it to a configuration is left to the caller. The three
 * migrations go through one helper that keeps its memory in the preferences map, so a migration
 * stays done only if the changed preferences are saved along with the Docks.
 */
#include "ZavoRovu/model/AppConfig.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"

#include <algorithm>

namespace zavorovu {

namespace {

constexpr std::string_view bringWindowsKey = PreferenceKeys::bringWindowsToClickedDisplay;
constexpr std::string_view migrationDone = "1";

// Applies `rewrite` to each Dock and to the template Dock, so Docks made later from the template
// match the migrated ones. The marker is written last: if a rewrite throws, the migration still
// counts as not done. A marker holding other text than "1" is run again and overwritten.
template <typename Rewrite>
void migrateOnce(AppConfig& config, std::string_view marker, Rewrite&& rewrite) {
    const auto found = config.preferences.find(std::string(marker));
    if (found != config.preferences.end() && found->second == migrationDone) return;
    for (auto& dock : config.docks) rewrite(dock);
    rewrite(config.defaults);
    config.preferences.insert_or_assign(std::string(marker), std::string(migrationDone));
}

}  // namespace

bool AppConfig::isRetiredWindowPreviewPreference(std::string_view key) {
    return std::find(retiredWindowPreviewPreferences.begin(), retiredWindowPreviewPreferences.end(), key) !=
           retiredWindowPreviewPreferences.end();
}

AppConfig::AppConfig(UuidGenerator& uuids) : defaults(DockConfig::defaultName(), uuids) {}

AppConfig AppConfig::starter(UuidGenerator& uuids) {
    // The template takes its id from the generator here, before the Dock and its items take
    // theirs; reordering these steps changes which id each one gets.
    AppConfig config(uuids);
    DockConfig dock("日常工作", uuids);
    const auto item = [&](ItemKind kind, std::string name, std::string target) {
        return DockItem(kind, std::move(name), std::move(target), ItemsMode::separate, uuids);
    };
    dock.items.push_back(item(ItemKind::finder, L("Finder"), ""));
    dock.items.push_back(
        item(ItemKind::app, "Safari", "/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app"));
    dock.items.push_back(item(ItemKind::app, "终端", "/System/Applications/Utilities/Terminal.app"));
    dock.items.push_back(item(ItemKind::divider, L("Separator"), ""));
    dock.items.push_back(item(ItemKind::runningApps, L("Open on this display"), ""));
    dock.items.push_back(item(ItemKind::trash, L("Trash"), ""));
    config.docks.push_back(std::move(dock));
    return config;
}

std::string AppConfig::uniqueDockName(std::string_view proposed) const {
    const std::string trimmed = unicode::trimmingWhitespaceAndNewlines(proposed);
    std::string base = trimmed.empty() ? DockConfig::defaultName() : trimmed;
    if (!trimmed.empty() && unicode::characterCount(base) > dockNameCharacters) {
        base = unicode::characterPrefix(base, dockNameCharacters);
    }
    // Names are compared exactly, so "Work" and "work" can stand side by side.
    const auto taken = [&](const std::string& name) {
        return std::any_of(docks.begin(), docks.end(), [&](const DockConfig& dock) { return dock.name == name; });
    };
    if (!taken(base)) return base;
    for (std::int64_t suffix = 2;; ++suffix) {
        // The suffix is added after the cut, so a taken name of 60 characters gives one of 62. The
        // search ends because the list of Docks is finite.
        std::string candidate = base + " " + decimal::formatInteger(suffix);
        if (!taken(candidate)) return candidate;
    }
}

std::optional<DockConfig> AppConfig::duplicateDock(const Uuid& dockID, UuidGenerator& uuids) const {
    const auto source =
        std::find_if(docks.begin(), docks.end(), [&](const DockConfig& dock) { return dock.id == dockID; });
    if (source == docks.end()) return std::nullopt;
    DockConfig copy = *source;
    // The Dock and its items get new ids, since lookups by id, like the one above, stop at the
    // first match. Display assignments, placements and the shortcut stay with the source.
    copy.id = uuids.next();
    copy.name = uniqueDockName(source->name + " " + L("Copy"));
    copy.displayIDs.clear();
    copy.screenPlacements.clear();
    copy.behavior.shortcutKey = -1;
    copy.behavior.shortcutLabel.clear();
    for (auto& item : copy.items) item.id = uuids.next();
    return copy;
}

bool AppConfig::bringWindowsToClickedDisplay() const {
    const auto found = preferences.find(std::string(bringWindowsKey));
    return found == preferences.end() || found->second != "false";
}

void AppConfig::setBringWindowsToClickedDisplay(bool on) {
    if (on) {
        // Erasing the key makes the getter fall back to on, so both directions agree without
        // storing "true".
        preferences.erase(std::string(bringWindowsKey));
    } else {
        preferences.insert_or_assign(std::string(bringWindowsKey), "false");
    }
}

void AppConfig::applyNativeAppearanceMigration() {
    migrateOnce(*this, PreferenceKeys::nativeAppearanceVersion,
                [](DockConfig& dock) { dock.style = DockStyle::native(dock.style); });
}

void AppConfig::applyNativeSpacingMigration() {
    migrateOnce(*this, PreferenceKeys::nativeSpacingVersion, [](DockConfig& dock) {
        // Without the marker, a spacing of 6 chosen after the migration would turn into 2 at the
        // next run. Other values are kept.
        if (dock.style.spacing == 6) dock.style.spacing = 2;
    });
}

void AppConfig::applyWorkAreaMigration() {
    migrateOnce(*this, PreferenceKeys::workAreaModeVersion, [](DockConfig& dock) {
        dock.setDisplayMode(dock.behavior.autoHide ? DockDisplayMode::automatic : DockDisplayMode::persistent);
    });
}

}  // namespace zavorovu
