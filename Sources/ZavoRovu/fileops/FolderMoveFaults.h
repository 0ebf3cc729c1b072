#pragma once

#include <string_view>

// The fault points of a move (FolderMove), in the order a move reaches them; see
// FaultPoints.h. Across volumes publishing passes the points of CrossVolumeMoveFaults.h
// instead of `published`; start-up recovery has its own (MoveRecoveryFaults.h).
namespace zavorovu::faults::folderMove {

// Begin: the journal is synced under its temporary name, then has its final name.
inline constexpr std::string_view journalTemporary = "move.journal-temporary";
inline constexpr std::string_view journalPublished = "move.journal-published";
inline constexpr std::string_view begun = "move.begun";
// Stage: renamed to the staging name (folders synced after), then checked.
inline constexpr std::string_view stageRenamed = "move.stage-renamed";
inline constexpr std::string_view staged = "move.staged";
// Within a volume: renamed to the target, the folders not yet synced.
inline constexpr std::string_view published = "move.published";
inline constexpr std::string_view publishedSynced = "move.published-synced";

// Restore (the error path and recovery): the notice of a kept copy is written (with
// the points of MoveRecoveryNoticesFaults.h), the item is renamed back, then the move
// is rolled back.
inline constexpr std::string_view noticePrepared = "move.notice-prepared";
inline constexpr std::string_view restored = "move.restored";
inline constexpr std::string_view rolledBack = "move.rolled-back";

// FolderMove::rename, the guarded rename that other operations use: renamed, the
// folders not yet synced.
inline constexpr std::string_view renamed = "move.renamed";

}  // namespace zavorovu::faults::folderMove
