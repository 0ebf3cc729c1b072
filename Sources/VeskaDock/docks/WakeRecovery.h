#pragma once

namespace veskadock {

// The Dock windows' sleep and wake sequencing, as the rest of the application reads
// it: work that moves or provisions Docks holds back while the machine sleeps, after
// shutdown, and while the settle phases after a wake still run. Main thread only.
class WakeRecovery final {
public:
    // From the will-sleep notice until the immediate recovery step after a wake.
    bool isSleeping() const { return sleeping_; }
    // Once shut down (at quit); never cleared.
    bool isStopped() const { return stopped_; }
    // A settle task after a wake is still running.
    bool hasPending() const { return pending_; }

    void setSleeping(bool sleeping) { sleeping_ = sleeping; }
    void setPending(bool pending) { pending_ = pending; }
    void shutdown() { stopped_ = true; }

private:
    bool sleeping_ = false;
    bool stopped_ = false;
    bool pending_ = false;
};

}  // namespace veskadock
