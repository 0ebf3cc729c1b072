#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Scheduler.h"
#include "Platform/Task.h"
#include "VeskaDock/docks/ReservationEngine.h"
#include "VeskaDock/reservation/ReservationBackend.h"
#include "ZavoRovu/rules/DockWorkArea.h"

namespace veskadock {

// Keeps other applications' standard windows out of the strips the Docks reserve: each
// pass reads a snapshot of the windows, moves or shrinks those that reach into a strip so
// they fit the usable part of their screen, remembers each one's frame from before the
// first adjustment and writes it back when the reservation ends, when the areas change so
// that it fits again, or at quit. A window that refuses is not tried again until it or the
// areas change. Frames and areas are in window-server space. Main thread only.
class WindowReservation final : public ReservationEngine {
public:
    static constexpr double minimumWidth = 160;
    static constexpr double minimumHeight = 100;
    static constexpr double fillTolerance = 3;
    static constexpr double shortestRestore = 0.1;
    static constexpr double longestRestore = 1.2;

    struct Change {
        zavorovu::Rect original;
        zavorovu::Rect last;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Refusal {
        zavorovu::Rect frame;
        std::vector<zavorovu::ScreenWorkArea> areas;
        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    // `live`: other applications' windows may be read and written (trust, and no
    // background test).
    WindowReservation(platform::Scheduler& scheduler, ReservationBackend& backend, std::function<bool()> live);
    ~WindowReservation() override;
    WindowReservation(const WindowReservation&) = delete;
    WindowReservation& operator=(const WindowReservation&) = delete;

    void update(const std::vector<zavorovu::ScreenWorkArea>& areas, const Ids& ids) override;
    void updateForLayout(const std::vector<zavorovu::ScreenWorkArea>& areas, bool accessible) override;
    void suspend() override;
    void retryRefusedWindows() override;
    void shutdown() override;
    platform::Task<void> restoreForTermination(double timeout) override;

    bool hasChangedWindows() const override { return !changes_.empty(); }
    bool snapshotInFlight() const override { return snapshotInFlight_; }
    bool hasPendingFrameWrites() const override;

    // A window's frame from before the engine's first write to it, and the frame written.
    struct Recorded {
        zavorovu::Rect original;
        zavorovu::Rect adjusted;
        friend bool operator==(const Recorded&, const Recorded&) = default;
    };
    // Told before a write makes the windows' frames differ from what it last told, and
    // whenever a window is given back: what a crash would leave adjusted.
    std::function<void(const std::map<std::string, Recorded>&)> record;

    const std::map<std::string, Change>& changes() const { return changes_; }
    const std::map<std::string, Refusal>& refusals() const { return refusals_; }
    const std::optional<std::vector<zavorovu::ScreenWorkArea>>& previousAreas() const { return previousAreas_; }
    int snapshotEpoch() const { return snapshotEpoch_; }
    bool isClosing() const { return closing_; }

private:
    void apply(const std::vector<ReservableWindow>& windows, const std::vector<zavorovu::ScreenWorkArea>& areas);
    void applyWindow(const ReservableWindow& window, const std::vector<zavorovu::ScreenWorkArea>& areas);
    void clearQueue();
    void tellRecorded();

    platform::Scheduler& scheduler_;
    ReservationBackend& backend_;
    std::function<bool()> live_;
    std::map<std::string, Change> changes_;
    std::map<std::string, Refusal> refusals_;
    std::map<std::string, Recorded> recorded_;
    std::optional<std::vector<zavorovu::ScreenWorkArea>> previousAreas_;
    struct LayoutRequest {
        std::vector<zavorovu::ScreenWorkArea> areas;
        bool accessible = false;
        friend bool operator==(const LayoutRequest&, const LayoutRequest&) = default;
    };
    std::optional<LayoutRequest> lastLayoutRequest_;
    bool closing_ = false;
    int snapshotEpoch_ = 0;
    bool snapshotInFlight_ = false;
    bool snapshotQueued_ = false;
    bool queuedFullScan_ = false;
    std::set<std::string> queuedIDs_;
    std::shared_ptr<WindowReservation*> self_ = std::make_shared<WindowReservation*>(this);
};

}  // namespace veskadock
