#pragma once

#include "ZavoRovu/fileops/VolumeIdentifier.h"

namespace zavorovu::test {

// The engine on this machine's own file system, with random UUIDs and the real volume
// identifiers: for tests that check what the real calls do.
inline MoveContext systemContext(FaultPoints* points = nullptr) {
    return MoveContext(FileSystem::system(), UuidGenerator::system(), VolumeIdentifier::system(), points);
}

}  // namespace zavorovu::test
