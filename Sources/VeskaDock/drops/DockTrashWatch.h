#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"

namespace platform {
class Scheduler;
}

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockTrashState;

// Tells when the entries of a folder change. Main thread.
class FolderChanges {
public:
    virtual ~FolderChanges() = default;
    // `changed` runs on the main thread after entries of `folder` came or went (or the
    // folder itself went), until the handle is cancelled. A folder that cannot be watched
    // gives a handle that is not pending.
    virtual platform::Cancellable watch(const std::string& folder, std::function<void()> changed) = 0;
};

// Keeps the store's Trash state in step with the freedesktop home Trash: full while its
// "files" folder holds anything. The folder is read when the watch starts and again after
// each change of its entries, never in between. A Trash not made yet is empty, and the
// nearest folder above it is watched until it comes. A Trash that cannot be read shows
// empty and is read again after 3 s, the wait doubling to 60 s until it can; a folder
// that cannot be watched is read every 3 s instead. Main thread.
class DockTrashWatch {
public:
    // `trashFolder`: the Trash itself, holding "files" and "info".
    DockTrashWatch(DockTrashState& state, zavorovu::FileSystem& fileSystem, platform::Scheduler& scheduler,
                   FolderChanges& changes, std::string trashFolder);
    DockTrashWatch(const DockTrashWatch&) = delete;
    DockTrashWatch& operator=(const DockTrashWatch&) = delete;

    // Follows the Trash (true) or stops and shows it empty (false); always starts afresh.
    void watch(bool on);

    // The folder watched now; none while off or once the Trash could not be read.
    const std::optional<std::string>& watched() const { return watched_; }

private:
    // Whether the Trash holds anything, and the folder that tells of the next change;
    // none when it cannot be read.
    struct Reading {
        bool full = false;
        std::string folder;
    };
    std::optional<Reading> read() const;
    void update();
    void follow(const std::string& folder);
    void readAgainAfter(double seconds);

public:
    static constexpr double firstRetry = 3, longestRetry = 60, pollInterval = 3;

private:
    DockTrashState& state_;
    zavorovu::FileSystem& fileSystem_;
    platform::Scheduler& scheduler_;
    FolderChanges& changes_;
    std::string trash_;
    std::optional<std::string> watched_;
    bool readPending_ = false;
    double retryDelay_ = firstRetry;
    platform::ScopedCancellable again_;
    // Counts the watches: each change is read only for the watch it came from.
    std::uint64_t generation_ = 0;
    std::shared_ptr<DockTrashWatch*> self_ = std::make_shared<DockTrashWatch*>(this);
};

}  // namespace veskadock
