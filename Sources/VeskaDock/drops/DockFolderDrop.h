#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"

namespace zavorovu {
class FileSystem;
class FileTransferControl;
}  // namespace zavorovu

namespace veskadock {

// Files dropped on a folder item, by the file-operation engine: the whole drop is checked
// up front, then each item is moved, copied or aliased into the folder. These run the
// drop without asking: an item whose name the folder already holds is left where it is.
// The drop a user makes asks instead (DockFolderDropSession).
namespace DockFolderDrop {

struct Outcome {
    int placed = 0;
    int skipped = 0;
    std::string error;                      // localized; empty when the drop could be prepared
    std::vector<std::string> skippedNames;  // the names left where they were, in drop order
    // Stopped by its control: the item under way and those after it were left alone.
    bool cancelled = false;
};

// The title of the drop's transfer, by its operation and the folder's name.
std::string title(zavorovu::FolderDropOperation operation, const std::string& folder);

// What the drop would do now, by the plan and the name checks the run makes, touching
// nothing: the items it would place, the ones it would leave where they are, or why it
// is refused whole. A few status reads per item, on the calling thread.
Outcome expected(const std::vector<std::string>& paths, const std::string& folder,
                 zavorovu::FolderDropOperation operation, const zavorovu::MoveContext& context);

// The same work on the calling thread.
Outcome run(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
            const zavorovu::MoveContext& context, const std::string& dataDirectory,
            zavorovu::FileTransferControl& control);
// With a control of its own, which nothing cancels.
Outcome run(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
            const zavorovu::MoveContext& context, const std::string& dataDirectory,
            const std::function<double()>& uptime);

}  // namespace DockFolderDrop

}  // namespace veskadock
