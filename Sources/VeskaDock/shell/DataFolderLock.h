#pragma once

#include <memory>
#include <string>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// Keeps a data folder to one process: an advisory lock (flock) on a file in it, held for
// as long as the holder lives. The kernel lets it go with the process however that ends,
// and no program the process starts inherits it.
class DataFolderLock final {
public:
    static constexpr const char* fileName = "instance.lock";

    enum class Outcome {
        held,
        // Another holder has the folder.
        busy,
        // The folder or its lock file could not be made or locked.
        failed,
    };

    struct Attempt {
        Outcome outcome = Outcome::failed;
        // With `held` only.
        std::unique_ptr<DataFolderLock> lock;
        // With `failed` only: what went wrong.
        std::string problem;
    };

    // Makes the folder when it is missing and takes its lock without waiting.
    static Attempt take(const zavorovu::StorageFiles& files, const std::string& folder);

    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(zavorovu::FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

    zavorovu::FileDescriptor descriptor_;
};

}  // namespace veskadock
