/*
 * Turns a magnified pose into rectangles and hands them to the strip's cells. The functions in
 * StripPose only compute. applyPresentationPose runs them for the cells in turn, using the layout
 * generation to tell whether anything moved, and decides between face layers and views.
 * materializeForInteraction turns layer faces back into views from each cell's presentedRect, and
 * reachedCell searches the same rectangles when the strip presents directly, so pointer and
 * picture agree.
 */
#include "VeskaDock/strip/StripPose.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

namespace StripPose {

// The offset shrinks as padding and icon size grow, until the lower bound of 3 takes over. Padding
// 8 with icons of 48 gives 10.5 - max(6.65, 3) = 3.85; padding 0 gives 2.5 - max(2.65, 3) = -0.5,
// which puts the dot further inside the icon.
PoseGeometry geometry(bool vertical, ViewEdge edge, const zavorovu::DockStyle& style) {
    const double offset = style.padding + 2.5 - std::max(0.5 * (style.padding + 0.5 + 0.1 * style.iconSize), 3.0);
    return {vertical, edge, style.iconSize, offset};
}

// The order of the checks matters: a resize preview wins over interaction, editing and assistive
// technology, but not over a missing hover envelope.
bool layerPose(const LayerPoseFacts& f) {
    if (!f.hoverEnvelope) return false;
    if (f.resizePreview) return true;
    if (f.interactionDepth != 0 || f.explicitEditing) return false;
    if (f.assistiveTechnology) return false;
    // A held hover cancels the pointer's vote but not the clock's, so an easing still under way
    // keeps the layers. An open context menu counts even during an interaction event.
    const bool magnifying = !f.interactionEvent && ((f.pointerPresent && !f.holdersPresent) || f.clockRunning);
    return f.contextMenuOpen || magnifying;
}

// `c` is measured from the middle of `r`, `length` runs along the strip and `s` across it. At the
// bottom edge, with r = {0, 0, 400, 60}, c = -100 and both sizes 64, the icon is {68, -4, 64, 64}:
// its bottom stays at 60 and its top leaves `r`.
ViewRect iconRect(const PoseGeometry& g, const ViewRect& r, double c, double length, double s) {
    if (g.vertical) {
        const double x = g.edge == ViewEdge::trailing ? r.right() - s : r.x;
        return {x, r.y + r.h / 2 + c - length / 2, s, length};
    }
    const double y = g.edge == ViewEdge::top ? r.y : r.bottom() - s;
    return {r.x + r.w / 2 + c - length / 2, y, length, s};
}

StripPoint dotCenter(ViewEdge edge, const ViewRect& d, double o) {
    switch (edge) {
        case ViewEdge::top: return {d.x + d.w / 2, d.y + 2 - o};
        case ViewEdge::leading: return {d.x + 2 - o, d.y + d.h / 2};
        case ViewEdge::bottom: return {d.x + d.w / 2, d.bottom() - 2 + o};
        case ViewEdge::trailing: return {d.right() - 2 + o, d.y + d.h / 2};
    }
    return {};
}

// Across the strip the resting icon is centred in the slot and only the far side moves. With a
// slot 48 high, icons of 48 and a cross size of 72 at the bottom edge, y becomes slot.y - 24 and
// the bottom stays at slot.y + 48.
ViewRect presentedStripFrame(const ViewRect& slot, double iconSize, const zavorovu::MagnifiedStrip& pose, bool vertical,
                             ViewEdge edge) {
    if (vertical) {
        const double y = slot.y + slot.h / 2 + pose.offset - pose.length / 2;
        const double restingLeft = slot.x + slot.w / 2 - iconSize / 2;
        const double x = edge == ViewEdge::trailing ? restingLeft + iconSize - pose.crossSize : restingLeft;
        return {x, y, pose.crossSize, pose.length};
    }
    const double x = slot.x + slot.w / 2 + pose.offset - pose.length / 2;
    const double restingTop = slot.y + slot.h / 2 - iconSize / 2;
    const double y = edge == ViewEdge::top ? restingTop : restingTop + iconSize - pose.crossSize;
    return {x, y, pose.length, pose.crossSize};
}

// Only the distance along the axis counts, and it is 0 inside a cell's span. How far the point
// lies across the strip is for the caller to check.
std::optional<std::size_t> nearest(const std::vector<std::optional<zavorovu::Rect>>& rects, zavorovu::Point p,
                                   bool vertical, double spacing) {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Written as a negated comparison so that a NaN size is skipped together with empty ones.
        if (!rects[i] || !(rects[i]->w > 0) || !(rects[i]->h > 0)) continue;
        const double lo = vertical ? rects[i]->minY() : rects[i]->minX();
        const double hi = vertical ? rects[i]->maxY() : rects[i]->maxX();
        const double at = vertical ? p.y : p.x;
        const double distance = std::max({lo - at, at - hi, 0.0});
        // A NaN or infinite point coordinate ends here instead of becoming the best match.
        if (!std::isfinite(distance)) continue;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best && bestDistance <= std::max(spacing, 6.0)) return best;
    return std::nullopt;
}

}  // namespace StripPose

void StripModel::applyPresentationPose(bool calibrate) {
    if (!poseGeometry_ || closed_) return;
    const PoseGeometry& g = *poseGeometry_;
    const zavorovu::MagnifiedStrip& pose = resizePreview ? resizePreview->pose : currentPose;
    const double size = resizePreview ? resizePreview->iconSize : g.iconSize;
    const StripPoint origin = directPresentation ? windowOrigin : StripPoint{};
    // Changes to the pose, drag offsets, departure or presented frame are noticed only through
    // layoutGeneration; without a new generation the pass returns here. The exception is a
    // calibrating call while some cell still needs calibration.
    if (appliedGeneration_ == layoutGeneration && appliedBounds_ == bounds && appliedWindowOrigin_ == origin) {
        const bool pending = std::ranges::any_of(cells_, [](const StripCellPtr& c) { return c->needsCalibration; });
        if (!calibrate || !pending) return;
    }
    appliedGeneration_ = layoutGeneration;
    appliedBounds_ = bounds;
    appliedWindowOrigin_ = origin;
    ++poseApplications_;

    const std::optional<zavorovu::Rect> s = directPresentation ? presentedScreenFrame : std::nullopt;
    // Icons are laid out in the presented frame's own coordinates, starting at 0, 0. `shift` then
    // takes them into strip coordinates, so below `p` is frame-local and `a` is the same rectangle
    // in the strip.
    const ViewRect r = s ? ViewRect{0, 0, s->w, s->h} : bounds;
    StripPoint shift;
    if (s && hooks_.presentedOrigin)
        if (const auto at = hooks_.presentedOrigin(*s)) shift = *at;

    LayerPoseFacts facts = hooks_.layerPoseFacts ? hooks_.layerPoseFacts() : LayerPoseFacts{};
    // The model's own state replaces whatever the hook put into these two facts.
    facts.resizePreview = resizePreview.has_value();
    facts.interactionDepth = nativeInteractionDepth;
    const bool decision = directPresentation && StripPose::layerPose(facts);
    if (decision != isShowingLayerPose) {
        isShowingLayerPose = decision;
        // Entering the layer pose asks for a clock-only visual pass; leaving it asks for none.
        if (decision) scheduleVisuals(true);
    }

    const std::optional<StripPoint> overflow = s && hooks_.overflowOrigin ? hooks_.overflowOrigin() : std::nullopt;
    std::optional<zavorovu::Rect> plate;
    if (presentedPlateScreenFrame) {
        const auto& p = *presentedPlateScreenFrame;
        // The plate shrinks by 8 on each side, so an icon that comes closer than that to the rim
        // already counts as outside and gets its overflow copy.
        plate = zavorovu::Rect{p.x + 8, p.y + 8, p.w - 16, p.h - 16};
    }
    const bool resizing = hooks_.iconResizeRunning && hooks_.iconResizeRunning();
    const auto pressed = menuPressedCell.lock();

    // Cells and pose items pair up by index, and the shorter list ends the loop.
    for (std::size_t i = 0; i < cells_.size() && i < pose.items.size(); ++i) {
        StripCell& cell = *cells_[i];
        // A cell without a positive base size has no scale to present it at.
        if (!StripCellGeometry::positive(cell.baseSize)) continue;
        const zavorovu::MagnifiedItem& item = pose.items[i];
        const auto drag = dragOffsets.find(cell.entry.id);
        const double c = item.center + (drag == dragOffsets.end() ? 0 : drag->second);
        ViewRect p = StripPose::iconRect(g, r, c, item.length, size * item.scale);
        ViewRect a{p.x + shift.x, p.y + shift.y, p.w, p.h};
        ViewRect d = a;
        const bool departing = departure && departure->id == cell.entry.id;
        double artworkOpacity = 1;
        if (departing) {
            // The icon shrinks about the centre of its starting square, not towards the edge. With
            // size 48, start 1.5 and scale 0.5 that square is 72 and the drawn side 36. The floor
            // of 0.001 keeps the side above zero.
            const double k = std::max(departure->start, 1.0);
            const double f = departure->scale >= 0.001 ? departure->scale : 0.001;
            const ViewRect m = StripCellGeometry::square(g.edge, size * k, r, c);
            const double side = size * k * f;
            p = {m.x + m.w / 2 - side / 2, m.y + m.h / 2 - side / 2, side, side};
            a = {p.x + shift.x, p.y + shift.y, p.w, p.h};
            // The dot is placed from the resting square, so it stays put while the artwork
            // shrinks.
            const ViewRect rest = StripCellGeometry::square(g.edge, size, r, c);
            d = {rest.x + shift.x, rest.y + shift.y, rest.w, rest.h};
            artworkOpacity = departure->scale <= 0.01 ? 0 : departure->opacity;
        }

        if (cell.hasImage() && overflow && s) {
            const zavorovu::Rect onScreen = StripCellGeometry::toScreen(*s, p);
            // Without a plate nothing counts as inside, and the copy is shown.
            const bool inside = plate && onScreen.minX() >= plate->minX() && onScreen.maxX() <= plate->maxX() &&
                                onScreen.minY() >= plate->minY() && onScreen.maxY() <= plate->maxY();
            if (inside) {
                cell.overflowArtwork.setVisible(false);
            } else {
                const ViewRect o{p.x + overflow->x, p.y + overflow->y, p.w, p.h};
                // The inset grows with the icon: a base of 48 shown at 72 turns an inset of 4 into
                // 6. The division relies on the base size check at the top of the loop.
                cell.overflowArtwork.place(StripCellGeometry::grown(o, p.w / cell.baseSize.w * cell.visualInset,
                                                                    p.h / cell.baseSize.h * cell.visualInset));
                cell.overflowArtwork.setVisible(true);
            }
        } else {
            cell.overflowArtwork.setVisible(false);
        }

        cell.place(a, decision, p, false);
        // Its overlay draws a hopping cell; placing it must not show its face again.
        if (dragEntryID != cell.entry.id && hooks_.hasBounceOverlay && hooks_.hasBounceOverlay(cell.entry.id))
            keepHidden(cell);
        // No menu artwork is drawn above the overflow view yet: the pressed icon dims in place.
        if (pressed.get() == &cell && !cell.menuDimmed) {
            cell.menuDimmed = true;
            cell.updateDimming();
        }
        // Cells on layers are aligned only by a calibrating call, and none while an icon resize
        // runs.
        if ((calibrate || !cell.usesLayerPose) && !resizing && hooks_.anchorRect)
            if (cell.needsCalibration)
                if (const auto anchor = hooks_.anchorRect(cell)) cell.alignContent(g.edge, *anchor);
        const StripPoint dot = StripPose::dotCenter(g.edge, d, g.indicatorOffset);
        if (cell.indicatorCenter != dot) cell.indicatorCenter = dot;
        if (departing) {
            cell.visual.opacity = artworkOpacity;
            cell.overflowArtwork.opacity = artworkOpacity;
            cell.indicatorOpacity = departure->dot;
        }
        // During a drag only the dragged entry is hidden. Afterwards a hidden cell comes back,
        // unless a bounce overlay still draws it.
        if (dragEntryID) {
            cell.hidden = cell.entry.id == *dragEntryID;
        } else if (cell.hidden && !(hooks_.hasBounceOverlay && hooks_.hasBounceOverlay(cell.entry.id))) {
            cell.hidden = false;
        }
    }
    if (hooks_.refreshNames) hooks_.refreshNames();
    if (hooks_.posed) hooks_.posed();
}

// Touches opacities only and leaves `hidden` alone, so reachedCell still finds a hopping cell.
void StripModel::keepHidden(StripCell& cell) {
    if (cell.hostAlpha != 0) cell.hostAlpha = 0;
    if (cell.visual.opacity != 0) cell.visual.opacity = 0;
    if (cell.overflowArtwork.opacity != 0) cell.overflowArtwork.opacity = 0;
}

// Does nothing when no cell is on layers; otherwise it places them all as views.
// isShowingLayerPose keeps its value until applyPresentationPose next decides it.
void StripModel::materializeForInteraction() {
    if (std::ranges::none_of(cells_, [](const StripCellPtr& c) { return c->usesLayerPose; })) return;
    const ViewEdge side = poseGeometry_ ? poseGeometry_->edge : ViewEdge::bottom;
    for (const StripCellPtr& cell : cells_) {
        ViewRect rect = cell->presentedRect;
        // The same shift as in the pose pass, so a view appears exactly where its layer was.
        if (directPresentation && presentedScreenFrame && hooks_.presentedOrigin)
            if (const auto at = hooks_.presentedOrigin(*presentedScreenFrame)) {
                rect.x += at->x;
                rect.y += at->y;
            }
        const ViewRect presented = cell->presentedRect;
        cell->place(rect, false, presented, false);
        if (dragEntryID != cell->entry.id && hooks_.hasBounceOverlay && hooks_.hasBounceOverlay(cell->entry.id))
            keepHidden(*cell);
        if (hooks_.anchorRect)
            if (const auto anchor = hooks_.anchorRect(*cell)) cell->alignContent(side, *anchor);
    }
    if (hooks_.posed) hooks_.posed();
}

StripCellPtr StripModel::reachedCell(zavorovu::Point p) const {
    if (closed_ || !input_ || cells_.empty()) return nullptr;
    if (!hooks_.surfaceContains || !hooks_.surfaceContains(p)) return nullptr;
    std::vector<std::optional<zavorovu::Rect>> rects;
    rects.reserve(cells_.size());
    for (const StripCellPtr& cell : cells_) {
        if (cell->hidden) {
            // An empty entry keeps the indexes in step with cells_, which the result is looked up
            // in.
            rects.emplace_back();
        } else if (directPresentation && presentedScreenFrame) {
            rects.push_back(StripCellGeometry::toScreen(*presentedScreenFrame, cell->presentedRect));
        } else {
            rects.push_back(hooks_.cellScreenRect ? hooks_.cellScreenRect(*cell) : std::nullopt);
        }
    }
    const double spacing = input_->effectiveStyle().spacing;
    const auto index = StripPose::nearest(rects, p, input_->vertical, spacing);
    return index ? cells_[*index] : nullptr;
}

}  // namespace veskadock
