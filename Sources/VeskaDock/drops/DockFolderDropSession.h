#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/DockFolderConflictQueue.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/operations/FileReferenceRelocation.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace zavorovu {
class FileTransferControl;
}

namespace veskadock {

// One drop of files on a folder item, item by item: each is checked on the file queue,
// a name the folder holds is asked about (one answer may stand for the drop's later
// clashes), then the engine carries it out with the answer. A target that changes under
// it is checked and asked again, seven times at most. The session goes on only while it
// is valid, and stops between two items otherwise; what was done stays done. At the end
// the engine's replacement journal is recovered and the summary handed back. Only the
// file work runs on the queue, one job at a time. Main thread.
class DockFolderDropSession final : public std::enable_shared_from_this<DockFolderDropSession> {
public:
    static constexpr int maximumRetries = 7;

    using Ask =
        std::function<void(const DockFolderConflict& conflict, std::function<void(const DockFolderDecision&)> answer)>;

    struct Services {
        platform::Scheduler& scheduler;
        // Where the file work runs; none: on the main thread, at once.
        platform::SerialQueue* queue = nullptr;
        zavorovu::MoveContext context;
        // Where the engine keeps its journals.
        std::string dataDirectory;
        std::shared_ptr<zavorovu::FileTransferControl> control;
        // Whether the drop may go on: its ticket, quitting, the origin's Space.
        std::function<bool()> valid;
        // Asks one clash; none: every clash cancels the rest.
        Ask ask;
        // A moved item's old path now lies at the new one.
        std::function<void(const zavorovu::FileReferenceRelocation&)> relocate;
        // The engine's journal after the run.
        std::function<void(const zavorovu::FolderDropReplacement::Recovery&)> recovered;
    };

    struct Summary {
        int done = 0;
        int skipped = 0;
        std::vector<std::string> problems;
        bool cancelled = false;

        friend bool operator==(const Summary&, const Summary&) = default;
    };
    using Done = std::function<void(const Summary&)>;

    // Makes and runs one; `done` is told once, on the main thread, however it ended.
    static std::shared_ptr<DockFolderDropSession> start(std::vector<std::string> paths, std::string folder,
                                                        zavorovu::FolderDropOperation operation, Services services,
                                                        Done done);
    // Runs a session made by hand, once.
    void run();

    // Stops before the next item; a clash being asked is answered with cancel. Once.
    void stop();
    bool stopped() const { return stopped_; }
    // Whether it may go on now.
    bool valid() const;
    // Waiting for the answer to a clash.
    bool asking() const { return static_cast<bool>(reply_); }

    // The summary as the user reads it: cancelled, done, skipped, the problems, and a
    // save that failed after references moved.
    static std::string text(zavorovu::FolderDropOperation operation, const Summary& summary,
                            const std::string& saveError);

    DockFolderDropSession(std::vector<std::string> paths, std::string folder, zavorovu::FolderDropOperation operation,
                          Services services, Done done);

private:
    template <class Work, class Deliver>
    void onQueue(Work work, Deliver deliver);
    void prepare();
    void item(std::size_t index);
    void check(std::size_t index, int attempt);
    void decided(std::size_t index, int attempt, std::optional<zavorovu::FileEntrySnapshot> expected,
                 zavorovu::FolderDropChoice choice);
    void problem(std::size_t index, const std::string& text);
    void finish();

    std::vector<std::string> paths_;
    std::string folder_;
    zavorovu::FolderDropOperation operation_;
    Services services_;
    Done done_;
    std::optional<zavorovu::FolderDropPlan> plan_;
    Summary summary_;
    std::optional<zavorovu::FolderDropChoice> remembered_;
    std::function<void(const DockFolderDecision&)> reply_;
    bool stopped_ = false;
    bool finished_ = false;
    bool started_ = false;
};

}  // namespace veskadock
