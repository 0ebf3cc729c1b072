/*
 * Decides what a file drop on a Dock does, from the configuration passed in and without touching
 * the files. A ticket is admitted at the drop and checked later against the configuration of that
 * moment; it holds ids and a copy of the item rather than pointers, so it outlives changes to the
 * configuration. The preview is worked out separately from a receiver, the pin flag and an
 * operation.
 */
#include "VeskaDock/bar/BarDropTicket.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace veskadock {

using zavorovu::DockItem;
using zavorovu::ItemKind;

namespace {

// The pointer leads into `config` and is good only while its list of Docks stays unchanged.
const zavorovu::DockConfig* findDock(const zavorovu::AppConfig& config, const zavorovu::Uuid& id) {
    for (const auto& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

const DockItem* findItem(const zavorovu::DockConfig& dock, const zavorovu::Uuid& id) {
    for (const auto& item : dock.items)
        if (item.id == id) return &item;
    return nullptr;
}

// Asked for drops on an item itself; a gap may lie before an item of another kind.
bool receives(ItemKind kind) {
    return kind == ItemKind::app || kind == ItemKind::finder || kind == ItemKind::folder ||
           kind == ItemKind::folderStack || kind == ItemKind::trash;
}

// Handles the user's own home only: with HOME=/home/u, "~/a" becomes "/home/u/a". "~other/a", or a
// tilde path without HOME, stays as it is and fails the absolute path check in resolve().
std::string expandedTilde(const std::string& path) {
    if (path == "~" || path.rfind("~/", 0) == 0)
        if (const char* home = std::getenv("HOME")) return std::string(home) + path.substr(1);
    return path;
}

}  // namespace

std::optional<BarDropPreview> BarDropPreview::resolve(const std::optional<DockItem>& receiver, bool pin,
                                                      zavorovu::FolderDropOperation operation) {
    // Pinning comes first, so a receiver passed along with it has no effect.
    if (pin) return BarDropPreview{Action::pin, false};
    if (!receiver) return std::nullopt;
    const auto folderAction = [operation] {
        switch (operation) {
            case zavorovu::FolderDropOperation::move: return Action::move;
            case zavorovu::FolderDropOperation::copy: return Action::copy;
            case zavorovu::FolderDropOperation::alias: return Action::alias;
        }
        return Action::copy;
    };
    switch (receiver->kind) {
        case ItemKind::app:
        case ItemKind::finder: return BarDropPreview{Action::open, false};
        case ItemKind::folder: return BarDropPreview{folderAction(), true};
        case ItemKind::folderStack: {
            const auto folder = BarDropTickets::folderTarget(*receiver);
            if (!folder) return std::nullopt;
            const std::string path = expandedTilde(*folder);
            // The length test keeps `size() - 4` from wrapping below zero on short paths.
            // "/a/Tool.app" counts as a bundle and gets no preview, "/a/Tools" does not.
            const bool bundle = path.size() > 4 && path.compare(path.size() - 4, 4, ".app") == 0;
            if (path.empty() || path.front() != '/' || bundle) return std::nullopt;
            return BarDropPreview{folderAction(), true};
        }
        case ItemKind::trash: return BarDropPreview{Action::trash, false};
        default: return std::nullopt;
    }
}

namespace BarDropTickets {

std::optional<std::string> folderTarget(const DockItem& item) {
    if (item.kind == ItemKind::folder) return item.target.empty() ? std::nullopt : std::optional(item.target);
    // The set merges duplicates: target "/a" with files "/a" and "" gives "/a"; a further "/b"
    // gives none. Paths are compared as text, so "/a" and "/a/" are two.
    std::set<std::string> paths;
    if (!item.target.empty()) paths.insert(item.target);
    for (const auto& file : item.files)
        if (!file.empty()) paths.insert(file);
    if (paths.size() != 1) return std::nullopt;
    return *paths.begin();
}

std::optional<BarDropTicket> admit(const zavorovu::AppConfig& config, bool fileOperationsClosing,
                                   const zavorovu::Uuid& dock, const std::optional<zavorovu::Uuid>& before,
                                   bool insertion, std::optional<zavorovu::FolderDropOperation> operation,
                                   bool automaticOperation) {
    if (fileOperationsClosing) return std::nullopt;
    const auto* found = findDock(config, dock);
    if (!found) return std::nullopt;
    BarDropTicket ticket;
    ticket.dock = dock;
    ticket.before = before;
    ticket.explicitInsertion = insertion;
    ticket.folderOperation = operation;
    ticket.automaticFolderOperation = automaticOperation;
    const DockItem* item = before ? findItem(*found, *before) : nullptr;
    // A named item that has gone refuses the drop instead of pinning the files at the end.
    if (before && !item) return std::nullopt;
    // A gap pins whatever the kind of the item after it, so this must come before the test of
    // receives().
    if (!item || insertion) {
        ticket.pin = true;
        return ticket;
    }
    if (!receives(item->kind)) return std::nullopt;
    ticket.receiver = *item;
    return ticket;
}

bool accepts(const zavorovu::AppConfig& config, bool fileOperationsClosing, const BarDropTicket& ticket) {
    if (fileOperationsClosing) return false;
    const auto* dock = findDock(config, ticket.dock);
    if (!dock) return false;
    if (ticket.before && !findItem(*dock, *ticket.before)) return false;
    // The receiver must keep its id, kind and target, so files do not go to a place other than the
    // one admitted. A pinning ticket has no receiver and needs just its Dock and, if named, the
    // item at `before`.
    if (ticket.receiver) {
        const DockItem* item = findItem(*dock, ticket.receiver->id);
        return item && item->kind == ticket.receiver->kind && item->target == ticket.receiver->target;
    }
    return true;
}

// Two passes, because a group wins wherever it stands: for app, folder, runningApps the result is
// the runningApps item, where a single pass would stop at the folder.
std::optional<zavorovu::Uuid> releaseInsertionPoint(const zavorovu::DockConfig& dock) {
    for (const auto& item : dock.items)
        if (item.kind == ItemKind::runningApps || item.kind == ItemKind::spaceApps) return item.id;
    for (const auto& item : dock.items)
        if (item.kind == ItemKind::divider || item.kind == ItemKind::folder || item.kind == ItemKind::folderStack ||
            item.kind == ItemKind::trash)
            return item.id;
    return std::nullopt;
}

}  // namespace BarDropTickets

}  // namespace veskadock
