#pragma once

#include <cstdint>

namespace veskadock {

// What recovering the file operations interrupted by an earlier run found and did.
struct FileRecoveryReport {
    std::int64_t restoredMoves = 0;
    std::int64_t confirmedMoves = 0;
    std::int64_t cleanedCopies = 0;
    std::int64_t pendingItems = 0;
    std::int64_t retainedCopies = 0;
    std::int64_t pendingMoves = 0;
    std::int64_t retainedReplacements = 0;
    std::int64_t restoredReplacements = 0;

    friend bool operator==(const FileRecoveryReport&, const FileRecoveryReport&) = default;
};

}  // namespace veskadock
