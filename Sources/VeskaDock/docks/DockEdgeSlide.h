#pragma once

#include <optional>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A Dock sliding out to its screen edge and back: built by the layout pass for Docks that
// slide at an edge, used by the animator.
struct DockEdgeSlide {
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    // The Dock's screen and the other screens.
    zavorovu::Rect screen{};
    std::vector<zavorovu::Rect> neighbors;
    // The Dock's frame when revealed.
    zavorovu::Rect restingFrame{};

    // The frame moved just outside the screen edge; a floating Dock stays.
    zavorovu::Rect hiddenFrame(const zavorovu::Rect& frame) const;
    // The window's bounds while sliding from one frame to the other: the Dock's own
    // screen, when the path would cross onto a neighbouring screen; nothing otherwise.
    std::optional<zavorovu::Rect> viewport(const zavorovu::Rect& from, const zavorovu::Rect& to) const;

    friend bool operator==(const DockEdgeSlide&, const DockEdgeSlide&) = default;
};

}  // namespace veskadock
