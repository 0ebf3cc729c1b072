#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;

// SHA-256 digests of a file or folder tree: `content` is shared by identical trees
// wherever they lie (relative names as bytes, types, permission bits, extended
// attributes with ACLs, file bytes, link targets); `sourceState` changes whenever any
// entry of this tree is touched (identity, size and times of every entry).
class FileContentDigest {
public:
    struct Snapshot {
        std::string content;      // 64 lower-case hexadecimal digits
        std::string sourceState;  // 64 lower-case hexadecimal digits
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    static constexpr std::size_t maximumEntries = 100000;
    static constexpr std::size_t maximumDepth = 256;

    // Refuses special files and trees that are too large or too deep, and refuses an
    // entry that changes while it is read. `control` is only polled for cancellation.
    // With `synchronize`, every file and folder read is fsynced as well.
    static Snapshot read(const std::string& path, const FileTransferControl* control, bool synchronize,
                         FileSystem& fileSystem);
    // The same as if no entry had the extended attributes named in `leftOut`: what a
    // destination that refuses them can hold of the tree.
    static Snapshot readWithout(const std::string& path, const std::vector<std::string>& leftOut,
                                const FileTransferControl* control, FileSystem& fileSystem);
};

}  // namespace zavorovu
