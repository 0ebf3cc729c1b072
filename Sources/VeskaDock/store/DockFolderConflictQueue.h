#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// One name clash of a drop into a folder: the dropped item and the taken path.
struct DockFolderConflict {
    std::string source;
    std::string destination;
    zavorovu::FolderDropOperation operation = zavorovu::FolderDropOperation::move;
    bool directory = false;

    friend bool operator==(const DockFolderConflict&, const DockFolderConflict&) = default;
};

// The user's answer to one clash; `applyToAll` keeps it for the drop's later clashes.
struct DockFolderDecision {
    zavorovu::FolderDropChoice choice = zavorovu::FolderDropChoice::cancel;
    bool applyToAll = false;

    static DockFolderDecision cancelled() { return {}; }
    friend bool operator==(const DockFolderDecision&, const DockFolderDecision&) = default;
};

// The single queue of name-clash prompts of drops into folders, one per store: the
// questions of every running drop in the order asked, shown one at a time, each answer
// going back to the drop that asked. A question whose drop no longer holds is answered
// with cancel without being shown; without a presenter (headless) every question is.
// Each reply is called exactly once, after its question left the queue, unless the queue
// goes first (with its store). Main thread.
class DockFolderConflictQueue {
public:
    using Reply = std::function<void(const DockFolderDecision&)>;
    using Valid = std::function<bool()>;

    // A shown prompt; destroying it takes it off the screen without answering.
    class Prompt {
    public:
        virtual ~Prompt() = default;
    };
    // Shows the prompt for one question; `answer` ends it (the prompt's own close is a
    // cancel). None: it could not be shown, which cancels.
    using Present = std::function<std::unique_ptr<Prompt>(const zavorovu::Uuid& id, const DockFolderConflict& conflict,
                                                          const std::optional<WindowOpeningOrigin>& origin,
                                                          std::function<void(const DockFolderDecision&)> answer)>;

    DockFolderConflictQueue() = default;
    ~DockFolderConflictQueue();
    DockFolderConflictQueue(const DockFolderConflictQueue&) = delete;
    DockFolderConflictQueue& operator=(const DockFolderConflictQueue&) = delete;

    // What shows the prompts and defers the next one; installed by the shell.
    void setPresenter(platform::Scheduler& scheduler, Present present);

    // Asks the question of drop `id`; `reply` gets its answer.
    void choose(const zavorovu::Uuid& id, DockFolderConflict conflict, std::optional<WindowOpeningOrigin> origin,
                Valid valid, Reply reply);
    // Answers every question of drop `id` with cancel, closing the one shown.
    void cancel(const zavorovu::Uuid& id);

    bool showing() const { return current_.has_value(); }
    // The drop whose question is shown.
    std::optional<zavorovu::Uuid> currentID() const;
    std::size_t waiting() const { return pending_.size(); }
    int windowsCreated() const { return windowsCreated_; }

private:
    struct Pending {
        zavorovu::Uuid id;
        DockFolderConflict conflict;
        std::optional<WindowOpeningOrigin> origin;
        Valid valid;
        Reply reply;
    };

    void presentNext();
    void finish(const DockFolderDecision& decision);

    std::deque<Pending> pending_;
    std::optional<Pending> current_;
    std::unique_ptr<Prompt> prompt_;
    int windowsCreated_ = 0;
    platform::Scheduler* scheduler_ = nullptr;
    Present present_;
    std::shared_ptr<DockFolderConflictQueue*> self_ = std::make_shared<DockFolderConflictQueue*>(this);
};

}  // namespace veskadock
