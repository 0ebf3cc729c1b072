/*
 * Places dropped files in a folder without asking, or counts what such a drop would do. Both ways
 * prepare one plan for the whole drop through the same helper, which turns the failures it catches
 * into fields of the outcome. Each planned item is then checked for a name clash in plan order;
 * the dry count stops at that, while the run performs the free ones and reports to the transfer
 * control after each item.
 */
#include "VeskaDock/drops/DockFolderDrop.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock::DockFolderDrop {

namespace {

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs `work` over the prepared plan; a refusal of the whole drop becomes its error.
template <class Work>
Outcome planned(const std::vector<std::string>& paths, const std::string& folder,
                zavorovu::FolderDropOperation operation, const zavorovu::MoveContext& context, Work work) {
    Outcome outcome;
    try {
        // The outcome is filled by reference, so counts made before a throw survive it. If the
        // second of three items fails during a run, the first stays counted as placed, the error
        // is set and the third is not tried.
        work(zavorovu::FolderDropPlan::prepare(paths, folder, operation, context), outcome);
    } catch (const zavorovu::ConfigError& error) {
        outcome.error = error.what();
    } catch (const zavorovu::FolderDropFailure& failure) {
        outcome.error = failure.message();
    } catch (const std::system_error& error) {
        outcome.error = error.what();
    } catch (const zavorovu::CancellationError&) {
        // A cancelled drop leaves the error empty, so a caller has to look at this flag to tell it
        // from a completed one.
        outcome.cancelled = true;
    }
    return outcome;
}

void skip(Outcome& outcome, const zavorovu::FolderDropPlan::Item& item) {
    ++outcome.skipped;
    outcome.skippedNames.push_back(nameOf(item.source));
}

}  // namespace

Outcome expected(const std::vector<std::string>& paths, const std::string& folder,
                 zavorovu::FolderDropOperation operation, const zavorovu::MoveContext& context) {
    return planned(paths, folder, operation, context, [&](const zavorovu::FolderDropPlan& plan, Outcome& outcome) {
        for (const auto& item : plan.items)
            if (plan.collision(item, context))
                skip(outcome, item);
            else
                ++outcome.placed;
    });
}

Outcome run(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
            const zavorovu::MoveContext& context, const std::string& dataDirectory,
            zavorovu::FileTransferControl& control) {
    return planned(paths, folder, operation, context, [&](const zavorovu::FolderDropPlan& plan, Outcome& outcome) {
        // Comes after the plan is prepared, so a drop refused as a whole never reaches the
        // control.
        control.prepare(paths, context.fs());
        for (const auto& item : plan.items) {
            const auto expected = plan.collision(item, context);
            if (expected) {
                skip(outcome, item);
            } else {
                // The snapshot is empty on this branch: the engine is told that the name was free
                // when it was looked up just before.
                const auto result =
                    plan.perform(item, zavorovu::FolderDropChoice::proceed, expected, control, dataDirectory, context);
                // The engine may leave an item as it was even without a clash; that counts as
                // skipped, so placed holds only items that changed something.
                if (result.unchanged())
                    skip(outcome, item);
                else
                    ++outcome.placed;
            }
            // Skipped items are reported as well, so the control hears of each item the loop gets
            // through, not only of those placed.
            control.completeItem();
        }
        control.finishing();
    });
}

Outcome run(const std::vector<std::string>& paths, const std::string& folder, zavorovu::FolderDropOperation operation,
            const zavorovu::MoveContext& context, const std::string& dataDirectory,
            const std::function<double()>& uptime) {
    // This control discards its progress reports and stays local to the call, so nobody outside
    // can cancel through it.
    zavorovu::FileTransferControl control([](const auto&) {}, uptime);
    return run(paths, folder, operation, context, dataDirectory, control);
}

std::string title(zavorovu::FolderDropOperation operation, const std::string& folder) {
    // Trailing slashes would leave nothing after the last one: "/home/u/Pictures/" has to become
    // "/home/u/Pictures" before its name, "Pictures", can be taken.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::string name = nameOf(trimmed);
    switch (operation) {
        case zavorovu::FolderDropOperation::move: return zavorovu::L("移动到 ") + name;
        case zavorovu::FolderDropOperation::alias: return zavorovu::LF("在「%@」中创建替身", name);
        // Copy leaves the switch and takes its title from the return below it.
        case zavorovu::FolderDropOperation::copy: break;
    }
    return zavorovu::L("复制到 ") + name;
}

}  // namespace veskadock::DockFolderDrop
