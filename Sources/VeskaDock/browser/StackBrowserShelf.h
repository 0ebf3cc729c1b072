#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/browser/InotifyFolderWatcher.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

class BrowserCutSession;

// What the stack browsers of the process share (their listing and picture queues, the
// folder watcher, the one cut), and the browsers made with it. A browser holds plain
// references to these parts, so none outlives them: every browser still there when the
// shelf goes, shown or only waiting for its deferred deletion, is deleted first.
// Main thread.
class StackBrowserShelf {
public:
    explicit StackBrowserShelf(platform::Scheduler& scheduler);
    ~StackBrowserShelf();
    StackBrowserShelf(const StackBrowserShelf&) = delete;
    StackBrowserShelf& operator=(const StackBrowserShelf&) = delete;

    platform::SerialQueue& listing();
    platform::SerialQueue& thumbnails();
    FolderWatcher& watcher() { return watcher_; }
    BrowserCutSession& cutSession();

    // A browser made with these parts; it is deleted with them at the latest.
    void keep(QWidget* browser);
    // The browsers kept that are not deleted yet.
    std::size_t living() const;

private:
    platform::Scheduler& scheduler_;
    InotifyFolderWatcher watcher_;
    std::unique_ptr<platform::SerialQueue> listing_;
    std::unique_ptr<platform::SerialQueue> thumbnails_;
    std::unique_ptr<BrowserCutSession> cutSession_;
    std::vector<QPointer<QWidget>> browsers_;
};

}  // namespace veskadock
