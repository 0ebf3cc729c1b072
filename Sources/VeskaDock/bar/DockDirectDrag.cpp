#include "VeskaDock/bar/DockDirectDrag.h"

#include <algorithm>
#include <utility>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

namespace {

bool holds(const zavorovu::DockConfig* dock, const zavorovu::Uuid& item) {
    return dock && std::ranges::any_of(dock->items, [&](const zavorovu::DockItem& each) { return each.id == item; });
}

}  // namespace

DockDirectDrag::DockDirectDrag(DockStore& store, platform::Scheduler& scheduler, StripModel& strip, Hooks hooks)
    : store_(store), scheduler_(scheduler), strip_(strip), hooks_(std::move(hooks)) {}

DockDirectDrag::~DockDirectDrag() { finish(); }

bool DockDirectDrag::begin(const zavorovu::Uuid& dock, const std::string& displayID, const DockRenderedItem& entry) {
    if (session_ || !hooks_.run || entry.dynamic || entry.isRecentAppsDivider()) return false;
    if (!holds(findDock(store_.config(), dock), entry.item.id)) return false;
    const auto session = store_.beginDockEditing(dock, displayID, true);
    if (!session) return false;
    session_ = session;
    item_ = entry.item.id;
    const Start start{zavorovu::InternalDragPayload::item(item_),
                      DockEditDragPayload{store_.editing().dockEditRevision(), dock, item_}, entry.id};
    strip_.beginDragPreview(entry.id);
    if (hooks_.frames && hooks_.pointer)
        frames_ = hooks_.frames([this] {
            if (session_) moved(hooks_.pointer());
        });
    hooks_.run(start);
    return true;
}

void DockDirectDrag::moved(zavorovu::Point point) {
    if (session_) strip_.moveDragPreview(point);
}

void DockDirectDrag::end(Outcome outcome, zavorovu::Point point) {
    if (!session_) return;
    frames_ = {};
    if (outcome == Outcome::droppedOnItsDock && store_.editing().dockEditSession() == session_) {
        // Where the gap is now; the preview is still up.
        const auto before = strip_.directDropTarget(point);
        if (holds(findDock(store_.config(), session_->dock), item_)) store_.moveItem(item_, session_->dock, before);
    }
    strip_.endDragPreview();
    finish();
}

void DockDirectDrag::finish() {
    if (!session_) return;
    const DockEditSession session = *std::exchange(session_, std::nullopt);
    frames_ = {};
    DockStore* store = &store_;
    scheduler_.post("dock.direct-drag-ended", [store, session] { store->finishDockEditing(session); });
}

}  // namespace veskadock
