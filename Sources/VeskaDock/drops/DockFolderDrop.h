#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace zavorovu {
class FileSystem;
class FileTransferControl;
}  // namespace zavorovu

namespace veskadock {

// Files dropped on a folder item, carried out by the file-operation engine: the whole
// drop is checked up front, then each item is moved, copied or aliased into the folder.
// Nothing is overwritten: an item whose name the folder already holds is left where it
// is (the name-clash prompt is not offered here). The work runs on the file queue,
// reporting to and stopping at its transfer's control; the outcome comes back on the
// main thread.
namespace DockFolderDrop {

struct Outcome {
    int placed = 0;
    int skipped = 0;
    std::string error;                      // localized; empty when the drop could be prepared
    std::vector<std::string> skippedNames;  // the names left where they were, in drop order
    // Stopped by its control: the item under way and those after it were left alone.
    bool cancelled = false;
};

// What the user is told of a drop once it ran: why it was refused, how many items it left
// where they were for the names the folder holds, or nothing when every item went in.
inline constexpr std::string_view namesTakenNote = "目标文件夹已有同名项目，未覆盖；留在原处的项目：%@ 个";
std::string note(const Outcome& outcome);

// Refuses at once (false) only when there is nothing to do; otherwise the work is queued
// and `done` runs on the main thread with its outcome, however the work ended.
bool begin(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
           const zavorovu::MoveContext& context, const std::string& dataDirectory, platform::SerialQueue& queue,
           platform::Scheduler& scheduler, std::shared_ptr<zavorovu::FileTransferControl> control,
           std::function<void(const Outcome&)> done);

// The title of the drop's transfer, by its operation and the folder's name.
std::string title(zavorovu::FolderDropOperation operation, const std::string& folder);

// All files lie on the folder's device; false for none or on any error reading them.
bool sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& files, const std::string& folder);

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
