/*
 * Turns the results of folder-drop recovery into the lists and counts the store reports, and runs
 * the user's decisions on kept replacements. A recovery result passes through applying, which
 * merges it into the previous lists, and then summarizing, which derives the counts from them.
 * Acknowledge and restore share one helper that captures how the call ended and then recovers
 * again, so their outcome carries a fresh result to merge.
 */
#include "VeskaDock/store/FileOperationRecovery.h"

#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAlias.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

#include <algorithm>
#include <functional>

namespace veskadock {

using zavorovu::FolderDropReplacement;

std::int64_t FileOperationRecovery::Replacements::pendingItems() const {
    // Completed replacements are kept in the list but not counted here. Two pending texts and
    // three retained replacements, one of them completed, give 2 + 2 = 4.
    const auto unfinished =
        std::count_if(retained.begin(), retained.end(), [](const Retained& r) { return !r.completed; });
    return static_cast<std::int64_t>(pending.size()) + static_cast<std::int64_t>(unfinished);
}

FileOperationRecovery::Replacements FileOperationRecovery::applying(const Replacements& previous,
                                                                    const Recovery& recovery) {
    const std::string prefix = zavorovu::L("替换：");
    Replacements next;
    next.retained = recovery.retained;
    next.restored = recovery.restored;
    // Texts with the replacement prefix come from an earlier recovery and are dropped, so repeated
    // recoveries do not pile up duplicates; the others keep their order. The same localized prefix
    // is used for matching here and for adding below.
    for (const auto& text : previous.pending)
        if (!text.starts_with(prefix)) next.pending.push_back(text);
    for (const auto& problem : recovery.problems) next.pending.push_back(prefix + problem);
    return next;
}

FileRecoveryReport FileOperationRecovery::summarizing(FileRecoveryReport report, const Replacements& replacements) {
    // Just these three counts are overwritten; the move and copy counts pass through as given.
    report.retainedReplacements = static_cast<std::int64_t>(replacements.retained.size());
    report.restoredReplacements = replacements.restored;
    report.pendingItems = replacements.pendingItems();
    return report;
}

FileOperationRecovery::Recovery FileOperationRecovery::recoverFolderDrops(const std::string& dataDirectory,
                                                                          const zavorovu::MoveContext& context) {
    const auto sweep = zavorovu::FolderDropAlias::sweep(dataDirectory, context);
    Recovery recovery = FolderDropReplacement::recover(dataDirectory, context);
    // The sweep's problems join those of the replacements, so applying gives them the same prefix
    // and replaces them together at the next recovery.
    recovery.problems.insert(recovery.problems.end(), sweep.problems.begin(), sweep.problems.end());
    return recovery;
}

namespace {

FileOperationRecovery::Outcome settling(const std::function<void()>& call, const std::string& dataDirectory,
                                        const zavorovu::MoveContext& context) {
    FileOperationRecovery::Outcome outcome;
    try {
        call();
    } catch (const zavorovu::CancellationError&) {
        // Handled apart from other exceptions, so a cancellation sets the flag and leaves the
        // failure text empty.
        outcome.cancelled = true;
    } catch (const std::exception& error) {
        outcome.failure = zavorovu::failureText(error);
    }
    // Stands after the handlers, not inside the try block, so it also runs when the call threw
    // partway and may have changed the journal.
    outcome.recovery = FolderDropReplacement::recover(dataDirectory, context);
    return outcome;
}

}  // namespace

FileOperationRecovery::Outcome FileOperationRecovery::acknowledge(const std::set<zavorovu::Uuid>& ids,
                                                                  const std::string& dataDirectory,
                                                                  const zavorovu::MoveContext& context) {
    return settling([&] { FolderDropReplacement::acknowledge(ids, dataDirectory, context); }, dataDirectory, context);
}

FileOperationRecovery::Outcome FileOperationRecovery::restore(const Retained& replacement,
                                                              const std::string& dataDirectory,
                                                              zavorovu::FileTransferControl* control,
                                                              const zavorovu::MoveContext& context) {
    // Kept outside the lambda because the helper's callback returns nothing. If the restore
    // throws, the assignment is never reached and the warning stays empty.
    std::optional<std::string> warning;
    Outcome outcome = settling(
        [&] {
            warning = FolderDropReplacement::restore(replacement.entry, dataDirectory, control, context).commitWarning;
        },
        dataDirectory, context);
    outcome.warning = std::move(warning);
    return outcome;
}

}  // namespace veskadock
