#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/browser/FolderWatcher.h"
#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/model/StackOptions.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

// The live listing behind one open stack browser: reads a folder or a stack's references
// on the listing queue, publishes the rows, the selection, the error text and whether a
// read runs, drops results that a newer request made stale, and re-reads a listed folder
// 250 ms after the last change the watcher reports. Main thread.
class StackBrowserModel final : public QObject {
    Q_OBJECT

public:
    // The rows of a request; runs on the listing queue and throws CancellationError when
    // `cancelled` says so.
    using Reader = std::function<std::vector<zavorovu::BrowserEntry>(const zavorovu::BrowserReadRequest&,
                                                                     const zavorovu::BrowserFiles::Cancelled&)>;

    static constexpr double refreshDelay = 0.25;

    StackBrowserModel(platform::Scheduler& scheduler, platform::SerialQueue& queue, FolderWatcher& watcher,
                      Reader reader);
    ~StackBrowserModel() override;

    // The listing of the stack browser on `fileSystem`.
    static Reader filesReader(zavorovu::FileSystem& fileSystem);

    const std::vector<zavorovu::BrowserEntry>& entries() const { return entries_; }
    const std::set<std::string>& selection() const { return selection_; }
    const std::string& error() const { return error_; }
    bool loading() const { return loading_; }
    const std::optional<zavorovu::BrowserReadRequest>& request() const { return request_; }
    const std::optional<std::string>& watchedDirectory() const { return watchedDirectory_; }
    bool watching() const { return watch_.isPending(); }

    void setSelection(std::set<std::string> selection);

    // Starts a read of `request`, always: a newer read makes every older one stale. A new
    // folder or reference list empties the rows at once; another sort, search or option
    // keeps them until the new ones arrive.
    void load(zavorovu::BrowserReadRequest request);
    // Stops the pending refresh and the running read; keeps the rows and the watch.
    void cancel();
    // As cancel(), and stops watching.
    void stop();
    // An entry renamed from the browser: the rows, the selection and the request follow
    // the new path without a new read.
    void fileRenamed(const std::string& from, const std::string& to);
    // (Re)starts the 250 ms wait before the current request is read again.
    void scheduleDirectoryRefresh();

signals:
    void entriesChanged(const std::vector<zavorovu::BrowserEntry>& entries);
    void selectionChanged(const std::set<std::string>& selection);
    void errorChanged(const std::string& error);
    void loadingChanged(bool loading);

private:
    struct Outcome;
    void start();
    void cancelRead();
    void apply(std::int64_t generation, const std::shared_ptr<Outcome>& outcome);
    void watch(const std::optional<std::string>& folder);
    void watcherEvent(const std::string& armedFor, FolderWatcher::Event event);
    void setEntries(std::vector<zavorovu::BrowserEntry> entries);
    void setError(std::string error);
    void setLoading(bool loading);

    platform::Scheduler& scheduler_;
    platform::SerialQueue& queue_;
    FolderWatcher& watcher_;
    Reader reader_;

    std::vector<zavorovu::BrowserEntry> entries_;
    std::set<std::string> selection_;
    std::string error_;
    bool loading_ = false;

    std::int64_t generation_ = 0;
    std::optional<zavorovu::BrowserReadRequest> request_;
    std::shared_ptr<std::atomic<bool>> worker_;  // the running read's stop flag
    std::optional<std::string> watchedDirectory_;
    platform::Cancellable watch_;
    platform::ScopedCancellable refreshTask_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
