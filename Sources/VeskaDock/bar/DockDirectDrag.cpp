#include "VeskaDock/bar/DockDirectDrag.h"

#include <algorithm>
#include <utility>

#include "Platform/Scheduler.h"
#include "VeskaDock/bar/DockRemovalZone.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/StripModel.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock {

using zavorovu::ItemKind;

namespace {

bool holds(const zavorovu::DockConfig* dock, const zavorovu::Uuid& item) {
    return dock && std::ranges::any_of(dock->items, [&](const zavorovu::DockItem& each) { return each.id == item; });
}

}  // namespace

DockDirectDrag::DockDirectDrag(DockStore& store, platform::Scheduler& scheduler, StripModel& strip, Hooks hooks)
    : store_(store),
      scheduler_(scheduler),
      strip_(strip),
      hooks_(std::move(hooks)),
      lease_(hooks_.leaseBegan, hooks_.leaseEnded) {}

DockDirectDrag::~DockDirectDrag() { finish(); }

bool DockDirectDrag::canDrag(const DockRenderedItem& entry, const zavorovu::DockConfig& dock) {
    if (entry.dynamic || entry.isRecentAppsDivider()) return false;
    switch (entry.item.kind) {
        case ItemKind::app:
        case ItemKind::file:
        case ItemKind::link:
        case ItemKind::folder:
        case ItemKind::folderStack: return holds(&dock, entry.item.id);
        default: return false;
    }
}

bool DockDirectDrag::begin(const zavorovu::Uuid& dock, const std::string& displayID, const DockRenderedItem& entry) {
    if (session_ || lease_.held() || !hooks_.run) return false;
    const zavorovu::DockConfig* config = findDock(store_.config(), dock);
    if (!config || !canDrag(entry, *config)) return false;
    // Within the explicit session of this Dock the drag is one of its rearrangements.
    const auto& open = store_.editing().dockEditSession();
    std::optional<DockEditSession> session;
    if (open && !open->quiet && open->dock == dock) {
        const DockEditSession explicitSession = *open;
        const zavorovu::Uuid item = entry.item.id;
        const std::optional<zavorovu::Uuid> lease = lease_.take(store_.uuids());
        if (!lease) return false;
        // What the lease's start set off may have ended the session, the lease or the item.
        const auto& still = store_.editing().dockEditSession();
        if (!lease_.holds(*lease) || !still || still->id != explicitSession.id ||
            !holds(findDock(store_.config(), dock), item)) {
            lease_.clear(*lease);
            return false;
        }
        leaseID_ = lease;
        session = explicitSession;
        ownsSession_ = false;
    } else {
        session = store_.beginDockEditing(dock, displayID, true);
        ownsSession_ = true;
    }
    if (!session) return false;
    config = findDock(store_.config(), dock);
    session_ = session;
    item_ = entry.item.id;
    removing_ = false;
    cancelled_ = false;
    removal_ = DockDirectRemoval{dock, item_, std::nullopt};
    if (config) {
        edge_ = config->placement.edge;
        if (const auto own = config->screenPlacements.find(displayID); own != config->screenPlacements.end())
            edge_ = own->second.edge;
        if (zavorovu::singleDisplayID(*config))
            for (const zavorovu::DockItem& item : config->items)
                if (item.id == item_) removal_.sharedIdentity = zavorovu::sharedIdentity(item);
    }
    sourceFrame_ = hooks_.sourceFrame ? hooks_.sourceFrame() : std::nullopt;
    point_ = hooks_.pointer ? hooks_.pointer() : zavorovu::Point{};
    seenMoving_ = false;
    store_.editing().setDirectDragRunning(true);
    const Start start{zavorovu::InternalDragPayload::item(item_),
                      DockEditDragPayload{store_.editing().dockEditRevision(), dock, item_}, entry.id};
    strip_.beginDragPreview(entry.id, entry.item.kind);
    if (hooks_.frames && hooks_.pointer)
        frames_ = hooks_.frames([this] {
            // The window server can be past a release the drag's loop has not handled yet:
            // where the pointer went after it is not where the icon was let go.
            if (!session_ || (hooks_.desktop.leftButtonDown && !hooks_.desktop.leftButtonDown())) return;
            moved(hooks_.pointer());
        });
    const auto stop = [this, lease = leaseID_] {
        if (!session_ || (lease && !lease_.holds(*lease))) return;
        cancelled_ = true;
        dwell_.cancel();
        setRemoving(false);
        // In the explicit session the key ends editing, not only the drag.
        if (!session_->quiet) store_.finishDockEditing(*session_);
        endLease();
    };
    if (hooks_.desktop.escape) endEscapeWatch_ = hooks_.desktop.escape(stop);
    // The drag holds the pointer, so the editing panel hears no key meanwhile.
    if (!session_->quiet && hooks_.desktop.finishKeys) endFinishWatch_ = hooks_.desktop.finishKeys(stop);
    hooks_.run(start);
    return true;
}

bool DockDirectDrag::holdsSession() const {
    const auto& open = store_.editing().dockEditSession();
    return session_ && open && open->id == session_->id && holds(findDock(store_.config(), session_->dock), item_);
}

bool DockDirectDrag::isRemoval(zavorovu::Point point) const {
    if (!hooks_.desktop.dockFrames) return false;
    return removalZone::isRemoval(point, sourceFrame_, edge_, hooks_.desktop.dockFrames());
}

void DockDirectDrag::moved(zavorovu::Point point) {
    if (!session_) return;
    point_ = point;
    seenMoving_ = true;
    strip_.moveDragPreview(point);
    // The explicit session's drags go by where they are let go; only quiet ones arm.
    if (!session_->quiet || cancelled_) return;
    if (!isRemoval(point)) {
        dwell_.cancel();
        setRemoving(false);
        return;
    }
    if (removing_) {
        if (hooks_.desktop.removalLabel) hooks_.desktop.removalLabel(point);
        return;
    }
    // Moving on within the zone does not restart the wait.
    if (!dwell_.isPending())
        dwell_ = scheduler_.after(removalZone::dwellSeconds, "bar.removal-dwell", [this] { arm(); });
}

void DockDirectDrag::arm() {
    if (!session_ || cancelled_) return;
    const bool down = !hooks_.desktop.leftButtonDown || hooks_.desktop.leftButtonDown();
    if (down && isRemoval(point_) && holdsSession()) setRemoving(true);
}

void DockDirectDrag::setRemoving(bool removing) {
    if (removing == removing_) {
        if (removing && hooks_.desktop.removalLabel) hooks_.desktop.removalLabel(point_);
        return;
    }
    removing_ = removing;
    if (hooks_.desktop.removalLabel)
        hooks_.desktop.removalLabel(removing ? std::optional(point_) : std::optional<zavorovu::Point>());
    if (hooks_.removalCursor) hooks_.removalCursor(removing);
    store_.editing().setDockDirectRemoval(removing ? std::optional(removal_) : std::nullopt);
}

void DockDirectDrag::end(Outcome outcome, zavorovu::Point point) {
    if (!session_) return;
    frames_ = {};
    dwell_ = {};
    point_ = point;
    // The lease goes before the configuration changes.
    endLease();
    // Escape, or a drag that Qt gave up while the button is still held, is no release.
    const bool released = !cancelled_ && !(hooks_.desktop.leftButtonDown && hooks_.desktop.leftButtonDown());
    bool removed = false;
    if (outcome == Outcome::cancelled && released && holdsSession() && hooks_.desktop.dockFrames) {
        // Nothing took the drop: off the Docks it goes, armed in the zone (quiet) or
        // clear of every Dock (explicit).
        bool remove = false;
        if (session_->quiet) {
            remove = removing_ && isRemoval(point);
        } else {
            std::vector<zavorovu::Rect> frames = hooks_.desktop.dockFrames();
            if (sourceFrame_) frames.push_back(*sourceFrame_);
            if (hooks_.desktop.applicationWindows)
                for (const zavorovu::Rect& window : hooks_.desktop.applicationWindows()) frames.push_back(window);
            remove = removalZone::isOutside(point, frames, removalZone::clearance);
        }
        if (remove) {
            // Asked once: whatever the store answers, the drag does not also move it.
            if (store_.removeEditingItem(item_, session_->dock, session_->id) && hooks_.removed) hooks_.removed(point);
            removed = true;
        }
    }
    if (!removed && !cancelled_ && outcome == Outcome::droppedOnItsDock && holdsSession()) {
        // Where the gap is now; the preview is still up.
        const auto answered = hooks_.target ? hooks_.target(point) : std::nullopt;
        const auto before = answered ? *answered : strip_.directDropTarget(point);
        store_.moveItem(item_, session_->dock, before);
    }
    setRemoving(false);
    strip_.endDragPreview();
    finish();
}

void DockDirectDrag::finish() {
    if (!session_) return;
    const DockEditSession session = *std::exchange(session_, std::nullopt);
    frames_ = {};
    dwell_ = {};
    if (endEscapeWatch_) std::exchange(endEscapeWatch_, nullptr)();
    if (endFinishWatch_) std::exchange(endFinishWatch_, nullptr)();
    endLease();
    if (removing_) {
        removing_ = false;
        if (hooks_.desktop.removalLabel) hooks_.desktop.removalLabel(std::nullopt);
        if (hooks_.removalCursor) hooks_.removalCursor(false);
        store_.editing().setDockDirectRemoval(std::nullopt);
    }
    store_.editing().setDirectDragRunning(false);
    if (!ownsSession_) return;
    DockStore* store = &store_;
    // Detached: the store outlives the bars, and a newer session is left alone by id.
    scheduler_.after(sessionGrace, "dock.direct-drag-ended", [store, session] { store->finishDockEditing(session); });
}

}  // namespace veskadock

namespace veskadock {

void DockDirectDrag::endLease() {
    if (const auto lease = std::exchange(leaseID_, std::nullopt)) lease_.clear(*lease);
}

}  // namespace veskadock
