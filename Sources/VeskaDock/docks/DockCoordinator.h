#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/docks/DockDragHover.h"
#include "VeskaDock/docks/DockEdgeSlide.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelAnimator.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/docks/PanelWindow.h"
#include "VeskaDock/docks/WakeRecovery.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "VeskaDock/store/DockEditSession.h"
#include "VeskaDock/store/DockIconResize.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/operations/DesktopPresentation.h"
#include "ZavoRovu/operations/FocusDockSelection.h"
#include "ZavoRovu/rules/DockWorkArea.h"

namespace platform {
class Platform;
}

namespace veskadock {

class DisplayService;
class DockStore;
class PermissionService;
class RuntimeService;

// What the coordinator runs against. All of it outlives the coordinator.
struct DockCoordinatorEnvironment {
    platform::Scheduler& scheduler;
    platform::Platform& platform;
    DockStore& store;
    DisplayService& displays;
    RuntimeService& runtime;
    // The Accessibility permission the runtime model reads.
    PermissionService& permissions;
    // A new window for the entry with that key, under that title.
    std::function<std::unique_ptr<PanelWindow>(const std::string& key, const std::string& title)> makeWindow;
    bool backgroundTest = false;
    // The display review: no Dock is presented.
    bool displayReview = false;
    // The system's reduce-motion setting; none: off.
    std::function<bool()> systemReduceMotion = {};
    // A value of the application's bundle information ("CFBundleDisplayName",
    // "CFBundleName") for the panel titles; none: the product's own name.
    std::function<std::optional<std::string>(const std::string& key)> bundleInfo = {};
    // Makes the window a member of exactly that Space (the space bridge's pin); false when
    // it could not. None: Docks are not pinned.
    std::function<bool(PanelWindow& window, std::uint64_t space)> pinToSpace = {};
    // The activation log of the panels and their states; none: they log nothing.
    std::function<void(const ActivationLogMessage&)> log = {};
    // Whether this application is the frontmost one, for the log of missed secondary
    // clicks; none: it is not.
    std::function<bool()> frontIsSelf = {};
};

// The parts later subsystems give the coordinator; each left empty does nothing.
struct DockCoordinatorParts {
    std::function<DockEntryParts(const std::string& key, DockPanel&, PanelState&)> makeEntryParts;
    // The items a Dock shows on a display (running applications in place of their
    // group), which its bar is sized for; none: the configured items.
    std::function<std::vector<zavorovu::DockItem>(const zavorovu::DockConfig&, const DisplayInfo&)> shownItems;
    std::shared_ptr<SystemDockControl> systemDock;
    std::shared_ptr<DesktopPresentationSource> presentation;
    std::shared_ptr<WindowOverlapWatch> windowOverlap;
    std::shared_ptr<ScreenReservation> reservation;
    std::shared_ptr<DockEditingPresentation> editing;
    std::shared_ptr<DockFeedbackBubble> windowOpeningBubble;
    std::shared_ptr<DockFeedbackBubble> applicationDropBubble;
    std::shared_ptr<DockPointerTracking> pointer;
    std::shared_ptr<DockDiagnosticTrail> trail;
    std::shared_ptr<DockPerformanceSampler> performance;
    // The copy of a Dock its panel is laid out for now (an icon-size drag's size, an item
    // being dragged off); none: the configured Dock.
    std::function<zavorovu::DockConfig(const zavorovu::DockConfig&)> presentedDock;
};

// Turns the configuration, the connected displays and the desktop state into Dock
// windows: one entry (panel, state, animator, hover, grip) per Dock per display it is
// shown on. `reconcile` alone creates and closes entries; the layout and visibility
// passes work on the entries it left. Callbacks it installs hold it weakly and look
// entries up by key when they run. Main thread only.
class DockCoordinator final : public QObject {
    Q_OBJECT

public:
    struct Entry {
        // The bar view outlives the panel that points at it.
        std::unique_ptr<DockPanelContent> content;
        // Before the rest, so it goes after them: the animator's surface refers to it.
        std::unique_ptr<DockPanel> panel;
        std::unique_ptr<PanelState> state;
        std::unique_ptr<PanelAnimator> animation;
        std::unique_ptr<DockEntryHover> hover;
        std::unique_ptr<DockEntryGrip> grip;
        zavorovu::Uuid dockID;
        std::string displayID;
    };

    // Delay of a reconcile after the last configuration change.
    static constexpr double configurationDebounce = 0.12;
    static constexpr double collapsedLength = 90;
    static constexpr double sliverLength = 90;
    static constexpr double sliverThickness = 2;
    static constexpr double notchSideMargin = 16;
    static constexpr double fitMargin = 40;
    static constexpr double placementDuration = 0.24;
    static constexpr double notchReplacementStep = 0.2;
    static constexpr std::int32_t revealedOverFullscreenLevel = 101;
    // Between a reserving Dock and the area left to other windows.
    static constexpr double reservationClearance = 8;
    // After a wake: the waits before each settle phase.
    static constexpr double wakeSettleDelays[] = {0.35, 1.15, 1.5};

    // Builds the services, runs the launch recovery and subscribes; the first reconcile
    // is posted (and another follows the debounce).
    explicit DockCoordinator(DockCoordinatorEnvironment environment, DockCoordinatorParts parts = {},
                             QObject* parent = nullptr);
    ~DockCoordinator() override;

    // "<DOCK UUID>/<display id>".
    static std::string entryKey(const zavorovu::Uuid& dock, const std::string& displayID);

    const std::map<std::string, Entry>& entries() const { return entries_; }
    // What it was built with: every part it was not given is its do-nothing default.
    const DockCoordinatorEnvironment& environment() const { return environment_; }
    const DockCoordinatorParts& parts() const { return parts_; }
    Entry* entry(const std::string& key);
    // Whether hover over an entry's icons may count at a screen point: not while its panel
    // slides, only while its Dock exists, its panel takes icon hover and the desktop's
    // pointer rules let the point through.
    bool iconPointerAllowed(const std::string& key, zavorovu::Point point);
    WakeRecovery& wakeRecovery() { return wakeRecovery_; }
    const WakeRecovery& wakeRecovery() const { return wakeRecovery_; }
    bool reduceMotion() const;
    // Called when a Dock asks for its settings, with the display it stands on.
    std::function<void(const std::string& display)> onManage;
    // The pointer in screen space; by default the platform's.
    std::function<zavorovu::Point()> pointerLocation;

    // The only operation that creates and closes entries.
    void reconcile();
    // Places one entry.
    void layout(const std::string& key, bool hoverUpdate, bool animatePlacement);
    struct BarSize {
        double width = 0;
        double height = 0;
        friend bool operator==(const BarSize&, const BarSize&) = default;
    };
    // The expanded bar of a Dock on a display at a placement.
    BarSize expandedSize(const zavorovu::DockConfig& dock, const DisplayInfo& display,
                         const zavorovu::Placement& placement) const;
    // How far a Dock that shares its edge with other Docks of the display moves along it
    // so that none covers another; neighbours whose place changed are laid out again.
    double edgeRowShift(const std::string& key, const zavorovu::DockConfig& dock, const DisplayInfo& display,
                        const zavorovu::Placement& placement, const zavorovu::Rect& expanded);
    // Re-applies the panel frame of one entry from its resting frame and hover pose.
    void commitHoverFrame(const std::string& key);
    // Window level and Spaces behaviour of one entry's panel.
    void updateWindowPresentation(Entry& entry, const zavorovu::DockConfig& dock,
                                  const zavorovu::DesktopPresentation& desktop);
    // The edge the hidden system Dock is parked on: that of the first enabled Dock that
    // is presented on the primary display.
    static std::optional<std::string> hiddenDockOrientation(const zavorovu::AppConfig& config,
                                                            const std::vector<DisplayInfo>& displays);

    // What the presentation monitor last read.
    zavorovu::DesktopPresentation presentationState() const;
    // The pointer may not reach the Docks now: asleep, stopped or between display changes.
    bool pointerHalted() const { return halted(); }
    DockStore& store() const { return environment_.store; }
    DisplayService& displayService() const { return environment_.displays; }

    bool shouldShow(const std::string& key, const std::optional<zavorovu::DesktopPresentation>& presentation,
                    bool includeWindowOverlap);
    void visibility(std::optional<zavorovu::DesktopPresentation> presentation = std::nullopt);
    void syncRuntimeVisibility();
    // Takes one panel off screen when its display was lost.
    void suspendOrphanedPresentation(const std::string& key);

    // What the shown Docks that reserve space keep from other windows, per connected
    // display in window-server space, sorted by display id; empty when nothing reserves.
    // Each reserver is an entry whose strip counts, with its edge.
    struct WorkAreaReservations {
        struct Reserver {
            std::string key;
            zavorovu::Edge edge = zavorovu::Edge::bottom;
            std::string displayID;
            friend bool operator==(const Reserver&, const Reserver&) = default;
        };
        std::vector<zavorovu::ScreenWorkArea> areas;
        std::vector<Reserver> reservers;
    };
    WorkAreaReservations workAreaReservations(const std::optional<zavorovu::DesktopPresentation>& presentation);
    std::vector<zavorovu::ScreenWorkArea> reservedWorkAreas(
        const std::optional<zavorovu::DesktopPresentation>& presentation) {
        return workAreaReservations(presentation).areas;
    }

    // The two hooks of the wake recovery: every Dock off screen and every service that
    // polls or moves windows stopped; then everything read again and the Docks rebuilt.
    void prepareForSleep();
    void recoverAfterWake(WakeRecovery::Phase phase);

    // Moving a whole Dock by its grip. Frames and points are screen space.
    static constexpr double snappingThreshold = 36;
    // The display a Dock dragged to that frame belongs to: the one under the pointer, else
    // the one holding the frame's centre, else the one it came from.
    std::optional<DisplayInfo> dragDisplay(const std::string& displayID, const zavorovu::Rect& frame,
                                           const std::optional<zavorovu::Point>& pointer) const;
    // The Dock's own part of a dragged panel frame (the frame itself when it is not the
    // entry's panel frame).
    zavorovu::Rect draggedContent(const zavorovu::Rect& frame, const std::string& key);
    // Where a Dock dragged to that frame would be placed on that display.
    zavorovu::Placement dragPlacement(const zavorovu::DockConfig& dock, const DisplayInfo& display,
                                      const zavorovu::Rect& frame, const std::optional<zavorovu::Point>& pointer,
                                      const std::optional<zavorovu::Edge>& preferredEdge) const;
    // While dragging: the edge the Dock would snap to; nothing is stored.
    void previewDrag(const zavorovu::Uuid& dockID, const std::string& displayID, const zavorovu::Rect& frame,
                     zavorovu::Point pointer);
    // Feeds an entry's grip for one pass: the Dock, its placement and display, whether it
    // may present itself, and the pointer (none: where it is now). True while the pointer
    // is on the offered grip or a grip drag is under way.
    bool updateHoverGrip(Entry& entry, std::optional<zavorovu::Point> point);
    // A drag by an entry's floating grip began or ended: the panel state moves as it does
    // for a drag by the bar's handle.
    void floatingGripMoving(const std::string& key, bool active);
    // On release: the placement is stored and saved at once, and the panel glides to it.
    void didMove(const zavorovu::Uuid& dockID, const std::string& displayID, const zavorovu::Rect& frame,
                 const std::optional<zavorovu::Point>& pointer);

    // Files another application drags over the Docks.
    const DockDragHover& dragHover() const { return *dragHover_; }

    // Stops every service and closes every panel; a second call does nothing.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

private:
    using Weak = std::weak_ptr<DockCoordinator*>;

    void buildServices();
    void subscribe();
    void post(const char* label, std::function<void(DockCoordinator&)> work);
    void layoutAll(bool hoverUpdate);
    void suppressPanel(Entry& entry);
    Entry& createEntry(const zavorovu::DockConfig& dock, const DisplayInfo& display, const std::string& key);
    void closeEntry(Entry& entry);
    bool halted() const;
    std::optional<zavorovu::DockConfig> liveDock(const zavorovu::Uuid& id) const;
    // The live Dock as its panel presents it now.
    std::optional<zavorovu::DockConfig> presentedDock(const zavorovu::Uuid& id) const;
    const DisplayInfo* display(const std::string& id) const;
    void startNotchReplacement(const std::string& key);
    void edgeUpdate();
    std::unique_ptr<DockDragHover> makeDragHover();
    // A secondary press that another application got inside a visible Dock panel: the
    // panel let it through; logged for each such panel.
    void secondaryMissed(const platform::PointerEvent& event);

    DockCoordinatorEnvironment environment_;
    DockCoordinatorParts parts_;
    std::map<std::string, Entry> entries_;
    // Each entry's last move along its edge, beside Docks that share it.
    std::map<std::string, double> edgeRowShifts_;
    WakeRecovery wakeRecovery_;
    bool shutDown_ = false;
    bool dropFirstDesired_ = false;
    std::optional<std::optional<std::string>> lastEdge_;
    std::optional<bool> lastDesired_;
    std::optional<bool> lastTrashFull_;
    // Sources whose repeats are dropped: the last value heard.
    std::optional<std::optional<DockEditSession>> lastEditSession_;
    std::optional<std::optional<zavorovu::FocusDockSelection>> lastFocusSelection_;
    std::optional<std::map<zavorovu::Uuid, bool>> lastFocusOverrides_;
    std::optional<DockIconResize> lastIconResize_;
    std::optional<DockDirectRemoval> lastDirectRemoval_;
    platform::ScopedCancellable configurationWork_;
    std::vector<platform::ScopedCancellable> notchWork_;
    std::vector<QMetaObject::Connection> connections_;
    std::unique_ptr<DockDragHover> dragHover_;
    platform::ScopedCancellable missedSecondaryMonitor_;
    std::shared_ptr<DockCoordinator*> self_ = std::make_shared<DockCoordinator*>(this);
};

}  // namespace veskadock
