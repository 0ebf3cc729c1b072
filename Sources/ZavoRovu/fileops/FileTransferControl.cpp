/*
 * Holds the progress of one copy task as a single snapshot plus a cancel flag, both guarded by one
 * mutex. The worker first calls prepare(), which walks the items to estimate their bytes, then
 * reports names, bytes and phases as it goes. Those changes pass through update(), which decides
 * whether the receiver hears of them. cancel() only sets the flag; the worker stops when it next
 * reaches checkCancellation(), which throws.
 */
#include "ZavoRovu/fileops/FileTransferControl.h"

#include "ZavoRovu/fileops/FilePaths.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <limits>

namespace zavorovu {

namespace {

// Indexed by the value of Phase, so the order must match the enum: a phase added or moved there
// must be added or moved here.
constexpr std::array<std::string_view, 7> phaseNames = {"waiting",   "preparing",  "copying",         "verifying",
                                                        "finishing", "cancelling", "waitingForChoice"};

// Walks what lies below a folder, depth first, links not followed.
class Estimate {
public:
    Estimate(const FileTransferControl* control, FileSystem& fileSystem) : control_(control), fs_(fileSystem) {}

    // False when the walk must stop with no estimate.
    bool visit(int directory, const std::string& name, bool topLevel) {
        if (control_ != nullptr) control_->checkCancellation();
        // Counts files, links and folders alike, across all items, since one Estimate serves the
        // whole list.
        if (++visited_ > 100000) return false;
        FileStatus status;
        try {
            status = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        } catch (const std::system_error&) {
            // One unreadable entry makes result() empty, though its siblings are still visited.
            complete_ = false;
            return true;
        }
        if (status.isRegular()) {
            // Compares with the room left, because the sum itself could overflow, which is
            // undefined for signed integers.
            if (status.size > 0 && total_ > std::numeric_limits<std::int64_t>::max() - status.size) return false;
            total_ += std::max<std::int64_t>(status.size, 0);
        }
        if (!status.isDirectory()) return true;
        std::vector<std::string> names;
        FileDescriptor folder;
        try {
            folder = openFile(fs_, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            names = fs_.listDirectory(folder.get());
        } catch (const std::system_error&) {
            // An empty descriptor means the open failed; if only the listing failed, the folder is
            // already open here.
            if (topLevel && !folder) return false;  // the walk could not start
            complete_ = false;
            return true;
        }
        // Children are looked up through the open folder, so each level of depth holds one
        // descriptor until its subtree is done.
        for (const auto& child : names)
            if (!visit(folder.get(), child, false)) return false;
        return true;
    }

    std::optional<std::int64_t> result() const { return complete_ ? std::optional(total_) : std::nullopt; }

private:
    const FileTransferControl* control_;
    FileSystem& fs_;
    std::int64_t total_ = 0;
    std::size_t visited_ = 0;
    bool complete_ = true;
};

}  // namespace

std::string_view phaseName(FileTransferControl::Phase phase) { return phaseNames[static_cast<std::size_t>(phase)]; }

std::optional<FileTransferControl::Phase> phaseNamed(std::string_view name) {
    for (std::size_t i = 0; i < phaseNames.size(); ++i)
        if (phaseNames[i] == name) return static_cast<FileTransferControl::Phase>(i);
    return std::nullopt;
}

std::optional<double> FileTransferControl::Snapshot::fraction() const {
    if (phase != Phase::copying || !totalBytes || *totalBytes <= 0) return std::nullopt;
    const double value = static_cast<double>(copiedBytes) / static_cast<double>(*totalBytes);
    // Held below 1 even when all bytes are copied: 500 of 1000 gives 0.5, 1000 of 1000 gives 0.99.
    return std::min(std::max(value, 0.0), 0.99);
}

// Minus infinity makes the first update count as overdue, whatever the clock says.
FileTransferControl::FileTransferControl(Receive receive, Uptime uptime)
    : lastReport_(-std::numeric_limits<double>::infinity()), receive_(std::move(receive)), uptime_(std::move(uptime)) {}

FileTransferControl::Snapshot FileTransferControl::snapshot() const {
    std::lock_guard guard(lock_);
    return value_;
}

bool FileTransferControl::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void FileTransferControl::checkCancellation() const {
    if (isCancelled()) throw CancellationError();
}

void FileTransferControl::cancel() {
    Snapshot copy;
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
        value_.phase = Phase::cancelling;
        copy = value_;
    }
    // Called after the lock is released: the mutex is not recursive, so a receiver asking for
    // snapshot() would otherwise deadlock.
    if (receive_) receive_(copy);
}

// Both `change` and the clock run under the lock, so neither may call back into this object.
void FileTransferControl::update(bool force, const std::function<void(Snapshot&)>& change) {
    std::optional<Snapshot> report;
    {
        std::lock_guard guard(lock_);
        change(value_);
        // A worker may pass its check just before cancel() and then set another phase; the flag
        // wins over it.
        if (cancelled_) value_.phase = Phase::cancelling;
        const double now = uptime_ ? uptime_() : 0.0;
        // After a report at 5.0 s, bytes copied at 5.05 s are stored but not sent, and an update
        // at 5.2 s sends the sum. The first bytes go out at once.
        if (force || (reportedBytes_ == 0 && value_.copiedBytes > 0) || now - lastReport_ >= 0.1) {
            report = value_;
            lastReport_ = now;
            reportedBytes_ = value_.copiedBytes;
        }
    }
    if (report && receive_) receive_(*report);
}

void FileTransferControl::prepare(const std::vector<std::string>& items, FileSystem& fileSystem) {
    checkCancellation();
    const int count = static_cast<int>(items.size());
    update(true, [&](Snapshot& value) {
        value.phase = Phase::preparing;
        value.totalItems = count;
    });
    const auto estimate = estimatedBytes(items, this, fileSystem);
    // The flag may have been set after the walk looked at its last entry.
    checkCancellation();
    update(true, [&](Snapshot& value) {
        value.totalBytes = estimate;
        value.phase = Phase::copying;
    });
}

void FileTransferControl::begin(std::string_view item, const std::optional<std::string>& displayName) {
    checkCancellation();
    const std::string name = displayName ? *displayName : paths::lastComponent(paths::trimmed(item));
    update(true, [&](Snapshot& value) {
        value.currentName = name;
        value.phase = Phase::copying;
    });
}

void FileTransferControl::copied(std::int64_t bytes) {
    if (bytes <= 0) return;
    update(false, [&](Snapshot& value) {
        const auto room = std::numeric_limits<std::int64_t>::max() - value.copiedBytes;
        value.copiedBytes = bytes > room ? std::numeric_limits<std::int64_t>::max() : value.copiedBytes + bytes;
        // The estimate proved too low, so it is dropped: with a total of 100, going from 90 to 110
        // leaves no total, and fraction() then gives nothing.
        if (value.totalBytes && *value.totalBytes < value.copiedBytes) value.totalBytes.reset();
    });
}

void FileTransferControl::completeItem() {
    update(true, [](Snapshot& value) { ++value.completedItems; });
}

void FileTransferControl::verifying(std::string_view name) {
    update(true, [&](Snapshot& value) {
        value.currentName = std::string(name);
        value.phase = Phase::verifying;
    });
}

void FileTransferControl::waitingForChoice(std::string_view name) {
    update(true, [&](Snapshot& value) {
        value.currentName = std::string(name);
        value.phase = Phase::waitingForChoice;
    });
}

void FileTransferControl::finishing() {
    update(true, [](Snapshot& value) { value.phase = Phase::finishing; });
}

std::optional<std::int64_t> FileTransferControl::estimatedBytes(const std::vector<std::string>& items,
                                                                const FileTransferControl* control,
                                                                FileSystem& fileSystem) {
    Estimate estimate(control, fileSystem);
    // Relative paths start at the working directory. An empty list gives 0, not an absent
    // estimate.
    for (const auto& item : items)
        if (!estimate.visit(AT_FDCWD, item, true)) return std::nullopt;
    return estimate.result();
}

}  // namespace zavorovu
