#pragma once

#include <string_view>

// The fault points of the start-up recovery of moves (FolderMove::recover), in the
// order they are reached for one journal; see FaultPoints.h. Restoring passes the
// points of restore (FolderMoveFaults.h) between `beforeRestore` and `restored`.
namespace zavorovu::faults::moveRecovery {

// A staged item is put back, then its journal goes.
inline constexpr std::string_view beforeRestore = "recover.before-restore";
inline constexpr std::string_view restored = "recover.restored";
// A staged item whose deletion had begun after its copy was proven is deleted.
inline constexpr std::string_view beforeStageRemoved = "recover.before-stage-removed";
inline constexpr std::string_view stageRemoved = "recover.stage-removed";
// A move that is confirmed: before its journal goes.
inline constexpr std::string_view beforeFinish = "recover.before-finish";

}  // namespace zavorovu::faults::moveRecovery
