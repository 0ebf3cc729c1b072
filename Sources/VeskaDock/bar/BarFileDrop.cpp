#include "VeskaDock/bar/BarFileDrop.h"

#include <algorithm>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::FolderDropOperation;
using zavorovu::ItemKind;
using Action = BarDropPreview::Action;

bool BarFileDrag::containsOnlyApplications() const {
    return !paths.empty() && std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        constexpr std::string_view suffix = ".desktop";
        return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

BarFileDrop::BarFileDrop(StripModel& strip, Hooks hooks) : strip_(strip), hooks_(std::move(hooks)) {}

std::pair<FolderDropOperation, bool> BarFileDrop::folderOperation(DragModifiers modifiers, bool sameVolume) {
    if (modifiers.option && modifiers.command) return {FolderDropOperation::alias, false};
    if (modifiers.option) return {FolderDropOperation::copy, false};
    if (modifiers.command) return {FolderDropOperation::move, false};
    return {sameVolume ? FolderDropOperation::move : FolderDropOperation::copy, true};
}

DragOperation BarFileDrop::offered(const BarDropPreview& preview, DragOperations allowed, bool forced,
                                   bool finderSource) {
    using Op = DragOperation;
    std::vector<Op> wanted;
    switch (preview.action) {
        case Action::pin: wanted = {Op::link, Op::copy}; break;
        case Action::open: wanted = {Op::copy, Op::link}; break;
        case Action::copy: wanted = {Op::copy}; break;
        case Action::move: wanted = {Op::move}; break;
        case Action::alias:
            // A file manager that offers no link still makes the alias through a copy.
            wanted = finderSource ? std::vector<Op>{Op::link, Op::copy} : std::vector<Op>{Op::link};
            break;
        case Action::trash: wanted = {Op::move}; break;
        case Action::eject: wanted = {Op::move, Op::copy, Op::link}; break;
    }
    if (forced && preview.action == Action::open) wanted = {Op::copy, Op::link};
    for (Op op : wanted)
        if (allowed & static_cast<unsigned>(op)) return op;
    return Op::none;
}

BarFileDrag& BarFileDrop::adopt(const BarFileDrag& drag) {
    if (!drag_ || !drag_->sequence || drag_->sequence != drag.sequence) {
        // A new drag starts with no remembered choices.
        forcedOwner_.reset();
        folderProposal_.reset();
        drag_ = drag;
    }
    return *drag_;
}

std::optional<BarFileTarget> BarFileDrop::target(BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                                                 bool committing) {
    if (!(hooks_.ready && hooks_.ready()) || drag.paths.empty() || !strip_.input() || !strip_.input()->visible ||
        !hooks_.dock || !hooks_.config)
        return std::nullopt;
    const zavorovu::Uuid dock = hooks_.dock();
    const auto& config = hooks_.config();
    const bool closing = hooks_.fileOperationsClosing && hooks_.fileOperationsClosing();
    const auto item = hooks_.itemAt ? hooks_.itemAt(point) : strip_.fileDropItem(point);
    if (!item) {
        const auto area = hooks_.dockArea ? hooks_.dockArea() : std::nullopt;
        if (!area ||
            !(point.x >= area->minX() && point.x < area->maxX() && point.y >= area->minY() && point.y < area->maxY()))
            return std::nullopt;
    }
    bool onItem = false;
    if (item) switch (item->item.kind) {
            case ItemKind::spacer:
            case ItemKind::divider: onItem = false; break;
            case ItemKind::folder:
            case ItemKind::folderStack:
            case ItemKind::trash: onItem = true; break;
            default: onItem = !drag.containsOnlyApplications(); break;
        }

    if (onItem) {
        BarFileTarget target;
        target.item = item;
        target.before = item->item.id;
        for (const auto& cell : strip_.cells())
            if (cell->entry.id == item->id) target.owner = strip_.dropOwner(*cell);
        if (target.owner.empty()) target.owner = dock.text() + "/" + item->id;
        FolderDropOperation operation = FolderDropOperation::move;
        if (item->item.kind == ItemKind::folder || item->item.kind == ItemKind::folderStack)
            if (const auto folder = BarDropTickets::folderTarget(item->item)) {
                if (committing && folderProposal_ && folderProposal_->first == target.owner) {
                    target.folderOperation = folderProposal_->second;
                } else {
                    auto same = drag.sameVolume.find(*folder);
                    if (same == drag.sameVolume.end())
                        same = drag.sameVolume
                                   .emplace(*folder, hooks_.sameVolume && hooks_.sameVolume(drag.paths, *folder))
                                   .first;
                    const auto [chosen, automatic] = folderOperation(modifiers, same->second);
                    target.folderOperation = chosen;
                    target.automaticFolderOperation = automatic;
                }
                operation = *target.folderOperation;
            }
        const auto ticket = BarDropTickets::admit(config, closing, dock, target.before, false, target.folderOperation,
                                                  target.automaticFolderOperation);
        if (!ticket) return std::nullopt;
        const auto preview = BarDropPreview::resolve(ticket->receiver, ticket->pin, operation);
        if (!preview) return std::nullopt;
        target.preview = *preview;
        const bool forced = modifiers.both() || (committing && forcedOwner_ == target.owner);
        switch (preview->action) {
            case Action::trash: {
                if (!drag.trashAction) {
                    int roots = 0, ejectable = 0;
                    for (const auto& path : drag.paths)
                        if (const auto root = hooks_.volumeRoot ? hooks_.volumeRoot(path) : std::nullopt) {
                            ++roots;
                            ejectable += *root ? 1 : 0;
                        }
                    const int count = static_cast<int>(drag.paths.size());
                    drag.trashAction = roots == 0                             ? BarFileDrag::TrashAction::trash
                                       : roots == count && ejectable == count ? BarFileDrag::TrashAction::eject
                                                                              : BarFileDrag::TrashAction::forbidden;
                }
                if (*drag.trashAction == BarFileDrag::TrashAction::forbidden) return std::nullopt;
                if (*drag.trashAction == BarFileDrag::TrashAction::eject) target.preview = {Action::eject, false};
                return target;
            }
            case Action::open: {
                const bool accepted = forced || item->item.kind == ItemKind::finder ||
                                      (hooks_.opens && hooks_.opens(item->item, drag.paths));
                if (!accepted) return std::nullopt;
                return target;
            }
            default: return target;
        }
    }

    const auto insertion = strip_.fileInsertion(point, drag.containsOnlyApplications());
    if (!insertion) return std::nullopt;
    const auto ticket = BarDropTickets::admit(config, closing, dock, insertion->before, true, std::nullopt, false);
    if (!ticket) return std::nullopt;
    BarFileTarget target;
    target.before = insertion->before;
    target.insertion = true;
    target.owner = dock.text();
    target.preview = {Action::pin, false};
    target.gap = insertion->index;
    return target;
}

void BarFileDrop::setHover(std::optional<FileDropHoverTarget> target) {
    if (hover_ == target) return;
    hover_ = std::move(target);
    strip_.applyFileDropHover(hover_);
}

void BarFileDrop::removeGap() {
    if (!strip_.dragEntryID && strip_.fileDragInsertion) strip_.showFileInsertion(std::nullopt);
}

void BarFileDrop::setAliasCursor(bool needed) {
    if (aliasCursorNeeded_ == needed) return;
    aliasCursorNeeded_ = needed;
    if (hooks_.aliasCursor) hooks_.aliasCursor(needed);
}

DragOperation BarFileDrop::propose(const BarFileDrag& incoming, zavorovu::Point point, DragModifiers modifiers,
                                   DragOperations allowed) {
    BarFileDrag& drag = adopt(incoming);
    const auto found = target(drag, point, modifiers, false);
    const bool both = modifiers.both();
    const DragOperation op = found ? offered(found->preview, allowed, both, drag.finderSource) : DragOperation::none;
    setAliasCursor(found && op != DragOperation::link && op != DragOperation::none &&
                   found->preview.action == Action::alias);
    if (found && op != DragOperation::none) {
        setHover(FileDropHoverTarget{found->owner, found->preview.action});
        strip_.showFileInsertion(found->gap);
        if (found->folderOperation)
            folderProposal_ = std::pair(found->owner, *found->folderOperation);
        else
            folderProposal_.reset();
    } else {
        setHover(std::nullopt);
        removeGap();
        folderProposal_.reset();
    }
    if (both && op != DragOperation::none && found->preview.action == Action::open)
        forcedOwner_ = found->owner;
    else
        forcedOwner_.reset();
    return op;
}

DragOperation BarFileDrop::enter(const BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                                 DragOperations allowed) {
    const DragOperation op = propose(drag, point, modifiers, allowed);
    if (hooks_.entered) hooks_.entered();
    return op;
}

void BarFileDrop::end() {
    setAliasCursor(false);
    if (!drag_) return;
    drag_.reset();
    forcedOwner_.reset();
    folderProposal_.reset();
    removeGap();
    setHover(std::nullopt);
    if (hooks_.left) hooks_.left();
}

bool BarFileDrop::perform(const BarFileDrag& incoming, zavorovu::Point point, DragModifiers modifiers,
                          DragOperations allowed) {
    BarFileDrag& drag = adopt(incoming);
    const auto found = target(drag, point, modifiers, true);
    const auto refuse = [this] {
        end();
        return false;
    };
    if (!found) return refuse();
    const bool forced = modifiers.both() || forcedOwner_ == found->owner;
    if (offered(found->preview, allowed, forced, drag.finderSource) == DragOperation::none) return refuse();
    const std::vector<std::string> paths = drag.paths;
    const auto& config = hooks_.config();
    const bool closing = hooks_.fileOperationsClosing && hooks_.fileOperationsClosing();
    const zavorovu::Uuid dock = hooks_.dock();
    const auto ticket = BarDropTickets::admit(config, closing, dock, found->before, found->insertion,
                                              found->folderOperation, found->automaticFolderOperation);
    if (!ticket) return refuse();

    const bool valid = BarDropTickets::accepts(config, closing, *ticket) && !paths.empty() &&
                       paths.size() <= maximumFiles &&
                       std::all_of(paths.begin(), paths.end(), [this](const std::string& path) {
                           return !path.empty() && path.front() == '/' && hooks_.exists && hooks_.exists(path);
                       });
    bool committed = false;
    if (valid && ticket->pin) {
        std::optional<zavorovu::Uuid> before = ticket->before;
        if (!before && !ticket->explicitInsertion)
            for (const auto& each : config.docks)
                if (each.id == ticket->dock) before = BarDropTickets::releaseInsertionPoint(each);
        const zavorovu::AppConfig previous = config;
        if (hooks_.addURLs) hooks_.addURLs(paths, ticket->dock, before);
        committed = !(hooks_.config() == previous);
    } else if (valid && ticket->receiver) {
        const auto& receiver = *ticket->receiver;
        switch (receiver.kind) {
            case ItemKind::app:
            case ItemKind::finder: committed = hooks_.open && hooks_.open(paths, receiver, *ticket); break;
            case ItemKind::folder:
            case ItemKind::folderStack:
                if (const auto folder = BarDropTickets::folderTarget(receiver)) {
                    BarDropTicket copy = *ticket;
                    if (copy.automaticFolderOperation && !(hooks_.sameVolume && hooks_.sameVolume(paths, *folder)))
                        copy.folderOperation = FolderDropOperation::copy;
                    committed = hooks_.folder && hooks_.folder(paths, *folder, copy);
                } else if (receiver.kind == ItemKind::folderStack) {
                    if (hooks_.message) hooks_.message(zavorovu::L("请先展开文件夹堆栈，再拖到其中的目标文件夹行。"));
                } else if (hooks_.failure) {
                    hooks_.failure(zavorovu::L("目标文件夹无效，请重新选择。"), *ticket);
                }
                break;
            case ItemKind::trash: committed = hooks_.trash && hooks_.trash(paths, *ticket); break;
            default: break;
        }
    }
    if (hooks_.trace)
        hooks_.trace("drop-target-commit", {{"before", found->before ? found->before->text() : std::string("end")},
                                            {"committed", committed ? "true" : "false"}});
    end();
    return committed;
}

}  // namespace veskadock
