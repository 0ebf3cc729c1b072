#pragma once

#include <optional>

#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/rules/DockMagnification.h"

// Where the icons of a strip go for a pose. Pure.
namespace veskadock {

struct PoseGeometry {
    bool vertical = false;
    ViewEdge edge = ViewEdge::bottom;  // the side the icons rest against
    double iconSize = 48;
    double indicatorOffset = 0;  // how far the running dot sits beyond the icon

    friend bool operator==(const PoseGeometry&, const PoseGeometry&) = default;
};

// What decides whether magnified icons are presented by their face layers.
struct LayerPoseFacts {
    bool hoverEnvelope = false;  // the bar presents directly into an enlarged panel
    bool resizePreview = false;
    int interactionDepth = 0;
    bool explicitEditing = false;
    bool assistiveTechnology = false;  // a screen reader or switch control is on
    bool contextMenuOpen = false;
    bool interactionEvent = false;  // a button is held or a press is being delivered
    bool pointerPresent = false;
    bool holdersPresent = false;  // a text selection or a context menu holds the hover
    bool clockRunning = false;    // the hover animation is easing
};

namespace StripPose {

PoseGeometry geometry(bool vertical, ViewEdge edge, const zavorovu::DockStyle& effectiveStyle);

bool layerPose(const LayerPoseFacts& facts);

// The rectangle of one icon of the pose in the layout rectangle `r`: it rests against
// `edge`, so that a magnified icon grows away from the screen edge.
ViewRect iconRect(const PoseGeometry& geometry, const ViewRect& r, double center, double length, double side);

// The running dot's centre for the icon's resting rectangle.
StripPoint dotCenter(ViewEdge edge, const ViewRect& icon, double indicatorOffset);

// The strip's presented rectangle in the bar for a pose, from the resting strip slot of
// the bar's layout: centred along the slot (shifted by the pose's offset) and anchored on
// the side that faces the screen edge, so that plate, chrome and icons stay where they
// rest and magnified icons grow away from the edge on all four sides.
ViewRect presentedStripFrame(const ViewRect& slot, double iconSize, const zavorovu::MagnifiedStrip& pose, bool vertical,
                             ViewEdge edge);

// The cell reached by a screen point along the strip's axis: the nearest one within
// max(spacing, 6); ties keep the earlier cell.
std::optional<std::size_t> nearest(const std::vector<std::optional<zavorovu::Rect>>& screenRects, zavorovu::Point point,
                                   bool vertical, double spacing);

}  // namespace StripPose

}  // namespace veskadock
