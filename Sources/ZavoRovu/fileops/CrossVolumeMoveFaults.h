#pragma once

#include <string_view>

// The fault points of publishing a move across volumes (FolderMove::copyForMove and
// completeCopiedMove), in the order they are reached; see FaultPoints.h. The move's
// own points come before and after (FolderMoveFaults.h).
namespace zavorovu::faults::crossVolumeMove {

// Copying: the staged item is digested, then copied under a journaled staging name
// (with the points of FolderCopyJournalFaults.h and the per-entry points of
// FolderTransferFaults.h), and the copy verified.
inline constexpr std::string_view copyDigested = "move.copy-digested";
inline constexpr std::string_view copied = "move.copied";
inline constexpr std::string_view copyVerified = "move.copy-verified";
// The copy receipt: synced under its temporary name, then published.
inline constexpr std::string_view receiptTemporary = "move.receipt-temporary";
inline constexpr std::string_view receiptPublished = "move.receipt-published";
// The copy has the target name, then its folder is synced and the staging name gone.
inline constexpr std::string_view copyPublished = "move.copy-published";
inline constexpr std::string_view copySettled = "move.copy-settled";

// Completing: once the copy is proven, the journal says the staged item is being
// deleted (temporary, then in place), and the staged item goes.
inline constexpr std::string_view beforeStageRemoved = "move.before-stage-removed";
inline constexpr std::string_view removalJournalTemporary = "move.removal-journal-temporary";
inline constexpr std::string_view removalJournaled = "move.removal-journaled";
inline constexpr std::string_view stageRemoved = "move.stage-removed";

}  // namespace zavorovu::faults::crossVolumeMove
