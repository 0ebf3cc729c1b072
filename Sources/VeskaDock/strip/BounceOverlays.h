#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "VeskaDock/strip/OverlaySurface.h"
#include "VeskaDock/strip/StripCell.h"

namespace zavorovu {
struct AppConfig;
}

namespace veskadock {

class StripModel;

// The launch hop of a strip's items. A hopping item leaves the Dock window, so each
// one is drawn by an overlay surface just above it, showing the cell's face image,
// while the cell itself is hidden. One frame driver per strip, only while something
// hops. Times are seconds of system uptime. Main thread.
class BounceOverlays {
public:
    struct Span {
        double start = 0;
        double end = 0;
    };

    struct Hooks {
        std::function<double()> now;
        // The running bounce of a cell's application, or none when it must not hop.
        std::function<std::optional<Span>(const StripCell&)> span;
        // Whether the runtime model has any bounce at all.
        std::function<bool()> anyBounce;
        std::function<bool()> hasWindow;
        std::function<double()> backingScale;
        std::function<int()> dockLevel;
        // A cell rectangle (strip coordinates) in screen space, through the window.
        std::function<std::optional<zavorovu::Rect>(const ViewRect&)> stripToScreen;
        OverlaySurfaceFactory makeOverlay;
        // Calls the block once a frame (1/60 s) until cancelled.
        std::function<platform::Cancellable(std::function<void()>)> startFrames;
        // A cell was hidden or shown again: the strip repaints what changed.
        std::function<void()> repaint;
        bool backgroundTest = false;
    };

    static constexpr double period = 0.62;
    static constexpr double maximumHeight = 28;

    BounceOverlays(StripModel& strip, Hooks hooks);
    ~BounceOverlays();
    BounceOverlays(const BounceOverlays&) = delete;
    BounceOverlays& operator=(const BounceOverlays&) = delete;

    // Starts the hop when a bounce runs or overlays are left.
    void refresh();
    // Draws one frame; whether any bounce still runs.
    bool tick();
    // The cells were placed again: the overlays move with them at once, not a frame later.
    void follow();
    // Stops the frames and removes every overlay; the cells stay as they are.
    void close();

    bool running() const { return frames_.isPending(); }
    bool hasOverlays() const { return !overlays_.empty(); }
    bool hasOverlay(const std::string& entryID) const { return overlays_.count(entryID) != 0; }
    OverlaySurface* overlay(const std::string& entryID) const;

    // The hop height for an icon size, and the lift `t` seconds into a period.
    static double height(double iconSize);
    static double lift(double height, double t);
    // The preference and motion settings allow a hop: "attentionStyle" missing or
    // exactly "bounce", and neither the configuration nor the system reduces motion.
    static bool hopsAllowed(const zavorovu::AppConfig& config, bool systemReduceMotion);
    // The path a cell's bounce is keyed by: its running application's bundle, else an
    // application item's target.
    static std::optional<std::string> bouncePath(const DockRenderedItem& entry);

private:
    // Whether it changed anything.
    bool setHidden(StripCell& cell, bool hidden);
    bool draw(bool& changed);
    bool removeAll();

    StripModel& strip_;
    Hooks hooks_;
    std::map<std::string, std::unique_ptr<OverlaySurface>> overlays_;
    platform::ScopedCancellable frames_;
    bool ticking_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
