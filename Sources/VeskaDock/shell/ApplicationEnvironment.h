#pragma once

#include "Platform/Scheduler.h"
#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/shell/LaunchEnvironment.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/storage/StorageFiles.h"

#include <optional>
#include <string>

namespace veskadock {

// What the application runs against in place of the operating system: built once at
// start-up and handed to each subsystem as it joins, which takes from it the seams it
// needs, so that no code below reaches the real ones. A test builds its own.
struct ApplicationEnvironment {
    const LaunchEnvironment& launch;
    zavorovu::FileSystem& fileSystem;
    zavorovu::UuidGenerator& uuids;
    zavorovu::VolumeIdentifier& volumes;
    platform::Scheduler& scheduler;
    const BackupClock& clock;

    // The process's own: how it was started, the real file system, random UUIDs, the
    // machine's volumes and the wall clock, with the application's scheduler. The only
    // place that reaches them.
    static ApplicationEnvironment real(platform::Scheduler& scheduler);
    // How the process was started, read once at the first call.
    static const LaunchEnvironment& processLaunch();

    ExecutionMode mode() const { return ExecutionMode(launch); }
    // The data directory the launch chose, with the folder name the bundle gives (the
    // default name without one); the store's directory.
    std::string dataDirectory(const std::optional<std::string>& folderName) const {
        return ProductIdentity::dataDirectory(launch, folderName);
    }
    // The files of the configuration, its backups and the diagnostic trail.
    zavorovu::StorageFiles storageFiles() const { return zavorovu::StorageFiles(fileSystem, uuids); }
    DockStoreEnvironment storeEnvironment() const {
        return DockStoreEnvironment{scheduler, clock, uuids, storageFiles(), volumes, mode().backgroundTest()};
    }
};

}  // namespace veskadock
