#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/fileops/FaultPoints.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {

// The file work of the configuration file, its backups and the diagnostic trail,
// by absolute path, over the file-system seam. Every persisted file is written to a
// temporary name in its own folder, synced, renamed into place and the folder synced.
// The UUIDs name temporary and kept files and fill ids that documents lack.
// Fault points: StorageFilesFaults.h.
class StorageFiles {
public:
    StorageFiles(FileSystem& fileSystem, UuidGenerator& uuids, FaultPoints* faults = nullptr)
        : fileSystem_(&fileSystem), uuids_(&uuids), faults_(faults) {}

    FileSystem& fileSystem() const { return *fileSystem_; }
    UuidGenerator& uuids() const { return *uuids_; }
    FaultPoints* faults() const { return faults_; }
    void reach(std::string_view point) const { faultPoint(faults_, point); }
    std::string newUuidText() const { return uuids_->next().text(); }

    // lstat: nothing when the path does not exist; other failures throw.
    std::optional<FileStatus> status(const std::string& path) const;
    // lstat that never throws: nothing on any failure.
    std::optional<FileStatus> statusIfAny(const std::string& path) const noexcept;

    // The permission bits of what `path` leads to, for copies that must be no more
    // permissive than their original; 0666 when nothing is there.
    mode_t permissions(const std::string& path) const;

    // The whole file, following a link as any reader would.
    std::string read(const std::string& path) const;
    // The same for a file that may not be there: std::nullopt where it is missing
    // (ENOENT); other failures throw as there.
    std::optional<std::string> readIfPresent(const std::string& path) const;
    // At most `limit` bytes; std::nullopt when the file holds more.
    std::optional<std::string> readAtMost(const std::string& path, std::size_t limit) const;
    // The same for a file that may not be there: std::nullopt also where it is missing
    // (ENOENT); other failures throw as there.
    std::optional<std::string> readAtMostIfPresent(const std::string& path, std::size_t limit) const;

    // mkdir -p, each new level 0777 less the umask and synced into its parent; an
    // existing folder, or a link to one, is no error.
    void makeDirectories(const std::string& path) const;

    // Atomically puts `bytes` at `path`, replacing what is there. The new file is never
    // more permissive than `mode`, nor than the file it replaces.
    void writeReplacing(const std::string& path, std::string_view bytes, mode_t mode = 0666) const;
    // Atomically puts `bytes` at `path`, which must not exist yet (EEXIST otherwise).
    void writeNew(const std::string& path, std::string_view bytes, mode_t mode = 0666) const;
    // Creates `path` exclusively, writes and syncs it; no rename.
    void writeExclusive(const std::string& path, std::string_view bytes, mode_t mode) const;
    // renameat2(RENAME_NOREPLACE), then syncs the folder of `to`.
    void moveNoReplace(const std::string& from, const std::string& to) const;

    // unlink(2) of one name; never follows a link or removes a folder.
    void remove(const std::string& path) const;
    void removeIgnoringErrors(const std::string& path) const noexcept;
    // A scratch folder and what it holds, never following a link; what cannot be removed
    // stays.
    void removeTreeIgnoringErrors(const std::string& path) const noexcept;

    // The names in a folder, one level, in the file system's order.
    std::vector<std::string> names(const std::string& folder) const;
    // The same for a folder that may not be there: std::nullopt where it is missing
    // (ENOENT); other failures throw as there.
    std::optional<std::vector<std::string>> namesIfPresent(const std::string& folder) const;

    void syncFolder(const std::string& folder) const;

private:
    std::string read(FileDescriptor& fd) const;
    std::optional<std::string> readAtMost(FileDescriptor& fd, std::size_t limit) const;
    std::vector<std::string> names(FileDescriptor& folder) const;
    void writeAtomically(const std::string& path, std::string_view bytes, mode_t mode, bool replace) const;

    FileSystem* fileSystem_;
    UuidGenerator* uuids_;
    FaultPoints* faults_;
};

}  // namespace zavorovu
