#pragma once

#include <functional>
#include <string>

#include "Platform/Cancellable.h"

namespace veskadock {

// Tells when a listed folder changes. Main thread.
class FolderWatcher {
public:
    // What happened: entries came, went or changed, or the folder itself was deleted,
    // moved away or its file system unmounted, after which the watch says nothing more.
    enum class Event { changed, folderGone };

    virtual ~FolderWatcher() = default;
    // `event` runs on the main thread for each change of `folder` until the handle is
    // cancelled. A folder that cannot be watched gives a handle that is not pending.
    virtual platform::Cancellable watch(const std::string& folder, std::function<void(Event)> event) = 0;
};

}  // namespace veskadock
