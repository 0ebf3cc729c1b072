/*
 * Checks which action is chosen for a replacement record from what is found on disk, without
 * touching any files. Each case fills a RecordObservation by hand with identities for the
 * set-aside entry and the target name, plus an optional completion, and passes it to decideRecord.
 * Anything that does not clearly match a known stage must lead to an action that keeps the record.
 */
#include "ZavoRovu/fileops/FolderDropReplacementRecovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zavorovu {
namespace {

using replacementRecovery::RecordAction;
using replacementRecovery::RecordObservation;

// Device and type are the same for all, so two identities differ by inode alone.
FileEntryIdentity identity(std::uint64_t inode) {
    FileEntryIdentity result;
    result.device = 1;
    result.inode = inode;
    result.type = 0100000;
    return result;
}

const Uuid recordId = *Uuid::parse("00000000-0000-0000-0000-000000000001");
const Uuid otherId = *Uuid::parse("00000000-0000-0000-0000-000000000002");
// Three roles: the entry that was replaced, the item put in its place, and something that is
// neither of them.
const FileEntryIdentity oldItem = identity(10);
const FileEntryIdentity placedItem = identity(20);
const FileEntryIdentity strangerItem = identity(30);

TEST(FolderDropReplacementRecovery, DecidesEveryStateOfARecord) {
    using Found = std::optional<FileEntryIdentity>;
    using Completion = std::optional<FolderDropReplacement::Completion>;
    const Found none;
    const Completion noCompletion;
    const Completion completed = FolderDropReplacement::Completion{recordId, placedItem};
    // Names the same placed item as the matching completion, so the id alone marks it as belonging
    // to another record.
    const Completion foreign = FolderDropReplacement::Completion{otherId, placedItem};
    struct Case {
        const char* name;
        bool folderIsRecorded;
        Found backup;
        Found target;
        Completion completion;
        RecordAction action;
    };
    // A changed folder outranks everything, even a matching completion, and a foreign completion
    // outranks what is at the target. The record is removed in one state, with nothing aside and
    // inode 10 still at its name. The old entry is put back in one state, with inode 10 aside and
    // the name free. If inode 10 is in both places, the record is retained as unsettled.
    const std::vector<Case> cases{
        {"another folder has the path", false, oldItem, none, noCompletion, RecordAction::folderChanged},
        {"another folder, even completed", false, oldItem, placedItem, completed, RecordAction::folderChanged},
        {"begun: the old entry never left", true, none, oldItem, noCompletion, RecordAction::removeRecord},
        {"neither item anywhere", true, none, none, noCompletion, RecordAction::retainUnsettled},
        {"something else at the name, nothing aside", true, none, strangerItem, noCompletion,
         RecordAction::retainUnsettled},
        {"staged: the old entry aside, its name free", true, oldItem, none, noCompletion, RecordAction::putOldBack},
        {"placed but not completed", true, oldItem, placedItem, noCompletion, RecordAction::retainUnsettled},
        {"the old entry aside and at its name", true, oldItem, oldItem, noCompletion, RecordAction::retainUnsettled},
        {"something else aside, the name free", true, strangerItem, none, noCompletion, RecordAction::retainUnsettled},
        {"something else aside, the old entry at its name", true, strangerItem, oldItem, noCompletion,
         RecordAction::retainUnsettled},
        {"completed, both in place", true, oldItem, placedItem, completed, RecordAction::retainCompleted},
        {"completed, the new item gone", true, oldItem, none, completed, RecordAction::retainChanged},
        {"completed, the new item replaced", true, oldItem, strangerItem, completed, RecordAction::retainChanged},
        {"completed, the old version gone", true, none, placedItem, completed, RecordAction::retainChanged},
        {"completed, the old version replaced", true, strangerItem, placedItem, completed, RecordAction::retainChanged},
        {"completed and put back by hand", true, none, oldItem, completed, RecordAction::retainChanged},
        {"a completion of another record", true, oldItem, placedItem, foreign, RecordAction::retainForeignCompletion},
        {"a completion of another record, the name free", true, oldItem, none, foreign,
         RecordAction::retainForeignCompletion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordObservation seen;
        // The id and the old entry are the recorded side and stay fixed; the cases vary what is
        // observed.
        seen.id = recordId;
        seen.old = oldItem;
        seen.folderIsRecorded = c.folderIsRecorded;
        seen.backup = c.backup;
        seen.target = c.target;
        seen.completion = c.completion;
        EXPECT_EQ(replacementRecovery::decideRecord(seen), c.action);
    }
}

}  // namespace
}  // namespace zavorovu
