#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/store/DockEditSession.h"
#include "VeskaDock/strip/DockRenderedItem.h"
#include "ZavoRovu/rules/InternalDragPayload.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;
class StripModel;

// An icon pressed and dragged along or off its Dock without explicit editing. For the
// drag's time a quiet edit session arranges the Dock and the strip opens the gap where
// the icon would land. Let go on its own Dock, the drag moves the item itself; let go on
// another Dock, that Dock's drop zone moves it; let go anywhere else, or cancelled, the
// item stays where it was. Main thread.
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

    struct Hooks {
        // The pointer in screen space.
        std::function<zavorovu::Point()> pointer;
        // Calls the block once a frame until cancelled.
        std::function<platform::Cancellable(std::function<void()>)> frames;
        // Runs the system drag; its end comes through `end`, before or after it returns.
        std::function<void(const Start&)> run;
    };

    DockDirectDrag(DockStore& store, platform::Scheduler& scheduler, StripModel& strip, Hooks hooks);
    ~DockDirectDrag();
    DockDirectDrag(const DockDirectDrag&) = delete;
    DockDirectDrag& operator=(const DockDirectDrag&) = delete;

    // Starts dragging the entry's item from that Dock; false while an edit session is
    // open (explicit or another drag's), without a way to run the drag, or for entries
    // that are not items of the Dock (running applications shown for a group).
    bool begin(const zavorovu::Uuid& dock, const std::string& displayID, const DockRenderedItem& entry);
    // The pointer moved during the drag (screen space).
    void moved(zavorovu::Point point);
    // The drag ended with the pointer at `point`. The quiet session ends a turn later, so
    // that a drop another Dock applies on the next turn still finds it.
    void end(Outcome outcome, zavorovu::Point point);

    bool running() const { return session_.has_value(); }
    const std::optional<DockEditSession>& session() const { return session_; }

private:
    void finish();

    DockStore& store_;
    platform::Scheduler& scheduler_;
    StripModel& strip_;
    Hooks hooks_;
    std::optional<DockEditSession> session_;
    zavorovu::Uuid item_;
    platform::ScopedCancellable frames_;
};

}  // namespace veskadock
