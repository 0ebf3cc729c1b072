/*
 * Keeps the strip's cells in step with the Dock's contents and pose. update() compares new
 * contents with the last ones, and either takes over the pose alone or lets rebuild() match items
 * to existing cells by id and wire what changed. Layout requests go through bumpLayout(), while
 * visual and indicator refreshes are posted and merged. input_ points into the contents held by
 * inputHolder_, so the two change together. After close() the model takes no more updates, and
 * posted callbacks check life_ before they touch it.
 */
#include "VeskaDock/strip/StripModel.h"

#include <unordered_map>

#include "VeskaDock/strip/StripWiring.h"

namespace veskadock {

namespace {

// Laid out from empty lists, so that currentPose is usable before the first update().
zavorovu::MagnifiedStrip restingEmptyStrip() {
    return zavorovu::PreparedDockMagnification({}, {}, 0, 48, 1, std::numeric_limits<double>::infinity())
        .layout(std::nullopt);
}

ViewSize cellSize(const DockStripInput& input, const std::vector<double>& lengths, std::size_t i) {
    const double icon = input.effectiveStyle().iconSize;
    // An item without a length of its own counts as one icon long. An icon size of 48 and a length
    // of 20 give 20 by 48 in a horizontal strip and 48 by 20 in a vertical one.
    const double length = i < lengths.size() ? lengths[i] : icon;
    return input.vertical ? ViewSize{icon, length} : ViewSize{length, icon};
}

}  // namespace

// Decides whether a cell can stay as it is. A field not compared here can change without the cell
// being rewired, unless contextChanged reports a difference.
bool sameEntry(const DockRenderedItem& a, const DockRenderedItem& b) {
    return a.item == b.item && a.app == b.app && a.dynamic == b.dynamic && a.sourceID == b.sourceID &&
           a.instanceBound == b.instanceBound && a.minimizedWindow == b.minimizedWindow;
}

StripModel::StripModel(StripHooks hooks) : currentPose(restingEmptyStrip()), hooks_(std::move(hooks)) {}

StripModel::~StripModel() { close(); }

void StripModel::bumpLayout() {
    ++layoutGeneration;  // wraps; compared for equality only
    if (hooks_.needsLayout) hooks_.needsLayout();
}

// True makes rebuild() wire the reused cells again too. It reads the previous input_ and
// editingSnapshot_, so update() must call it before replacing them; the first update counts as
// changed.
bool StripModel::contextChanged(const DockStripInput& next, bool editing) const {
    if (!editingSnapshot_ || *editingSnapshot_ != editing || !input_) return true;
    const DockStripInput& old = *input_;
    return old.store != next.store || old.runtime != next.runtime || !(old.dock == next.dock) ||
           old.visible != next.visible || old.vertical != next.vertical || old.edge != next.edge ||
           old.screen != next.screen || old.displayID != next.displayID || old.controller != next.controller ||
           old.panelState != next.panelState || old.fit != next.fit;
}

void StripModel::update(const DockStripContentsPtr& contents, const zavorovu::MagnifiedStrip& pose) {
    if (closed_ || !contents) return;
    // Contents are recognised by pointer, so a change made inside an object already passed in
    // would go unnoticed here; new contents need a new object.
    if (contentSnapshot_ == contents) {
        if (pose == currentPose) return;
        currentPose = pose;
        bumpLayout();
        return;
    }
    contentSnapshot_ = contents;
    ++catalogComparisons_;
    const DockStripInput& next = contents->input;
    const std::optional<StripEditSession> session = hooks_.editSession ? hooks_.editSession() : std::nullopt;
    const bool editing = next.explicitEditing(session);
    const bool changed = contextChanged(next, editing);
    editingSnapshot_ = editing;
    // A hidden panel delivers no release to the presses it was tracking.
    if (!next.visible) {
        interactionLost();
        releaseDividerCursor();
    }

    // Compared before input_ is replaced below. A change of pose or items alone keeps the existing
    // subscription.
    if (!input_ || input_->store != next.store || input_->runtime != next.runtime ||
        input_->panelState != next.panelState) {
        ++subscriptions_;
        if (hooks_.subscribe) hooks_.subscribe(next);
    }
    // Until this line the holder kept the previous contents alive for the comparisons through
    // input_. Pointer and holder are now moved on together.
    inputHolder_ = contents;
    input_ = &contents->input;
    poseGeometry_ = StripPose::geometry(next.vertical, next.edge, next.effectiveStyle());

    // With the same context and entries the cells stay untouched, and at most the pose changes.
    bool same = !changed && cells_.size() == next.items.size();
    for (std::size_t i = 0; same && i < cells_.size(); ++i) same = sameEntry(cells_[i]->entry, next.items[i]);
    if (same) {
        if (!(pose == currentPose)) {
            currentPose = pose;
            bumpLayout();
        }
        return;
    }
    rebuild(*input_, changed, editing);
    // Set once a drop has ended. A different order means the drop has reached the contents, so the
    // gap can go before its delay is over; the same order leaves it open. This runs after
    // rebuild(), so that clearDragPreview unhides the dragged icon among the new cells.
    if (dragOrderAtEnd) {
        std::vector<std::string> order;
        for (const DockRenderedItem& entry : input_->items) order.push_back(entry.id);
        if (order != *dragOrderAtEnd) {
            clearDragPreview();
            if (hooks_.clearDragPreview) hooks_.clearDragPreview();
        }
    }
    if (hooks_.refreshIndicators) hooks_.refreshIndicators();
    currentPose = pose;
    bumpLayout();
    scheduleVisuals(false);
}

void StripModel::rebuild(const DockStripInput& next, bool changed, bool editing) {
    // Several cells may carry one id (the ids of a hand-edited file, before they were
    // made unique): the pool keeps them all, so each is either reused or closed.
    std::unordered_multimap<std::string, StripCellPtr> pool;
    pool.reserve(cells_.size() + 1);
    // The cell held back for removal joins the pool, so an item that returns gets its old cell
    // again.
    if (heldRemovalCell_) pool.emplace(heldRemovalCell_->entry.id, heldRemovalCell_);
    for (const StripCellPtr& cell : cells_)
        if (cell != heldRemovalCell_) pool.emplace(cell->entry.id, cell);

    const std::vector<double> lengths = next.lengths();
    std::vector<StripCellPtr> placed;
    placed.reserve(next.items.size());
    for (std::size_t i = 0; i < next.items.size(); ++i) {
        const DockRenderedItem& item = next.items[i];
        const ViewSize size = cellSize(next, lengths, i);
        StripCellPtr cell;
        bool isNew = false;
        if (const auto found = pool.find(item.id); found != pool.end()) {
            cell = found->second;
            // Taken out at once, so a second item with the same id gets another cell and not this
            // one twice.
            pool.erase(found);
        } else {
            cell = std::make_shared<StripCell>(item, size);
            isNew = true;
        }
        if (cell == heldRemovalCell_) {
            heldRemovalCell_.reset();
            cell->hidden = false;
        }
        const bool cellChanged = isNew || changed || !sameEntry(cell->entry, item);
        if (cellChanged) cell->entry = item;
        if (cell->baseSize != size) {
            cell->baseSize = size;
            cell->bounds = {0, 0, size.w, size.h};
            cell->hostFrame = cell->bounds;
            cell->needsCalibration = true;
            cell->hostNeedsLayout = true;
        }
        const std::weak_ptr<int> life = life_;
        cell->screenFrame = [this, life]() -> std::optional<zavorovu::Rect> {
            if (life.expired() || !directPresentation) return std::nullopt;
            return presentedScreenFrame;
        };
        if (isNew) {
            // Captured weakly: a shared pointer stored in the cell's own callback would keep the
            // cell alive for good.
            const std::weak_ptr<StripCell> weakCell = cell;
            cell->reaches = [this, life, weakCell](zavorovu::Point point) {
                const auto self = weakCell.lock();
                return self && !life.expired() && reachedCell(point) == self;
            };
            cell->mounted = true;
            ++cellMounts_;
        }
        if (cellChanged) {
            // Image and key belong to the old entry or context and are dropped before the cell is
            // wired again.
            cell->visualKey.reset();
            cell->visualImage.reset();
            cell->needsCalibration = true;
            cell->hostNeedsLayout = true;
            StripWiring::wire(*cell, next, editing);
            if (hooks_.wired) hooks_.wired(*cell);
        }
        placed.push_back(std::move(cell));
    }

    // What is left in the pool has no item any more. At most one such cell is held back, hidden
    // but open, and a newly held one closes the one before it.
    for (auto& [id, cell] : pool) {
        if (hooks_.heldForRemoval && hooks_.heldForRemoval(*cell)) {
            if (heldRemovalCell_ && heldRemovalCell_ != cell) heldRemovalCell_->close();
            heldRemovalCell_ = cell;
            cell->hidden = true;
            continue;
        }
        if (cell == heldRemovalCell_) heldRemovalCell_.reset();
        if (menuPressedCell.lock() == cell) menuPressedCell.reset();
        cell->close();
    }
    cells_ = std::move(placed);
    // Cells created above know nothing of a file hover in progress, so it is applied again.
    if (hooks_.applyFileDropHover) hooks_.applyFileDropHover();
}

void StripModel::scheduleVisuals(bool clockOnly) {
    if (!directPresentation || closed_) return;
    const bool bounces = hooks_.hasBounceOverlays && hooks_.hasBounceOverlays();
    if (clockOnly && !isShowingLayerPose && !bounces) return;
    // One full request makes the pending pass full: clock-only, full, clock-only ends as full. The
    // posted call sets the flag back to true for the next round.
    visualClockOnly_ = visualClockOnly_ && clockOnly;
    if (visualScheduled_ || !hooks_.post) return;
    visualScheduled_ = true;
    hooks_.post([this, life = std::weak_ptr<int>(life_)] {
        if (life.expired() || closed_) return;
        const bool only = visualClockOnly_;
        // Both flags are reset before the hook runs, so a request made by the refresh itself posts
        // a new pass.
        visualScheduled_ = false;
        visualClockOnly_ = true;
        if (hooks_.refreshVisuals) hooks_.refreshVisuals(only);
    });
}

void StripModel::scheduleIndicators() {
    if (indicatorRefreshScheduled_ || closed_ || !hooks_.post) return;
    indicatorRefreshScheduled_ = true;
    hooks_.post([this, life = std::weak_ptr<int>(life_)] {
        if (life.expired()) return;
        indicatorRefreshScheduled_ = false;
        if (!closed_ && hooks_.refreshIndicators) hooks_.refreshIndicators();
    });
}

// May be called more than once, as the destructor calls it too. closed_ is set first, so whatever
// the steps below trigger finds the model already closed.
void StripModel::close() {
    if (closed_) return;
    closed_ = true;
    nativeInteractionDepth = 0;
    dragTimer_ = {};
    dragClearWork_ = {};
    releaseDividerCursor();
    // Cleared before its holder, which may own the last reference to the contents.
    input_ = nullptr;
    inputHolder_.reset();
    contentSnapshot_.reset();
    poseGeometry_.reset();
    for (const StripCellPtr& cell : cells_) cell->close();
    cells_.clear();
    if (heldRemovalCell_) heldRemovalCell_->close();
    heldRemovalCell_.reset();
    menuPressedCell.reset();
}

void StripModel::endDeparture() {
    if (!departure) return;
    // Copied out, since the reset on the next line destroys the original.
    const std::string id = departure->id;
    departure.reset();
    for (const StripCellPtr& cell : cells_) {
        if (cell->entry.id != id) continue;
        cell->visual.opacity = 1;
        cell->overflowArtwork.opacity = 1;
        cell->indicatorOpacity = 1;
        break;
    }
    bumpLayout();
}

void StripModel::setMenuDimmed(bool dimmed, const StripCellPtr& cell) {
    const StripCellPtr pressed = menuPressedCell.lock();
    // Undimming counts just for the icon that is pressed now. If A was dimmed and then B, a late
    // undim for A is ignored and B stays dimmed.
    if (!cell || (dimmed && pressed == cell) || (!dimmed && pressed != cell)) return;
    if (pressed && pressed->menuDimmed) {
        pressed->menuDimmed = false;
        pressed->updateDimming();
    }
    menuPressedCell = dimmed ? cell : StripCellPtr();
    bumpLayout();
    applyPresentationPose(false);
    if (hooks_.pressedIconChanged) hooks_.pressedIconChanged();
}

// Tracking can nest, so a depth is counted and not a flag; each start needs its trackingEnded().
void StripModel::trackingBegan() {
    ++nativeInteractionDepth;
    materializeForInteraction();
}

void StripModel::trackingEnded() {
    // An end that arrives after interactionLost() has set the depth to 0 is ignored and cannot
    // make it negative.
    if (nativeInteractionDepth <= 0) return;
    --nativeInteractionDepth;
    bumpLayout();
}

// Drops all nested levels at once, for when the matching ends will not come.
void StripModel::interactionLost() {
    if (nativeInteractionDepth == 0) return;
    nativeInteractionDepth = 0;
    bumpLayout();
}

void StripModel::press(const StripCell& cell) {
    if (closed_ || !input_ || cell.closed) return;
    // Decided afresh: the Dock may have entered editing since the cell was wired.
    const auto session = hooks_.editSession ? hooks_.editSession() : std::nullopt;
    const PrimaryActivation activation =
        primaryActivation(cell.entry, input_->explicitEditing(session), hooks_.backgroundTest);
    if (activation != PrimaryActivation::ignored && hooks_.activatePrimary)
        hooks_.activatePrimary(cell.entry, activation);
}

}  // namespace veskadock
