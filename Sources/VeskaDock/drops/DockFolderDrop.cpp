#include "VeskaDock/drops/DockFolderDrop.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock::DockFolderDrop {

bool sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return false;
    try {
        const auto target = fileSystem.status(AT_FDCWD, folder, 0);
        return std::all_of(files.begin(), files.end(), [&](const std::string& file) {
            return fileSystem.status(AT_FDCWD, file, AT_SYMLINK_NOFOLLOW).device == target.device;
        });
    } catch (const std::system_error&) {
        return false;
    }
}

Outcome run(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
            const zavorovu::MoveContext& context, const std::string& dataDirectory,
            const std::function<double()>& uptime) {
    Outcome outcome;
    try {
        const auto plan = zavorovu::FolderDropPlan::prepare(paths, folder, operation, context);
        zavorovu::FileTransferControl control([](const auto&) {}, uptime);
        for (const auto& item : plan.items) {
            const auto expected = plan.collision(item, context);
            if (expected) {
                ++outcome.skipped;
                continue;
            }
            const auto result =
                plan.perform(item, zavorovu::FolderDropChoice::proceed, expected, control, dataDirectory, context);
            if (result.unchanged())
                ++outcome.skipped;
            else
                ++outcome.placed;
        }
    } catch (const zavorovu::ConfigError& error) {
        outcome.error = error.what();
    } catch (const zavorovu::FolderDropFailure& failure) {
        outcome.error = failure.message();
    } catch (const std::system_error& error) {
        outcome.error = error.what();
    }
    return outcome;
}

bool begin(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
           const zavorovu::MoveContext& context, const std::string& dataDirectory, platform::SerialQueue& queue,
           platform::Scheduler& scheduler, std::function<void(const Outcome&)> done) {
    if (paths.empty() || folder.empty()) return false;
    queue.async([paths, folder, operation, context, dataDirectory, &scheduler, done = std::move(done)] {
        auto outcome =
            run(paths, folder, operation, context, dataDirectory, [&scheduler] { return scheduler.uptime(); });
        scheduler.post("folder-drop.done", [done, outcome = std::move(outcome)] {
            if (done) done(outcome);
        });
    });
    return true;
}

}  // namespace veskadock::DockFolderDrop
