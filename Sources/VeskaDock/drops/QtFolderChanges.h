#pragma once

#include <map>
#include <memory>

#include "VeskaDock/drops/DockTrashWatch.h"

namespace veskadock {

// Folder changes as the kernel reports them (inotify, through QFileSystemWatcher):
// nothing runs while nothing changes.
class QtFolderChanges final : public FolderChanges {
public:
    QtFolderChanges();
    ~QtFolderChanges() override;

    platform::Cancellable watch(const std::string& folder, std::function<void()> changed) override;

private:
    struct Watch;
    std::map<Watch*, std::shared_ptr<Watch>> watches_;
};

}  // namespace veskadock
