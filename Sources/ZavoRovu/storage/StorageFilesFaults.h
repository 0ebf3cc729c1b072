#pragma once

#include <string_view>

// The fault points of the storage's file writes (StorageFiles), in the order a write
// reaches them; see FaultPoints.h.
namespace zavorovu::faults::storageFiles {

// The bytes are in the new file, not yet synced.
inline constexpr std::string_view temporaryWritten = "storage.temporaryWritten";
// The file has its final name; its folder is not synced yet.
inline constexpr std::string_view renamed = "storage.renamed";

}  // namespace zavorovu::faults::storageFiles
