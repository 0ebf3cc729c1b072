#pragma once

namespace veskadock {

// The single queue of name-clash prompts of drops into folders; one per store.
class DockFolderConflictQueue {
public:
    DockFolderConflictQueue() = default;
    DockFolderConflictQueue(const DockFolderConflictQueue&) = delete;
    DockFolderConflictQueue& operator=(const DockFolderConflictQueue&) = delete;
};

}  // namespace veskadock
