#pragma once

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Cancellation.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// The progress and cancellation channel of one file task, shared by the worker that
// runs the task and whoever shows or cancels it. Every member may be called from any
// thread; `receive` is called outside the lock, so it may call back into the control.
class FileTransferControl final {
public:
    struct Snapshot {
        enum class Phase { waiting, preparing, copying, verifying, finishing, cancelling, waitingForChoice };

        Phase phase = Phase::waiting;
        std::int64_t copiedBytes = 0;
        std::optional<std::int64_t> totalBytes;
        int completedItems = 0;
        int totalItems = 0;
        std::string currentName;

        // copied / total while copying with a positive total, within [0, 0.99].
        std::optional<double> fraction() const;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    using Phase = Snapshot::Phase;
    using Receive = std::function<void(const Snapshot&)>;
    // Seconds of monotonic system uptime; the caller's clock, so tests choose the time.
    using Uptime = std::function<double()>;

    FileTransferControl(Receive receive, Uptime uptime);
    FileTransferControl(const FileTransferControl&) = delete;
    FileTransferControl& operator=(const FileTransferControl&) = delete;

    Snapshot snapshot() const;
    bool isCancelled() const;
    // Throws CancellationError once cancelled.
    void checkCancellation() const;

    void cancel();
    // Estimates the bytes of the items (paths) and starts copying.
    void prepare(const std::vector<std::string>& items, FileSystem& fileSystem);
    void begin(std::string_view item, const std::optional<std::string>& displayName);
    void copied(std::int64_t bytes);
    void completeItem();
    void verifying(std::string_view name);
    void waitingForChoice(std::string_view name);
    void finishing();

    // The bytes of the regular files in the items and below them, links not followed;
    // absent when anything could not be read or more than 100,000 entries were seen.
    static std::optional<std::int64_t> estimatedBytes(const std::vector<std::string>& items,
                                                      const FileTransferControl* control, FileSystem& fileSystem);

private:
    void update(bool force, const std::function<void(Snapshot&)>& change);

    mutable std::mutex lock_;
    bool cancelled_ = false;
    Snapshot value_;
    double lastReport_;
    std::int64_t reportedBytes_ = 0;
    Receive receive_;
    Uptime uptime_;
};

// "waiting", "preparing", ... and back; nothing for any other text.
std::string_view phaseName(FileTransferControl::Phase phase);
std::optional<FileTransferControl::Phase> phaseNamed(std::string_view name);

}  // namespace zavorovu
