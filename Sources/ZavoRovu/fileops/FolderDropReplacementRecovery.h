#pragma once

#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include <optional>

// What the recovery of replacements (FolderDropReplacement::recover) decides for one
// record it has read and accepted, from what it finds on disk. The decision is pure;
// recover looks at the disk and carries it out.
namespace zavorovu::replacementRecovery {

struct RecordObservation {
    Uuid id;                // the record's
    FileEntryIdentity old;  // what the record says the old entry is
    // The folder is the one the record names. When it is not, nothing else is looked
    // at: no name in another folder means what the record says.
    bool folderIsRecorded = true;
    std::optional<FileEntryIdentity> backup;  // what holds the backup name, if anything
    std::optional<FileEntryIdentity> target;  // what holds the target name, if anything
    std::optional<FolderDropReplacement::Completion> completion;

    friend bool operator==(const RecordObservation&, const RecordObservation&) = default;
};

enum class RecordAction {
    folderChanged,            // kept, reported as a changed destination
    removeRecord,             // the old entry never left its name: the records go
    putOldBack,               // the old entry is aside and its name free: it goes back
    retainUnsettled,          // kept: no state recovery may repair
    retainCompleted,          // kept: a completed replacement awaiting review
    retainForeignCompletion,  // kept: the completion belongs to another record
    retainChanged,            // kept: completed, but an item moved or changed since
};

RecordAction decideRecord(const RecordObservation& seen);

}  // namespace zavorovu::replacementRecovery
