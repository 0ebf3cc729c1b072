#pragma once

#include <string_view>

// The fault points of a replacement (FolderDropReplacement), in the order a
// replacement reaches them; see FaultPoints.h.
namespace zavorovu::faults::replacement {

// Begin: the record exists under its temporary name, locked and still empty; it is
// synced there, then published.
inline constexpr std::string_view recordCreated = "replace.record-created";
inline constexpr std::string_view recordTemporaryWritten = "replace.record-temporary-written";
inline constexpr std::string_view recordPublished = "replace.record-published";
inline constexpr std::string_view begun = "replace.begun";
// Stage: after the inner move's points (FolderMoveFaults.h).
inline constexpr std::string_view staged = "replace.staged";
// After the transfer's points (the move's, the copy's or the alias's).
inline constexpr std::string_view transferred = "replace.transferred";
// Complete: the completion is synced under its temporary name, published, and its
// folder synced.
inline constexpr std::string_view completionWritten = "replace.completion-written";
inline constexpr std::string_view completionPublished = "replace.completion-published";
inline constexpr std::string_view completed = "replace.completed";

// Putting the old entry back: after the move's points, the old entry is back and its
// folder synced, then the record pair goes, the completion first.
inline constexpr std::string_view restoreMoved = "replace.restore-moved";
inline constexpr std::string_view restoreSynced = "replace.restore-synced";
inline constexpr std::string_view completionRemoved = "replace.completion-removed";
inline constexpr std::string_view recordRemoved = "replace.record-removed";

// Swapping a kept version back: after its second move.
inline constexpr std::string_view restoreSwapped = "replace.restore-swapped";

}  // namespace zavorovu::faults::replacement
