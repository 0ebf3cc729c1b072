#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/rules/DisplayEntryPeek.h"
#include "ZavoRovu/rules/DockEdgeDwell.h"

namespace veskadock {

class DockStore;
class DisplayService;
class PanelState;

// The pointer pass over every Dock: whether the pointer counts as inside it (which
// reveals or expands it) or outside, handed to its panel state, which owns the delays.
// It keeps the dwell on edges shared with another display, the peek of a display the
// pointer just entered, the reveal at the edge of a full-screen display and the refusal
// of a covered pointer on desktop Docks. Runs on every pointer event, main thread only.
//
// Some moves send no event at all (an absolute move of a synthetic device, a warp by
// another client): while hidden Docks only wait at their edges, the pointer input watches
// their reveal zones for the pointer's arrival, which polls nothing; while a Dock is out
// or follows the pointer, the pass queries it on a bounded schedule. With no Dock
// needing it no timer runs.
class DockEdgeReveal final : public DockPointerTracking {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        platform::PointerInput& pointer;
        DockStore& store;
        DisplayService& displays;
        // Whether the covered pointer may reach a desktop Dock at a point; none: always.
        std::function<bool(const std::string& key, zavorovu::Point)> desktopPointerAllowed = {};
        // The edge of another display the system Dock is locked on, when it is; none: never.
        std::function<std::optional<std::pair<std::string, zavorovu::Edge>>()> lockedSystemDock = {};
        bool backgroundTest = false;
        bool displayReview = false;
    };

    static constexpr double peekRecheck = zavorovu::DisplayEntryPeek::duration + 0.05;
    static constexpr double sharedEdgeDepth = 2;
    static constexpr double lockedSystemDockDepth = 3;
    // The pointer queries while a Dock is revealed, magnified, inside or dwelling at an
    // edge: often enough that a hide follows a leave at about the speed of the hide delay.
    static constexpr double trackingQueryInterval = 0.05;

    // What the pointer's place is needed for now.
    enum class PointerNeed { none, waiting, tracking };

    explicit DockEdgeReveal(Environment environment);
    ~DockEdgeReveal() override;

    void attach(DockCoordinator& coordinator) override;
    void pointerMoved(bool rescanDesktop) override;
    bool desktopPointerAllowed(const std::string& key, zavorovu::Point point) override {
        return !environment_.desktopPointerAllowed || environment_.desktopPointerAllowed(key, point);
    }
    void pointerMoved(bool rescanDesktop, std::optional<double> atTime);
    void updateMouseMonitor() override;
    void pointerNeedChanged() override;
    void updateDesktopPointer(const std::string& key, const zavorovu::DockConfig& dock, zavorovu::Point) override;
    void stopMouseMonitors() override;
    void suspend() override;

    // Advances the entry's dwell; true once the pointer stayed on the same target its full time.
    bool edgeDwellReady(const std::string& key, const std::optional<zavorovu::DockEdgeDwell::Target>& target,
                        double now);
    double minimumRevealDistance(const std::string& displayID, zavorovu::Edge edge) const;
    bool monitorsInstalled() const { return monitors_; }
    PointerNeed pointerNeed() const;
    // The interval the pointer is queried at; none while nothing queries it.
    std::optional<double> pointerQueryInterval() const {
        return queryWork_.isPending() ? std::optional<double>(queryInterval_) : std::nullopt;
    }
    // The reveal zones of the Docks that wait at their edges, watched for the pointer's
    // arrival while nothing is tracked.
    std::vector<zavorovu::Rect> arrivalAreas() const;
    const zavorovu::DisplayEntryPeek& displayPeek() const { return peek_; }

private:
    bool allowDesktopPointer(const std::string& key, const zavorovu::DockConfig& dock, zavorovu::Point point);
    bool updateFullscreenPointer(const std::string& key, const zavorovu::DockConfig& dock, const DisplayInfo& display,
                                 zavorovu::Edge edge, zavorovu::Point point, double now);
    void resetDwell(const std::string& key) { edgeDwellReady(key, std::nullopt, 0); }
    // Starts, paces or stops the pointer queries for what the Docks need now.
    void updatePointerQuery();
    void queryPointer();

    Environment environment_;
    DockCoordinator* coordinator_ = nullptr;
    zavorovu::DisplayEntryPeek peek_;
    std::vector<DisplayInfo> peekLayout_;
    std::vector<zavorovu::Rect> screenFrames_;
    std::optional<zavorovu::Point> previousPointer_;
    platform::ScopedCancellable global_;
    platform::ScopedCancellable local_;
    platform::ScopedCancellable peekWork_;
    platform::ScopedCancellable queryWork_;
    double queryInterval_ = 0;
    platform::ScopedCancellable arrivalWatch_;
    std::vector<zavorovu::Rect> watchedAreas_;
    bool needCheckPosted_ = false;
    bool monitors_ = false;
    std::shared_ptr<DockEdgeReveal*> self_ = std::make_shared<DockEdgeReveal*>(this);
};

}  // namespace veskadock
