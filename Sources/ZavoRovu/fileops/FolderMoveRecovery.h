#pragma once

#include <optional>
#include <variant>

// What the start-up recovery of moves (FolderMove::recover) decides for one journal it
// has read and accepted, once it found the source folder to be the recorded one. The
// decision is pure and names what it needs to know next, so that a look that costs (a
// digest) or may fail (a receipt) is taken only where it decides something; the journal
// pass looks, and carries the decision out.
namespace zavorovu::moveRecovery {

// What holds the staging name.
enum class Staged { nothing, item, other };

struct JournalObservation {
    Staged staged = Staged::nothing;
    // The journal says the staged item is being deleted, its copy proven.
    bool removingStage = false;
    // Absent until looked at.
    std::optional<bool> itemAtSource;  // the item is at its source path
    std::optional<bool> itemAtTarget;  // the item is at its target, in the recorded folder
    std::optional<bool> hasReceipt;    // a receipt proves a copy at the target
    std::optional<bool> copyAtTarget;  // that copy is there, with the receipt's content

    friend bool operator==(const JournalObservation&, const JournalObservation&) = default;
};

enum class Look { itemAtSource, itemAtTarget, receipt, copyAtTarget };

enum class JournalAction {
    keepStagedChanged,     // something else has the staging name
    keepStagedUnproven,    // the staged item no longer matches a proven copy
    finishStageRemoval,    // the rest of the staged item goes, the move is confirmed
    rollBack,              // the staged item is renamed back to its source
    confirm,               // the move completed, or never left the source: the journal goes
    recordCopyAndConfirm,  // the item is back and its copy kept: a notice first, then confirm
    keepUnproven,          // neither place proves what happened
};

// The next thing to look at, or what to do.
using JournalStep = std::variant<Look, JournalAction>;

JournalStep decideJournal(const JournalObservation& seen);

}  // namespace zavorovu::moveRecovery
