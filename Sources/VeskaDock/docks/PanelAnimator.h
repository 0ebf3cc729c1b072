#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockEdgeSlide.h"
#include "VeskaDock/docks/PanelSurface.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/PanelMotion.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Moves, shows and hides one window surface: at once or over a short motion of frame
// and opacity; an auto-hiding Dock slides out to its screen edge and back, surfaces that
// do not slide fade, and hover-size changes follow without animation. Motions run on a
// 1/120 s timer of the scheduler, one at a time. Main thread only.
class PanelAnimator {
public:
    struct Options {
        // The animator may order the surface front and animate.
        bool orderingAllowed = true;
        double showDuration = 0.24;
        double hideDuration = 0.18;
        // Hides and shows move toward the edge; otherwise they only fade.
        bool slides = true;
        // The surface never takes mouse input.
        bool passiveInput = false;

        // A Dock panel; it orders front unless in the background test mode without the
        // display review.
        static Options dockPanel(bool orderingAllowed) { return {orderingAllowed, 0.24, 0.18, true, false}; }
        // The name label fades on its own clock and never takes input.
        static Options nameLabel() { return {true, 0.1, 0.08, false, true}; }
        static Options hoverGrip(bool orderingAllowed) { return {orderingAllowed, 0.14, 0.1, false, false}; }
    };

    // Without a surface every operation does nothing.
    PanelAnimator(std::unique_ptr<PanelSurface> surface, platform::Scheduler& scheduler, Options options);
    ~PanelAnimator();
    PanelAnimator(const PanelAnimator&) = delete;
    PanelAnimator& operator=(const PanelAnimator&) = delete;

    // Called at the end of every finished change with the wanted visibility.
    std::function<void(bool)> completed;

    PanelSurface* surface() const { return surface_.get(); }
    const std::optional<zavorovu::PanelMotion>& motion() const { return motion_; }
    bool isAnimating() const { return motion_.has_value(); }
    const zavorovu::Rect& targetFrame() const { return targetFrame_; }
    bool wantsVisible() const { return wantsVisible_; }
    bool hasVisibility() const { return hasVisibility_; }
    zavorovu::Edge edge() const { return edge_; }
    bool dockTucked() const { return dockTucked_; }
    const std::optional<zavorovu::Rect>& slideViewport() const { return slideViewport_; }
    const Options& options() const { return options_; }

    // The layout pass's frame request.
    void setFrame(const zavorovu::Rect& frame, zavorovu::Edge edge, bool animated, double duration,
                  const std::optional<DockEdgeSlide>& dockSlide, bool dockTucked);
    // The visibility pass's request.
    void setVisible(bool visible, bool animated, bool fadeOnly);
    // A hover-size frame while icons are magnified; never animated.
    void setHoverFrame(const zavorovu::Rect& frame, zavorovu::Edge edge, bool retainingEnvelope);
    // Ends the motion where the surface is.
    void stop();
    // Starts a motion from where the surface is to the target (or the hidden frame).
    void start(double duration, zavorovu::PanelMotion::Curve curve);
    // Settles a Dock dropped at `dropped` onto `target` on its screen.
    void settle(const zavorovu::Rect& target, zavorovu::Edge edge, const zavorovu::Rect& dropped,
                const zavorovu::Rect& screen, bool reduceMotion);
    // A drag of the whole Dock begins: the Dock stays where it is, opaque and taking input.
    void holdForMovement();

private:
    zavorovu::Rect hiddenFrame() const;
    void tick();
    void finish();
    void placeTarget();
    void updateMouseAcceptance();
    void setIgnoresMouse(bool ignores);
    void dropHoverEnvelope();
    bool slidesAlongDock() const { return options_.slides && !fadeOnly_ && dockSlide_.has_value(); }
    double now() const { return scheduler_.uptime(); }

    std::unique_ptr<PanelSurface> surface_;
    platform::Scheduler& scheduler_;
    Options options_;
    platform::ScopedCancellable timer_;
    std::optional<zavorovu::PanelMotion> motion_;
    zavorovu::Rect targetFrame_{};
    bool hasTarget_ = false;
    bool wantsVisible_ = false;
    bool hasVisibility_ = false;
    bool fadeOnly_ = false;
    zavorovu::Edge edge_ = zavorovu::Edge::bottom;
    std::optional<DockEdgeSlide> dockSlide_;
    bool dockTucked_ = false;
    std::optional<zavorovu::Rect> slideViewport_;
};

}  // namespace veskadock
