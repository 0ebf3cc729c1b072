#include "VeskaDock/store/DockFolderConflictQueue.h"

#include <utility>
#include <vector>

#include "Platform/Scheduler.h"

namespace veskadock {

DockFolderConflictQueue::~DockFolderConflictQueue() {
    // It goes with the store, and the drops that asked go with it: nobody is left to hear
    // an answer, and none is given.
    *self_ = nullptr;
    prompt_.reset();
}

void DockFolderConflictQueue::setPresenter(platform::Scheduler& scheduler, Present present) {
    scheduler_ = &scheduler;
    present_ = std::move(present);
}

std::optional<zavorovu::Uuid> DockFolderConflictQueue::currentID() const {
    if (!current_) return std::nullopt;
    return current_->id;
}

void DockFolderConflictQueue::choose(const zavorovu::Uuid& id, DockFolderConflict conflict,
                                     std::optional<WindowOpeningOrigin> origin, Valid valid, Reply reply) {
    pending_.push_back(Pending{id, std::move(conflict), std::move(origin), std::move(valid), std::move(reply)});
    presentNext();
}

void DockFolderConflictQueue::presentNext() {
    // One prompt at a time, across all drops.
    while (!current_ && !pending_.empty()) {
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        if (!present_ || !next.valid || !next.valid()) {
            if (next.reply) next.reply(DockFolderDecision::cancelled());
            continue;
        }
        current_ = std::move(next);
        const zavorovu::Uuid id = current_->id;
        ++windowsCreated_;
        auto prompt = present_(id, current_->conflict, current_->origin,
                               [self = std::weak_ptr(self_), id](const DockFolderDecision& decision) {
                                   const auto alive = self.lock();
                                   if (!alive || !*alive) return;
                                   DockFolderConflictQueue& queue = **alive;
                                   // A late answer of a prompt already ended does nothing.
                                   if (queue.current_ && queue.current_->id == id) queue.finish(decision);
                               });
        if (!current_ || current_->id != id) return;  // answered while it was being made
        if (!prompt) {
            finish(DockFolderDecision::cancelled());
            return;
        }
        prompt_ = std::move(prompt);
    }
}

void DockFolderConflictQueue::finish(const DockFolderDecision& decision) {
    if (!current_) return;
    Pending done = std::move(*current_);
    current_.reset();
    // Cleared first: the close that taking it down causes ends nothing a second time.
    std::unique_ptr<Prompt> closing = std::move(prompt_);
    closing.reset();
    const bool stands = done.valid && done.valid();
    if (done.reply) done.reply(stands ? decision : DockFolderDecision::cancelled());
    // The next prompt comes once this call has unwound.
    if (scheduler_)
        scheduler_->post("folder-conflicts.next", [self = std::weak_ptr(self_)] {
            if (const auto alive = self.lock(); alive && *alive) (*alive)->presentNext();
        });
    else
        presentNext();
}

void DockFolderConflictQueue::cancel(const zavorovu::Uuid& id) {
    std::vector<Pending> taken;
    for (auto it = pending_.begin(); it != pending_.end();)
        if (it->id == id) {
            taken.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    for (Pending& question : taken)
        if (question.reply) question.reply(DockFolderDecision::cancelled());
    if (current_ && current_->id == id) finish(DockFolderDecision::cancelled());
}

}  // namespace veskadock
