#pragma once

#include "ZavoRovu/fileops/FaultPoints.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <exception>
#include <string>

namespace zavorovu {

// What the file-operation engine is run with: the file system, the source of new
// UUIDs and the fault points. The defaults are the real ones.
struct FileEngineContext {
    FileSystem* fileSystem = &FileSystem::system();
    UuidGenerator* uuids = &UuidGenerator::system();
    FaultPoints* faultPoints = nullptr;

    FileSystem& fs() const { return *fileSystem; }
    void reach(std::string_view point) const { faultPoint(faultPoints, point); }
};

// The text a recovery report shows for a failure: a ConfigError's message, or a fixed
// (locale-independent) description of an OS error.
std::string failureDescription(const std::exception& error);

}  // namespace zavorovu
