/*
 * Keeps one listing current: load() stores a request, start() reads it on the listing queue, and
 * apply() takes the result. Each cancel raises a generation number, by which apply() tells a stale
 * result, and sets a stop flag the reader can poll. A good read arms the folder watcher, whose
 * events lead through a delay back to start(). Callbacks test a weak pointer to life_ before they
 * touch the model, which may be gone by then.
 */
#include "VeskaDock/browser/StackBrowserModel.h"

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/foundation/FailureText.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace veskadock {

// Carries the rows, or the exception that ended the read, from the listing queue to apply().
struct StackBrowserModel::Outcome {
    std::vector<zavorovu::BrowserEntry> entries;
    std::exception_ptr failure;
};

StackBrowserModel::StackBrowserModel(platform::Scheduler& scheduler, platform::SerialQueue& queue,
                                     FolderWatcher& watcher, Reader reader)
    : scheduler_(scheduler), queue_(queue), watcher_(watcher), reader_(std::move(reader)) {}

StackBrowserModel::~StackBrowserModel() {
    // The flag is shared with the worker, so it stays valid for a read that goes on after the
    // model is gone.
    if (worker_) worker_->store(true);
    watch_.cancel();
}

StackBrowserModel::Reader StackBrowserModel::filesReader(zavorovu::FileSystem& fileSystem) {
    // Holds the file system by reference, so it must outlive every copy of the reader, including
    // the one a running read holds.
    return
        [&fileSystem](const zavorovu::BrowserReadRequest& request, const zavorovu::BrowserFiles::Cancelled& cancelled) {
            return zavorovu::BrowserFiles::entries(request, fileSystem, cancelled);
        };
}

void StackBrowserModel::setEntries(std::vector<zavorovu::BrowserEntry> entries) {
    // Announced before it is stored: a slot gets the new rows as its argument, while entries()
    // still returns the old ones. The other setters keep the same order.
    emit entriesChanged(entries);
    entries_ = std::move(entries);
}

void StackBrowserModel::setSelection(std::set<std::string> selection) {
    emit selectionChanged(selection);
    selection_ = std::move(selection);
}

void StackBrowserModel::setError(std::string error) {
    emit errorChanged(error);
    error_ = std::move(error);
}

void StackBrowserModel::setLoading(bool loading) {
    emit loadingChanged(loading);
    loading_ = loading;
}

void StackBrowserModel::load(zavorovu::BrowserReadRequest request) {
    cancel();
    // The old folder's watch goes at once, so its events cannot trigger reads of the new request.
    if (watchedDirectory_ != request.directory) watch(std::nullopt);
    // Compared before request_ is replaced below.
    const bool sameListing =
        request_ && request_->directory == request.directory && request_->references == request.references;
    if (!sameListing) {
        setEntries({});
        setSelection({});
    }
    request_ = std::move(request);
    start();
}

void StackBrowserModel::start() {
    setLoading(true);
    setError({});
    const std::int64_t generation = generation_;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    worker_ = stop;
    std::weak_ptr<int> life = life_;
    queue_.async(
        [reader = reader_, request = *request_, stop] {
            auto outcome = std::make_shared<Outcome>();
            try {
                // A read cancelled while it waited in the queue ends before it starts.
                if (stop->load()) throw zavorovu::CancellationError();
                outcome->entries = reader(request, [stop] { return stop->load(); });
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            return outcome;
        },
        [this, life, generation](std::shared_ptr<Outcome> outcome) {
            if (life.expired()) return;
            apply(generation, outcome);
        });
}

void StackBrowserModel::apply(std::int64_t generation, const std::shared_ptr<Outcome>& outcome) {
    // Two quick loads get generations 1 and 2; the result of 1 is dropped whenever it arrives.
    if (generation != generation_) return;
    worker_.reset();
    setLoading(false);
    if (outcome->failure) {
        // Being cancelled is no error to show: the rows stay as they are.
        if (zavorovu::isCancellation(outcome->failure)) return;
        std::string text;
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const std::exception& error) {
            text = zavorovu::failureText(error);
        } catch (...) {
            text = "unknown error";
        }
        // The watch is left alone, so a later change in a folder still watched leads to another
        // try.
        setEntries({});
        setSelection({});
        setError(std::move(text));
        return;
    }
    watch(request_ ? request_->directory : std::nullopt);
    std::set<std::string> listed;
    for (const auto& entry : outcome->entries) listed.insert(entry.path);
    setEntries(std::move(outcome->entries));
    std::set<std::string> kept;
    // Both sets are sorted, as the algorithm needs. With a and b selected and b and c listed, b
    // stays selected.
    std::set_intersection(selection_.begin(), selection_.end(), listed.begin(), listed.end(),
                          std::inserter(kept, kept.end()));
    if (kept != selection_) setSelection(std::move(kept));
}

void StackBrowserModel::cancel() {
    refreshTask_ = platform::ScopedCancellable();
    cancelRead();
}

void StackBrowserModel::cancelRead() {
    // Makes the running read stale even if it finishes before it sees the flag.
    ++generation_;
    if (worker_) worker_->store(true);
    worker_.reset();
    if (loading_) setLoading(false);
}

void StackBrowserModel::stop() {
    cancel();
    watch_.cancel();
    watch_ = {};
    watchedDirectory_.reset();
}

void StackBrowserModel::watch(const std::optional<std::string>& folder) {
    if (watchedDirectory_) {
        // A watch that could not be armed, or was dropped when the folder went, is not pending and
        // is armed again.
        if (folder && *folder == *watchedDirectory_ && watch_.isPending()) return;
    } else if (!folder) {
        return;
    }
    watch_.cancel();
    watch_ = {};
    watchedDirectory_ = folder;
    if (!folder) return;
    std::weak_ptr<int> life = life_;
    const std::string armedFor = *folder;
    // A folder that cannot be watched is listed all the same; the next read tries again.
    watch_ = watcher_.watch(armedFor, [this, life, armedFor](FolderWatcher::Event event) {
        if (life.expired()) return;
        watcherEvent(armedFor, event);
    });
}

void StackBrowserModel::watcherEvent(const std::string& armedFor, FolderWatcher::Event event) {
    // An event of a folder watched earlier can still arrive; its name no longer matches.
    if (watchedDirectory_ != armedFor) return;
    if (event == FolderWatcher::Event::folderGone) {
        // The path no longer names the watched folder: the next good read arms it again.
        watch_.cancel();
        watch_ = {};
    }
    scheduleDirectoryRefresh();
}

void StackBrowserModel::scheduleDirectoryRefresh() {
    std::weak_ptr<int> life = life_;
    // Replacing refreshTask_ drops the earlier wait, so a burst of changes ends in one read.
    refreshTask_ = scheduler_.after(refreshDelay, "stack browser refresh", [this, life] {
        if (life.expired() || !request_) return;
        // Not cancel(): that would release this very callback while it runs.
        cancelRead();
        start();
    });
}

void StackBrowserModel::fileRenamed(const std::string& from, const std::string& to) {
    if (from == to) return;
    // A read under way could bring the old name back.
    cancel();
    std::vector<zavorovu::BrowserEntry> renamed = entries_;
    for (auto& entry : renamed) {
        if (entry.path != from) continue;
        entry.path = to;
        entry.name = zavorovu::paths::lastComponent(to);
    }
    setEntries(std::move(renamed));
    if (selection_.contains(from)) {
        std::set<std::string> selection = selection_;
        selection.erase(from);
        selection.insert(to);
        setSelection(std::move(selection));
    }
    // With the references updated too, a later load() of the renamed list counts as the same
    // listing and keeps its rows.
    if (request_) std::replace(request_->references.begin(), request_->references.end(), from, to);
}

}  // namespace veskadock
