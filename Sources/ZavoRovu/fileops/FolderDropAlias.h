#pragma once

#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;

// An alias of a dropped item: a symbolic link to the item's absolute path, which file
// managers and open dialogs follow like the item itself. The link is made inside a
// hidden staging folder ".veskadock-alias-<UUID>" beside the target and published by a
// rename that never replaces, so the target name never shows a half-made alias and an
// entry that took the name meanwhile is never touched. A small locked record in
// "PendingAliases/" names the staging folder while it exists, so that one left by a
// crash is swept at the next start. The record is written under "<UUID>.tmp" and
// published whole, so a crash never leaves a torn one.
//
// Fault points: FolderDropAliasFaults.h.
class FolderDropAlias {
public:
    struct Sweep {
        int removed = 0;                    // staging folders (or records) of interrupted aliases cleaned up
        int active = 0;                     // records locked by an alias being made, left alone
        std::vector<std::string> problems;  // "<record>：<problem>"

        friend bool operator==(const Sweep&, const Sweep&) = default;
    };

    struct Result {
        std::string url;  // the alias
        // Set when the alias is in place but its folder could not be synced, so that a
        // crash may still take it away; its record then stays for the next start.
        std::optional<std::string> durabilityWarning;

        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr const char* stagingPrefix = ".veskadock-alias-";
    static constexpr std::size_t maximumRecordBytes = 4096;

    static std::string folder(const std::string& directory);  // "<directory>/PendingAliases"

    // Makes the alias at the free path `target`. The staging folder is gone on every
    // path that returns or throws.
    static Result make(const std::string& source, const FileEntrySnapshot& state, const std::string& target,
                       FileTransferControl* control, const std::string& directory, const MoveContext& context);

    // Removes the staging folders that interrupted aliases left, touching nothing but
    // the link the engine made in them; never throws.
    static Sweep sweep(const std::string& directory, const MoveContext& context);
};

}  // namespace zavorovu
