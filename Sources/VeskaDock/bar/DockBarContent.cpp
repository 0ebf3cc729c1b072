/*
 * Ties one Dock's bar on one display to the panel, the panel's state and the shared services. The
 * constructor connects the view's callbacks; after that, store, runtime and panel announcements
 * all go through scheduleRefresh to refresh, which gathers fresh inputs, hands them to the view,
 * tells hover and motion, and lays the bar out. Item drags run from beginItemDrag through the
 * direct drag's hooks to runItemDrag, while file drops use a shared environment that can outlast
 * the panel. The grip and the content point at each other and each clears the other's pointer when
 * it goes. The panel may go first, so whatever reaches the panel or its state has to be let go
 * beforehand, by the grip's close or by the destructor.
 */
#include "VeskaDock/bar/DockBarContent.h"

#include <QPointer>
#include <QWidget>

#include "Platform/FrameClock.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/bar/BarDropWiring.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/CellActionWiring.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/RuntimeRenderedItems.h"
#include "VeskaDock/strip/StripClickTarget.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/model/AppPreferences.h"

#include <algorithm>
#include <utility>

namespace veskadock {

using zavorovu::Point;
using zavorovu::Rect;

// ---- Grip -------------------------------------------------------------------------------

DockBarGrip::DockBarGrip(DockBarContent& content) : content_(&content) { content.grip_ = this; }

// Either half may be destroyed first. The content's destructor clears content_, so a grip that
// outlives it finds null here and leaves the freed content alone.
DockBarGrip::~DockBarGrip() {
    if (content_) content_->grip_ = nullptr;
}

void DockBarGrip::cancel(bool) {
    if (content_ && !content_->view().closed()) content_->view().grip()->cancelDrag(true);
}

// Ends a grip drag first, while the drop and motion wiring still exist to hear of it. A second
// call finds the wiring already reset and the drop callbacks already null, so it changes nothing
// there.
void DockBarGrip::close() {
    if (!content_) return;
    if (!content_->view().closed()) content_->view().grip()->cancelDrag(false);
    // The entry closes: what runs on the panel and its state stops while both are there.
    content_->drops_.reset();
    // With motion_ gone, releasePanel skips its motion half and just empties the drop callbacks
    // that reach the panel's state.
    content_->motion_.reset();
    content_->releasePanel();
}

// ---- Content ----------------------------------------------------------------------------

DockBarContent::DockBarContent(DockBarServices services, zavorovu::Uuid dock, std::string displayID, DockPanel& panel,
                               PanelState& state)
    : services_(std::move(services)),
      dock_(dock),
      displayID_(std::move(displayID)),
      panel_(panel),
      state_(state),
      view_(std::make_unique<DockBarView>(services_.scheduler, services_.appearance, controls_)) {
    // The view's sources and callbacks are set before the first refresh at the end of the
    // constructor, so the first cells are built with their artwork, indicators and labels in
    // place.
    view_->setArtwork(services_.icons);
    view_->strip()->setMinimizedPictures(services_.minimizedPictures);
    view_->grip()->setDisplays(services_.screens);
    view_->strip()->setSources(&services_.runtime, &services_.store);
    view_->strip()->setIndicators([this](const StripCell& cell) { return showsIndicator(cell); });
    // A divider gets an empty label, and so does a cell whose Dock has left the configuration,
    // since dockCell then returns nothing.
    view_->strip()->setAccessibleLabels([this](const StripCell& cell) {
        const auto found = dockCell(cell.entry);
        return found && found->item.kind != zavorovu::ItemKind::divider
                   ? found->accessibilityLabel(services_.fileManagerName)
                   : std::string();
    });
    // hover_ is tested when the pointer moves, not when the callback is made, so the hover may be
    // set after this constructor or be absent altogether. The other callbacks here that use it
    // follow the same rule.
    view_->pointerMoved = [this](std::optional<Point> point) {
        if (hover_) hover_->pointerMoved(point);
    };
    // Announcements come before the values change: the refresh reads them a turn later.
    connections_.push_back(
        QObject::connect(&services_.store, &DockStore::objectWillChange, view_.get(), [this] { scheduleRefresh(); }));
    // The view is the context object of these connections, so Qt drops them when the view is
    // destroyed. They are kept in connections_ as well because the destructor has to cut them
    // earlier, before it takes the wiring apart.
    connections_.push_back(QObject::connect(&services_.runtime, &RuntimeService::layoutChanges, view_.get(),
                                            [this] { scheduleRefresh(); }));
    connections_.push_back(QObject::connect(&services_.runtime, &RuntimeService::applicationPresentationChanges,
                                            view_.get(), [this] { scheduleRefresh(); }));
    connections_.push_back(
        QObject::connect(&state_, &PanelState::objectWillChange, view_.get(), [this] { scheduleRefresh(); }));
    // An absent service leaves its callback unset, so the view has nothing to call for a primary
    // click. The middle click and the drops below are treated the same way.
    if (services_.cellActions)
        view_->activatePrimary = [this](const DockRenderedItem& entry, PrimaryActivation activation,
                                        platform::ModifierFlags modifiers) { click(entry, activation, modifiers); };
    if (services_.openNewWindow)
        view_->middleClicked = [this](const DockRenderedItem& entry) {
            // A middle click opens a window just for an app item that names its target; folders,
            // dividers and apps with an empty target do nothing.
            if (entry.item.kind != zavorovu::ItemKind::app || entry.item.target.empty()) return;
            services_.openNewWindow(entry.item, dock_, displayID_);
        };
    if (services_.drops) {
        // Shared because every ItemDrop made by entryDrop and dropZone takes the same environment,
        // and a zone may still be held when this content goes. That is why the callbacks below
        // test a weak view pointer before they touch `this`.
        dropEnvironment_ = std::make_shared<DockDropEnvironment>(DockDropEnvironment{*services_.drops,
                                                                                     services_.scheduler,
                                                                                     services_.backgroundTest,
                                                                                     [] { return queriedModifiers(); },
                                                                                     &dropHover_,
                                                                                     {},
                                                                                     {},
                                                                                     {}});
        dropEnvironment_->catalog = services_.dropCatalog;
        const QPointer<DockBarView> view(view_.get());
        // The Dock is looked up by id on each call, since the configuration may have replaced or
        // removed it since the drag began. A removed Dock reveals nothing.
        dropEnvironment_->reveal = [this, view](bool inside) {
            if (!view) return;
            if (const auto* dock = findDock(services_.store.config(), dock_)) state_.hover(inside, *dock, std::nullopt);
        };
        dropEnvironment_->expand = [this, view] {
            if (view) state_.setExpanded(true);
        };
        dropHover_.onChange([view](const std::optional<DockFileDropHover::Target>& target) {
            if (view) view->strip()->model().applyFileDropHover(stripHover(target));
        });
        view_->dropZone = [this] { return dropZone(); };
    }
    // A headless run starts no system drags.
    if (services_.itemDrag && !services_.backgroundTest) {
        // The hooks let the direct drag ask for places, frames and cursors without knowing the
        // bar. They are moved into directDrag_ below, so each one has to be set before that.
        DockDirectDrag::Hooks hooks;
        hooks.pointer = services_.mouseLocation;
        // The drag's work is repeated 60 times a second through the scheduler, and it lasts as
        // long as the handle returned here is kept.
        hooks.frames = [this](std::function<void()> block) {
            return services_.scheduler.every(1.0 / 60, "bar.item-drag", std::move(block));
        };
        hooks.run = [this](const DockDirectDrag::Start& start) { runItemDrag(start); };
        // An item dragged from outside the strip brings its own source frame, which holds for the
        // length of dragEntry. Otherwise the panel's resting frame is used, and a frame with no
        // width or height counts as unknown, not as a place at the origin.
        hooks.sourceFrame = [this]() -> std::optional<Rect> {
            if (outsideDrag_) return outsideDrag_->sourceFrame;
            if (state_.restingFrame.w <= 0 || state_.restingFrame.h <= 0) return std::nullopt;
            return state_.restingFrame;
        };
        // The two optionals say different things. The outer one is empty when the overflow browser
        // does not take the point; the inner one may be empty although the point was taken.
        // Collapsing them would lose that difference.
        hooks.target = [this](Point point) -> std::optional<std::optional<zavorovu::Uuid>> {
            if (!overflowTarget_.place) return std::nullopt;
            return overflowTarget_.place(point);
        };
        hooks.desktop = services_.itemRemoval;
        // The lambda captures the earlier function by value before the assignment replaces it, so
        // it calls that one and not itself. The open overflow browser's frame joins the list, so
        // that it counts as part of a Dock when the drag asks whether an item has left them all.
        if (hooks.desktop.dockFrames)
            hooks.desktop.dockFrames = [this, docks = hooks.desktop.dockFrames] {
                std::vector<Rect> frames = docks();
                if (const auto overflow = overflowTarget_.frame ? overflowTarget_.frame() : std::nullopt)
                    frames.push_back(*overflow);
                return frames;
            };
        // dragCursor_ is set while runItemDrag waits for the drag and is null otherwise, so a late
        // call changes nothing.
        hooks.removalCursor = [this](bool removing) {
            if (dragCursor_) dragCursor_->setRemoving(removing);
        };
        // An edit drag's start and end leave no magnified icon or name label behind.
        const auto rest = [this](const zavorovu::Uuid&) {
            if (hover_) hover_->restHover();
        };
        hooks.leaseBegan = rest;
        hooks.leaseEnded = rest;
        // The shrink uses the picture and size that runItemDrag stored, which outlast the drag's
        // loop because they are cleared at the start of the next drag. Reduced motion in either
        // the panel's state or the configuration turns it off.
        hooks.removed = [this](Point at) {
            if (services_.removalShrink && !state_.reduceMotion() && !services_.store.config().reduceMotion)
                services_.removalShrink(dragImage_, at, dragIconSize_);
        };
        directDrag_ = std::make_unique<DockDirectDrag>(services_.store, services_.scheduler, view_->strip()->model(),
                                                       std::move(hooks));
        view_->itemDragBegan = [this](const DockRenderedItem& entry, Point from, platform::ModifierFlags modifiers) {
            return beginItemDrag(entry, from, modifiers);
        };
    }
    view_->itemLongPressed = [this](const DockRenderedItem& entry, Point at, platform::ModifierFlags modifiers) {
        return openHeldItemMenu(entry, at, modifiers);
    };
    view_->setActions(barActions());
    // A window of another kind does not take the view, which then has no parent from here;
    // layoutNow checks for a parent before it shows anything.
    if (auto* window = dynamic_cast<QtPanelWindow*>(&panel_.window())) window->setContent(view_.get());
    // The drop wiring takes a function instead of a zone, so each drag gets a zone made from the
    // values of that moment.
    if (dropEnvironment_)
        drops_ = std::make_unique<BarDropWiring>(
            services_.store.fileContext().fs(), *view_, panel_, [this] { return dropZone(); },
            services_.fileManagerDrag);
    if (drops_)
        // The window grows with the gap, as it will once the item is in.
        drops_->gapChanged = [this](double length) {
            // The gap is stored before the panel's refresh is called, since that refresh is what
            // can pick the new length up.
            state_.dropGap = length;
            if (state_.refresh) state_.refresh();
        };
    motion_ = std::make_unique<BarMotionWiring>(
        BarMotionWiring::Services{services_.scheduler, services_.store, services_.runtime, services_.screens,
                                  services_.backgroundTest, services_.log},
        dock_, *view_, panel_, state_);
    if (services_.menuAnchor) {
        // The anchors receive this object while its constructor is still running. The view exists
        // by now, but the first refresh has not happened, so the bar has no entries yet.
        backgroundMenu_ = services_.menuAnchor(*this, BarMenu::background);
        gripMenu_ = services_.menuAnchor(*this, BarMenu::grip);
    }
    motion_->holdHover = [this](bool held) {
        if (hover_) hover_->holdForDeparture(held);
    };
    motion_->settleHover = [this](bool snapNext) {
        if (hover_) hover_->settleAfterDeparture(snapNext);
    };
    motion_->hoverEasing = [this] { return hover_ && hover_->easing(); };
    // The first refresh runs at once and comes last, because it tells motion_ of the new inputs
    // and lays out against the window. Run any earlier, it would skip the motion wiring, which
    // would then miss the first configuration.
    refresh();
}

bool DockBarContent::beginItemDrag(const DockRenderedItem& entry, Point from, platform::ModifierFlags modifiers) {
    // A Control press opens the item's menu, as it never clicks.
    if (!directDrag_ || !StripClickTarget::takesHit(platform::PointerEventType::leftMouseDown, modifiers)) return false;
    // Stored before begin, because runItemDrag reads it for the hot spot and may run before begin
    // returns.
    dragFrom_ = from;
    return directDrag_->begin(dock_, displayID_, entry);
}

// outsideDrag_ is set just for the length of this call, and the run and sourceFrame hooks read it
// to tell such a drag from one that starts on the strip.
bool DockBarContent::dragEntry(const DockRenderedItem& entry, Point from, platform::ModifierFlags modifiers,
                               OutsideDrag drag) {
    // Refused before outsideDrag_ is assigned, so a second request cannot replace the picture and
    // frame of the drag that is running.
    if (directDrag_ && directDrag_->running()) return false;
    outsideDrag_ = std::move(drag);
    const bool started = beginItemDrag(entry, from, modifiers);
    outsideDrag_.reset();
    return started;
}

// Builds the drag's picture and hot spot, waits in services_.itemDrag until the button goes up,
// then reports the outcome and the place to the direct drag. The bar may be closed during that
// wait, so nothing after it may touch a member until the view has been checked.
void DockBarContent::runItemDrag(const DockDirectDrag::Start& start) {
    ItemDragRequest request;
    request.source = view_.get();
    request.start = start;
    request.cursor = dragCursor_ = std::make_shared<ItemDragCursor>();
    // Cleared first, so that a drag whose icon is not found does not shrink away with the previous
    // drag's picture.
    dragImage_ = {};
    dragIconSize_ = 0;
    if (outsideDrag_ && !outsideDrag_->image.isNull()) {
        request.image = outsideDrag_->image;
        request.hotSpot = outsideDrag_->hotSpot;
        dragImage_ = outsideDrag_->image;
        dragIconSize_ = outsideDrag_->image.deviceIndependentSize().width();
    }
    // The frame as presented on screen now; without one the press cannot be placed within an icon,
    // so the request goes out without a picture.
    const auto frame = view_->presentedStripScreenFrame();
    for (const auto& cell : view_->strip()->model().cells()) {
        if (outsideDrag_ || cell->entry.id != start.entryID || !frame) continue;
        // The icon as it is shown, held where it was pressed.
        const auto rect = DockStripView::faceRect(*cell);
        // A cell without a face or with a face of no width ends the search and leaves the picture
        // empty, which also keeps the division below from dividing by zero.
        const StripVisuals::FaceImage* face = StripVisuals::faceImage(*cell);
        if (!rect || !face || rect->width() <= 0) break;
        const QImage image = face->whole();
        request.image = image;
        // The pixel ratio makes the picture appear at the size drawn on the strip: a face 256
        // pixels wide shown 64 wide gets a ratio of 4, so it is dragged 64 wide with its full
        // detail.
        request.image.setDevicePixelRatio(image.width() / rect->width());
        dragImage_ = image;
        dragIconSize_ = std::max(rect->width(), rect->height());
        const ViewRect& icon = cell->presentedRect;
        // Screen y grows upwards and strip y downwards, hence maxY minus y. With a frame whose
        // minX is 100 and maxY is 80, a press at (150, 50) is (50, 30) on the strip. An icon at
        // (30, 10) sized 32 by 32 has its centre at (46, 26), so the press is (4, 4) from the
        // centre.
        const QPointF press(dragFrom_.x - frame->minX() - (icon.x + icon.w / 2),
                            frame->maxY() - dragFrom_.y - (icon.y + icon.h / 2));
        // The offset is applied to the face's centre, as the face may differ in size from the
        // cell's presented rectangle. A face 32 by 32 with a press offset of (4, 4) gives a hot
        // spot of (20, 20).
        request.hotSpot = (QPointF(rect->width() / 2, rect->height() / 2) + press).toPoint();
        break;
    }
    const QPointer<DockBarView> view(view_.get());
    std::optional<Point> letGo;
    // letGo is a local taken by reference, so this callback may be called only while itemDrag
    // below is running.
    request.letGo = [view, &letGo](const QPointF& global) {
        if (view) letGo = view->screenPoint(view->mapFromGlobal(global));
    };
    DockDirectDrag::Outcome outcome = services_.itemDrag(request);
    // A missing view means the bar closed during the drag and this object may be gone with it, so
    // the return comes before any member is read.
    if (!view) return;
    dragCursor_.reset();
    // Let go where the button went up, else where it was last seen held: by the time the
    // drag's loop returns, the pointer may have moved on, off the window it was let go over.
    const Point point =
        letGo.value_or(directDrag_->lastMove().value_or(services_.mouseLocation ? services_.mouseLocation() : dragFrom_));
    // Taken by the overflow browser's entries: a place on this Dock too.
    if (outcome == DockDirectDrag::Outcome::droppedElsewhere && overflowTarget_.place && overflowTarget_.place(point))
        outcome = DockDirectDrag::Outcome::droppedOnItsDock;
    // Comes last, after the overflow browser's drop has been turned into a drop on this Dock;
    // passing the first outcome on would make the item look as if it had gone somewhere else.
    directDrag_->end(outcome, point);
}

// Called from the grip's close and again from the destructor, and the second call finds nothing
// left to release. The environment itself stays, as drop zones may still share it, but it can no
// longer reach the panel's state.
void DockBarContent::releasePanel() {
    if (motion_) motion_->releasePanel();
    if (!dropEnvironment_) return;
    dropEnvironment_->reveal = nullptr;
    dropEnvironment_->expand = nullptr;
}

DockBarActions DockBarContent::barActions() {
    DockBarActions actions;
    // The coordinator installs the grip's callbacks after the parts are made: they are
    // read when the bar reports.
    actions.moved = [this](const Rect& frame, const Point& pointer) {
        if (grip_ && grip_->moved) grip_->moved(frame, pointer);
    };
    actions.dragged = [this](const Rect& frame, const Point& pointer) {
        if (grip_ && grip_->dragged) grip_->dragged(frame, pointer);
    };
    // These callbacks let a move of the whole bar quiet the rest of the panel: popovers, drop
    // hover, pending reveals and icon hover.
    auto& moving = actions.moving;
    moving.cancelPopoverInteractions = [this] {
        // The move is marked before the popovers are cancelled, so whatever that sets off already
        // sees isMoving. The handle's end is kept for the move and cleared when movementChanged
        // reports false.
        state_.isMoving = true;
        state_.dragHandleAtEnd = view_->handleAtEnd();
        state_.cancelPopoverInteractions();
    };
    moving.clearDropHover = [this] { dropHover_.setTarget(std::nullopt); };
    moving.cancelPendingHideAndReveal = [this] { state_.cancelPendingHover(); };
    moving.resetHover = [this] {
        if (hover_) hover_->restHover();
    };
    moving.movementChanged = [this](bool isMoving) {
        state_.isMoving = isMoving;
        if (!isMoving) state_.dragHandleAtEnd.reset();
        if (state_.movementChanged) state_.movementChanged(isMoving);
    };
    moving.setRevealed = [this](bool revealed) { state_.setRevealed(revealed); };
    moving.setExpanded = [this](bool expanded) { state_.assignExpanded(expanded); };
    moving.hoverEnded = [this] {
        // The end of a hover is reported against the Dock as configured now; if it has been
        // removed there is nothing to hide, and the call is dropped.
        if (const auto* dock = findDock(services_.store.config(), dock_)) state_.hover(false, *dock, std::nullopt);
    };
    actions.setExpanded = [this](bool expanded) { state_.setExpanded(expanded); };
    actions.overflowPressed = [this] {
        if (hover_) hover_->restHover();
    };
    if (services_.overflowShown)
        actions.overflowShownChanged = [this](bool shown) { services_.overflowShown(*this, shown); };
    // A fresh copy of the state for each question, so the grip can compare an earlier answer with
    // a later one, for instance by presentation epoch.
    actions.gripOwner = [this]() -> std::optional<GripOwnerState> {
        GripOwnerState owner;
        owner.presentationAllowed = state_.presentationAllowed;
        owner.overviewActive = state_.overviewActive();
        owner.presentationEpoch = state_.presentationEpoch();
        owner.restingFrame = state_.restingFrame;
        owner.lastPlacementEdge = view_->edge();
        return owner;
    };
    return actions;
}

void DockBarContent::click(const DockRenderedItem& entry, PrimaryActivation activation,
                           platform::ModifierFlags modifiers) {
    // A folder's or stack's click goes the same way: the cell actions open its stack.
    if (activation == PrimaryActivation::ignored || !services_.cellActions) return;
    if (services_.log) services_.log(ActivationLogMessage::nativePrimary(entry.item.kind));
    const auto cell = dockCell(entry);
    if (!cell) return;
    const auto& session = services_.store.editing().dockEditSession();
    // Arranging is true only when the edit session belongs to this Dock. While another Dock is
    // being edited, a click here still acts as a normal click.
    const bool arranging = session && session->dock == dock_;
    const CellClick facts =
        cellClick(*cell, services_.runtime, services_.store.config(), modifiers, arranging, services_.backgroundTest);
    services_.cellActions->click(facts.facts, facts.target);
}

// Joins a rendered entry with the Dock as the store holds it now, not with the presented one that
// refresh may have substituted. It returns nothing once the Dock has been removed, so callers must
// be ready for that.
std::optional<DockCell> DockBarContent::dockCell(const DockRenderedItem& entry) const {
    const auto* dock = findDock(services_.store.config(), dock_);
    if (!dock) return std::nullopt;
    DockCell cell;
    cell.dock = *dock;
    cell.item = entry.item;
    cell.runningApp = entry.app;
    cell.instanceBound = entry.instanceBound;
    cell.sourceID = entry.sourceID;
    if (entry.minimizedWindow) {
        WindowInfo window;
        window.id = entry.minimizedWindow->id;
        window.pid = entry.minimizedWindow->pid;
        window.title = entry.minimizedWindow->title;
        window.bounds = entry.minimizedWindow->bounds;
        cell.minimizedWindow = window;
    }
    cell.displayID = displayID_;
    return cell;
}

// A cell may stay in the model after it has closed. Such cells are skipped, so a caller does not
// get one on its way out when its id is asked for.
StripCellPtr DockBarContent::shownCell(const std::string& entryID) const {
    for (const auto& cell : view_->strip()->model().cells())
        if (cell->entry.id == entryID && !cell->closed) return cell;
    return nullptr;
}

// The strip's cell is preferred; the view's inputs are the fallback for entries without an open
// cell, so an entry can be named though the strip does not draw it.
std::optional<DockRenderedItem> DockBarContent::entryNamed(const std::string& entryID) const {
    if (const StripCellPtr cell = shownCell(entryID)) return cell->entry;
    for (const DockRenderedItem& entry : view_->inputs().entries)
        if (entry.id == entryID) return entry;
    return std::nullopt;
}

DockMenuAnchor* DockBarContent::itemMenuAnchor(Point point) {
    const auto entry = view_->entryAt(point);
    return entry ? entryMenuAnchor(entry->id) : nullptr;
}

// Anchors are made on first use and kept by entry id, so asking again gives the same one until
// refresh finds the entry gone. If the service returns null, the slot stays empty and the next
// call tries again. Callers get a borrowed pointer and must not keep it past a refresh.
DockMenuAnchor* DockBarContent::entryMenuAnchor(const std::string& entryID) {
    if (!services_.itemMenuAnchor) return nullptr;
    auto& anchor = itemMenus_[entryID];
    if (!anchor) anchor = services_.itemMenuAnchor(*this, entryID);
    return anchor.get();
}

// False tells the view that the long press was not taken, which happens when no item menu service
// is set or it made no anchor.
bool DockBarContent::openHeldItemMenu(const DockRenderedItem& entry, Point at, platform::ModifierFlags modifiers) {
    DockMenuAnchor* anchor = entryMenuAnchor(entry.id);
    if (!anchor) return false;
    // The held press, as the menu's log and its Option alternates read it; the bubble
    // points at the icon, not at the press.
    platform::PointerEvent press;
    press.type = platform::PointerEventType::leftMouseDown;
    press.location = at;
    press.modifiers = modifiers;
    press.buttonNumber = platform::leftMouseButton;
    press.clickCount = 1;
    press.timestamp = services_.scheduler.uptime();
    return anchor->openMenu(press, std::nullopt);
}

// The zone for one entry: a drop goes before that entry's item. A dynamic entry also carries its
// app and instance details, because its item alone does not tell which running instance it stands
// for.
std::optional<ItemDrop> DockBarContent::entryDrop(const DockRenderedItem& entry) const {
    if (!dropEnvironment_) return std::nullopt;
    ItemDrop zone(dropEnvironment_, dock_);
    zone.displayID = displayID_;
    zone.before = entry.item.id;
    if (entry.dynamic)
        zone.dynamicEntry = ItemDrop::DynamicEntry{entry.sourceID, entry.item, entry.app, entry.instanceBound};
    return zone;
}

// The zone for the bar as a whole. Its callbacks read the pointer at the time they are asked, so
// one zone follows a drag from icon to icon. They hold a weak view and a copy of the location
// function, not `this`, and so may be called after the bar has gone.
std::optional<ItemDrop> DockBarContent::dropZone() {
    if (!dropEnvironment_) return std::nullopt;
    ItemDrop zone(dropEnvironment_, dock_);
    zone.displayID = displayID_;
    const QPointer<DockBarView> view(view_.get());
    auto location = services_.mouseLocation;
    zone.drawnItem = [view, location]() -> std::optional<ItemDrop::DrawnItem> {
        if (!view || !location) return std::nullopt;
        const auto entry = view->entryAt(location());
        if (!entry) return std::nullopt;
        ItemDrop::DrawnItem drawn{entry->item, std::nullopt};
        if (entry->dynamic)
            drawn.entry = ItemDrop::DynamicEntry{entry->sourceID, entry->item, entry->app, entry->instanceBound};
        return drawn;
    };
    // Answers with the strip's own target for the pointer, which is apart from the item drawn
    // under it that drawnItem reports.
    zone.itemTarget = [view, location]() -> std::optional<zavorovu::Uuid> {
        if (!view || !location) return std::nullopt;
        return view->strip()->model().directDropTarget(location());
    };
    return zone;
}

DockBarContent::~DockBarContent() {
    // What the bar opened goes before it.
    if (services_.overflowShown && view_->overflowShown()) services_.overflowShown(*this, false);
    backgroundMenu_.reset();
    gripMenu_.reset();
    itemMenus_.clear();
    // Cut before the wiring goes, so that an announcement made during the teardown does not
    // schedule another refresh of this bar.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    // The panel and its state are gone by now: a drag that ends as the view closes must
    // not reach them.
    releasePanel();
    // releasePanel runs before this while motion_ still exists, since the motion wiring has to let
    // the panel go before it is destroyed itself.
    drops_.reset();
    motion_.reset();
    if (hover_) hover_->barClosed();
    // The grip may live on after this; with the pointer cleared, its cancel, close and destructor
    // all do nothing to the content.
    if (grip_) grip_->content_ = nullptr;
    // The panel may be gone already (an entry's panel goes before its content); its
    // window hands the view back unparented when it goes, and forgets it when the view goes.
    view_->close();
}

// The key is the Dock's id, a slash and the display's id. The split is at the first slash, so a
// display id may contain more of them: "U/a/b" gives Dock U and display "a/b". A key without a
// slash or with an unreadable id yields empty parts, which the caller has to check for.
DockEntryParts DockBarContent::makeParts(const DockBarServices& services, const std::string& key, DockPanel& panel,
                                         PanelState& state) {
    DockEntryParts parts;
    const auto slash = key.find('/');
    if (slash == std::string::npos) return parts;
    const auto dock = zavorovu::Uuid::parse(key.substr(0, slash));
    if (!dock) return parts;
    auto content = std::make_unique<DockBarContent>(services, *dock, key.substr(slash + 1), panel, state);
    // The grip takes a reference to the content before the pointer is moved into parts. Moving a
    // unique_ptr leaves the object where it is, so the reference stays good.
    parts.grip = std::make_unique<DockBarGrip>(*content);
    parts.content = std::move(content);
    return parts;
}

namespace {

// What a Dock on the display `displayID` shows, the minimized windows on that display among them.
std::vector<DockRenderedItem> shownEntries(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                           const std::string& displayID, const std::vector<DisplayInfo>& displays,
                                           bool editing, bool backgroundTest) {
    // Stays empty when no connected display has this id, and the sources are then built without a
    // screen.
    std::optional<Rect> screen;
    // The primary display is put first and the others keep their order: displays A, B and C with B
    // primary become B, A, C.
    std::vector<RenderedItemSources::ScreenRecord> topology;
    for (const DisplayInfo& info : displays) {
        // Window-server space flips at the top of the primary display.
        if (info.primary)
            topology.insert(topology.begin(), {info.id, info.frame});
        else
            topology.push_back({info.id, info.frame});
        if (info.id == displayID) screen = info.frame;
    }
    // The file manager runs as the file-manager item, never a second time among the running.
    RenderedItemSources sources = renderedItemSources(runtime, screen, runtime.applicationInstances().fileManager());
    addMinimizedWindows(sources, runtime, displayID, std::move(topology), backgroundTest);
    return RenderedItems::build(dock, editing, sources);
}

// The runtime model's entries as the bars show them, read afresh for every question.
class RuntimeDropCatalog final : public DockDynamicDropCatalog {
public:
    // The catalog keeps references, so the runtime, the display service and the file system must
    // all outlive it.
    RuntimeDropCatalog(RuntimeService& runtime, DisplayService& displays, zavorovu::FileSystem& fileSystem,
                       bool backgroundTest)
        : runtime_(runtime), displays_(displays), fileSystem_(fileSystem), backgroundTest_(backgroundTest) {}

    // Nothing is returned for a named display that is not connected, which differs from an empty
    // list for a Dock that shows no entries. Without a name the question is asked with an empty
    // display id.
    std::optional<std::vector<DockRenderedItem>> shownEntries(const zavorovu::DockConfig& dock,
                                                              const std::optional<std::string>& display) override {
        const std::vector<DisplayInfo> displays = displays_.displays();
        if (display && std::none_of(displays.begin(), displays.end(),
                                    [&display](const DisplayInfo& info) { return info.id == *display; }))
            return std::nullopt;
        // The namespace is spelled out because this method's own name hides the free function, and
        // the plain call would not find it.
        return veskadock::shownEntries(runtime_, dock, display.value_or(std::string()), displays, false,
                                       backgroundTest_);
    }
    std::optional<ApplicationInstanceOwner> owner(const platform::RunningApplicationPtr& application) override {
        return runtime_.applicationInstances().owner(application);
    }
    platform::RunningApplicationPtr application(const ApplicationInstanceOwner& owner) override {
        return runtime_.applicationInstances().application(owner);
    }
    // An empty path is returned without asking the file system, and a path that cannot be resolved
    // comes back as it was, so callers always get something to compare.
    std::string resolvedPath(const std::string& path) override {
        if (path.empty()) return path;
        try {
            return fileSystem_.realPath(path);
        } catch (const std::exception&) {
            return path;
        }
    }

private:
    RuntimeService& runtime_;
    DisplayService& displays_;
    zavorovu::FileSystem& fileSystem_;
    bool backgroundTest_;
};

}  // namespace

std::shared_ptr<DockDynamicDropCatalog> DockBarContent::dropCatalog(RuntimeService& runtime, DisplayService& displays,
                                                                    zavorovu::FileSystem& fileSystem,
                                                                    bool backgroundTest) {
    return std::make_shared<RuntimeDropCatalog>(runtime, displays, fileSystem, backgroundTest);
}

// The items as shown outside editing, in the order of the entries; it needs no bar, just the
// runtime and the displays.
std::vector<zavorovu::DockItem> DockBarContent::shownItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                                           const DisplayInfo& display,
                                                           const std::vector<DisplayInfo>& displays,
                                                           bool backgroundTest) {
    std::vector<zavorovu::DockItem> items;
    for (const auto& entry : shownEntries(runtime, dock, display.id, displays, false, backgroundTest))
        items.push_back(entry.item);
    return items;
}

// Joins announcements together: three changes in one turn start a single refresh, which runs after
// they have all been made. It also gives the announcing object time to store the new value, which
// it has not yet done when the signal arrives.
void DockBarContent::scheduleRefresh() {
    if (refreshWork_.isPending()) return;
    refreshWork_ = services_.scheduler.after(0, "bar.refresh", [this] { refresh(); });
}

// Rebuilds the inputs from scratch. A closed view, or a Dock no longer in the configuration,
// leaves the bar with its last inputs.
void DockBarContent::refresh() {
    if (view_->closed()) return;
    const zavorovu::AppConfig& config = services_.store.config();
    const zavorovu::DockConfig* configured = nullptr;
    for (const auto& candidate : config.docks)
        if (candidate.id == dock_) configured = &candidate;
    if (!configured) return;
    // Declared out here because `dock` may point into it for the rest of the function.
    std::optional<zavorovu::DockConfig> presented;
    if (services_.presentedDock) presented = services_.presentedDock(*configured);
    const zavorovu::DockConfig* dock = presented ? &*presented : configured;
    DockBarInputs inputs;
    inputs.dock = *dock;
    inputs.displayID = displayID_;
    // inputs.screen stays unset when the display is no longer connected.
    for (const DisplayInfo& info : services_.displays.displays())
        if (info.id == displayID_) inputs.screen = DockBarRules::Screen{info.frame, info.visibleFrame};
    inputs.entries = shownEntries(services_.runtime, *dock, displayID_, services_.displays.displays(), state_.editing(),
                                  services_.backgroundTest);
    // Filled from the entries in one pass, so items and entries have the same length and the same
    // order.
    for (const auto& entry : inputs.entries) inputs.items.push_back(entry.item);
    inputs.revealed = state_.revealed();
    inputs.expanded = state_.expanded();
    inputs.panelVisible = state_.panelVisible();
    inputs.reduceMotion = state_.reduceMotion();
    inputs.restingFrame = state_.restingFrame;
    PanelState* state = &state_;
    // The view keeps this function after refresh returns, so the Dock is captured by value; the
    // pointer refers to a local or to the store's configuration, and neither is sure to last. The
    // state is asked afresh on each call.
    inputs.collapsed = [state, dock = *dock](bool retainTucked) { return state->isCollapsed(dock, retainTucked); };
    // The menus of entries no longer shown go with them.
    std::erase_if(itemMenus_, [&inputs](const auto& menu) {
        return std::none_of(inputs.entries.begin(), inputs.entries.end(),
                            [&menu](const DockRenderedItem& entry) { return entry.id == menu.first; });
    });
    // The inputs are moved away here, so the clearing of old menus above has to come first. Hover
    // and motion are told afterwards, once the view has the new values, and the layout follows
    // last.
    view_->setInputs(std::move(inputs));
    if (hover_) hover_->configured();
    if (motion_) motion_->configured();
    layoutNow();
}

// Worked out on each call from the panel's present state, so the answer must not be kept across a
// move, a reveal or an opened overflow.
bool DockBarContent::trackingEnabled() const {
    DockBarRules::PointerInputs in;
    in.panelVisible = state_.panelVisible();
    in.revealed = state_.revealed();
    in.desktopPointerBlocked = state_.desktopPointerBlocked();
    in.isMoving = state_.isMoving;
    in.overflowShown = view_->overflowShown();
    return !view_->closed() && DockBarRules::pointerTrackingEnabled(view_->decision(), in);
}

bool DockBarContent::showsIndicator(const StripCell& cell) const { return showsIndicator(cell.entry); }

bool DockBarContent::showsIndicator(const DockRenderedItem& entry) const {
    const zavorovu::AppConfig& config = services_.store.config();
    // The dot follows the application that the runtime presents for this entry, not entry.app
    // directly; null means there is none, and the item counts as not running.
    const auto app = services_.runtime.presentedApplication(entry.item, entry.app, entry.instanceBound);
    return StripVisuals::dotShown(entry.item, zavorovu::AppPreferences::runningIndicators(config.preferences),
                                  app != nullptr);
}

void DockBarContent::updatePanelFrames() {
    view_->setRestingFrame(state_.restingFrame);
    const Rect frame = panel_.window().frame();
    const Rect content = panel_.window().contentFrame();
    DockBarPanelFrames frames;
    // The content frame is relative to the window, so the two origins are added: a window at (100,
    // 50) with content at (0, 10) puts the view at (100, 60) on the screen.
    frames.view = {frame.x + content.x, frame.y + content.y, content.w, content.h};
    frames.logical = panel_.requestedLogicalFrame();
    frames.envelope = panel_.hoverEnvelope();
    frames.floating = panel_.contentEdge == zavorovu::Edge::floating;
    DockPanel* panel = &panel_;
    // The view asks these two functions later, so they read the panel's surface and the pointer as
    // they are then, while the frames above are fixed until the next update.
    frames.surfaceContains = [panel](Point point) { return panel->dockSurfaceContains(point); };
    frames.pointerPresent = [this] { return hover_ && hover_->pointer().has_value(); };
    // A window without a size has no usable place yet, so the view is told there is no panel and
    // does not work from an empty frame.
    if (frames.view.w <= 0 || frames.view.h <= 0) {
        view_->setPanel(std::nullopt);
        return;
    }
    view_->setPanel(std::move(frames));
}

bool DockBarContent::containsHoverInput(Point point) const { return view_->containsHoverInput(point); }

std::optional<Rect> DockBarContent::hoverInputBounds() const { return view_->hoverInputBounds(); }

Rect DockBarContent::maximumWindowFrame(const Rect& resting) const { return view_->maximumWindowFrame(resting); }

std::optional<double> DockBarContent::preferredBackingScale() const {
    // A view without a parent is its own top-level widget, so its scale would tell nothing about
    // the panel's window; in that case no scale is preferred. A reported ratio below 1 is raised
    // to 1.
    if (QWidget* top = view_->window(); top && top != view_.get()) return std::max(1.0, top->devicePixelRatioF());
    return std::nullopt;
}

std::optional<Rect> DockBarContent::presentedPlateScreenFrame() const { return view_->plateScreenFrame(); }

std::optional<Rect> DockBarContent::collapseControlScreenFrame() const { return view_->collapseControlScreenFrame(); }

// The frames go to the view first, because its geometry is worked out from them.
void DockBarContent::layoutNow() {
    updatePanelFrames();
    view_->synchronizeGeometry();
    // The sliver of a hidden edge Dock shows nothing of the bar.
    if (view_->parentWidget() && !view_->closed()) view_->setVisible(!state_.automaticSurfaceClipped);
}

// The lighter counterpart of layoutNow: it leaves visibility alone, and during a hover it also
// brings the window's input area up to date with the pointer.
void DockBarContent::synchronizeGeometry() {
    updatePanelFrames();
    view_->synchronizeGeometry();
    // Only while the hover follows the pointer: a pose easing back after a leave must not
    // turn the window's input off under a pointer that is gone, or its return goes unheard.
    if (panel_.hoverEnvelope() && services_.mouseLocation && hover_ && hover_->pointer())
        panel_.updateHoverInput(services_.mouseLocation());
}

// Names the view under the point and picks the menu that goes with it. A point on any view other
// than the grip keeps its name but gets no anchor here, and the anchor is also null when no menu
// service was given.
DockPanelContent::Hit DockBarContent::hitTest(Point point) {
    Hit hit;
    hit.view = view_->hitView(point);
    if (hit.view == "DragGripView") {
        hit.anchor = gripMenu_.get();
    } else if (hit.view.empty()) {
        // The panel's transparent margin around the plate opens nothing.
        const auto plate = view_->plateScreenFrame();
        // The plate's edges count as inside, so a press right on its border still opens the
        // background menu.
        if (plate && point.x >= plate->minX() && point.x <= plate->maxX() && point.y >= plate->minY() &&
            point.y <= plate->maxY())
            hit.anchor = backgroundMenu_.get();
    }
    return hit;
}

std::map<std::string, int> DockBarContent::presentationDiagnostics() const {
    int calibrations = 0, compositor = 0;
    // The totals run over all cells in the strip's model, closed ones that are still there
    // included.
    for (const auto& cell : view_->strip()->model().cells()) {
        calibrations += cell->calibrationPasses;
        compositor += cell->usesLayerPose ? 1 : 0;
    }
    // Cells are painted, not hosted: no hosting view changes its geometry backing.
    return {{"configurations", view_->configurations()},
            {"poseCommits", view_->poseCommits()},
            {"hostSizeCommits", panel_.sizeCommits()},
            {"fixedCanvasActive", panel_.hoverEnvelope() ? 1 : 0},
            {"calibrationPasses", calibrations},
            {"geometryBackingChanges", 0},
            {"compositorCells", compositor}};
}

bool DockBarContent::trackCompositedHover(const platform::PointerEvent& event) {
    // The location is copied into the callback because the event belongs to the caller. hover_ is
    // tested twice: once to decide whether to track at all, and again when the callback runs.
    return view_->trackCompositedHover(event.location, hover_ && trackingEnabled(), [this, point = event.location] {
        if (hover_) hover_->pointerMoved(point);
    });
}

}  // namespace veskadock
