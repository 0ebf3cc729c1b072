#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Keeps the store's Trash state in step with the freedesktop Trash: full while the "files"
// folder of the home Trash, or of any other volume's Trash, holds anything. The folders
// are read when the watch starts and again after each change of their entries, never in
// between. A home Trash not made yet is empty, and the nearest folder above it is watched
// until it comes. A home Trash that cannot be read shows empty and is read again after
// 3 s, the wait doubling to 60 s until it can; a folder that cannot be watched is read
// every 3 s instead. Another volume's Trash that cannot be read counts as empty. Main
// thread.
class DockTrashWatch {
public:
    // The other volumes' Trash folders there are now ("$topdir/.Trash-$uid" and
    // "$topdir/.Trash/$uid"), listed again at every read; none: the home Trash alone.
    using VolumeTrashes = std::function<std::vector<std::string>()>;

    // `trashFolder`: the home Trash itself, holding "files" and "info".
    DockTrashWatch(DockTrashState& state, zavorovu::FileSystem& fileSystem, platform::Scheduler& scheduler,
                   FolderChanges& changes, std::string trashFolder, VolumeTrashes volumeTrashes);
    DockTrashWatch(const DockTrashWatch&) = delete;
    DockTrashWatch& operator=(const DockTrashWatch&) = delete;

    // Follows the Trash (true) or stops and shows it empty (false); always starts afresh.
    void watch(bool on);

    // The folder of the home Trash watched now; none while off or once the Trash could not
    // be read.
    const std::optional<std::string>& watched() const { return watched_; }
    // The folders of the other volumes' Trashes watched now.
    std::vector<std::string> watchedVolumes() const;

    // Whether any entry of a Trash's "files" folder counts: anything but ".DS_Store" and
    // ".localized". None when it cannot be listed; the error's code in `error`.
    static std::optional<bool> holdsEntries(zavorovu::FileSystem& fileSystem, const std::string& files,
                                            int* error = nullptr);

private:
    // Whether the Trash holds anything, the folder that tells of the next change of the
    // home Trash, and those of the other volumes' Trashes; none when the home Trash
    // cannot be read.
    struct Reading {
        bool full = false;
        std::string folder;
        std::vector<std::string> volumes;
    };
    std::optional<Reading> read() const;
    void update();
    void follow(const std::string& folder);
    void followVolumes(const std::vector<std::string>& folders);
    void changeTold(std::uint64_t generation, bool volume);
    void readAgainAfter(double seconds);

public:
    static constexpr double firstRetry = 3, longestRetry = 60, pollInterval = 3;

private:
    DockTrashState& state_;
    zavorovu::FileSystem& fileSystem_;
    platform::Scheduler& scheduler_;
    FolderChanges& changes_;
    std::string trash_;
    VolumeTrashes volumeTrashes_;
    std::optional<std::string> watched_;
    std::map<std::string, platform::ScopedCancellable> volumeWatches_;
    platform::ScopedCancellable volumePoll_;
    // Counts the watches of the other volumes' Trashes, as `generation_` does the home one's.
    std::uint64_t volumeGeneration_ = 0;
    bool readPending_ = false;
    double retryDelay_ = firstRetry;
    platform::ScopedCancellable again_;
    // Counts the watches: each change is read only for the watch it came from.
    std::uint64_t generation_ = 0;
    std::shared_ptr<DockTrashWatch*> self_ = std::make_shared<DockTrashWatch*>(this);
};

}  // namespace veskadock
