#pragma once

// What the start-up recovery of copies (FolderCopyJournal::recover) decides for one
// record it has read, from what it finds in the target folder. The decision is pure;
// recover looks at the disk and carries it out.
namespace zavorovu::copyRecovery {

// What holds the record's staging name.
enum class Staging {
    absent,
    present,
    // Changed before the record was written: not what the copy made, since the copy
    // makes its staging item only after the record and touches it at every step.
    olderThanRecord,
};

struct RecordObservation {
    // The folder is the one the record names. When it is not, the staging name is not
    // looked at.
    bool folderIsRecorded = true;
    Staging staging = Staging::absent;

    friend bool operator==(const RecordObservation&, const RecordObservation&) = default;
};

enum class RecordAction {
    keepChangedFolder,  // kept, nothing removed
    removeStaging,      // the interrupted copy's staging item goes, then the record
    removeRecord,       // the copy had finished or never began: the record goes
};

RecordAction decideRecord(const RecordObservation& seen);

}  // namespace zavorovu::copyRecovery
