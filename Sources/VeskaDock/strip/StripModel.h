#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "VeskaDock/strip/DockInteractionCursor.h"
#include "VeskaDock/strip/DockStripInput.h"
#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/strip/StripPose.h"
#include "ZavoRovu/rules/DockDropInsertion.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock {

// What a file drop on the hovered target would do.
enum class DropPreviewAction { pin, open, copy, move, alias, trash, eject };

// The drop target a file drag previews: its owner key and what the drop would do.
struct FileDropHoverTarget {
    std::string owner;
    DropPreviewAction action = DropPreviewAction::pin;

    friend bool operator==(const FileDropHoverTarget&, const FileDropHoverTarget&) = default;
};

// What a mouse event over the strip hits.
struct StripHit {
    enum class Kind {
        views,    // the views decide (the click target under the point); the strip itself takes nothing
        nothing,  // the empty background of a magnified strip
        cell,     // the cell whose presented icon is under the point
    };
    Kind kind = Kind::views;
    StripCellPtr cell;
};

// Which cells' hover names are to be active (when their anchors are enabled), and
// whether the divider cursor is to be checked again.
struct NameDecision {
    std::vector<bool> active;
    bool deferDividerCursor = false;
};

// What the strip asks of the world around it. Every hook may be left empty; an empty
// hook does nothing, answers false or none.
struct StripHooks {
    // The main queue: runs the block on a later turn.
    std::function<void(std::function<void()>)> post;
    // Replaces the subscriptions to the store, the runtime model and the panel state.
    std::function<void(const DockStripInput&)> subscribe;
    std::function<std::optional<StripEditSession>()> editSession;
    // Whether a cell that left the items is the source of a direct drag armed for removal.
    std::function<bool(const StripCell&)> heldForRemoval;
    // Called after the strip wired a new or changed cell.
    std::function<void(StripCell&)> wired;
    std::function<void()> refreshIndicators;
    std::function<void(bool clockOnly)> refreshVisuals;
    std::function<void()> refreshBounces;
    std::function<void()> applyFileDropHover;
    std::function<void()> clearDragPreview;
    std::function<void()> needsLayout;
    std::function<bool()> hasBounceOverlays;
    std::function<bool(const std::string& entryID)> hasBounceOverlay;
    // After a pass placed the cells: what draws a cell outside the strip follows it.
    std::function<void()> posed;
    // A primary click the strip decided to hand on.
    std::function<void(const DockRenderedItem&, PrimaryActivation)> activatePrimary;
    bool backgroundTest = false;

    // For the presentation pose.
    std::function<LayerPoseFacts()> layerPoseFacts;
    // The icon's rectangle in a cell (cell coordinates), from its hosted view.
    std::function<std::optional<ViewRect>(const StripCell&)> anchorRect;
    std::function<bool()> iconResizeRunning;
    // The presented frame's top-left corner in strip coordinates.
    std::function<std::optional<StripPoint>(const zavorovu::Rect& presentedScreenFrame)> presentedOrigin;
    // The overflow view's offset from the presented frame, when copies can be drawn.
    std::function<std::optional<StripPoint>()> overflowOrigin;
    std::function<void()> refreshNames;
    // The pressed icon changed: the bar cuts its rim around it.
    std::function<void()> pressedIconChanged;
    // Screen-space facts for hit testing.
    std::function<bool(zavorovu::Point)> surfaceContains;
    std::function<std::optional<zavorovu::Rect>(const StripCell&)> cellScreenRect;

    // For drags along the strip and file drops.
    std::function<platform::Cancellable(double seconds, std::function<void()>)> after;
    // Calls the block once a frame, at no more than 60 frames a second, until cancelled.
    std::function<platform::Cancellable(std::function<void()>)> startFrames;
    // The system asks to reduce motion; read when an easing starts.
    std::function<bool()> reduceMotion;
    // The strip or one of its ancestors is hidden.
    std::function<bool()> hidden;
    std::function<bool()> hasWindow;
    // Conversions through the window; none without one.
    std::function<std::optional<StripPoint>(zavorovu::Point)> screenToStrip;
    std::function<std::optional<zavorovu::Rect>(const ViewRect&)> stripToScreen;

    // For hover feedback and the divider cursor.
    std::function<bool(const StripCell&)> cellResizing;  // its divider drags the icon size now
    // The cell's hosted view shows the eject face (true) or its own again.
    std::function<void(StripCell&, bool ejecting)> ejectingFace;
    std::function<void()> dismissNames;
    std::function<bool()> windowAcceptsMouse;  // the window exists, is visible and takes mouse events
    std::function<bool()> acceptsIconPointer;
    std::function<zavorovu::Point()> mouseLocation;
    DockInteractionCursor* cursor = nullptr;
};

// The icon strip of one Dock on one display: one cell per shown entry, reused by id
// across updates, and the pose the cells are presented in. Updates with the same
// contents object only move icons; a new object whose entries and context are equal
// costs one comparison per entry. Main thread.
class StripModel {
public:
    struct Departure {
        std::string id;
        double start = 1, scale = 1, opacity = 1, dot = 1;
    };
    struct ResizePreview {
        zavorovu::MagnifiedStrip pose;
        double iconSize = 48;
    };

    explicit StripModel(StripHooks hooks);
    ~StripModel();
    StripModel(const StripModel&) = delete;
    StripModel& operator=(const StripModel&) = delete;

    void update(const DockStripContentsPtr& contents, const zavorovu::MagnifiedStrip& pose);
    void close();
    void endDeparture();
    void scheduleVisuals(bool clockOnly);
    void scheduleIndicators();

    // The cell whose context menu opens (true) or closes (false); the pose then decides
    // how the pressed icon dims.
    void setMenuDimmed(bool dimmed, const StripCellPtr& cell);

    // Press tracking of a cell's click target, and its press.
    void trackingBegan();
    void trackingEnded();
    // The releases of the presses being tracked will not come (the panel hid, the
    // press was lost): no tracking is in progress any more.
    void interactionLost();
    void press(const StripCell& cell);

    // Drag reorder and file-drop insertion (StripDrag.cpp). Screen points.
    void beginDragPreview(const std::string& entryID);
    // The same for an item of that kind that the strip may not show (one of the bar's
    // overflow): a gap opens for it wherever the pointer is over the strip.
    void beginDragPreview(const std::string& entryID, zavorovu::ItemKind kind);
    // The item dragged is none of the strip's cells.
    bool draggedFromOutside() const;
    void moveDragPreview(zavorovu::Point point);
    void endDragPreview();
    void clearDragPreview();
    std::optional<int> dragInsertionIndex(zavorovu::Point point) const;
    std::optional<zavorovu::Uuid> directDropTarget(zavorovu::Point point) const;
    // The same, for the direct drag: nothing once the strip is gone.
    std::function<std::optional<zavorovu::Uuid>(zavorovu::Point)> directDropTargetResolver() const;
    std::optional<zavorovu::DockDropInsertion> fileInsertion(zavorovu::Point point, bool applications) const;
    void showFileInsertion(std::optional<int> index);
    // The icon pitch at a cell, from the current pose.
    double dragPitch(int index) const;
    bool dragAnimating() const { return dragTimer_.isPending(); }
    bool dragClearPending() const { return dragClearWork_.isPending(); }

    // Hit testing, hover names, file-drop feedback and the divider cursor
    // (StripHitTesting.cpp). A hit test that meets a press turns faces back into views.
    StripHit hitTest(StripPoint stripPoint, std::optional<zavorovu::Point> screenPoint, bool interactionEvent);
    // `pointer` is none while it is unknown: away from the strip, held by a text
    // selection or a context menu, or without a window. None without pose geometry or
    // direct presentation.
    std::optional<NameDecision> nameDecision(std::optional<zavorovu::Point> pointer) const;
    std::optional<DockRenderedItem> fileDropItem(zavorovu::Point point) const;
    void applyFileDropHover(const std::optional<FileDropHoverTarget>& target);
    void refreshDividerCursor(zavorovu::Point point);
    void deferDividerCursorUpdate();
    void releaseDividerCursor();
    bool dividerCursorUpdatePending() const { return dividerCursorUpdatePending_; }
    // A cell's key among the Dock's drop targets: the Dock's id, "/", the entry's id.
    std::string dropOwner(const StripCell& cell) const;

    // The presentation pose (see StripPose.h for the rules).
    void applyPresentationPose(bool calibrate);
    void materializeForInteraction();
    StripCellPtr reachedCell(zavorovu::Point screenPoint) const;

    // The current input, held by its contents object; none before the first update.
    const DockStripInput* input() const { return input_; }
    const std::vector<StripCellPtr>& cells() const { return cells_; }
    const StripCellPtr& heldRemovalCell() const { return heldRemovalCell_; }
    const std::optional<PoseGeometry>& poseGeometry() const { return poseGeometry_; }
    const std::optional<bool>& editingSnapshot() const { return editingSnapshot_; }
    bool closed() const { return closed_; }
    bool visualScheduled() const { return visualScheduled_; }
    bool visualClockOnly() const { return visualClockOnly_; }
    bool indicatorRefreshScheduled() const { return indicatorRefreshScheduled_; }
    int catalogComparisons() const { return catalogComparisons_; }
    int cellMounts() const { return cellMounts_; }
    int poseApplications() const { return poseApplications_; }
    int subscriptions() const { return subscriptions_; }
    const StripHooks& hooks() const { return hooks_; }

    // State that the bar and the other strip parts write.
    zavorovu::MagnifiedStrip currentPose;
    std::uint64_t layoutGeneration = 0;
    bool directPresentation = false;
    int nativeInteractionDepth = 0;
    ViewRect bounds;
    StripPoint windowOrigin;
    std::optional<zavorovu::Rect> presentedScreenFrame;
    std::optional<zavorovu::Rect> presentedPlateScreenFrame;
    std::optional<ResizePreview> resizePreview;
    std::optional<Departure> departure;
    std::optional<std::string> dragEntryID;
    std::map<std::string, double> dragOffsets;
    std::optional<std::vector<std::string>> dragOrderAtEnd;
    std::optional<int> dragInsertion;
    // The kind of the item dragged, for the slots it may take.
    zavorovu::ItemKind dragKind = zavorovu::ItemKind::app;
    std::map<std::string, double> dragTargets;
    std::optional<int> fileDragInsertion;
    // The room the file drag's gap takes along the strip: one icon and its spacing; 0
    // without a gap.
    double fileGapLength() const;
    std::weak_ptr<StripCell> menuPressedCell;
    bool isShowingLayerPose = false;
    std::optional<InteractionCursorShape> dividerCursor;

private:
    // A hopping cell's face and copies, hidden while its bounce overlay draws it.
    static void keepHidden(StripCell& cell);
    void bumpLayout();
    void refreshDragTargets();
    // The room an item from outside the strip takes, and the slot it takes at a point
    // (`along` the strip from its middle); none off the strip.
    double outsideGapLength() const;
    std::optional<int> outsideInsertionIndex(zavorovu::Point point, double along) const;
    void startDragAnimation();
    void dragTick(bool reduce);
    std::optional<zavorovu::Rect> anchorScreenFrame(const StripCell& cell) const;
    bool contextChanged(const DockStripInput& next, bool editing) const;
    void rebuild(const DockStripInput& next, bool contextChanged, bool editing);

    StripHooks hooks_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    StripCellPtr heldRemovalCell_;
    const DockStripInput* input_ = nullptr;
    DockStripContentsPtr inputHolder_;
    std::optional<PoseGeometry> poseGeometry_;
    std::optional<bool> editingSnapshot_;
    DockStripContentsPtr contentSnapshot_;
    std::vector<StripCellPtr> cells_;
    bool indicatorRefreshScheduled_ = false;
    bool closed_ = false;
    bool visualScheduled_ = false;
    bool visualClockOnly_ = true;
    int catalogComparisons_ = 0;
    int cellMounts_ = 0;
    int poseApplications_ = 0;
    int subscriptions_ = 0;
    std::optional<std::uint64_t> appliedGeneration_;
    std::optional<ViewRect> appliedBounds_;
    std::optional<StripPoint> appliedWindowOrigin_;
    platform::ScopedCancellable dragTimer_;
    platform::ScopedCancellable dragClearWork_;
    bool dividerCursorUpdatePending_ = false;
};

// Two entries show the same thing: the id is not compared.
bool sameEntry(const DockRenderedItem& a, const DockRenderedItem& b);

}  // namespace veskadock
