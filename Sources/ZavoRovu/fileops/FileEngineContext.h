#pragma once

#include "ZavoRovu/fileops/FaultPoints.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {

// What the file-operation engine is run with: the file system, the source of new
// UUIDs and the fault points (none in production). Whoever starts the engine chooses
// them all; there are no defaults to fall back on.
struct FileEngineContext {
    FileEngineContext(FileSystem& fileSystem, UuidGenerator& uuids, FaultPoints* faultPoints = nullptr)
        : fileSystem(&fileSystem), uuids(&uuids), faultPoints(faultPoints) {}

    FileSystem* fileSystem;
    UuidGenerator* uuids;
    FaultPoints* faultPoints;

    FileSystem& fs() const { return *fileSystem; }
    void reach(std::string_view point) const { faultPoint(faultPoints, point); }
};

}  // namespace zavorovu
