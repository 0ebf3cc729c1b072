#pragma once

#include "ZavoRovu/fileops/FaultPoints.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <exception>
#include <string>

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

// The text a recovery report shows for a failure: a ConfigError's message, or a fixed
// (locale-independent) description of an OS error.
std::string failureDescription(const std::exception& error);

}  // namespace zavorovu
