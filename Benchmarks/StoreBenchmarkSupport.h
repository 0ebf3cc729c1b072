#pragma once

// A store as a launch finds it: its data folder holds `config` as the saved
// configuration, written by this version, so the store opens it without migrating.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace veskadock::bench {

inline std::unique_ptr<DockStore> storeOpening(const zavorovu::AppConfig& config, const std::string& root,
                                               platform::Scheduler& scheduler, zavorovu::UuidGenerator& uuids) {
    std::filesystem::create_directories(root + "/Backups");
    std::ofstream(root + "/config.json", std::ios::binary) << zavorovu::encodeAppConfig(config.validated());
    std::ofstream(root + "/Backups/last-application-version.txt", std::ios::binary) << DockStore::applicationVersion;
    return std::make_unique<DockStore>(
        DockStoreEnvironment{scheduler, BackupClock::system(), uuids,
                             zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                             zavorovu::VolumeIdentifier::system(), false},
        root);
}

}  // namespace veskadock::bench
