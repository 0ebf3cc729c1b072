#pragma once

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/operations/DesktopPresentation.h"
#include "ZavoRovu/rules/Rect.h"

// What the Dock coordinator asks of the subsystems that join it later. Each is an
// interface whose own implementation does nothing, so the coordinator runs (and is
// tested) before hover, grips, reservation, conflicts, editing and drops exist; each
// subsystem replaces its part when it arrives. Main thread only.
namespace veskadock {

class DockCoordinator;
class DockPanel;
class DockPanelContent;
class PanelState;

// The magnification pose of one Dock's icon hover, as the layout pass reads it.
struct DockHoverPose {
    double length = 0;
    double restingLength = 0;
    double crossSize = 0;
    double iconSize = 0;
    double offset = 0;
    friend bool operator==(const DockHoverPose&, const DockHoverPose&) = default;
};

// The icon hover of one entry: its magnification pose, its name labels and its clock.
class DockEntryHover {
public:
    virtual ~DockEntryHover() = default;
    virtual DockHoverPose pose() const { return {}; }
    // Back to the resting pose, labels dismissed.
    virtual void reset() {}
    // The name label closes.
    virtual void closeNames() {}
    // The desktop's Spaces or their presentation changed: whether a label may show is
    // asked of the window anew.
    virtual void spaceChanged() {}
    // A context menu of the panel holds the pose where it is until it closes; closing it
    // with `resume` eases on to the pose for the last pointer.
    virtual void holdForMenu(std::uint64_t /*menu*/) {}
    virtual void releaseMenu(std::uint64_t /*menu*/, bool /*resume*/) {}
    // The pointer's last position is judged again.
    virtual void refreshPointer() {}
    // Whether icon hover may count at a screen point; none: everywhere.
    virtual void setPointerPermission(std::function<bool(zavorovu::Point)>) {}
    // Where name labels read the pointer; none: they follow nothing.
    virtual void setPointerSource(std::function<zavorovu::Point()>) {}
    // The hover animation runs, or keeps its canvas: the envelope stays.
    virtual bool retainsEnvelope() const { return false; }
    // Window previews this Dock opened hold the pointer at that screen point (on them, on
    // their icon or on the way between): the Dock stays revealed.
    virtual bool previewsHold(zavorovu::Point) const { return false; }
    // Called whenever the pose changes; the coordinator installs it.
    std::function<void()> geometryChanged;
};

// What the coordinator tells an entry's grip on each pass: the Dock as the store has it,
// the placement in force on the entry's display, that display's visible frame (during a
// drag, the display the Dock is dragged to) and whether the Dock may present itself now.
struct DockGripContext {
    zavorovu::DockConfig dock;
    zavorovu::Placement position;
    zavorovu::Rect screen;
    bool allowed = false;
    friend bool operator==(const DockGripContext&, const DockGripContext&) = default;
};

// The grip that moves a whole Dock: the bar's permanent handle, and the grip a floating
// Dock offers beside itself when the pointer rests on it.
class DockEntryGrip {
public:
    virtual ~DockEntryGrip() = default;
    // One pass with the pointer in screen space: re-placed beside its panel. True while
    // the pointer is on the offered grip or a grip drag is under way; the pointer pass
    // counts that as the pointer being on the Dock.
    virtual bool update(const DockGripContext& /*context*/, zavorovu::Point /*pointer*/) { return false; }
    virtual void cancel(bool /*animated*/) {}
    virtual void close() {}
    // The side of the bar the offered grip stands at (the end: right of a row, below a
    // column); none while none is offered.
    virtual std::optional<bool> atEnd() const { return std::nullopt; }
    // While the grip drags the panel, and when it lets go: the panel frame and the
    // pointer, screen space. The coordinator installs them.
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> dragged;
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> moved;
    // A drag by the floating grip began (true) or ended (false); the coordinator installs it.
    std::function<void(bool)> moving;
};

// The per-entry parts, made for every new entry; the content is the bar view the panel
// hosts (none: the panel hosts nothing).
struct DockEntryParts {
    std::unique_ptr<DockEntryHover> hover;
    std::unique_ptr<DockEntryGrip> grip;
    std::unique_ptr<DockPanelContent> content;
};

// The system Dock: its launch recovery, the edge it is parked on while hidden, the
// conflict monitor of other tools on the same edge.
class SystemDockControl {
public:
    virtual ~SystemDockControl() = default;
    // A recovery record from an earlier run was found (and the system Dock restored).
    virtual bool foundRecoveryOnLaunch() const { return false; }
    virtual void setEdge(const std::optional<std::string>& /*edge*/) {}
    virtual void setDesired(bool /*hidden*/) {}
    // One check of the hidden system Dock now (a wake, say), and its monitor timer
    // dropped before sleep and started again after the wake.
    virtual void checkNow() {}
    virtual void stopMonitoring() {}
    virtual void startMonitoring() {}
    virtual void updateConflict() {}
    virtual void offerConflict(const std::string& /*entryKey*/) {}
    virtual void stopConflictMonitor() {}
    // Writes back what it saved before hiding the system Dock.
    virtual void shutdown() {}
    // Shows the Trash item's full state, or stops checking.
    virtual void watchTrashArtwork(bool /*full*/) {}
};

// Mission Control, Show Desktop, full-screen Spaces and current Spaces.
class DesktopPresentationSource {
public:
    virtual ~DesktopPresentationSource() = default;
    virtual zavorovu::DesktopPresentation state() const { return {}; }
    // Until the first reading no Dock shows; the default reads nothing, so it has one.
    virtual bool hasSnapshot() const { return true; }
    virtual void setDemand(bool /*eligible*/) {}
    virtual void shutdown() {}
    // Asleep it reads nothing and has no snapshot; awake again it reads anew.
    virtual void setSleeping(bool /*sleeping*/) {}
    // A read now; `invalidating`: the screens are read again too.
    virtual void refresh(bool /*invalidating*/) {}
    // Called after the state changed; the coordinator installs it.
    std::function<void()> onChange;
};

// Hiding Docks under overlapping windows.
class WindowOverlapWatch {
public:
    virtual ~WindowOverlapWatch() = default;
    // The coordinator it serves, once it has built its services.
    virtual void attach(DockCoordinator&) {}
    virtual void setWatching(bool) {}
    virtual void refresh(const std::optional<zavorovu::DesktopPresentation>&) {}
    virtual bool hidden(const std::string& /*entryKey*/) const { return false; }
    virtual void stop() {}
    // Called at every sample; the coordinator installs it.
    std::function<void()> onSample;
};

// Moving other windows out of the areas that Docks reserve.
class ScreenReservation {
public:
    virtual ~ScreenReservation() = default;
    // The coordinator it serves, once it has built its services; it outlives the part's use.
    virtual void attach(DockCoordinator&) {}
    // After a layout: a reservation update soon.
    virtual void schedule() {}
    virtual void cancelScheduled() {}
    virtual void sync(const zavorovu::DesktopPresentation&) {}
    // Nothing is reserved (the background test mode).
    virtual void clear() {}
    // The next sync is not skipped as a repeat.
    virtual void forgetLastRequest() {}
    // Before sleep: no update is pending or repeating, and the last request is forgotten.
    virtual void suspend() {}
    // After a wake: windows that refused are tried again.
    virtual void retryRefusedWindows() {}
    virtual void shutdown() {}
};

// In-place editing, its hints, and drops on Docks.
class DockEditingPresentation {
public:
    virtual ~DockEditingPresentation() = default;
    virtual void sync(const zavorovu::DesktopPresentation&) {}
    virtual void close() {}
    // Closes the overlay when it sits on that panel.
    virtual void closeOn(const DockPanel&) {}
    virtual void cancelDrops() {}
    virtual void cancelInvalidDrops() {}
};

// A feedback bubble anchored on a Dock (new-window results, drops on applications).
class DockFeedbackBubble {
public:
    virtual ~DockFeedbackBubble() = default;
    virtual std::optional<zavorovu::Uuid> dock() const { return std::nullopt; }
    // The display its origin names, when it names one.
    virtual std::optional<std::string> display() const { return std::nullopt; }
    // Its origin's display still shows the Space it was opened on (or it names none).
    virtual bool onItsSpace() const { return true; }
    virtual void close() {}
};

// Pointer tracking and edge reveal.
class DockPointerTracking {
public:
    virtual ~DockPointerTracking() = default;
    // The coordinator it serves, once it has built its services; it outlives the part's use.
    virtual void attach(DockCoordinator&) {}
    virtual void pointerMoved(bool /*rescanDesktop*/) {}
    virtual void updateMouseMonitor() {}
    // A Dock's state or frame changed: what the pointer's place is needed for may have too.
    virtual void pointerNeedChanged() {}
    virtual void updateDesktopPointer(const std::string& /*entryKey*/, const zavorovu::DockConfig&, zavorovu::Point) {}
    // Whether the desktop's pointer rules let a point reach the entry's Dock (a window
    // over a desktop-level Dock covers it); asking changes nothing.
    virtual bool desktopPointerAllowed(const std::string& /*entryKey*/, zavorovu::Point) { return true; }
    virtual void stopMouseMonitors() {}
    // Before sleep: forgets the display peek, the last pointer and every edge dwell.
    virtual void suspend() {}
};

// The diagnostic trail; a record equal to the last of its kind is dropped by the trail.
class DockDiagnosticTrail {
public:
    virtual ~DockDiagnosticTrail() = default;
    virtual void record(const std::string& /*kind*/, const std::map<std::string, std::string>& /*fields*/) {}
    virtual void flush() {}
};

// The performance sampler.
class DockPerformanceSampler {
public:
    virtual ~DockPerformanceSampler() = default;
    virtual void start() {}
    virtual void stop() {}
};

}  // namespace veskadock
