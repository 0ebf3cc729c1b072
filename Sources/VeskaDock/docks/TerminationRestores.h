#pragma once

#include "Platform/Task.h"

namespace veskadock {

// What the system Dock's service must give back when the application quits. A desktop
// without a system Dock has none.
class SystemDockTermination {
public:
    virtual ~SystemDockTermination() = default;

    // It holds the system Dock's own preferences from before it changed them.
    virtual bool holdsOriginal() const = 0;
    // A recovery record of changed preferences is on disk.
    virtual bool hasRecoveryRecord() const = 0;
    // A restore is already running.
    virtual bool isRestoring() const = 0;
    // Marks it closing and stops its monitoring.
    virtual void beginTermination() = 0;
    // Puts the system Dock's preferences back, giving up after `timeout` seconds; an
    // unfinished restore keeps its recovery record for the next launch.
    virtual platform::Task<void> restoreForTermination(double timeout) = 0;
};

// What the screen-space reservation must give back: the frames of the windows it moved.
class ReservationTermination {
public:
    virtual ~ReservationTermination() = default;

    virtual bool hasChangedWindows() const = 0;
    virtual bool snapshotInFlight() const = 0;
    virtual bool hasPendingFrameWrites() const = 0;
    // Gives the windows their frames back, waiting at most `timeout` seconds (clamped to
    // 0.1 to 1.2) for writes in flight, then cancels what remains.
    virtual platform::Task<void> restoreForTermination(double timeout) = 0;

    bool needsRestore() const { return hasChangedWindows() || snapshotInFlight() || hasPendingFrameWrites(); }
};

}  // namespace veskadock
