#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/ItemsMode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// The whole user configuration: the Docks, how they share items, the template for new
// Docks, a few application-wide settings and the open map of further settings.
struct AppConfig {
    std::int64_t version = 1;
    std::vector<DockConfig> docks;
    ItemsMode itemsMode = ItemsMode::separate;
    DockConfig defaults;  // the template for new Docks
    bool launchAtLogin = false;
    bool reduceMotion = false;
    double samplingInterval = 2.0;
    std::int64_t shortcutKeyCode = 2;  // -1: no key
    std::map<std::string, std::string> preferences;

    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t maximumDocks = 128;
    static constexpr std::size_t maximumPreferences = 128;
    static constexpr std::size_t maximumPreferenceCharacters = 20000;
    static constexpr std::size_t dockNameCharacters = 60;

    // Preference keys that validation removes; nothing reads them any more.
    static constexpr std::array<std::string_view, 15> retiredWindowPreviewPreferences{
        "previewLabels", "previewCompact", "previewMinimized", "previewHidden",       "previewQuality",
        "previewAspect", "previewRows",    "previewControls",  "previewDismissDelay", "previewOtherSpaces",
        "previewSort",   "previewColumns", "previewWidth",     "previewExcluded",     "previewTitleFilter",
    };
    static bool isRetiredWindowPreviewPreference(std::string_view key);

    // A record of defaults only: no Docks and a template Dock with the nil id; used by
    // decoders, which read or make the template later.
    AppConfig() = default;
    // The empty configuration: no Docks and a new template Dock.
    explicit AppConfig(UuidGenerator& uuids);

    // The first-run configuration: one Dock with six items.
    static AppConfig starter(UuidGenerator& uuids);

    // The repaired copy, or the first ConfigError of the checks, in their fixed order.
    AppConfig validated() const&;
    AppConfig validated() &&;

    // A name that no Dock has: the trimmed proposal (the default name when empty) cut
    // to 60 characters, followed by " 2", " 3", ... while taken.
    std::string uniqueDockName(std::string_view proposed) const;

    // A copy of the Dock with that id, ready to be added; none for an unknown id.
    std::optional<DockConfig> duplicateDock(const Uuid& dockID, UuidGenerator& uuids) const;

    // Off only when the preference holds exactly "false"; on is stored as no key.
    bool bringWindowsToClickedDisplay() const;
    void setBringWindowsToClickedDisplay(bool on);

    // One-time migrations; each runs unless its marker preference holds "1", then
    // writes the marker.
    void applyNativeAppearanceMigration();
    void applyNativeSpacingMigration();
    void applyWorkAreaMigration();

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

}  // namespace zavorovu
