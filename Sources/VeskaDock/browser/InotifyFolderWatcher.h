#pragma once

#include <map>
#include <memory>

#include "VeskaDock/browser/FolderWatcher.h"

class QSocketNotifier;

namespace veskadock {

// Folder changes as inotify reports them, one descriptor for every watch, read on the
// main thread when it has something to say: nothing runs while nothing changes. The
// folder itself going (IN_DELETE_SELF, IN_MOVE_SELF, IN_UNMOUNT) ends its watch.
class InotifyFolderWatcher final : public FolderWatcher {
public:
    InotifyFolderWatcher();
    ~InotifyFolderWatcher() override;
    InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
    InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

    platform::Cancellable watch(const std::string& folder, std::function<void(Event)> event) override;

private:
    struct Watch;
    void readEvents();
    void forget(Watch* watch);

    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<Watch*, std::shared_ptr<Watch>> watches_;
};

}  // namespace veskadock
