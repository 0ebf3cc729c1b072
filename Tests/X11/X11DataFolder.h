#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {

// A configuration as the application would have saved it: migrated and validated.
inline zavorovu::AppConfig savedForm(zavorovu::AppConfig config) {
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

}  // namespace platform::test
