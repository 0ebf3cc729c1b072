#include "VeskaDock/drops/DockTrashWatch.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockTrashState.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {

namespace {

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DockTrashWatch::DockTrashWatch(DockTrashState& state, zavorovu::FileSystem& fileSystem, platform::Scheduler& scheduler,
                               FolderChanges& changes, std::string trashFolder, VolumeTrashes volumeTrashes)
    : state_(state),
      fileSystem_(fileSystem),
      scheduler_(scheduler),
      changes_(changes),
      trash_(std::move(trashFolder)),
      volumeTrashes_(std::move(volumeTrashes)) {}

void DockTrashWatch::watch(bool on) {
    state_.setTrashArtworkTask({});
    watched_.reset();
    readPending_ = false;
    ++generation_;
    followVolumes({});
    again_.cancel();
    retryDelay_ = firstRetry;
    state_.setTrashFull(false);
    state_.setTrashArtworkReadable(std::nullopt);
    if (!on || trash_.empty()) return;
    update();
}

std::vector<std::string> DockTrashWatch::watchedVolumes() const {
    std::vector<std::string> folders;
    for (const auto& [folder, watch] : volumeWatches_) folders.push_back(folder);
    return folders;
}

std::optional<bool> DockTrashWatch::holdsEntries(zavorovu::FileSystem& fileSystem, const std::string& files,
                                                 int* error) {
    try {
        const int fd = fileSystem.open(AT_FDCWD, files, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::optional<std::string> counted;
        try {
            // The first entry that counts is enough: a Trash of many entries is not read
            // through on the main thread.
            counted = fileSystem.firstEntry(
                fd, [](std::string_view name) { return name != ".DS_Store" && name != ".localized"; });
        } catch (...) {
            fileSystem.close(fd);
            throw;
        }
        fileSystem.close(fd);
        return counted.has_value();
    } catch (const std::system_error& failure) {
        if (error) *error = failure.code().value();
        return std::nullopt;
    }
}

std::optional<DockTrashWatch::Reading> DockTrashWatch::read() const {
    std::optional<Reading> reading;
    int error = 0;
    if (const auto full = holdsEntries(fileSystem_, trash_ + "/files", &error)) {
        reading = Reading{*full, trash_ + "/files", {}};
    } else {
        if (error != ENOENT) return std::nullopt;
        // No Trash yet: empty, and the nearest folder that is there tells when it comes.
        for (std::string folder = trash_; !folder.empty() && !reading; folder = parentOf(folder)) {
            try {
                if (!fileSystem_.status(AT_FDCWD, folder, 0).isDirectory()) return std::nullopt;
                reading = Reading{false, folder, {}};
            } catch (const std::system_error& failure) {
                if (failure.code().value() != ENOENT || folder == "/") return std::nullopt;
            }
        }
        if (!reading) return std::nullopt;
    }
    // Every other volume's Trash counts too: its "files" folder tells of its changes, or
    // the Trash itself until it has one.
    for (const std::string& volume : volumeTrashes_ ? volumeTrashes_() : std::vector<std::string>()) {
        if (volume == trash_) continue;
        const std::string files = volume + "/files";
        int missing = 0;
        if (const auto full = holdsEntries(fileSystem_, files, &missing)) {
            reading->full = reading->full || *full;
            reading->volumes.push_back(files);
        } else if (missing == ENOENT) {
            reading->volumes.push_back(volume);
        }
    }
    std::sort(reading->volumes.begin(), reading->volumes.end());
    reading->volumes.erase(std::unique(reading->volumes.begin(), reading->volumes.end()), reading->volumes.end());
    return reading;
}

void DockTrashWatch::update() {
    readPending_ = false;
    auto reading = read();
    // A folder made between the read and its watch tells of nothing: read again once the
    // watch stands, until the folder watched is the one the reading names.
    for (int depth = 0; reading && watched_ != reading->folder && depth < 8; ++depth) {
        follow(reading->folder);
        reading = read();
    }
    for (int depth = 0; reading && watchedVolumes() != reading->volumes && depth < 8; ++depth) {
        followVolumes(reading->volumes);
        reading = read();
    }
    state_.setTrashArtworkReadable(reading.has_value());
    if (!reading) {
        // A Trash that cannot be read shows empty, and is read again later, less often
        // each time it still cannot be.
        state_.setTrashArtworkTask({});
        watched_.reset();
        ++generation_;
        followVolumes({});
        if (state_.trashFull()) state_.setTrashFull(false);
        readAgainAfter(retryDelay_);
        retryDelay_ = std::min(retryDelay_ * 2, longestRetry);
        return;
    }
    retryDelay_ = firstRetry;
    if (state_.trashFull() != reading->full) state_.setTrashFull(reading->full);
}

void DockTrashWatch::readAgainAfter(double seconds) {
    const std::weak_ptr<DockTrashWatch*> weak = self_;
    const std::uint64_t generation = generation_;
    again_ = scheduler_.after(seconds, "dock.trash-read-again", [weak, generation] {
        auto self = weak.lock();
        if (self && (*self)->generation_ == generation) (*self)->update();
    });
}

void DockTrashWatch::changeTold(std::uint64_t generation, bool volume) {
    // Changes come in bursts (a folder put in the Trash, a Trash emptied): one read after
    // each. A change told by a watch given up since reads nothing.
    if ((volume ? volumeGeneration_ : generation_) != generation || readPending_) return;
    readPending_ = true;
    const std::weak_ptr<DockTrashWatch*> weak = self_;
    scheduler_.post("dock.trash-artwork", [weak, generation, volume] {
        auto self = weak.lock();
        if (self && (volume ? (*self)->volumeGeneration_ : (*self)->generation_) == generation && (*self)->readPending_)
            (*self)->update();
    });
}

void DockTrashWatch::follow(const std::string& folder) {
    const std::weak_ptr<DockTrashWatch*> weak = self_;
    const std::uint64_t generation = ++generation_;
    platform::Cancellable watch = changes_.watch(folder, [weak, generation] {
        if (auto self = weak.lock()) (*self)->changeTold(generation, false);
    });
    again_.cancel();
    // A folder that cannot be watched is read on a timer instead.
    if (!watch.isPending())
        again_ = scheduler_.every(pollInterval, "dock.trash-poll", [weak, generation] {
            auto self = weak.lock();
            if (self && (*self)->generation_ == generation) (*self)->update();
        });
    state_.setTrashArtworkTask(std::move(watch));
    watched_ = folder;
}

void DockTrashWatch::followVolumes(const std::vector<std::string>& folders) {
    if (watchedVolumes() == folders) return;
    volumeWatches_.clear();
    volumePoll_.cancel();
    const std::uint64_t generation = ++volumeGeneration_;
    const std::weak_ptr<DockTrashWatch*> weak = self_;
    bool unwatched = false;
    for (const std::string& folder : folders) {
        platform::Cancellable watch = changes_.watch(folder, [weak, generation] {
            if (auto self = weak.lock()) (*self)->changeTold(generation, true);
        });
        unwatched = unwatched || !watch.isPending();
        volumeWatches_.emplace(folder, std::move(watch));
    }
    if (unwatched)
        volumePoll_ = scheduler_.every(pollInterval, "dock.trash-volume-poll", [weak, generation] {
            auto self = weak.lock();
            if (self && (*self)->volumeGeneration_ == generation) (*self)->update();
        });
}

}  // namespace veskadock
