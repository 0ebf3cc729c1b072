#pragma once

#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include <functional>
#include <string>
#include <vector>

namespace zavorovu {

// A new archive of some items beside the first of them. It is written into a hidden
// staging folder ".veskadock-archive-<UUID>" in that folder and published under the
// first free name "<base>.zip", "<base> 2.zip", ... by a rename that never replaces, so
// the user never sees a half-written archive and no name that exists is ever taken. The
// items are only read. A small locked record in "PendingArchives/" names the staging
// folder while it exists, so that one left by a crash is swept at the next start.
//
// Fault points: FolderArchiveFaults.h.
class FolderArchive {
public:
    // Writes the archive of `items` (each at its top level under its own name) to the
    // new file `archive`; throws CancellationError when stopped, or the failure.
    using Writer = std::function<void(const std::vector<std::string>& items, const std::string& archive)>;

    struct Sweep {
        int removed = 0;                    // staging folders (or records) of interrupted archives cleaned up
        int active = 0;                     // records locked by an archive being written, left alone
        std::vector<std::string> problems;  // "<record>：<problem>"

        friend bool operator==(const Sweep&, const Sweep&) = default;
    };

    static constexpr const char* stagingPrefix = ".veskadock-archive-";
    static constexpr const char* archiveName = "Archive.zip";
    static constexpr std::size_t maximumRecordBytes = 4096;

    static std::string folder(const std::string& directory);  // "<directory>/PendingArchives"

    // The archive's base name: one item's name without its extension, else `several`.
    static std::string baseName(const std::vector<std::string>& items, const std::string& several);
    // The first name of "<base>.zip", "<base> 2.zip", "<base> 3.zip", ... free in `parent`.
    static std::string freeName(const std::string& parent, const std::string& base, FileSystem& fs);

    // Writes and publishes the archive of `items` (1 or more, all local paths) in the
    // folder of the first; returns its path. The staging folder and its record are gone
    // on every path that returns or throws, unless something other than the engine's
    // own file turned up inside the folder, which then stays for the user.
    static std::string make(const std::vector<std::string>& items, const std::string& base, const Writer& write,
                            const std::string& directory, const MoveContext& context);

    // Removes the staging folders that interrupted archives left, with the partial
    // archive in them and nothing else; never throws.
    static Sweep sweep(const std::string& directory, const MoveContext& context);
};

}  // namespace zavorovu
