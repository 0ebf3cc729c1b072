#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRegion>
#include <QWidget>

class QDropEvent;

#include "Platform/Appearance.h"
#include "Platform/Cancellable.h"
#include "VeskaDock/bar/DockBarRules.h"
#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/DragGripSession.h"
#include "VeskaDock/bar/SurfacePainter.h"
#include "VeskaDock/strip/DockRenderedItem.h"
#include "VeskaDock/strip/DockStripInput.h"
#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/strip/StripClickTarget.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class CollapseControlView;
class DockStripView;
class DragGripView;
class ExpansionControls;
class IconCache;
class OverflowButton;

// What the bar shows: one Dock on one display, and the panel's state as the panel sees it.
struct DockBarInputs {
    zavorovu::DockConfig dock;  // as presented (a previewed icon size applied)
    std::string displayID;
    std::optional<DockBarRules::Screen> screen;
    SystemDockReservation::State systemDock = SystemDockReservation::State::unknown;
    std::vector<zavorovu::DockItem> items;  // as rendered, in order
    // The shown entries whose items `items` are, for the icon strip; when they do not
    // match, the strip shows the items as configured entries.
    std::vector<DockRenderedItem> entries;
    bool nativePresentation = true;

    bool revealed = true;
    bool expanded = true;
    bool panelVisible = true;
    bool reduceMotion = false;
    std::optional<zavorovu::Edge> snapEdge;
    zavorovu::Rect restingFrame;  // screen space
    // Whether the Dock counts as collapsed, given whether it keeps its tucked surface;
    // empty: never.
    std::function<bool(bool)> collapsed;
};

// The panel that shows the bar, as the bar's geometry reads it; screen space.
struct DockBarPanelFrames {
    zavorovu::Rect view;                     // the bar view itself
    std::optional<zavorovu::Rect> logical;   // the Dock's requested frame; none: the view
    std::optional<zavorovu::Rect> envelope;  // the larger canvas while icons are magnified
    bool floating = false;
    // The panel's own surface test (its content frame and the edge gutter).
    std::function<bool(zavorovu::Point)> surfaceContains;
    // Whether magnified icons are drawn as face layers: the pointer's hover is live.
    std::function<bool()> pointerPresent;
};

// What the bar reports.
struct DockBarActions {
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> moved;
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> dragged;
    DockBarRules::MovingHooks moving;
    std::function<void(bool)> setExpanded;
    std::function<void()> overflowPressed;  // before the popover toggles: the hover resets
    std::function<void(bool)> overflowShownChanged;
    std::function<std::optional<GripOwnerState>()> gripOwner;
};

// The content of one Dock panel: the plate, the permanent handle, the collapse and
// overflow controls, or the folded control, and the snap indicator while the Dock is
// dragged. The icon strip of the bar goes into `layout().strip`. Main thread.
class DockBarView final : public QWidget {
    Q_OBJECT

public:
    DockBarView(platform::Scheduler& scheduler, platform::Appearance& appearance, ExpansionControls& controls,
                QWidget* parent = nullptr);
    ~DockBarView() override;

    void setInputs(DockBarInputs inputs);
    void setActions(DockBarActions actions);
    // Where the strip's faces come from; the bar then presents its strip itself.
    void setArtwork(IconCache* cache);
    // The panel the bar is shown in; none: the bar lays out in its own bounds and
    // answers no screen questions.
    void setPanel(std::optional<DockBarPanelFrames> panel);
    const std::optional<DockBarPanelFrames>& panel() const { return panel_; }

    // The hover pose: stored and handed to the strip, then (after the panel took its
    // frame for it) presented by one geometry pass.
    void prepareHoverPose(const zavorovu::MagnifiedStrip& pose);
    void presentHoverPose();
    // While the icon size is dragged, the bar is drawn at the dragged size in that pose:
    // plate, controls and strip slot as the Dock will be; none draws it as configured.
    void presentIconSizePreview(std::optional<double> iconSize, const zavorovu::MagnifiedStrip& pose);
    const zavorovu::MagnifiedStrip& pose() const { return pose_; }
    // The resting pose of the entries shown now.
    zavorovu::MagnifiedStrip restingPose() const;
    int poseCommits() const { return poseCommits_; }
    // Places plate, controls and strip for the panel's frames and the pose.
    void synchronizeGeometry();
    // What the bar and its strip asked to repaint and were not painted yet (view
    // coordinates): a pose repaints the icons that changed and the ends of a plate that
    // changed its length, anything else the whole view.
    QRegion pendingRepaint() const;
    int plateRenders() const { return surface_.renders(); }
    // Tears the bar down once: afterwards it shows nothing and answers nothing.
    void close();
    bool closed() const { return closed_; }

    // The rectangle the Dock takes in the view (the panel's requested frame); the plate
    // lies in it.
    ViewRect logicalRect() const;
    // Screen frames of the last geometry pass; none without a panel.
    std::optional<zavorovu::Rect> plateScreenFrame() const { return plateScreenFrame_; }
    std::optional<zavorovu::Rect> presentedStripScreenFrame() const { return presentedStripScreenFrame_; }
    // A cell as the bar presents it, magnified or not; its icon covers it.
    std::optional<zavorovu::Rect> presentedCellScreenFrame(const StripCell& cell) const;
    const std::vector<zavorovu::Rect>& chromeScreenFrames() const { return chromeScreenFrames_; }
    // The centre of the resting strip along the bar, in screen space (x of a row, y of a
    // column): the origin the magnification measures the pointer from.
    std::optional<double> restingStripCenter() const;

    // Pointer questions in screen space.
    // The point is on the presented plate, a visible presented icon or the panel's surface.
    bool containsHoverInput(zavorovu::Point point) const;
    // Where hover input may be taken at all: the plate and the presented strip.
    std::optional<zavorovu::Rect> hoverInputBounds() const;
    // A press that no view takes (between magnified icons, beside them): the cell it
    // reaches along the strip, whose faces then become views again; none over a
    // presented icon or a control, whose own hit tests take it, and when closed.
    StripCellPtr reachedControl(zavorovu::Point point);
    // A mouse move over an icon drawn as a face layer (not over a control) goes to the
    // pointer tracker: `track` runs and the answer is true.
    bool trackCompositedHover(zavorovu::Point point, bool trackerEnabled, const std::function<void()>& track);
    // The panel frame full magnification needs around `frame`.
    zavorovu::Rect maximumWindowFrame(const zavorovu::Rect& frame) const;

    // The type of the view a screen point hits, for the activation log: a control, an
    // item's cell, or empty (the plate's empty areas take no clicks).
    std::string hitView(zavorovu::Point point) const;
    int configurations() const { return configurations_; }

    // The pointer moved over the bar (screen space), or left it (none); only in a panel.
    std::function<void(std::optional<zavorovu::Point>)> pointerMoved;
    // Drags that carry files go to the bar's own file targets: `fileDragMoved` answers
    // whether a drop there would be taken (and sets the event's action), `fileDropped`
    // whether the drop was carried out. Without them, and for every other drag, the
    // whole bar's drop zone answers.
    std::function<bool(QDropEvent&, bool entered)> fileDragMoved;
    std::function<bool(QDropEvent&)> fileDropped;
    std::function<void()> fileDragLeft;
    // The strip's launch bounces: started after runtime changes, and which entries an
    // overlay draws now.
    std::function<void()> refreshBounces;
    std::function<bool()> hasBounceOverlays;
    std::function<bool(const std::string& entryID)> hasBounceOverlay;
    // An icon began or ended its hop: its name label makes room for it.
    std::function<void()> hopsChanged;
    // The strip placed its cells again: the overlays move with them.
    std::function<void()> followBounces;
    // A primary click the strip handed on, with the modifiers held when the mouse went
    // down on the icon.
    std::function<void(const DockRenderedItem&, PrimaryActivation, platform::ModifierFlags)> activatePrimary;
    // A middle click on an icon, released on the icon it went down on.
    std::function<void(const DockRenderedItem&)> middleClicked;
    // A press on an icon moved far enough to drag it: the entry, where the press went
    // down (screen space) and the modifiers then. True: a drag took the press over, and
    // its release clicks nothing.
    std::function<bool(const DockRenderedItem&, zavorovu::Point, platform::ModifierFlags)> itemDragBegan;
    // A press held on an icon for the long-press delay without moving: the entry, where
    // it went down (screen space) and the modifiers then. True: its menu opened, and the
    // release clicks nothing.
    std::function<bool(const DockRenderedItem&, zavorovu::Point, platform::ModifierFlags)> itemLongPressed;
    // A left press on a divider that drags the icon size (screen space, with the
    // modifiers then): true when a drag began, which then takes every move until the
    // release (committed) or the bar's close (not committed).
    std::function<bool(zavorovu::Point, platform::ModifierFlags)> resizeBegan;
    std::function<void(zavorovu::Point, platform::ModifierFlags)> resizeMoved;
    std::function<void(bool committed)> resizeEnded;
    bool resizing() const { return resizing_; }
    // The drop zone of the whole bar for a drag at a screen point; none: the bar takes
    // no drops.
    std::function<std::optional<ItemDrop>()> dropZone;
    // The entry whose icon is drawn at a screen point.
    std::optional<DockRenderedItem> entryAt(zavorovu::Point point) const;

    const DockBarInputs& inputs() const { return inputs_; }
    const zavorovu::DockContentFit& fit() const { return fit_; }
    const DockBarRules::ContentDecision& decision() const { return decision_; }
    const DockBarRules::Layout& layout() const { return layout_; }
    const DockBarRules::MovingState& movingState() const { return moving_; }
    bool vertical() const { return vertical_; }
    ViewEdge contentEdge() const { return contentEdge_; }
    bool handleAtEnd() const { return handleAtEnd_; }
    // The screen edge the Dock is placed on now.
    zavorovu::Edge edge() const { return placement_.edge; }
    DockSurface::Material material() const;
    bool dark() const { return appearance_.current().dark; }
    bool effectVisible() const;
    bool animating() const { return animation_.isPending(); }
    bool overflowShown() const { return overflowShown_; }
    // The plate drawn now, in the view; none while the panel shows nothing.
    std::optional<DockGlassShape> plateShape() const;

    DragGripView* grip() const { return grip_; }
    // The grip's and the overflow control's frames in screen space while they show; none
    // otherwise.
    std::optional<zavorovu::Rect> gripScreenFrame() const;
    std::optional<zavorovu::Rect> overflowScreenFrame() const;
    // The collapse control while it shows, in screen space.
    std::optional<zavorovu::Rect> collapseControlScreenFrame() const;
    // The overflow popover closed by itself (a click elsewhere, its Dock going away).
    void closeOverflow() { setOverflowShown(false); }
    CollapseControlView* collapseControl() const { return collapse_; }
    CollapseControlView* foldedControl() const { return folded_; }
    OverflowButton* overflowButton() const { return overflow_; }
    // The icon strip, in `layout().strip` while the bar shows its native surface.
    DockStripView* strip() const { return strip_; }
    // A point of this view, in screen space.
    zavorovu::Point screenPoint(const QPointF& local) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The entry a middle press went down on.
    std::optional<std::string> middlePress_;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // `toStrip`: hands the strip its new input too; the size preview keeps the strip's
    // own, which the drag on it lives in, and poses it through the strip model instead.
    void recompute(bool toStrip = true);
    void relayout();
    void placeChildren();
    void updateStrip();
    void applyAppearance();
    void updateAnimation();
    void updateBlur();
    void onMoving(bool moving);
    void setOverflowShown(bool shown);
    void paintSnapIndicator(QPainter& painter);
    void placeStrip();
    ClickEvent clickEvent(const QMouseEvent& event) const;
    std::optional<DockRenderedItem> pressedEntry() const;
    bool beginPressDrag();
    bool pressHeld();
    void pressClicked();
    void repaintAll();
    void repaintPlateChange();
    void request(const QRegion& region);
    ViewRect presentedStripRect() const;
    zavorovu::Rect toScreen(const ViewRect& local) const;

    // The icon a left press went down on, and the modifiers then.
    struct Press {
        std::string entry;
        platform::ModifierFlags modifiers;
        QPointF at;
    };
    std::optional<Press> press_;
    // Follows the press: a click, a drag once it moves far enough, or a long press.
    // Shared: a drag's own event loop may outlast the bar.
    PressModifiers pressModifiers_;
    std::shared_ptr<StripClickTarget> clickTarget_;
    bool resizing_ = false;
    // The zone the drag over the bar entered, kept until it leaves or drops.
    std::optional<ItemDrop> dragZone_;
    std::optional<DockDropInfo> dragInfo_;
    // The drag over the bar carries files and went to the file targets.
    bool fileDrag_ = false;

    platform::Scheduler& scheduler_;
    platform::Appearance& appearance_;
    ExpansionControls& controls_;
    DockBarInputs inputs_;
    DockBarActions actions_;

    zavorovu::Placement placement_;
    bool vertical_ = false;
    ViewEdge contentEdge_ = ViewEdge::bottom;
    bool showsHandle_ = false;
    bool handleAtEnd_ = false;
    zavorovu::DockContentFit fit_;
    DockBarRules::ContentDecision decision_;
    std::vector<DockBarRules::Chrome> chrome_;
    DockBarRules::Layout layout_;
    DockBarRules::MovingState moving_;

    DragGripView* grip_ = nullptr;
    CollapseControlView* collapse_ = nullptr;
    CollapseControlView* folded_ = nullptr;
    OverflowButton* overflow_ = nullptr;
    DockStripView* strip_ = nullptr;

    platform::ScopedCancellable appearanceObserver_;
    platform::ScopedCancellable animation_;
    DockGlassRim rim_;
    DockHairlineDepth hairline_;
    SurfaceCache surface_;
    // The plate and its corner radius at the last repaint request.
    std::optional<std::pair<ViewRect, double>> shownPlate_;
    QRegion pending_;
    bool blurRequested_ = false;
    bool overflowShown_ = false;

    std::optional<DockBarPanelFrames> panel_;
    zavorovu::MagnifiedStrip pose_;
    bool hoverGeometryPending_ = false;
    std::optional<double> previewIconSize_;
    bool layingOut_ = false;
    bool closed_ = false;
    int poseCommits_ = 0;
    int pointerMoves_ = 0;  // moves (its own and the panel's) and leaves
    int configurations_ = 0;
    std::optional<zavorovu::Rect> plateScreenFrame_;
    std::optional<zavorovu::Rect> presentedStripScreenFrame_;
    std::vector<zavorovu::Rect> chromeScreenFrames_;
};

}  // namespace veskadock
