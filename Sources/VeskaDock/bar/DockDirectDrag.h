#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/bar/DockEditDragLease.h"
#include "VeskaDock/store/DockEditSession.h"
#include "VeskaDock/strip/DockRenderedItem.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/InternalDragPayload.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;
class StripModel;

// An icon pressed and dragged along or off its Dock. Outside editing, a quiet edit
// session arranges the Dock for the drag's time; inside the explicit session of that
// Dock, the drag belongs to it. The strip opens the gap where the icon would land. Let go
// on its own Dock, the drag moves the item itself; let go on another Dock, that Dock's
// drop zone moves it. Let go where nothing takes it, the item goes when the pointer is
// off every Dock: held for a moment in the removal zone (a quiet drag), or clear of
// every Dock (an explicit session's). After Escape the drag changes nothing, and in the
// explicit session editing ends; there Return and Enter end editing as well. Main thread.
class DockDirectDrag {
public:
    enum class Outcome {
        cancelled,         // nothing took the drop
        droppedOnItsDock,  // the Dock it came from took it
        droppedElsewhere,  // another drop target took it
    };

    // What the system drag carries.
    struct Start {
        zavorovu::InternalDragPayload internal;
        DockEditDragPayload edit;
        std::string entryID;
    };

    // What the removal asks of the desktop; without `dockFrames` nothing is removed.
    struct Desktop {
        // The resting frames of every visible Dock, in screen space.
        std::function<std::vector<zavorovu::Rect>()> dockFrames;
        // The frames of every other visible window of the application (its settings window,
        // say), in screen space: an explicit session's drag let go near one keeps its item.
        std::function<std::vector<zavorovu::Rect>()> applicationWindows;
        // The left button is held now.
        std::function<bool()> leftButtonDown;
        // Shows the "Remove" label above the point, or hides it (none).
        std::function<void(std::optional<zavorovu::Point>)> removalLabel;
        // Watches Escape for the drag's time: the block runs on a press; answers what
        // ends the watch, or nothing when Escape cannot be watched.
        std::function<std::function<void()>(std::function<void()>)> escape;
        // Watches Return and keypad Enter (no modifier held) the same way, for the drags
        // of an explicit session: either ends editing. None: they cannot be watched.
        std::function<std::function<void()>(std::function<void()>)> finishKeys;
    };

    struct Hooks {
        // The pointer in screen space.
        std::function<zavorovu::Point()> pointer;
        // Calls the block once a frame until cancelled.
        std::function<platform::Cancellable(std::function<void()>)> frames;
        // Runs the system drag; its end comes through `end`, before or after it returns.
        std::function<void(const Start&)> run;
        // The Dock's resting frame on screen now; none: no removal zone.
        std::function<std::optional<zavorovu::Rect>()> sourceFrame;
        // Where a drop at a point of its Dock puts the item when the strip does not say: the
        // item it goes before (none: the end); none where this does not answer.
        std::function<std::optional<std::optional<zavorovu::Uuid>>(zavorovu::Point)> target;
        // The item went off its Dock, let go at that point (screen space): its icon
        // vanishes there.
        std::function<void(zavorovu::Point)> removed;
        // Shows the removal cursor while armed (true), the drag's own otherwise.
        std::function<void(bool)> removalCursor;
        // A drag of the explicit session took its lease (the id), and gave it back: the
        // Dock's magnification rests and its name labels go either way.
        DockEditDragLease::Callback leaseBegan;
        DockEditDragLease::Callback leaseEnded;
        Desktop desktop;
    };

    // How long the quiet session outlasts the drag, so that a drop another Dock applies
    // later still finds it.
    static constexpr double sessionGrace = 0.6;

    DockDirectDrag(DockStore& store, platform::Scheduler& scheduler, StripModel& strip, Hooks hooks);
    ~DockDirectDrag();
    DockDirectDrag(const DockDirectDrag&) = delete;
    DockDirectDrag& operator=(const DockDirectDrag&) = delete;

    // Which icons can be dragged: items of the Dock (no running applications shown for a
    // group) of the kinds a Dock arranges: applications, files, links, folders, stacks.
    static bool canDrag(const DockRenderedItem& entry, const zavorovu::DockConfig& dock);

    // Starts dragging the entry's item from that Dock; false while another drag runs,
    // while a session other than this Dock's explicit one is open, without a way to run
    // the drag, or for icons that cannot be dragged.
    bool begin(const zavorovu::Uuid& dock, const std::string& displayID, const DockRenderedItem& entry);
    // The pointer moved during the drag (screen space).
    void moved(zavorovu::Point point);
    // The drag ended with the pointer at `point`.
    void end(Outcome outcome, zavorovu::Point point);

    // Where the drag was last seen moving; none before its first move.
    std::optional<zavorovu::Point> lastMove() const { return seenMoving_ ? std::optional(point_) : std::nullopt; }

    bool running() const { return session_.has_value(); }
    const std::optional<DockEditSession>& session() const { return session_; }
    // Armed: a release now removes the item.
    bool removing() const { return removing_; }
    bool cancelled() const { return cancelled_; }
    // The explicit session's drag in flight holds this lease; none otherwise.
    const std::optional<zavorovu::Uuid>& lease() const { return leaseID_; }

private:
    bool holdsSession() const;
    bool isRemoval(zavorovu::Point point) const;
    void arm();
    void setRemoving(bool removing);
    void finish();
    void endLease();

    DockStore& store_;
    platform::Scheduler& scheduler_;
    StripModel& strip_;
    Hooks hooks_;
    std::optional<DockEditSession> session_;
    // The session is the drag's own (quiet), not the explicit one it runs in.
    bool ownsSession_ = false;
    zavorovu::Uuid item_;
    DockDirectRemoval removal_;
    std::optional<zavorovu::Rect> sourceFrame_;
    zavorovu::Edge edge_ = zavorovu::Edge::bottom;
    zavorovu::Point point_;
    // `point_` is where a move put it, not only where the drag began.
    bool seenMoving_ = false;
    bool removing_ = false;
    bool cancelled_ = false;
    platform::ScopedCancellable frames_;
    platform::ScopedCancellable dwell_;
    std::function<void()> endEscapeWatch_;
    std::function<void()> endFinishWatch_;
    DockEditDragLease lease_;
    std::optional<zavorovu::Uuid> leaseID_;
};

}  // namespace veskadock
