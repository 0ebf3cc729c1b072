#pragma once

#include "VeskaDock/store/FileRecoveryReport.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veskadock {

// The store's side of folder-drop recovery: what its file-recovery report keeps of the
// replacement journal, and the calls through which the user settles kept replacements.
// Every call that changes the journal reads it afresh afterwards, so the store always
// publishes what is on disk.
class FileOperationRecovery {
public:
    using Recovery = zavorovu::FolderDropReplacement::Recovery;
    using Retained = zavorovu::FolderDropReplacement::Retained;

    // The lists behind the report's counts.
    struct Replacements {
        std::vector<Retained> retained;
        std::int64_t restored = 0;
        // Every text awaiting the user from all file recoveries; those of the
        // replacement journal begin with "替换：".
        std::vector<std::string> pending;

        // The pending texts and the replacements that did not complete.
        std::int64_t pendingItems() const;

        friend bool operator==(const Replacements&, const Replacements&) = default;
    };

    // The previous lists with the replacement part taken from a new recovery.
    static Replacements applying(const Replacements& previous, const Recovery& recovery);
    // The report with its replacement counts and pending count taken from the lists.
    static FileRecoveryReport summarizing(FileRecoveryReport report, const Replacements& replacements);

    // At start-up (after the copy and move recoveries) and when a folder drop ends:
    // sweeps leftover alias staging folders, then recovers replacements. Never throws.
    static Recovery recoverFolderDrops(const std::string& dataDirectory, const zavorovu::MoveContext& context);
    // What a settling call did: the journal as it is afterwards, whatever happened, and
    // the text of the failure that stopped the call (none when it succeeded or was
    // cancelled). Work done before a failure stays done. `warning` is the text of a
    // call that did its work but left something to check.
    struct Outcome {
        Recovery recovery;
        std::optional<std::string> failure;
        bool cancelled = false;
        std::optional<std::string> warning;
    };

    // Removes the records of reviewed replacements; their old versions stay.
    static Outcome acknowledge(const std::set<zavorovu::Uuid>& ids, const std::string& dataDirectory,
                               const zavorovu::MoveContext& context);
    // Puts the kept old version of a retained replacement back at its name; the item it
    // replaced becomes the backup of a new record, so it can be swapped back again.
    static Outcome restore(const Retained& replacement, const std::string& dataDirectory,
                           zavorovu::FileTransferControl* control, const zavorovu::MoveContext& context);
};

}  // namespace veskadock
