/*
 * Turns a file drag over the bar into one target, one offered operation and, on release, a
 * hand-over to the Dock's store. `propose` and `perform` both pass the drag through `adopt`,
 * resolve it with `target` and weigh the result with `offered`; the first decorates the strip, the
 * second asks for a ticket and starts the delivery. The adopted drag caches slow answers such as
 * volume and file type checks, while `folderProposal_` and `forcedOwner_` carry hover choices into
 * the drop. `end` clears this state, and `perform` runs it on success and refusal alike.
 */
#include "VeskaDock/bar/BarFileDrop.h"

#include <algorithm>

#include "VeskaDock/drops/DockFolderDropTarget.h"

namespace veskadock {

using zavorovu::FolderDropOperation;
using zavorovu::ItemKind;
using Action = DockDropPreview::Action;

// Carries the owner over unchanged and translates the action one to one; the preview's folder flag
// is not passed to the strip.
std::optional<FileDropHoverTarget> stripHover(const std::optional<DockFileDropHover::Target>& target) {
    if (!target) return std::nullopt;
    const auto action = [](Action value) {
        switch (value) {
            case Action::pin: return DropPreviewAction::pin;
            case Action::open: return DropPreviewAction::open;
            case Action::copy: return DropPreviewAction::copy;
            case Action::move: return DropPreviewAction::move;
            case Action::alias: return DropPreviewAction::alias;
            case Action::trash: return DropPreviewAction::trash;
            case Action::eject: return DropPreviewAction::eject;
        }
        // Reached only by a value outside the enumerators. Without a default case, compilers can
        // warn when a new action has no mapping here.
        return DropPreviewAction::pin;
    };
    return FileDropHoverTarget{target->owner, action(target->preview.action)};
}

// An empty drag answers false, because `all_of` alone would call it all applications. A mix such
// as one .desktop entry and one text file is false too, so it may land on an application icon
// instead of being pinned beside it.
bool BarFileDrag::containsOnlyApplications() const {
    return !paths.empty() && std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        constexpr std::string_view suffix = ".desktop";
        // The strict comparison leaves out a path that is nothing but ".desktop", and it keeps the
        // subtraction from wrapping on shorter paths.
        return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

BarFileDrop::BarFileDrop(StripModel& strip, Hooks hooks) : strip_(strip), hooks_(std::move(hooks)) {}

// The second value is true when no modifier chose and the volume decided. With Command alone the
// result is a move even across volumes; with no modifier, `sameVolume` false gives a copy. Both
// modifiers must be tested first, or the Option branch would take that case.
std::pair<FolderDropOperation, bool> BarFileDrop::folderOperation(DragModifiers modifiers, bool sameVolume) {
    if (modifiers.option && modifiers.command) return {FolderDropOperation::alias, false};
    if (modifiers.option) return {FolderDropOperation::copy, false};
    if (modifiers.command) return {FolderDropOperation::move, false};
    return {sameVolume ? FolderDropOperation::move : FolderDropOperation::copy, true};
}

// The action decides what is preferred and the source's mask decides what can be answered. For
// example, a folder move from the file manager gives `move` with mask 2, `generic` with mask 9
// (copy and generic) and `copy` with mask 1; from another source, masks 9 and 1 give `none`.
DragOperation BarFileDrop::offered(const DockDropPreview& preview, DragOperations allowed, bool forced,
                                   bool finderSource) {
    using Op = DragOperation;
    const auto allows = [allowed](Op op) { return (allowed & static_cast<unsigned>(op)) != 0; };
    const Action action = preview.action;
    const bool disposes = action == Action::move || action == Action::trash || action == Action::eject;
    if (action == Action::alias) {
        if (allows(Op::link)) return Op::link;
        // A file manager that offers no link still has the alias made in the folder.
        if (preview.folder && finderSource)
            return allows(Op::generic) ? Op::generic : allows(Op::copy) ? Op::copy : Op::none;
        return Op::none;
    }
    // For a file manager that allows `generic`, a pin takes it even when copy is allowed too. A
    // folder takes it only where files would leave their place and the source allows no move; a
    // folder copy falls through to the ordinary preference.
    if (finderSource && allows(Op::generic) && (action == Action::pin || preview.folder)) {
        if (action == Action::pin) return Op::generic;
        if (disposes && !allows(Op::move)) return Op::generic;
    }
    // Pinning and opening copy what they are given: the source keeps its files.
    const Op preferred = disposes ? Op::move : Op::copy;
    if (allows(preferred)) return preferred;
    if (preview.folder && finderSource && disposes && allows(Op::copy)) return Op::copy;
    // Disposal without a move accepts `generic` first and then `remove`, from whatever source. A
    // mask holding only copy ends in `none`, so the trash refuses such a drag.
    if (action == Action::trash || action == Action::eject)
        return allows(Op::generic) ? Op::generic : allows(Op::remove) ? Op::remove : Op::none;
    // A forced open may use a link when the source allows no copy. Unforced, the same drag is
    // refused.
    if (action == Action::open) return forced && allows(Op::link) ? Op::link : Op::none;
    return Op::none;
}

// While the sequence number stays the same, the stored drag is returned and the incoming one
// ignored, so the answers cached in it survive from motion to motion. A drag without a sequence
// counts as new on each call, so nothing chosen in its hover reaches the drop. The reference
// points into `drag_` and is dead once `end` has run.
BarFileDrag& BarFileDrop::adopt(const BarFileDrag& drag) {
    if (!drag_ || !drag_->sequence || drag_->sequence != drag.sequence) {
        // A new drag starts with no remembered choices.
        forcedOwner_.reset();
        folderProposal_.reset();
        drag_ = drag;
    }
    return *drag_;
}

// Items are tried first, then gaps. Empty means nothing here takes the files, while a target with
// `locked` set means the place is recognised but refuses them. `drag` is changed on the way: the
// volume, trash and application answers are filled in when first needed.
std::optional<BarFileTarget> BarFileDrop::target(BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                                                 bool committing) {
    if (!(hooks_.ready && hooks_.ready()) || drag.paths.empty() || !strip_.input() || !strip_.input()->visible)
        return std::nullopt;
    const std::optional<ItemDrop> dock = hooks_.dockDrop ? hooks_.dockDrop() : std::nullopt;
    // Only a zone that resolves drawn items makes targets of the icons.
    if (!dock || !dock->drawnItem) return std::nullopt;
    const auto item = hooks_.itemAt ? hooks_.itemAt(point) : strip_.fileDropItem(point);
    if (!item) {
        const auto area = hooks_.dockArea ? hooks_.dockArea() : std::nullopt;
        // Half-open on both axes: a point at `minX` is inside and one at `maxX` is outside. The
        // test is skipped when an item was found, so an icon reaching beyond the Dock's area still
        // counts.
        if (!area ||
            !(point.x >= area->minX() && point.x < area->maxX() && point.y >= area->minY() && point.y < area->maxY()))
            return std::nullopt;
    }
    // Decides between dropping onto the icon and dropping beside it. Spacers and dividers lead to
    // the gap search, while folders and the trash take applications as well as other files.
    bool onItem = false;
    if (item) switch (item->item.kind) {
            case ItemKind::spacer:
            case ItemKind::divider: onItem = false; break;
            case ItemKind::folder:
            case ItemKind::folderStack:
            case ItemKind::trash: onItem = true; break;
            // Dragged applications are pinned beside the icons they are dropped on.
            default: onItem = !drag.containsOnlyApplications(); break;
        }

    if (onItem) {
        ItemDrop::DrawnItem drawn{item->item, std::nullopt};
        // The entry goes along only for dynamic items; others are described by the item alone.
        if (item->dynamic)
            drawn.entry = ItemDrop::DynamicEntry{item->sourceID, item->item, item->app, item->instanceBound};
        ItemDrop zone = dock->fileTarget(drawn);
        const std::string owner = zone.owner();
        if (item->item.kind == ItemKind::folder || item->item.kind == ItemKind::folderStack)
            if (const auto folder = dropFolder(item->item)) {
                // On the drop, the operation last shown for this owner wins over the modifiers
                // held at that moment. Releasing Option just before the button therefore still
                // copies. A different owner has no remembered choice and is worked out afresh.
                if (committing && folderProposal_ && folderProposal_->first == owner) {
                    zone.resolvedFolderOperation = folderProposal_->second;
                } else {
                    // Asked once per folder and drag, since motions come in quick succession. A
                    // folder that cannot be expanded, or a missing hook, is stored as false, which
                    // means copy when no modifier is held.
                    auto same = drag.sameVolume.find(*folder);
                    if (same == drag.sameVolume.end()) {
                        // The volume is the folder's own, below the home folder for a tilde.
                        const auto expanded = DockFolderDropTarget::url(*folder, zone.environment().store.homeFolder());
                        same = drag.sameVolume
                                   .emplace(*folder,
                                            expanded && hooks_.sameVolume && hooks_.sameVolume(drag.paths, *expanded))
                                   .first;
                    }
                    zone.resolvedFolderOperation = folderOperation(modifiers, same->second).first;
                }
            }
        const auto preview = zone.preview();
        if (!preview) return lockedTarget(*dock, *item);
        BarFileTarget target{zone, *preview, std::nullopt};
        // Holding both modifiers forces an open. On the drop, a force remembered from the last
        // motion over the same owner counts too, even if the keys are already up.
        const bool forced = modifiers.both() || (committing && forcedOwner_ == owner);
        switch (preview->action) {
            case Action::trash: {
                // Worked out once per drag from all of its paths. With three paths, no volume root
                // means trash and three ejectable roots mean eject; one root among two ordinary
                // files, or three roots of which one cannot be ejected, is forbidden.
                if (!drag.trashAction) {
                    int roots = 0, ejectable = 0;
                    for (const auto& path : drag.paths)
                        if (const auto root = hooks_.volumeRoot ? hooks_.volumeRoot(path) : std::nullopt) {
                            ++roots;
                            // The outer optional says whether the path is a root, the inner bool
                            // whether it can be ejected, so a fixed volume raises `roots` alone.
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
                // A forced open and the `finder` kind skip the type check. Without the `opens`
                // hook, other items refuse.
                bool accepted = forced || item->item.kind == ItemKind::finder;
                if (!accepted && hooks_.opens) {
                    // Asked on every motion: the entry and the files' types are read once a drag.
                    auto match = drag.applicationMatches.find(item->item.target);
                    if (match == drag.applicationMatches.end())
                        match = drag.applicationMatches.emplace(item->item.target, hooks_.opens(item->item, drag.paths))
                                    .first;
                    accepted = match->second;
                }
                if (!accepted) return std::nullopt;
                return target;
            }
            default: return target;
        }
    }

    // Reached when no item is under the pointer, or when the one there does not take this drag
    // onto itself.
    const auto insertion = strip_.fileInsertion(point, drag.containsOnlyApplications());
    if (!insertion) return item ? lockedTarget(*dock, *item) : std::nullopt;
    // Starts from the whole Dock's zone and strips what would tie it to an item. Clearing
    // `drawnItem` keeps the zone from resolving the files to an icon again, so `before` and
    // `insertion` alone describe the place.
    ItemDrop zone = *dock;
    zone.before = insertion->before;
    zone.insertion = true;
    zone.drawnItem = nullptr;
    zone.dynamicEntry.reset();
    zone.resolvedFolderOperation.reset();
    const auto preview = zone.preview();
    if (!preview) return std::nullopt;
    return BarFileTarget{zone, *preview, insertion->index};
}

// The copy preview only fills the field: `propose` and `perform` both branch on `locked` before
// they look at it.
std::optional<BarFileTarget> BarFileDrop::lockedTarget(const ItemDrop& dock, const DockRenderedItem& item) {
    // A group's running applications and a folder that takes nothing are no locked items.
    if (item.dynamic || receivesFiles(item.item.kind)) return std::nullopt;
    ItemDrop zone = dock.fileTarget(ItemDrop::DrawnItem{item.item, std::nullopt});
    return BarFileTarget{zone, DockDropPreview{Action::copy, false}, std::nullopt, true};
}

std::optional<DockFileDropHover::Target> BarFileDrop::hover() const {
    if (!hover_) return std::nullopt;
    return hover_->target();
}

// Without a dock the last hover object is kept, so passing two empty values clears the hover where
// it was last set. The object belongs to the drop environment and may be null.
void BarFileDrop::setHover(const std::optional<ItemDrop>& dock, std::optional<DockFileDropHover::Target> target) {
    if (dock) hover_ = dock->environment().hover;
    if (hover_) hover_->setTarget(std::move(target));
}

// The gap is left alone while `dragEntryID` is set, because the strip is then dragging an entry of
// its own. The length is reported either way.
void BarFileDrop::removeGap() {
    if (!strip_.dragEntryID && strip_.fileDragInsertion) strip_.showFileInsertion(std::nullopt);
    tellGap();
}

// The exact comparison is meant: it drops repeats, so the hook hears one call per change and not
// one per motion.
void BarFileDrop::tellGap() {
    const double length = strip_.fileGapLength();
    if (length == toldGap_) return;
    toldGap_ = length;
    if (hooks_.gapChanged) hooks_.gapChanged(length);
}

// The state is stored before the hook runs, so a repeated request is silent.
void BarFileDrop::setAliasCursor(bool needed) {
    if (aliasCursorNeeded_ == needed) return;
    aliasCursorNeeded_ = needed;
    if (hooks_.aliasCursor) hooks_.aliasCursor(needed);
}

// Each call settles hover, gap, cursor and remembered choices together, so a motion leaves nothing
// of the previous target behind. The remembered choices always describe the latest motion.
DragOperation BarFileDrop::propose(const BarFileDrag& incoming, zavorovu::Point point, DragModifiers modifiers,
                                   DragOperations allowed) {
    BarFileDrag& drag = adopt(incoming);
    const auto found = target(drag, point, modifiers, false);
    if (found && found->locked) {
        // Taken, so that the drop comes and is explained; what it is offered does not matter.
        setAliasCursor(false);
        setHover(found->drop, std::nullopt);
        removeGap();
        folderProposal_.reset();
        forcedOwner_.reset();
        return lockedOperation(allowed);
    }
    const bool both = modifiers.both();
    const DragOperation op = found ? offered(found->preview, allowed, both, drag.finderSource) : DragOperation::none;
    // Needed when an alias is offered under another name, `generic` or `copy`; a true link leaves
    // the cursor alone.
    setAliasCursor(found && op != DragOperation::link && op != DragOperation::none &&
                   found->preview.action == Action::alias);
    if (found && op != DragOperation::none) {
        const std::string owner = found->drop.owner();
        setHover(found->drop, DockFileDropHover::Target{owner, found->preview});
        strip_.showFileInsertion(found->gap);
        tellGap();
        if (found->drop.resolvedFolderOperation)
            folderProposal_ = std::pair(owner, *found->drop.resolvedFolderOperation);
        else
            folderProposal_.reset();
    } else {
        setHover(found ? std::optional(found->drop) : std::nullopt, std::nullopt);
        removeGap();
        folderProposal_.reset();
    }
    // An operation other than `none` implies that a target was found, which is what makes
    // `found->` valid here. The force lasts only while both modifiers are held over an item that
    // opens files.
    if (both && op != DragOperation::none && found->preview.action == Action::open)
        forcedOwner_ = found->drop.owner();
    else
        forcedOwner_.reset();
    return op;
}

// The hook runs after the first proposal, and also when that proposal was `none`.
DragOperation BarFileDrop::enter(const BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                                 DragOperations allowed) {
    const DragOperation op = propose(drag, point, modifiers, allowed);
    if (hooks_.entered) hooks_.entered();
    return op;
}

// May be called repeatedly: the cursor is reset each time, but without a drag the rest is skipped,
// so `left` fires once per adopted drag.
void BarFileDrop::end() {
    setAliasCursor(false);
    if (!drag_) return;
    drag_.reset();
    forcedOwner_.reset();
    folderProposal_.reset();
    removeGap();
    setHover(std::nullopt, std::nullopt);
    if (hooks_.left) hooks_.left();
}

bool BarFileDrop::perform(const BarFileDrag& incoming, zavorovu::Point point, DragModifiers modifiers,
                          DragOperations allowed, DragOperation* reportedOut) {
    // Set before the first exit, so a refusal on any path reports `none`.
    if (reportedOut) *reportedOut = DragOperation::none;
    BarFileDrag& drag = adopt(incoming);
    const auto found = target(drag, point, modifiers, true);
    const auto refuse = [this] {
        end();
        return false;
    };
    if (!found) return refuse();
    if (found->locked) {
        // Admission refuses it, and tells the user how to keep the files in the Dock.
        (void)found->drop.fileTicket();
        return refuse();
    }
    const bool forced = modifiers.both() || forcedOwner_ == found->drop.owner();
    const DragOperation op = offered(found->preview, allowed, forced, drag.finderSource);
    if (op == DragOperation::none) return refuse();
    // A copy, so the list no longer depends on `drag_`, which `end` empties.
    const std::vector<std::string> paths = drag.paths;
    const auto ticket = found->drop.fileTicket();
    if (!ticket) return refuse();

    const DockDropEnvironment& environment = found->drop.environment();
    DockDropStore& store = environment.store;
    // 128 paths pass and 129 do not. The ticket is checked with the store again although it was
    // just issued.
    const bool accepted = store.acceptsDockDrop(*ticket) && !paths.empty() && paths.size() <= maximumFiles;
    const bool absolute = std::all_of(paths.begin(), paths.end(),
                                      [](const std::string& path) { return !path.empty() && path.front() == '/'; });
    const bool there = std::all_of(paths.begin(), paths.end(),
                                   [this](const std::string& path) { return hooks_.exists && hooks_.exists(path); });
    const bool valid = accepted && absolute && there;
    // A file gone since the drag began (moved, deleted): the user hears why nothing came.
    if (accepted && absolute && !there) store.explainMissingFiles(*ticket);
    const std::string before = found->drop.before ? found->drop.before->text() : std::string("end");
    // Captures the store by reference and the text by value, but not `this`, so the callback does
    // not rely on this object's drag state.
    const auto traced = [&store, before](bool committed) {
        if (const auto& trace = store.trace())
            trace("drop-target-commit", {{"before", before}, {"committed", committed ? "true" : "false"}});
    };
    // The files are taken on a later turn, as every drop's are, under the ticket: an edit
    // session, a hidden Dock or quitting in between ends the drop before it does anything.
    if (!valid) traced(false);
    const bool started = valid && store.receiveDockFiles(paths, *ticket, environment.scheduler, traced);
    // Comes after the hand-over and whatever its outcome, so hover, gap and cursor are cleared for
    // a started drop as well.
    end();
    if (started && reportedOut) *reportedOut = told(op, allowed);
    return started;
}

// Move is never answered, so a refused drop cannot lead the source to delete its files. Mask 6
// (move and link) gives `link`; mask 2 gives `none`.
DragOperation BarFileDrop::lockedOperation(DragOperations allowed) {
    for (const DragOperation op : {DragOperation::copy, DragOperation::generic, DragOperation::link})
        if (allowed & static_cast<unsigned>(op)) return op;
    return DragOperation::none;
}

// An offered move with mask 3 is reported as `copy`, and with mask 2 as `none`, although `perform`
// still returns true.
DragOperation BarFileDrop::told(DragOperation offered, DragOperations allowed) {
    if (offered != DragOperation::move) return offered;
    return allowed & static_cast<unsigned>(DragOperation::copy) ? DragOperation::copy : DragOperation::none;
}

}  // namespace veskadock
