#pragma once

#include <string>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// One running file task as the transfer list shows it.
struct FileTransferActivity {
    zavorovu::Uuid id;
    std::string title;

    friend bool operator==(const FileTransferActivity&, const FileTransferActivity&) = default;
};

}  // namespace veskadock
