#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/docks/DockAnimationClock.h"
#include "VeskaDock/hover/DockHoverController.h"
#include "VeskaDock/hover/DockHoverNames.h"
#include "VeskaDock/hover/DockNameCoordinator.h"
#include "VeskaDock/hover/DockPointerTracker.h"

namespace platform {
class Displays;
class PointerInput;
}  // namespace platform

namespace veskadock {

class DockIconResizing;
class QtPanelWindow;

// What the hover of every bar needs beyond the bar's own services.
struct DockHoverServices {
    explicit DockHoverServices(platform::Displays& displays, platform::PointerInput* pointer = nullptr,
                               DockIconResizing* resizing = nullptr,
                               std::function<void(const nlohmann::json&)> trace = {})
        : displays(displays), pointer(pointer), resizing(resizing), trace(std::move(trace)) {}

    platform::Displays& displays;
    // The desktop's pointer: its modifiers and the monitor while the pointer is inside;
    // none: the window's own events alone.
    platform::PointerInput* pointer = nullptr;
    // The icon-size drag of the store; none: dividers drag nothing.
    DockIconResizing* resizing = nullptr;
    // Each ended frame-clock session's summary.
    std::function<void(const nlohmann::json&)> trace;
    // The window of a floating Dock's hover grip, made when the grip is first offered;
    // none: no grip is offered (a headless run).
    std::function<std::unique_ptr<QtPanelWindow>()> gripWindow;
    // The window previews the name labels hand hovered applications to; none: no previews.
    DockNamePreviews* previews = nullptr;
    // Whether one of our windows (by its X window) is on the current desktop; nothing when
    // that cannot be told. None: every window is.
    std::function<std::optional<bool>(std::uint32_t window)> onCurrentSpace;
    // Whether a menu of any Dock is open: no Dock names an icon while one is (a label of
    // another Dock would cover its rows); none: never.
    std::function<bool()> menuOpen;
};

// The hover of one Dock panel's bar, as the entry's hover: the pointer tracker reports
// the pointer's offset along the strip, the controller eases the magnified pose on the
// panel's frame clock, and the bar draws each pose once the panel took its frame for it.
class DockBarHover final : public DockEntryHover, public BarHover, private DockHoverPresentation {
public:
    DockBarHover(DockHoverServices services, DockBarContent& bar);
    ~DockBarHover() override;

    // Parts for the entry with that key, the bar's with this hover.
    static DockEntryParts makeParts(const DockBarServices& bars, const DockHoverServices& services,
                                    const std::string& key, DockPanel& panel, PanelState& state);

    // DockEntryHover
    DockHoverPose pose() const override;
    void reset() override;
    bool retainsEnvelope() const override;
    bool previewsHold(zavorovu::Point point) const override {
        return services_.previews && services_.previews->holdsDock(names_.previewScope(), point);
    }
    void holdForMenu(std::uint64_t menu) override;
    void releaseMenu(std::uint64_t menu, bool resume) override;
    void refreshPointer() override;
    void setPointerPermission(std::function<bool(zavorovu::Point)> permits) override {
        tracker_.permitsPoint = std::move(permits);
    }
    void closeNames() override;
    void spaceChanged() override { names_.spaceChanged(); }
    void setPointerSource(std::function<zavorovu::Point()> source) override;

    // BarHover
    void pointerMoved(std::optional<zavorovu::Point> point) override;
    void configured() override;
    std::optional<double> pointer() const override { return controller_.pointer(); }
    void restHover() override { reset(); }
    void barClosed() override;
    void holdForDeparture(bool held) override;
    void settleAfterDeparture(bool snapNext) override;
    bool easing() const override { return controller_.easing(); }

    DockHoverController& controller() { return controller_; }
    const DockHoverController& controller() const { return controller_; }
    DockPointerTracker& tracker() { return tracker_; }
    DockAnimationClock& clock() { return clock_; }
    DockNameCoordinator& names() { return names_; }
    DockHoverNames& anchors() { return anchors_; }

private:
    // DockHoverPresentation
    void prepareHoverPose(const zavorovu::MagnifiedStrip& pose) override;
    void presentHoverPose() override;
    void refreshHoverNames() override { anchors_.refresh(); }
    nlohmann::json presentationDiagnostics() const override;

    std::optional<double> region(zavorovu::Point point) const;
    bool tracking() const;
    bool resizingHere() const;
    void wireResize();
    DockNameCoordinator::Environment nameEnvironment(const DockBarContent& bar) const;
    std::optional<DockHoverNames::Scene> nameScene() const;

    DockHoverServices services_;
    DockBarContent* bar_;
    DockAnimationClock clock_;
    DockHoverController controller_;
    DockPointerTracker tracker_;
    DockNameCoordinator names_;
    DockHoverNames anchors_;
    // Where the labels read the pointer when it is followed from outside (a desktop Dock).
    std::function<zavorovu::Point()> pointerSource_;
    // The panel's window moving under a resting pointer: the point is judged again.
    std::vector<platform::ScopedCancellable> windowWatch_;
    // The coordinator lays the panel out itself while it resets the hover.
    bool quiet_ = false;
};

}  // namespace veskadock
