#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>

#include <nlohmann/json.hpp>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/ItemDragSource.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/strip/DockCell.h"
#include "VeskaDock/strip/StripCell.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {
class FileSystem;
}

namespace platform {
class Appearance;
class Displays;
class FrameClock;
class Scheduler;
}  // namespace platform

namespace veskadock {

class BarDropWiring;
class BarMotionWiring;
class DisplayService;
class DockBarContent;
class DockCellActions;
class DockDropStore;
class DockStore;
class IconCache;
class MinimizedWindowPictures;
class PanelState;
class RuntimeService;

// The menus a bar opens on a secondary click, apart from its items'.
enum class BarMenu { background, grip };

// What every bar of the application reads. All of it outlives the bars.
struct DockBarServices {
    platform::Scheduler& scheduler;
    platform::Appearance& appearance;
    DockStore& store;
    RuntimeService& runtime;
    DisplayService& displays;
    // Where the faces' pictures come from; none: the strips stay blank.
    IconCache* icons = nullptr;
    // The pointer in screen space.
    std::function<zavorovu::Point()> mouseLocation;
    // What clicks on the cells do; none: the cells take no clicks.
    DockCellActions* cellActions = nullptr;
    // Drops on the Docks; none: the bars take no drops.
    DockDropStore* drops = nullptr;
    // The displays the launch-bounce overlays are placed on; none: no overlays.
    platform::Displays* screens = nullptr;
    bool backgroundTest = false;
    // Runs the system drag of an icon dragged off a bar until it ends; none: icons are
    // not dragged, a press only clicks.
    std::function<DockDirectDrag::Outcome(const ItemDragRequest&)> itemDrag = nullptr;
    // What an icon dragged off a bar asks of the desktop to be removed; empty: it stays.
    DockDirectDrag::Desktop itemRemoval = {};
    // Plays the vanishing of a removed icon: its image, where it was let go and its size
    // in points; none: it just goes.
    std::function<void(const QImage&, zavorovu::Point, double size)> removalShrink = nullptr;
    // The overflow control of a bar was turned on or off: the items past the fit show or
    // go; none: the control only flips.
    std::function<void(DockBarContent& bar, bool shown)> overflowShown = nullptr;
    // The display frames the hover eases on.
    platform::FrameClock* frameClock = nullptr;
    // The anchor of one of a bar's menus; none: secondary clicks there open nothing.
    std::function<std::unique_ptr<DockMenuAnchor>(DockBarContent& bar, BarMenu menu)> menuAnchor = nullptr;
    // The Dock's operations menu on a grip of its own beside the bar (a floating Dock's
    // hover grip), pointing at the frame `icon` gives; none: that grip opens no menu.
    std::function<std::unique_ptr<DockMenuAnchor>(DockBarContent& bar,
                                                  std::function<std::optional<zavorovu::Rect>()> icon)>
        gripMenuAnchor = nullptr;
    // The anchor of the menu of one of a bar's entries (by its id), made when a secondary
    // click first reaches it; none: the items open no menu.
    std::function<std::unique_ptr<DockMenuAnchor>(DockBarContent& bar, const std::string& entryID)> itemMenuAnchor =
        nullptr;
    // A new window of an application item's application, for the Dock and display the
    // gesture came from; none: the gesture does nothing.
    std::function<void(const zavorovu::DockItem& item, const zavorovu::Uuid& dock, const std::string& displayID)>
        openNewWindow = nullptr;
    // Each ended frame-clock session's summary, for the hover frame trace; none: no trace.
    std::function<void(const nlohmann::json&)> frameTrace = nullptr;
    // The copy of a Dock the bar draws now (an icon-size drag's size, an item being
    // dragged off); none: the configured Dock.
    std::function<zavorovu::DockConfig(const zavorovu::DockConfig&)> presentedDock = nullptr;
    // The pictures of minimized windows; none: their tiles show outlines.
    MinimizedWindowPictures* minimizedPictures = nullptr;
    // Whether the drag under way comes from the desktop's file manager; none: never.
    std::function<bool()> fileManagerDrag = nullptr;
    // The name of the desktop's file manager (its entry's Name), which a file-manager item
    // that keeps its default name goes by; empty: the item's own name.
    std::string fileManagerName = {};
    // What running-application entries stand for when files are dropped on them; none:
    // such drops are refused.
    std::shared_ptr<DockDynamicDropCatalog> dropCatalog = nullptr;
    // The activation log of presses and departures; none: nothing is logged.
    std::function<void(const ActivationLogMessage&)> log = nullptr;
};

// The icon hover of one bar, made and installed by a higher part: the bar hands it the
// pointer over the bar and tells it when the bar took new inputs.
class BarHover {
public:
    virtual ~BarHover() = default;
    // The pointer moved to a screen point over the Dock, or the window saw it leave (none).
    virtual void pointerMoved(std::optional<zavorovu::Point> point) = 0;
    // The bar took new inputs: the magnification is prepared again.
    virtual void configured() = 0;
    // The pointer's offset along the strip; none while it is away.
    virtual std::optional<double> pointer() const = 0;
    // Back to the resting pose.
    virtual void restHover() = 0;
    // The bar goes away before the hover.
    virtual void barClosed() = 0;
    // A quitting icon's departure holds the pose while it draws, then settles it.
    virtual void holdForDeparture(bool /*held*/) {}
    virtual void settleAfterDeparture(bool /*snapNext*/) {}
    virtual bool easing() const { return false; }
};

// The bar's permanent handle as the entry's grip: a drag of it moves the whole Dock, and
// the coordinator's callbacks hear of it.
class DockBarGrip final : public DockEntryGrip {
public:
    explicit DockBarGrip(DockBarContent& content);
    ~DockBarGrip() override;

    void cancel(bool animated) override;
    void close() override;

private:
    friend class DockBarContent;
    DockBarContent* content_;
};

// A Dock panel's content: the bar view of one Dock on one display, fed from the store's
// configuration, the runtime model and the panel's state, answering the panel's pointer
// questions. Main thread.
class DockBarContent final : public DockPanelContent {
public:
    DockBarContent(DockBarServices services, zavorovu::Uuid dock, std::string displayID, DockPanel& panel,
                   PanelState& state);
    ~DockBarContent() override;

    // The content and grip for the entry with that key ("<DOCK UUID>/<display id>"), no
    // hover; empty parts for a key that names no Dock.
    static DockEntryParts makeParts(const DockBarServices& services, const std::string& key, DockPanel& panel,
                                    PanelState& state);

    // The items a Dock's bar shows on `display` among `displays`, in order: the minimized
    // windows' tiles among them.
    static std::vector<zavorovu::DockItem> shownItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                                      const DisplayInfo& display,
                                                      const std::vector<DisplayInfo>& displays, bool backgroundTest);
    // What the bars show of running-application entries, read from the runtime model on
    // the displays as they are when asked.
    static std::shared_ptr<DockDynamicDropCatalog> dropCatalog(RuntimeService& runtime, DisplayService& displays,
                                                               zavorovu::FileSystem& fileSystem, bool backgroundTest);

    DockBarView& view() const { return *view_; }
    const zavorovu::Uuid& dockID() const { return dock_; }
    const std::string& displayID() const { return displayID_; }
    PanelState& panelState() const { return state_; }
    DockPanel& panel() const { return panel_; }
    const DockBarServices& services() const { return services_; }
    BarHover* hover() const { return hover_; }
    // The icon drags of this bar; none in a headless run.
    const DockDirectDrag* directDrag() const { return directDrag_.get(); }
    // The hover installs itself, and takes itself off (none) when it goes.
    void setHover(BarHover* hover) { hover_ = hover; }
    BarMotionWiring* motion() const { return motion_.get(); }
    DockBarGrip* grip() const { return grip_; }
    // Reads the Dock, its entries and the panel's state again.
    void refresh();
    // A primary click on one of the bar's entries shown elsewhere (the overflow browser).
    void activate(const DockRenderedItem& entry, platform::ModifierFlags modifiers) {
        click(entry, PrimaryActivation::activate, modifiers);
    }
    // An entry shown elsewhere (the overflow browser) pressed at a screen point and dragged:
    // it runs as its icon's drag along the bar would, until it ends, from that window's
    // frame. False when it could not start.
    struct OutsideDrag {
        zavorovu::Rect sourceFrame;
        QImage image;
        QPoint hotSpot;
    };
    bool dragEntry(const DockRenderedItem& entry, zavorovu::Point from, platform::ModifierFlags modifiers,
                   OutsideDrag drag);
    // The open overflow browser as the bar's icon drags see it: where an icon let go at a
    // screen point there lands (before the item it names; none: not there), and its frame,
    // which, as a Dock's, no icon is removed over.
    struct OverflowTarget {
        std::function<std::optional<std::optional<zavorovu::Uuid>>(zavorovu::Point)> place;
        std::function<std::optional<zavorovu::Rect>()> frame;
    };
    void setOverflowTarget(OverflowTarget target) { overflowTarget_ = std::move(target); }
    // The drop zone of one of the bar's entries shown elsewhere (the overflow browser): a
    // drop there does what it does on that item in the bar. None when the bar takes no drops.
    std::optional<ItemDrop> entryDrop(const DockRenderedItem& entry) const;
    // Whether the pointer drives the magnification now: the panel shows the bar, nothing
    // holds the pointer (a drag of the Dock, the overflow popover, a blocked desktop).
    bool trackingEnabled() const;
    // Whether an entry's application runs (and its dot is wanted).
    bool showsIndicator(const StripCell& cell) const;
    bool showsIndicator(const DockRenderedItem& entry) const;
    // The strip's cell of an entry shown now, by its id.
    StripCellPtr shownCell(const std::string& entryID) const;
    // An entry the bar has now, on the bar or in its overflow, by its id.
    std::optional<DockRenderedItem> entryNamed(const std::string& entryID) const;
    // An entry as a Dock cell of this bar, with the Dock as the store has it now; none when
    // the Dock is gone.
    std::optional<DockCell> dockCell(const DockRenderedItem& entry) const;

    bool containsHoverInput(zavorovu::Point point) const override;
    std::optional<zavorovu::Rect> hoverInputBounds() const override;
    zavorovu::Rect maximumWindowFrame(const zavorovu::Rect& resting) const override;
    std::optional<double> preferredBackingScale() const override;
    std::optional<zavorovu::Rect> presentedPlateScreenFrame() const override;
    std::optional<zavorovu::Rect> collapseControlScreenFrame() const override;
    void layoutNow() override;
    void synchronizeGeometry() override;
    bool trackCompositedHover(const platform::PointerEvent& event) override;
    Hit hitTest(zavorovu::Point point) override;
    DockMenuAnchor* itemMenuAnchor(zavorovu::Point point) override;
    // The menu anchor of one entry, made when first asked for; none without item menus.
    DockMenuAnchor* entryMenuAnchor(const std::string& entryID);
    void clearFileDropHover() override { dropHover_.setTarget(std::nullopt); }
    // The icon highlighted for the files dragged over the bar.
    const DockFileDropHover& fileDropHover() const { return dropHover_; }

    // Counters of the bar's presentation, for frame traces: "configurations",
    // "poseCommits", "hostSizeCommits", "fixedCanvasActive" (0 or 1), "calibrationPasses",
    // "geometryBackingChanges" and "compositorCells".
    std::map<std::string, int> presentationDiagnostics() const;

private:
    friend class DockBarGrip;

    void scheduleRefresh();
    DockBarActions barActions();
    // Drops and motion stop reaching the panel and its state.
    void releasePanel();
    void updatePanelFrames();
    void click(const DockRenderedItem& entry, PrimaryActivation activation, platform::ModifierFlags modifiers);
    std::optional<ItemDrop> dropZone();
    bool beginItemDrag(const DockRenderedItem& entry, zavorovu::Point from, platform::ModifierFlags modifiers);
    // A press held on an icon opens its menu; true when the menu opened.
    bool openHeldItemMenu(const DockRenderedItem& entry, zavorovu::Point at, platform::ModifierFlags modifiers);
    void runItemDrag(const DockDirectDrag::Start& start);

    DockBarServices services_;
    zavorovu::Uuid dock_;
    std::string displayID_;
    DockPanel& panel_;
    PanelState& state_;
    ExpansionControls controls_;
    std::unique_ptr<DockBarView> view_;
    std::unique_ptr<DockDirectDrag> directDrag_;
    zavorovu::Point dragFrom_;
    // The running drag of an entry shown elsewhere.
    std::optional<OutsideDrag> outsideDrag_;
    OverflowTarget overflowTarget_;
    // The dragged icon as shown, and its size in points, for its vanishing.
    QImage dragImage_;
    double dragIconSize_ = 0;
    // The running drag's cursor.
    std::shared_ptr<ItemDragCursor> dragCursor_;
    std::unique_ptr<BarDropWiring> drops_;
    std::unique_ptr<BarMotionWiring> motion_;
    BarHover* hover_ = nullptr;
    DockBarGrip* grip_ = nullptr;
    std::shared_ptr<DockDropEnvironment> dropEnvironment_;
    DockFileDropHover dropHover_;
    std::vector<QMetaObject::Connection> connections_;
    platform::ScopedCancellable refreshWork_;
    // Last: they close their menus while the bar is whole.
    std::unique_ptr<DockMenuAnchor> backgroundMenu_;
    std::unique_ptr<DockMenuAnchor> gripMenu_;
    std::map<std::string, std::unique_ptr<DockMenuAnchor>> itemMenus_;
};

}  // namespace veskadock
