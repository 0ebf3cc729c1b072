#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/BackgroundSnapshot.h"
#include "Platform/Cancellable.h"
#include "Platform/DesktopOverview.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/WindowServer.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/runtime/DesktopPresentationReader.h"
#include "ZavoRovu/operations/OverviewVisibility.h"

namespace veskadock {

// What the desktop is doing, for the Docks: whether the overview is up, which displays
// show a full-screen Space (or a window that says it is full screen, or fills the
// display) and which Space each display shows. It reads only while some Dock needs it: a
// background read on changes, on the overview's own signal, on every change the window
// server announces that can change it (one read for the changes of a pass, at once), and
// every 10 s, which reads nothing where the window server announces its changes and
// none came. The overview's open signal is believed for a short hold, over readings
// that still say closed. Main thread only; reads run on the reader's queue.
class DesktopPresentationMonitor final : public DesktopPresentationSource {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        std::shared_ptr<platform::SerialQueue> readQueue;
        // The input of a read, as it stands now; `invalidating`: re-read the screens.
        std::function<DesktopReadContext(bool invalidating)> context;
        // One read, on the reader's queue.
        std::function<DesktopReadResult(const DesktopReadContext&)> read;
        // The overview's signal; none: the readings alone tell.
        platform::DesktopOverview* overview = nullptr;
        bool observesDesktop = true;
        // The window list the reads look at; where it announces its changes, they are read
        // at once, and a poll tick after none, for the same input, reads nothing.
        platform::WindowServer* windowServer = nullptr;
    };

    static constexpr double pollInterval = 10;
    static constexpr double verificationDelay = 0.65;
    // The key of the Space when displays do not have Spaces of their own.
    static constexpr const char* sharedSpaceKey = "Main";

    explicit DesktopPresentationMonitor(Environment environment);
    ~DesktopPresentationMonitor() override;

    zavorovu::DesktopPresentation state() const override { return state_; }
    bool hasSnapshot() const override { return hasSnapshot_; }
    void setDemand(bool eligible) override;
    void shutdown() override;

    void refresh(bool invalidating) override;
    void setSleeping(bool sleeping) override;
    bool isPolling() const { return poll_.isPending(); }
    bool isObserving() const { return observing_; }

    // The overview signal: opened (true) or closed (false).
    void received(bool showing);

private:
    bool active() const { return environment_.observesDesktop && !closed_ && !sleeping_ && eligible_; }
    void windowsChanged(const platform::WindowChanges& changes);
    void schedulePoll();
    void pollTick();
    void updateObserver();
    void removeObserver();
    void lose();
    void consume(const DesktopReadContext& context, const DesktopReadResult& result);
    void publish(zavorovu::DesktopPresentation presentation);

    Environment environment_;
    zavorovu::DesktopPresentation state_;
    bool hasSnapshot_;
    bool closed_ = false;
    bool sleeping_ = false;
    bool eligible_ = true;
    bool observing_ = false;
    zavorovu::OverviewVisibility overview_;
    platform::BackgroundSnapshot<DesktopReadContext, DesktopReadResult> reader_;
    platform::ScopedCancellable poll_;
    platform::ScopedCancellable observer_;
    platform::ScopedCancellable verification_;
    platform::ScopedCancellable windowChanges_;
    // The window server announced a change since the last read was asked for.
    bool windowsChanged_ = true;
    // A read for announced changes is posted and has not run yet.
    bool readPosted_ = false;
    std::shared_ptr<DesktopPresentationMonitor*> self_ = std::make_shared<DesktopPresentationMonitor*>(this);
};

}  // namespace veskadock
