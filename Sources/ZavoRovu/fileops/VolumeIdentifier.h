#pragma once

#include "ZavoRovu/fileops/FileEngineContext.h"

#include <optional>
#include <string>

namespace zavorovu {

// Names the volume that holds a folder by something that survives a re-plug or a
// reboot, where device numbers do not.
class VolumeIdentifier {
public:
    virtual ~VolumeIdentifier() = default;

    // The volume's identifier for the folder at `path`, absent when there is none or it
    // cannot be read.
    virtual std::optional<std::string> volumeID(const std::string& path) = 0;

    // Linux: the file-system UUID of the block device whose number is the folder's
    // device (the links in /dev/disk/by-uuid), else "fsid:" and the statfs file-system
    // id in hexadecimal, which ext4, XFS and Btrfs derive from their UUID.
    static VolumeIdentifier& system();
};

// What the move engine runs with: the engine's context and the volume identifier.
struct MoveContext : FileEngineContext {
    MoveContext(FileSystem& fileSystem, UuidGenerator& uuids, VolumeIdentifier& volumes,
                FaultPoints* faultPoints = nullptr)
        : FileEngineContext(fileSystem, uuids, faultPoints), volumes(&volumes) {}

    VolumeIdentifier* volumes;
};

}  // namespace zavorovu
