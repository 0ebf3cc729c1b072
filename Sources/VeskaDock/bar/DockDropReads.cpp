/*
 * Gathers the paths of a drop's items, which may arrive in any order, and hands them to the store
 * in one delivery. A read is registered and given its timer before its loads start; the report
 * that completes the set ends the read, then has the paths checked and delivered. Timeouts and
 * sweeps end a read through the same step, which is what keeps a completion from being called
 * twice. Callbacks given to the scheduler, the loads and the table hold weak pointers to the read
 * and to the reader's life token, so a late one finds nothing to act on.
 */
#include "VeskaDock/bar/DockDropReads.h"

#include <set>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockDropState.h"

namespace veskadock {

struct DockDropReads::Read {
    zavorovu::Uuid id;
    DockDropTicket ticket;
    std::vector<std::optional<std::string>> values;
    // Kept apart from the values because a report of no path counts as a report too, and in the
    // values alone it would look like an item still loading.
    std::set<std::size_t> received;
    platform::Cancellable timeout;
    bool finished = false;
    Completion completion;
};

DockDropReads::DockDropReads(DockDropStore& drops, platform::Scheduler& scheduler, Exists exists, DockDropState* table)
    : drops_(drops), scheduler_(scheduler), exists_(std::move(exists)), table_(table) {}

DockDropReads::~DockDropReads() {
    // Reads that outlive their reader answer nobody and leave the store's table.
    for (auto& [id, read] : reads_) {
        // Marked by hand rather than through finish, which erases from the map this loop is
        // walking. The completion is dropped uncalled.
        read->finished = true;
        read->timeout.cancel();
        read->completion = {};
        if (table_) {
            auto listed = table_->dockDropReads();
            listed.erase(id);
            table_->setDockDropReads(std::move(listed));
        }
    }
}

bool DockDropReads::receive(std::size_t count, const Load& load, const DockDropTicket& ticket, Completion completion) {
    // A refusal also calls the completion, before this returns: 129 items answer false twice, once
    // to the completion and once to the caller.
    if (count == 0 || count > maximumItems || !load) {
        if (completion) completion(false);
        return false;
    }
    auto read = std::make_shared<Read>();
    read->id = zavorovu::Uuid::random();
    read->ticket = ticket;
    read->values.resize(count);
    read->completion = std::move(completion);
    // Registered before the loads start, since a load may report at once: with one item, such a
    // report ends the read inside the loop below.
    reads_.emplace(read->id, read);
    const std::weak_ptr<Read> weak = read;
    if (table_) {
        auto listed = table_->dockDropReads();
        // The first callback says whether the drop still stands, and says yes when the read or its
        // reader is gone, as nothing is left to end. The second cancels.
        listed[read->id] = DockDropRead{read->id, ticket.dock,
                                        [this, weak, life = std::weak_ptr<const int>(life_)] {
                                            const auto held = weak.lock();
                                            return life.expired() || !held || drops_.acceptsDockDrop(held->ticket);
                                        },
                                        [this, weak, life = std::weak_ptr<const int>(life_)] {
                                            if (const auto held = weak.lock(); held && !life.expired()) cancel(held);
                                        }};
        table_->setDockDropReads(std::move(listed));
    }
    read->timeout = scheduler_.after(timeoutSeconds, "dock.drop-read.timeout",
                                     [this, weak, life = std::weak_ptr<const int>(life_)] {
                                         if (const auto held = weak.lock(); held && !life.expired()) cancel(held);
                                     });
    for (std::size_t index = 0; index < count; ++index)
        load(index, [this, weak, index, life = std::weak_ptr<const int>(life_)](std::optional<std::string> path) {
            if (const auto held = weak.lock(); held && !life.expired()) received(held, index, std::move(path));
        });
    return true;
}

void DockDropReads::received(const std::shared_ptr<Read>& read, std::size_t index, std::optional<std::string> path) {
    if (read->finished || index >= read->values.size()) return;
    // The first report of an item wins.
    if (!read->received.insert(index).second) return;
    // With three items, reports for 0 and 2 make two of three and wait; the report for 1 completes
    // the set, even if it brings no path.
    read->values[index] = std::move(path);
    if (read->received.size() < read->values.size()) return;
    const std::vector<std::optional<std::string>> values = read->values;
    // Ended before the delivery, so that a sweep or the timer set off by it no longer finds this
    // read. The caller's shared pointer keeps the read alive for the dispatch.
    Completion completion = finish(*read);
    const bool performed = dispatch(*read, values);
    if (completion) completion(performed);
}

DockDropReads::Completion DockDropReads::finish(Read& read) {
    read.finished = true;
    read.timeout.cancel();
    const zavorovu::Uuid id = read.id;
    Completion completion = std::exchange(read.completion, {});
    if (table_) {
        auto listed = table_->dockDropReads();
        if (listed.erase(id)) table_->setDockDropReads(std::move(listed));
    }
    // Last: this may release the read itself.
    reads_.erase(id);
    return completion;
}

void DockDropReads::cancel(const std::shared_ptr<Read>& read) {
    if (read->finished) return;
    if (Completion completion = finish(*read)) completion(false);
}

bool DockDropReads::dispatch(const Read& read, const std::vector<std::optional<std::string>>& values) {
    // A drop is delivered whole or not at all.
    std::vector<std::string> paths;
    for (const auto& value : values) {
        if (!value) return false;
        paths.push_back(*value);
    }
    // The Dock may have changed while the items loaded, so the admission given at the drop is not
    // enough.
    if (!drops_.acceptsDockDrop(read.ticket)) return false;
    if (paths.empty() || paths.size() > maximumItems) return false;
    for (const std::string& path : paths)
        if (path.empty() || (exists_ && !exists_(path))) return false;
    DockDropTicket ticket = read.ticket;
    // Files dropped on the Dock itself, not on a place of their own, go where pinned
    // files belong.
    if (ticket.pin && !ticket.insertion && !ticket.before) ticket.before = drops_.releaseInsertionPoint(ticket.dock);
    return drops_.deliverFiles(paths, ticket);
}

void DockDropReads::cancelInvalid() {
    // Collected first, because each cancel erases from the map and may run a completion that
    // changes it again.
    std::vector<std::shared_ptr<Read>> ending;
    for (const auto& [id, read] : reads_)
        if (!read->finished && !drops_.acceptsDockDrop(read->ticket)) ending.push_back(read);
    for (const auto& read : ending) cancel(read);
}

void DockDropReads::cancelAll() {
    // Works on a copy of the list: a read that one of these completions starts is not ended here.
    std::vector<std::shared_ptr<Read>> ending;
    for (const auto& [id, read] : reads_) ending.push_back(read);
    for (const auto& read : ending) cancel(read);
}

}  // namespace veskadock
