// Drag reorder and file-drop insertion of the icon strip: the other icons slide aside by
// one pitch to open the gap where the drop would land, eased once a frame.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

namespace {

// Share of the remaining way an icon covers per frame. Towards a target of 50 the offsets run 14,
// 24.08, 31.34 and so on; the fifteenth frame comes within settled and lands on 50.
constexpr double easing = 0.28;
// An offset closer than this snaps onto its target. Easing alone would approach the target without
// reaching it, and the frame timer would keep running.
constexpr double settled = 0.4;
constexpr double negligible = 0.01;
// How long endDragPreview holds the gap open while it waits for update() to bring a changed order.
constexpr double clearDelay = 0.45;

// The id a drop in front of this entry refers to. A dynamic entry gives its sourceID, which may be
// empty; the caller then gets the same empty result as for a drop at the end.
std::optional<zavorovu::Uuid> beforeID(const DockRenderedItem& entry) {
    if (entry.dynamic) return entry.sourceID;
    return entry.item.id;
}

zavorovu::DockDropInsertion::Entry slotEntry(const DockRenderedItem& entry) { return {entry.item.kind, entry.dynamic}; }

}  // namespace

// Measured between neighbouring centres, so spacing is included: centres at 0, 60 and 130 give 60,
// 70 and 70, the last icon borrowing the step before it. An index the pose does not hold falls
// back to the icon size, or to 48 without geometry.
double StripModel::dragPitch(int i) const {
    const auto& items = currentPose.items;
    const int n = static_cast<int>(items.size());
    if (i < 0 || i >= n) return poseGeometry_ ? poseGeometry_->iconSize : 48;
    if (n == 1) return items[0].length;
    if (i < n - 1) return items[i + 1].center - items[i].center;
    return items[i].center - items[i - 1].center;
}

void StripModel::beginDragPreview(const std::string& entryID, zavorovu::ItemKind kind) {
    beginDragPreview(entryID);
    // Set after the call, because the other overload resets dragKind to app or to the kind of a
    // matching cell.
    dragKind = kind;
}

void StripModel::beginDragPreview(const std::string& entryID) {
    dragKind = zavorovu::ItemKind::app;
    for (const StripCellPtr& cell : cells_)
        if (cell->entry.id == entryID) dragKind = cell->entry.item.kind;
    fileDragInsertion.reset();
    // A clear still waiting from the previous drop would otherwise wipe the drag that starts here.
    dragClearWork_ = {};
    dragOrderAtEnd.reset();
    dragEntryID = entryID;
    dragInsertion.reset();
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->entry.id == entryID) {
            // With the slot equal to the icon's own index, hole and gap cancel out in
            // refreshDragTargets and nothing moves. An entry without a cell keeps an empty slot
            // until moveDragPreview finds one.
            dragInsertion = static_cast<int>(i);
            break;
        }
    refreshDragTargets();
}

void StripModel::refreshDragTargets() {
    if (!dragEntryID) return;
    const auto dragged =
        std::ranges::find_if(cells_, [&](const StripCellPtr& c) { return c->entry.id == *dragEntryID; });
    if (dragged == cells_.end()) {
        // An item this strip does not show (one of the bar's overflow): the icons from the
        // slot on make room for it, and close up again once it is off the strip.
        std::map<std::string, double> targets;
        if (dragInsertion)
            for (int j = *dragInsertion; j < static_cast<int>(cells_.size()); ++j)
                targets[cells_[j]->entry.id] = outsideGapLength();
        dragTargets = std::move(targets);
        startDragAnimation();
        return;
    }
    const int i = static_cast<int>(dragged - cells_.begin());
    const double p = dragPitch(i);
    std::map<std::string, double> targets;
    for (int j = 0; j < static_cast<int>(cells_.size()); ++j) {
        if (j == i) continue;
        // Slots are counted without the dragged icon. Dragging icon 1 of four to slot 2 at a pitch
        // of 50: icon 0 stays, icon 2 has c = 1 and moves by -50 into the hole, icon 3 has c = 2
        // and gets -50 + 50 = 0, so the gap lies between icons 2 and 3.
        const int c = j < i ? j : j - 1;
        double target = j > i ? -p : 0;                         // closes the dragged icon's hole
        if (dragInsertion && c >= *dragInsertion) target += p;  // opens the gap
        if (std::abs(target) > negligible) targets[cells_[j]->entry.id] = target;
    }
    // The whole map is replaced: dragTick takes a missing id as target 0, so icons that need no
    // offset any more ease back.
    dragTargets = std::move(targets);
    startDragAnimation();
}

void StripModel::moveDragPreview(zavorovu::Point point) {
    if (!dragEntryID) return;
    const auto index = dragInsertionIndex(point);
    // An entry from outside accepts an empty slot too, which closes the gap when the pointer
    // leaves the strip.
    if (draggedFromOutside()) {
        if (index == dragInsertion) return;
        dragInsertion = index;
        refreshDragTargets();
        return;
    }
    // For the strip's own icon an empty result keeps the last gap open.
    if (!index || index == dragInsertion) return;
    dragInsertion = index;
    refreshDragTargets();
}

// Counts the other icons whose centre lies before the pointer and clamps the count to the slots
// allowedSlots permits. Empty when the pointer cannot be placed along the strip or no slot is
// allowed.
std::optional<int> StripModel::dragInsertionIndex(zavorovu::Point point) const {
    if (!dragEntryID || !poseGeometry_ || !input_ || !hooks_.hasWindow || !hooks_.hasWindow()) return std::nullopt;
    const auto dragged =
        std::ranges::find_if(cells_, [&](const StripCellPtr& c) { return c->entry.id == *dragEntryID; });
    double along = 0;
    if (directPresentation && presentedScreenFrame) {
        const auto& f = *presentedScreenFrame;
        // Measured from the middle of the strip, like the centres of the pose: in a frame from x =
        // 100, 400 wide, a pointer at 350 is at 250 - 200 = 50. Screen y grows upwards, so a
        // vertical strip counts down from maxY.
        along = input_->vertical ? (f.maxY() - point.y) - f.h / 2 : (point.x - f.minX()) - f.w / 2;
    } else {
        const auto local = hooks_.screenToStrip ? hooks_.screenToStrip(point) : std::nullopt;
        if (!local) return std::nullopt;
        along = input_->vertical ? local->y - (bounds.y + bounds.h / 2) : local->x - (bounds.x + bounds.w / 2);
    }
    if (dragged == cells_.end()) return outsideInsertionIndex(point, along);
    std::vector<zavorovu::DockDropInsertion::Entry> entries;
    int before = 0;
    for (std::size_t j = 0; j < cells_.size() && j < currentPose.items.size(); ++j) {
        if (cells_[j] == *dragged) continue;
        const auto target = dragTargets.find(cells_[j]->entry.id);
        // Uses the targets, not the eased offsets, so the slot does not flicker while icons move.
        // It also makes a slot sticky: with centres -75, -25, 25, 75 and icon 1 dragged, a pointer
        // at 30 passes icon 2 and gives slot 2; icon 2 then counts at -25, and the pointer must
        // return to -25 or below to get slot 1 back.
        const double position = currentPose.items[j].center + (target == dragTargets.end() ? 0 : target->second);
        if (position < along) ++before;
        entries.push_back(slotEntry(cells_[j]->entry));
    }
    const auto range =
        zavorovu::DockDropInsertion::allowedSlots(entries, (*dragged)->entry.item.kind == zavorovu::ItemKind::app);
    if (!range) return std::nullopt;
    return std::min(std::max(range->lower, before), range->upper);
}

// Keeps the gap open after the drop, so the icons do not spring back before the new order arrives.
// update() clears the preview once the entries differ from the order recorded here; the delayed
// clear covers a drop that changes nothing.
void StripModel::endDragPreview() {
    if (!dragEntryID) return;
    std::vector<std::string> order;
    for (const StripCellPtr& cell : cells_) order.push_back(cell->entry.id);
    dragOrderAtEnd = std::move(order);
    if (!hooks_.after) {
        clearDragPreview();
        return;
    }
    // The callback may run after the model is gone; an expired life_ tells it not to touch this.
    dragClearWork_ = hooks_.after(clearDelay, [this, life = std::weak_ptr<int>(life_)] {
        if (!life.expired()) clearDragPreview();
    });
}

void StripModel::clearDragPreview() {
    dragClearWork_ = {};
    if (dragEntryID)
        for (const StripCellPtr& cell : cells_)
            if (cell->entry.id == *dragEntryID) {
                cell->hidden = false;
                break;
            }
    // Nothing to undo, so no layout is asked for. dragOffsets is checked as well because a closed
    // file gap may still be easing shut.
    if (!dragEntryID && !fileDragInsertion && dragOffsets.empty()) return;
    dragEntryID.reset();
    dragInsertion.reset();
    dragOrderAtEnd.reset();
    fileDragInsertion.reset();
    dragTargets.clear();
    dragOffsets.clear();
    dragTimer_ = {};
    bumpLayout();
}

void StripModel::startDragAnimation() {
    // A running timer reads dragTargets afresh on each frame, so changed targets need no second
    // timer.
    if (dragTimer_.isPending()) return;
    const bool reduce = hooks_.reduceMotion ? hooks_.reduceMotion() : (input_ && input_->reduceMotion);
    if (!hooks_.startFrames) {
        // No frames to ease on: the icons take their places at once.
        dragTick(true);
        return;
    }
    dragTimer_ = hooks_.startFrames([this, reduce, life = std::weak_ptr<int>(life_)] {
        if (!life.expired()) dragTick(reduce);
    });
}

void StripModel::dragTick(bool reduce) {
    // An id with just an offset is on its way back to 0, and one with just a target starts from 0,
    // so both maps count. The ids are copied because the loop below changes dragOffsets.
    std::set<std::string> ids;
    for (const auto& [id, offset] : dragOffsets) ids.insert(id);
    for (const auto& [id, target] : dragTargets) ids.insert(id);
    bool allSettled = true;
    for (const std::string& id : ids) {
        const auto t = dragTargets.find(id);
        const double target = t == dragTargets.end() ? 0 : t->second;
        const auto o = dragOffsets.find(id);
        double current = o == dragOffsets.end() ? 0 : o->second;
        current = reduce ? target : current + (target - current) * easing;
        if (std::abs(target - current) < settled)
            current = target;
        else
            allSettled = false;
        if (std::abs(current) >= negligible)
            dragOffsets[id] = current;
        else
            dragOffsets.erase(id);
    }
    bumpLayout();
    // Without a pending timer, startDragAnimation can start a new one at the next change of
    // targets.
    if (allSettled) dragTimer_ = {};
}

double StripModel::fileGapLength() const {
    if (!fileDragInsertion) return 0;
    const double icon = poseGeometry_ ? poseGeometry_->iconSize : 48;
    return icon + (input_ ? input_->effectiveStyle().spacing : 0);
}

void StripModel::showFileInsertion(std::optional<int> index) {
    // An icon drag owns dragTargets; a file gap would overwrite its slides.
    if (dragEntryID) return;
    if (!index) {
        if (!fileDragInsertion) return;
        fileDragInsertion.reset();
        // The offsets stay, and dragTick eases them back to 0.
        dragTargets.clear();
        startDragAnimation();
        return;
    }
    if (index == fileDragInsertion) return;
    // Must be set before fileGapLength() is called, which returns 0 without it.
    fileDragInsertion = index;
    // The bar grows by the gap (the coordinator lays it out wider while the gap is open)
    // and the strip keeps its leading edge: the icons after the gap make its room.
    const double gap = fileGapLength();
    std::map<std::string, double> targets;
    // An index equal to the cell count gives no targets: the gap is behind the last icon and
    // nothing has to move.
    for (int i = *index; i < static_cast<int>(cells_.size()); ++i) targets[cells_[i]->entry.id] = gap;
    dragTargets = std::move(targets);
    startDragAnimation();
}

std::optional<zavorovu::Rect> StripModel::anchorScreenFrame(const StripCell& cell) const {
    if (cell.screenFrame && cell.screenFrame()) return cell.presentedAnchorFrame();
    if (!hooks_.stripToScreen) return std::nullopt;
    // The converter has to return a rect even when stripToScreen fails; this flag keeps the
    // resulting frame from being taken for a real one.
    bool converted = true;
    const auto frame = cell.presentedAnchorFrame([&](const ViewRect& local) {
        const auto screen = hooks_.stripToScreen(local);
        converted = converted && screen.has_value();
        return screen.value_or(zavorovu::Rect{});
    });
    return converted ? frame : std::nullopt;
}

std::optional<zavorovu::DockDropInsertion> StripModel::fileInsertion(zavorovu::Point point, bool applications) const {
    if ((hooks_.hidden && hooks_.hidden()) || !input_) return std::nullopt;
    const bool vertical = input_->vertical;
    std::vector<double> positions;
    std::vector<zavorovu::DockDropInsertion::Entry> entries;
    for (const StripCellPtr& cell : cells_) {
        const auto frame = anchorScreenFrame(*cell);
        // One cell without a frame gives up the whole answer, since positions must match cells_
        // index for index.
        if (!frame) return std::nullopt;
        const auto offset = dragOffsets.find(cell->entry.id);
        // Where the icon rests without the gap.
        positions.push_back((vertical ? -frame->midY() : frame->midX()) -
                            (offset == dragOffsets.end() ? 0 : offset->second));
        entries.push_back(slotEntry(cell->entry));
    }
    // Negating y makes positions grow from top to bottom, so both orientations share the
    // comparisons below.
    const double at = vertical ? -point.y : point.x;
    const auto range = zavorovu::DockDropInsertion::allowedSlots(entries, applications);
    if (!range) return std::nullopt;
    const int count = static_cast<int>(positions.size());
    const int lower = range->lower, upper = range->upper;
    // Without applications the pointer must lie between the icons that bound the allowed slots.
    // With positions 0, 50, 100, 150 and slot 3 alone allowed, 120 is accepted, 90 is before icon
    // 2 and 160 is past icon 3.
    if (!applications) {
        if (lower > 0 && at < positions[lower - 1]) return std::nullopt;
        if (upper < count && positions[upper] < at) return std::nullopt;
    } else if (upper < count && at >= positions[upper]) {
        return std::nullopt;
    }
    int first = count;
    for (int i = 0; i < count; ++i)
        if (positions[i] > at) {
            first = i;
            break;
        }
    // An application held before the lower bound was not refused above and is moved up to the
    // first allowed slot.
    const int index = std::min(std::max(lower, first), upper);
    zavorovu::DockDropInsertion insertion;
    insertion.index = index;
    if (index < count) insertion.before = beforeID(cells_[index]->entry);
    return insertion;
}

bool StripModel::draggedFromOutside() const {
    return dragEntryID &&
           std::ranges::none_of(cells_, [&](const StripCellPtr& c) { return c->entry.id == *dragEntryID; });
}

// The same sum as fileGapLength, but not tied to fileDragInsertion, which is empty during an icon
// drag.
double StripModel::outsideGapLength() const {
    const double icon = poseGeometry_ ? poseGeometry_->iconSize : 48;
    return icon + (input_ ? input_->effectiveStyle().spacing : 0);
}

std::optional<int> StripModel::outsideInsertionIndex(zavorovu::Point point, double along) const {
    // Only while the pointer is over the Dock's plate; elsewhere there is no gap.
    if (const auto& frame = presentedPlateScreenFrame ? presentedPlateScreenFrame : presentedScreenFrame) {
        const zavorovu::Rect f = *frame;
        // A margin around the plate, so the gap stays open when the pointer slips just past the
        // edge.
        constexpr double reach = 8;
        if (point.x < f.minX() - reach || point.x > f.maxX() + reach || point.y < f.minY() - reach ||
            point.y > f.maxY() + reach)
            return std::nullopt;
    }
    std::vector<zavorovu::DockDropInsertion::Entry> entries;
    int before = 0;
    for (std::size_t j = 0; j < cells_.size() && j < currentPose.items.size(); ++j) {
        // Where each icon rests, without the gap.
        if (currentPose.items[j].center < along) ++before;
        entries.push_back(slotEntry(cells_[j]->entry));
    }
    // There is no cell to ask, so the dragKind set by beginDragPreview decides which slots are
    // allowed.
    const auto range = zavorovu::DockDropInsertion::allowedSlots(entries, dragKind == zavorovu::ItemKind::app);
    if (!range) return std::nullopt;
    return std::min(std::max(range->lower, before), range->upper);
}

// Gives the id of the item the drop goes in front of; empty stands for the end or for no answer. A
// drag from outside uses its open gap, the strip's own icon its computed slot, and what is left
// goes by icon midpoints.
std::optional<zavorovu::Uuid> StripModel::directDropTarget(zavorovu::Point point) const {
    if (!input_ || !hooks_.hasWindow || !hooks_.hasWindow()) return std::nullopt;
    if (draggedFromOutside() && dragInsertion) {
        const auto k = static_cast<std::size_t>(*dragInsertion);
        if (k < cells_.size()) return beforeID(cells_[k]->entry);
        // After the last icon shown: before the Dock's next item, the first that did not fit.
        if (cells_.empty()) return std::nullopt;
        // A last cell without a source id matches no item, and the result stays empty.
        const auto last = beforeID(cells_.back()->entry);
        const auto& items = input_->dock.items;
        const auto at = std::ranges::find_if(items, [&](const zavorovu::DockItem& item) { return item.id == last; });
        if (at == items.end() || std::next(at) == items.end()) return std::nullopt;
        return std::next(at)->id;
    }
    if (dragEntryID) {
        const auto dragged =
            std::ranges::find_if(cells_, [&](const StripCellPtr& c) { return c->entry.id == *dragEntryID; });
        if (dragged != cells_.end())
            if (const auto k = dragInsertionIndex(point)) {
                // The slot counts without the dragged cell, so it must index a list without it:
                // with A, B, C, D and B dragged, slot 2 is D, not C.
                std::vector<const StripCell*> others;
                for (const StripCellPtr& cell : cells_)
                    if (cell != *dragged) others.push_back(cell.get());
                if (*k >= static_cast<int>(others.size())) return std::nullopt;
                return beforeID(others[*k]->entry);
            }
    }
    const bool vertical = input_->vertical;
    std::vector<std::pair<zavorovu::Rect, const StripCell*>> rects;
    for (const StripCellPtr& cell : cells_)
        if (const auto rect = hooks_.cellScreenRect ? hooks_.cellScreenRect(*cell) : std::nullopt)
            rects.emplace_back(*rect, cell.get());
    // Puts the icons in reading order, top to bottom or left to right, so that the first midpoint
    // past the pointer names the item to go before.
    std::ranges::stable_sort(rects, [vertical](const auto& a, const auto& b) {
        return vertical ? a.first.midY() > b.first.midY() : a.first.midX() < b.first.midX();
    });
    const auto hit = std::ranges::find_if(
        rects, [&](const auto& r) { return vertical ? r.first.midY() < point.y : point.x < r.first.midX(); });
    if (hit == rects.end()) {
        const auto& items = input_->dock.items;
        // Past the last icon the drop still goes before a trailing trash, which therefore stays
        // last.
        if (!items.empty() && items.back().kind == zavorovu::ItemKind::trash) return items.back().id;
        return std::nullopt;
    }
    auto chosen = hit;
    // Nothing goes before the file manager: the drop lands after it.
    if (hit->second->entry.item.kind == zavorovu::ItemKind::finder && std::next(hit) != rects.end())
        chosen = std::next(hit);
    return beforeID(chosen->second->entry);
}

std::function<std::optional<zavorovu::Uuid>(zavorovu::Point)> StripModel::directDropTargetResolver() const {
    return [this, life = std::weak_ptr<int>(life_)](zavorovu::Point point) -> std::optional<zavorovu::Uuid> {
        // The resolver can be kept longer than the model, and then answers empty.
        if (life.expired()) return std::nullopt;
        return directDropTarget(point);
    };
}

}  // namespace veskadock
