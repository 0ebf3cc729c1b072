#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace platform::test {

// A configuration as the application would have saved it: migrated and validated, and
// past the switcher's one-time tip, which would otherwise come over the bottom Dock two
// seconds after the start, in the middle of whatever a test does there.
inline zavorovu::AppConfig savedForm(zavorovu::AppConfig config) {
    config.preferences.try_emplace(std::string(zavorovu::PreferenceKeys::displaySwitcherCoachShown), "1");
    config.applyNativeAppearanceMigration();
    config.applyNativeSpacingMigration();
    config.applyWorkAreaMigration();
    return config.validated();
}

// A data folder the application starts from as its own: the configuration, and the
// version marker that keeps a first start of this version from taking an upgrade backup.
inline void writeDataFolder(const std::string& folder, const zavorovu::AppConfig& config) {
    std::filesystem::create_directories(folder + "/Backups");
    std::ofstream(folder + "/config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
    std::ofstream(folder + "/Backups/last-application-version.txt", std::ios::binary)
        << veskadock::DockStore::applicationVersion;
}

// Turns "Minimize windows into application icon" on in the data folder's own preferences:
// a minimized window then stays behind its application's icon and gets no tile of its own.
inline void minimizeIntoApplications(const std::string& folder) {
    std::filesystem::create_directories(folder + "/Preferences");
    std::ofstream(folder + "/Preferences/windows.plist", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>minimize-to-application</key><true/></dict></plist>\n";
}

}  // namespace platform::test
