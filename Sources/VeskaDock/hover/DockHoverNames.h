#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/hover/DockNameCoordinator.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The name anchors of one Dock's icons: each decides whether its icon's label shows,
// and the coordinator shows at most one. Any number of refreshes in one turn of the
// main loop make one evaluation, after the pending layout. Main thread.
class DockHoverNames {
public:
    struct Anchor {
        std::string owner;  // one per rendered icon
        std::string name;
        std::string detail;
        bool enabled = true;                 // visible, named, not dragged
        bool active = false;                 // the pointer is on the icon as presented
        std::optional<zavorovu::Rect> icon;  // presented, screen space
        std::optional<std::int32_t> pid;
    };
    // The icons as they are now; none without a window.
    struct Scene {
        std::uintptr_t window = 0;
        // The Dock's panel, which the label belongs to.
        const DockPanel* parent = nullptr;
        zavorovu::Edge edge = zavorovu::Edge::bottom;
        std::optional<zavorovu::Rect> screen;
        double scale = 1;
        std::vector<Anchor> anchors;
        // Whether the strip's cell of that owner is under a screen point, wherever the
        // pose moved it; none: only the icon's frame counts.
        std::function<bool(const std::string& owner, zavorovu::Point)> reaches;
        // The picture of that owner's icon; none: no picture.
        std::function<QImage(const std::string& owner)> artwork;
    };

    DockHoverNames(platform::Scheduler& scheduler, DockNameCoordinator& names,
                   std::function<std::optional<Scene>()> read);
    ~DockHoverNames();
    DockHoverNames(const DockHoverNames&) = delete;
    DockHoverNames& operator=(const DockHoverNames&) = delete;

    void refresh();
    // No more evaluations; the label of these icons goes at once.
    void close();
    int passes() const { return passes_; }
    bool scheduled() const { return scheduled_; }

private:
    void evaluate();

    platform::Scheduler& scheduler_;
    DockNameCoordinator& names_;
    std::function<std::optional<Scene>()> read_;
    bool scheduled_ = false;
    bool closed_ = false;
    int passes_ = 0;
    // The owners these anchors presented for, so that another bar's owner is never dismissed.
    std::optional<std::string> presented_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
