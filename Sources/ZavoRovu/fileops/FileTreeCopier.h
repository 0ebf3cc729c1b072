#pragma once

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;

// Copies one entry (a whole tree for a folder) to a new name that must not exist:
// folders, regular files (copy_file_range in chunks, read and write where the kernel
// refuses; only the data ranges, so that holes stay holes), symbolic links as links,
// named pipes as new pipes, with modes, owners where allowed, times and extended
// attributes including POSIX ACLs (a pipe: mode, owner and times). A socket or a device
// is refused by its path below the item. Entries of the tree that share an inode in the
// source share one in the copy, as with cp -a. Every source entry is opened through its
// parent's descriptor without following links and checked against what was listed.
// Between chunks it reports bytes to the control and stops once it is cancelled.
class FileTreeCopier {
public:
    FileTreeCopier(const FileEngineContext& context, FileTransferControl* control);
    ~FileTreeCopier();

    // Before copy(): the copier reads every file's bytes itself and digests them as it
    // writes them, and keeps what it read (source()), so that the source need not be
    // read once more to know what the copy should hold.
    void recordSource() { record_ = true; }
    const FileContentDigest::CopiedSource& source() const { return source_; }
    // Before copy(): every file and folder of the copy is synced once it is complete (a
    // folder once its entries are), on the sync thread while the next ones are copied
    // where the file system takes calls from another thread; copy() returns once all
    // of that is done. Entries are synced in batches: a few one by one, more by one
    // sync of the file system that holds the target folder. A large file is also synced
    // as it is copied, so that it is mostly on disk when it is complete.
    void synchronize() { synchronize_ = true; }

    // `expected`: the identity the source had when the copy was planned.
    void copy(int sourceDirectory, const std::string& sourceName, const FileEntryIdentity& expected,
              int targetDirectory, const std::string& targetName);

    // The identity of the top entry this copier created, once it exists.
    const std::optional<FileEntryIdentity>& created() const { return created_; }
    // Names of the extended attributes the destination refused to hold, each once, in
    // the order met; the copy lacks them.
    const std::vector<std::string>& omittedAttributes() const { return omitted_; }

    static constexpr std::size_t chunkBytes = 8 << 20;
    // A batch of syncs is handed over once it holds this many entries or bytes; one of
    // up to separateSyncs entries is synced entry by entry.
    static constexpr std::size_t syncBatchEntries = 1024;
    static constexpr std::int64_t syncBatchBytes = 64 << 20;
    static constexpr std::size_t separateSyncs = 8;

private:
    // `relative`: the entry's path below the item ("" for the item, "/sub/a" below it).
    void copyEntry(int sourceDirectory, const std::string& sourceName, const std::optional<FileEntryIdentity>& expected,
                   int targetDirectory, const std::string& targetName, const std::string& relative);
    // Links the name to the copy already made of the same source inode; false when there
    // is none or it cannot be linked, and the entry is then copied on its own.
    bool linkToEarlierCopy(const FileStatus& status, int targetDirectory, const std::string& targetName);
    void copyData(int source, int target);
    // Copies up to `length` bytes (all, when absent) from the current offsets; returns
    // how many, fewer only at the end of the source.
    std::int64_t copyRange(int source, int target, std::optional<std::int64_t> length);
    void countedWithoutData(std::int64_t bytes);
    // `source` < 0: no extended attributes to copy.
    void copyMetadata(const FileStatus& status, int source, int target);
    void chunkDone(std::size_t bytes);
    // Reads the source and the copy again as the copy goes, each on a thread of its
    // own, where the file has no holes.
    void trailBehind(const FileStatus& opened, int source, int sourceDirectory, const std::string& sourceName,
                     int target, int targetDirectory, const std::string& targetName);
    // The bytes of holes and of an extended end, as a reader sees them: zeros.
    void digestZeros(std::int64_t bytes);
    // Closes the descriptor of a complete file (of `bytes`) or folder; when
    // synchronizing, once it is synced with the others of its batch.
    void settle(FileDescriptor descriptor, std::int64_t bytes);
    // Has the sync thread sync the batch: each entry on its own when there are a few,
    // the file system that holds them when there are more.
    void handOverSyncs();
    // A descriptor of its own for the file being copied, which the sync thread syncs
    // as the copy goes; nothing where it cannot be opened as the same file.
    struct EarlySync {
        FileDescriptor file;
        std::atomic<bool> pending{false};
    };
    std::shared_ptr<EarlySync> earlySync(int target, int targetDirectory, const std::string& targetName);

    const FileEngineContext& context_;
    FileTransferControl* control_;
    std::optional<FileEntryIdentity> created_;
    std::vector<std::string> omitted_;
    int topDirectory_ = -1;
    std::string topSourceName_;
    std::string topTargetName_;
    struct EarlierCopy {
        std::string relative;
        FileEntryIdentity identity;
    };
    // Copies made of source inodes with more than one name, by source device and inode.
    std::map<std::pair<std::uint64_t, std::uint64_t>, EarlierCopy> earlierCopies_;
    std::vector<char> buffer_;
    bool kernelCopy_ = true;
    bool record_ = false;
    bool synchronize_ = false;
    FileContentDigest::CopiedSource source_;
    struct DataDigest;
    std::unique_ptr<DataDigest> data_;  // of the file being copied, when recording
    std::unique_ptr<class WorkerPool> syncing_;
    // The batch of complete entries not yet handed to syncing_: how many, their bytes
    // and the descriptors of the first few.
    std::size_t pendingEntries_ = 0;
    std::int64_t pendingBytes_ = 0;
    std::vector<FileDescriptor> held_;
    std::shared_ptr<EarlySync> early_;  // of the large file being copied
    std::int64_t earlyBytes_ = 0;       // copied since it was last handed to syncing_
    std::unique_ptr<class WorkerPool> hashing_;
    std::vector<std::vector<char>> ring_;
    uid_t user_;
    gid_t group_;
};

// A full disk or an exhausted quota as the user is told of it: a ConfigError naming
// the item copied and the folder it was copied into. Any other failure is rethrown as
// it is. Call it from a catch block only.
[[noreturn]] void rethrowNamingFullDisk(const std::string& item, const std::string& folder);

// Removes an entry and everything below it, each level opened without following links
// and re-verified on its descriptor; with `expected`, only when the entry still has
// that identity. Never follows a link out of the tree.
void removeTree(FileSystem& fileSystem, int directory, const std::string& name,
                const std::optional<FileEntryIdentity>& expected);

}  // namespace zavorovu
