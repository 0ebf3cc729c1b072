#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QRect>

#include "VeskaDock/store/DockFolderConflictQueue.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// What the name-clash prompt says: its taken name, which operation met it where, and
// what replacing does to a folder or to a file.
namespace folderConflictTexts {
std::string takenName(const DockFolderConflict& conflict);
std::string operationDetail(const DockFolderConflict& conflict);
std::string explanation(const DockFolderConflict& conflict);
}  // namespace folderConflictTexts

// The name-clash prompt as a dialog of 510 × 342 points, centred in `area` (Qt's global
// coordinates; none: on the primary screen): Escape cancels the rest, Return keeps both,
// closing the window cancels without the box. It answers once; destroying it closes it.
std::unique_ptr<DockFolderConflictQueue::Prompt> makeQtFolderConflictPrompt(
    const zavorovu::Uuid& id, const DockFolderConflict& conflict, std::optional<QRect> area,
    std::function<void(const DockFolderDecision&)> answer);

}  // namespace veskadock
