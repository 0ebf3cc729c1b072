#pragma once

#include <memory>
#include <string>

#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// One running file task as the transfer list shows it.
struct FileTransferActivity {
    zavorovu::Uuid id;
    std::string title;
    // The task's progress and cancellation, shared by every copy of the entry; none for
    // an entry that only shows.
    std::shared_ptr<zavorovu::FileTransferControl> control = {};
    // The newest report that reached the main thread.
    zavorovu::FileTransferControl::Snapshot progress = {};

    friend bool operator==(const FileTransferActivity&, const FileTransferActivity&) = default;
};

}  // namespace veskadock
