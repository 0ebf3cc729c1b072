#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "Platform/WindowServer.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

class DockStore;

struct OverlapWindow {
    std::int32_t pid = 0;
    zavorovu::Rect frame{};  // window-server space
    std::int32_t layer = 0;
    double alpha = 1;
    bool onScreen = true;
    std::uint32_t id = 0;
    friend bool operator==(const OverlapWindow&, const OverlapWindow&) = default;
};

// The on-screen windows, front to back, and the top of the primary display in screen
// space, the line rectangles are flipped on.
struct WindowOverlapSnapshot {
    double desktopTop = 0;
    std::vector<OverlapWindow> windows;

    // Whether a normal window of another process overlaps `rect` (screen space) by some area.
    bool overlaps(const zavorovu::Rect& rect, std::int32_t ownPID) const;
    // Whether a window above `level`, or at it and of another process, holds the point
    // (screen space); windows in `excluding` do not count.
    bool pointerIsCovered(zavorovu::Point point, std::int32_t ownPID, std::int32_t level,
                          const std::set<std::uint32_t>& excluding = {}) const;
    static bool valid(const zavorovu::Rect& rect);
    // From the window list; none when it could not be read.
    static std::optional<WindowOverlapSnapshot> from(const std::optional<std::vector<platform::WindowListEntry>>& list,
                                                     double desktopTop);

    friend bool operator==(const WindowOverlapSnapshot&, const WindowOverlapSnapshot&) = default;
};

// Samples the window list while watching. Where the window server announces its
// changes, a sample follows each pass of announcements that can change what covers what
// (not a retitling), and a follow-up the hiding asks for; nothing is read while nothing
// is announced, and pointer checks reuse the last sample. Elsewhere it samples every
// 0.25 s, and pointer checks reuse a sample younger than 25 ms. Main thread only.
class WindowOverlapMonitor {
public:
    static constexpr double interval = 0.25;
    static constexpr double pointerFreshness = 0.025;

    // `windowServer`: the list `read` reads, whose announcements it follows where it makes
    // them; none: sampled on the timer.
    WindowOverlapMonitor(platform::Scheduler& scheduler, bool allowed,
                         std::function<std::optional<WindowOverlapSnapshot>()> read,
                         platform::WindowServer* windowServer);

    void setWatching(bool watching);
    void stop();
    void readCurrent();
    std::optional<WindowOverlapSnapshot> pointerSnapshot();
    bool isWatching() const { return watching_; }
    // Samples by the announcements, not the timer.
    bool followsAnnouncements() const;
    // A sample at this uptime (the earliest asked for stands), for a clearance or a
    // reveal that ends then; where the announcements are followed only.
    void sampleAt(double uptime);
    bool latestReadSucceeded() const { return latestReadSucceeded_; }
    const std::optional<WindowOverlapSnapshot>& snapshot() const { return snapshot_; }
    std::function<void()> onSample;

private:
    void windowsChanged(const platform::WindowChanges& changes);
    void sample();

    platform::Scheduler& scheduler_;
    bool allowed_;
    std::function<std::optional<WindowOverlapSnapshot>()> read_;
    platform::WindowServer* windowServer_;
    bool watching_ = false;
    // Something was announced since the last read.
    bool changed_ = true;
    bool samplePosted_ = false;
    std::optional<double> sampledAt_;
    std::optional<WindowOverlapSnapshot> snapshot_;
    bool latestReadSucceeded_ = false;
    platform::ScopedCancellable timer_;
    platform::ScopedCancellable changes_;
    platform::ScopedCancellable followUp_;
    std::optional<double> followUpAt_;
    std::shared_ptr<WindowOverlapMonitor*> self_ = std::make_shared<WindowOverlapMonitor*>(this);
};

// Hides Docks under overlapping windows, with a clearance delay, and shows them for a
// while on a reveal request; refuses the pointer on desktop Docks that a window covers
// there. Its clock is the scheduler's uptime. Main thread only.
class DockWindowOverlap final : public WindowOverlapWatch {
public:
    static constexpr double clearDelay = 0.35;
    static constexpr double revealWindow = 3;

    struct Environment {
        platform::Scheduler& scheduler;
        DockStore& store;
        std::int32_t ownPID = 0;
        bool allowed = true;
        std::function<std::optional<WindowOverlapSnapshot>()> read;
        // The window list `read` reads; where it announces its changes, they are sampled
        // instead of a timer. None: the timer.
        platform::WindowServer* windowServer = nullptr;
    };

    explicit DockWindowOverlap(Environment environment);

    void attach(DockCoordinator& coordinator) override { coordinator_ = &coordinator; }
    void setWatching(bool watching) override { monitor_.setWatching(watching); }
    void refresh(const std::optional<zavorovu::DesktopPresentation>& presentation) override;
    bool hidden(const std::string& key) const override;
    void stop() override { monitor_.stop(); }

    // Whether the pointer may reach the Dock of that entry at a screen point.
    bool desktopPointerAllowed(const std::string& key, zavorovu::Point point);
    WindowOverlapMonitor& monitor() { return monitor_; }

private:
    struct Visibility {
        bool occluded = false;
        std::optional<double> clearSince;
        bool revealActive = false;
        std::optional<zavorovu::Uuid> consumedRequest;
        std::optional<double> revealDeadline;
        bool revealEngaged = false;
    };
    bool advance(const std::string& key) const;
    // The next instant a clearance or a reveal of some Dock ends, when one is running.
    std::optional<double> nextDeadline() const;

    Environment environment_;
    WindowOverlapMonitor monitor_;
    DockCoordinator* coordinator_ = nullptr;
    // Advanced by every question, so a pass may ask as often as it likes.
    mutable std::map<std::string, Visibility> states_;
};

}  // namespace veskadock
