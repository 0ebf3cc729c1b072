#pragma once

#include "Platform/Scheduler.h"
#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/shell/LaunchEnvironment.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/storage/StorageFiles.h"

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
    // machine's volumes and the wall clock, with the application's scheduler.
    static ApplicationEnvironment real(platform::Scheduler& scheduler);

    ExecutionMode mode() const { return ExecutionMode(launch); }
    // The files of the configuration, its backups and the diagnostic trail.
    zavorovu::StorageFiles storageFiles() const { return zavorovu::StorageFiles(fileSystem, uuids); }
    DockStoreEnvironment storeEnvironment() const {
        return DockStoreEnvironment{scheduler, clock, uuids, storageFiles(), mode().backgroundTest(), volumes};
    }
};

}  // namespace veskadock
