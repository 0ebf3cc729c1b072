#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <atomic>
#include <exception>
#include <map>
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

    // What a copy read of its source, entry by entry, by the path below the item ("" for
    // the item, "/sub/a" below it): the entry's stamp before it was read and, for a
    // regular file, the SHA-256 of the bytes copied.
    struct CopiedSource {
        struct Entry {
            std::string stamp;
            std::string data;
            // Of a file read again just behind the copy, through its own descriptors:
            // the source's bytes then, and the copy's with its stamp once complete.
            // Empty where that was not done.
            std::string reread;
            std::string copyData;
            std::string copyStamp;
        };
        std::map<std::string, Entry> entries;
    };

    struct Options {
        // Every file and folder read is fsynced as well.
        bool synchronize = false;
        // When given, the reading says whether the tree is, entry for entry, what the
        // copy read: the same entries, untouched since, with the same bytes.
        const CopiedSource* copied = nullptr;
        // When given for a copy: files whose bytes were read back as they were copied
        // and not touched since are not read again.
        const CopiedSource* written = nullptr;
        // Set by whoever runs this reading beside another that failed: it then ends
        // with Stopped.
        const std::atomic<bool>* stop = nullptr;
        // The stamps leave out the item's own change time (a rename changes it).
        bool stampsWithoutItemChange = false;
        // Files are read on a few threads where the file system takes that.
        bool spread = false;
    };
    struct Reading {
        Snapshot snapshot;
        // Of every entry's identity, size and times: unchanged while nothing is touched.
        std::string stamps;
        bool matchesCopied = true;
    };
    // Thrown by a reading that was stopped through Options::stop.
    struct Stopped : std::exception {
        const char* what() const noexcept override { return "stopped"; }
    };

    static constexpr std::size_t maximumEntries = 100000;
    static constexpr std::size_t maximumDepth = 256;

    // Refuses special files and trees that are too large or too deep, and refuses an
    // entry that changes while it is read. `control` is only polled for cancellation.
    // With `synchronize`, every file and folder read is fsynced as well.
    static Snapshot read(const std::string& path, const FileTransferControl* control, bool synchronize,
                         FileSystem& fileSystem);
    static Reading read(const std::string& path, const FileTransferControl* control, const Options& options,
                        FileSystem& fileSystem);
    // The stamps of a reading, from the status of each entry alone; refuses what read
    // refuses by its kind or number, so that it may stand in front of a copy.
    static std::string stamps(const std::string& path, bool withoutItemChange, const FileTransferControl* control,
                              FileSystem& fileSystem);
    // One entry's stamp as CopiedSource keeps it.
    static std::string stampOf(const FileStatus& status);

    // The same as if no entry had the extended attributes named in `leftOut`: what a
    // destination that refuses them can hold of the tree.
    static Snapshot readWithout(const std::string& path, const std::vector<std::string>& leftOut,
                                const FileTransferControl* control, FileSystem& fileSystem);
};

}  // namespace zavorovu
