#include "VeskaDock/drops/DockTrashWatch.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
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
                               FolderChanges& changes, std::string trashFolder)
    : state_(state),
      fileSystem_(fileSystem),
      scheduler_(scheduler),
      changes_(changes),
      trash_(std::move(trashFolder)) {}

void DockTrashWatch::watch(bool on) {
    state_.setTrashArtworkTask({});
    watched_.reset();
    readPending_ = false;
    ++generation_;
    again_.cancel();
    retryDelay_ = firstRetry;
    state_.setTrashFull(false);
    state_.setTrashArtworkReadable(std::nullopt);
    if (!on || trash_.empty()) return;
    update();
}

std::optional<DockTrashWatch::Reading> DockTrashWatch::read() const {
    const std::string files = trash_ + "/files";
    try {
        const int fd = fileSystem_.open(AT_FDCWD, files, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<std::string> names;
        try {
            names = fileSystem_.listDirectory(fd);
        } catch (...) {
            fileSystem_.close(fd);
            throw;
        }
        fileSystem_.close(fd);
        const bool full = std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name != "." && name != ".." && name != ".DS_Store" && name != ".localized";
        });
        return Reading{full, files};
    } catch (const std::system_error& error) {
        if (error.code().value() != ENOENT) return std::nullopt;
    }
    // No Trash yet: empty, and the nearest folder that is there tells when it comes.
    for (std::string folder = trash_; !folder.empty(); folder = parentOf(folder)) {
        try {
            if (fileSystem_.status(AT_FDCWD, folder, 0).isDirectory()) return Reading{false, folder};
            return std::nullopt;
        } catch (const std::system_error& error) {
            if (error.code().value() != ENOENT || folder == "/") return std::nullopt;
        }
    }
    return std::nullopt;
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
    state_.setTrashArtworkReadable(reading.has_value());
    if (!reading) {
        // A Trash that cannot be read shows empty, and is read again later, less often
        // each time it still cannot be.
        state_.setTrashArtworkTask({});
        watched_.reset();
        ++generation_;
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

void DockTrashWatch::follow(const std::string& folder) {
    const std::weak_ptr<DockTrashWatch*> weak = self_;
    const std::uint64_t generation = ++generation_;
    // Changes come in bursts (a folder put in the Trash, a Trash emptied): one read after
    // each. A change told by a watch given up since reads nothing.
    platform::Cancellable watch = changes_.watch(folder, [weak, generation] {
        auto self = weak.lock();
        if (!self || (*self)->generation_ != generation || (*self)->readPending_) return;
        (*self)->readPending_ = true;
        (*self)->scheduler_.post("dock.trash-artwork", [weak, generation] {
            auto self = weak.lock();
            if (self && (*self)->generation_ == generation && (*self)->readPending_) (*self)->update();
        });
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

}  // namespace veskadock
