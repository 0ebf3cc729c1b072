#pragma once

#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include <optional>
#include <string>

namespace zavorovu {

class FileTransferControl;

// Copies one file or folder tree into a folder without ever overwriting anything and
// without leaving a half-written item under the user's name: the bytes go to a hidden
// staging item beside the target, which is published under the target name only when
// complete and synced (every file once written, on a thread of its own while the next
// is copied, every folder once its entries are), by a rename that never replaces; the
// folder is synced after it. With a recovery directory, a locked record in
// "PendingCopies/" covers the staging item for as long as the copy runs.
//
// Fault points: FolderTransferFaults.h.
class FolderTransfer {
public:
    struct Result {
        std::string path;  // where the copy was published
        // Set when the copy is in place but its folder could not be synced to disk: the
        // copy's record then stays, for the next start to confirm.
        std::optional<std::string> durabilityWarning;

        friend bool operator==(const Result&, const Result&) = default;
    };

    // Copies `source` to the full path `destination`.
    static Result copy(const std::string& source, const std::string& destination, FileTransferControl* control,
                       const std::optional<std::string>& recoveryDirectory,
                       const std::optional<std::string>& displayName, const MoveContext& context);
    // The same into `folder`, under the source's own name.
    static Result copyInto(const std::string& source, const std::string& folder, FileTransferControl* control,
                           const std::optional<std::string>& recoveryDirectory, const MoveContext& context);
};

}  // namespace zavorovu
