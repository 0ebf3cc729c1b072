#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/strip/StripModel.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

// The admission of a file drop on a Dock bar and what it would do, kept small: the bar
// admits a drop when it is made and checks the ticket again when the files are handed on.
namespace veskadock {

struct BarDropTicket {
    zavorovu::Uuid dock;
    std::optional<zavorovu::Uuid> before;  // the target item, or the item a gap lies before
    bool pin = false;                      // the files become Dock items
    bool explicitInsertion = false;        // dropped into a gap
    std::optional<zavorovu::DockItem> receiver;
    std::optional<zavorovu::FolderDropOperation> folderOperation;
    bool automaticFolderOperation = false;  // chosen by the volumes, not by the modifiers

    friend bool operator==(const BarDropTicket&, const BarDropTicket&) = default;
};

// What a file drop would do on its target.
struct BarDropPreview {
    using Action = DropPreviewAction;
    Action action = Action::pin;
    bool folder = false;

    // Pin when pinning; for a receiver: open on applications and the file manager, the
    // folder operation into a folder or a folder stack of one folder, trash on the
    // Trash; none otherwise.
    static std::optional<BarDropPreview> resolve(const std::optional<zavorovu::DockItem>& receiver, bool pin,
                                                 zavorovu::FolderDropOperation operation);

    friend bool operator==(const BarDropPreview&, const BarDropPreview&) = default;
};

namespace BarDropTickets {

// The folder a file drop on the item goes into: a folder item's target; for the other
// kinds the one distinct non-empty path among its target and files. None otherwise.
std::optional<std::string> folderTarget(const zavorovu::DockItem& item);

// A ticket for a drop on the Dock (`before` is the target item or the item a gap lies
// before), or none: file operations closing, the Dock gone, or an item that takes no
// files. Files pin without a target item or into a gap; else the item receives them.
std::optional<BarDropTicket> admit(const zavorovu::AppConfig& config, bool fileOperationsClosing,
                                   const zavorovu::Uuid& dock, const std::optional<zavorovu::Uuid>& before,
                                   bool insertion, std::optional<zavorovu::FolderDropOperation> operation,
                                   bool automaticOperation);

// The ticket still holds: file operations open, the Dock and its target still there.
bool accepts(const zavorovu::AppConfig& config, bool fileOperationsClosing, const BarDropTicket& ticket);

// Where pinned files go without a place of their own: before the first running or
// Space applications group, else before the first divider, folder, folder stack or
// Trash, else at the end (none).
std::optional<zavorovu::Uuid> releaseInsertionPoint(const zavorovu::DockConfig& dock);

}  // namespace BarDropTickets

}  // namespace veskadock
