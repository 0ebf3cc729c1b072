#pragma once

#include <optional>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// How long the pointer must rest on a shared part of an edge before a Dock there
// reveals. Times are seconds on the caller's clock.
struct DockEdgeDwell {
    static constexpr double dwell = 0.25;
    static constexpr double fullscreenDwell = 0.45;

    struct Target {
        Edge edge = Edge::bottom;
        Rect screen;              // the display's rectangle
        bool fullscreen = false;  // the display shows a full-screen Space

        friend bool operator==(const Target&, const Target&) = default;
    };

    std::optional<Target> target;
    double started = 0;

    // Seconds still to wait at `newTarget` (0 once the Dock is to reveal); absent when
    // the pointer rests at no such edge.
    std::optional<double> remaining(double now, const std::optional<Target>& newTarget);

    friend bool operator==(const DockEdgeDwell&, const DockEdgeDwell&) = default;
};

}  // namespace zavorovu
