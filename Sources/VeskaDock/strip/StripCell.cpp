/*
 * Holds the geometry and state of one strip cell. A cell is presented in one of two ways: its
 * image layer is moved and scaled, or its own frame is, and place chooses between them on every
 * pose. setVisual supplies the image and the sizes that the layer pose and the scrims depend on,
 * and alignContent settles once where the icon sits in the cell. presentedAnchorFrame then
 * combines that icon rectangle with the last presented rectangle to find the icon on screen.
 */
#include "VeskaDock/strip/StripCell.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

namespace {

bool finite(const ViewRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

// Leaves out size, layoutScale, artwork, symbol and awaited. Two keys that differ only in size,
// say 48 and 64 points, are the same face here but unequal under ==.
bool VisualKey::sameFace(const VisualKey& other) const {
    return item == other.item && style == other.style && density == other.density && dark == other.dark &&
           badge == other.badge && dimmed == other.dimmed && stamp == other.stamp && ejecting == other.ejecting &&
           thumbnail == other.thumbnail && thumbnailIcon == other.thumbnailIcon &&
           minimizedWindow == other.minimizedWindow;
}

void ArtworkLayer::place(const ViewRect& rect) {
    if (!StripCellGeometry::positive(imageSize) || !finite(rect)) return;
    const StripPoint center{rect.x + rect.w / 2, rect.y + rect.h / 2};
    // Both last values start empty, so the first placement always counts as a write. A 72 × 72
    // image placed in {10, 0, 36, 36} gets centre (28, 18) and scale 0.5.
    if (lastCenter != center) {
        lastCenter = center;
        ++positionWrites;
    }
    const ViewSize scale{rect.w / imageSize.w, rect.h / imageSize.h};
    if (lastScale != scale) {
        lastScale = scale;
        ++transformWrites;
    }
}

void ArtworkLayer::setVisible(bool visible) {
    if (artworkVisible != visible) artworkVisible = visible;
}

StripCell::StripCell(DockRenderedItem value, ViewSize size) : entry(std::move(value)), baseSize(size) {
    frame = {0, 0, size.w, size.h};
    bounds = frame;
    hostFrame = frame;
}

void StripCell::place(const ViewRect& rect, bool layerPose, const std::optional<ViewRect>& presentationRect,
                      bool menuArtworkVisible) {
    // Recorded before the two ways part, because presentedAnchorFrame reads it whichever one is in
    // use.
    presentedRect = presentationRect.value_or(rect);
    usesLayerPose = layerPose && hasImage() && hasSuperview();
    // The host and the image layer are never shown together, or the icon would appear twice. While
    // the menu's artwork is visible both are hidden.
    const double alpha = menuArtworkVisible || usesLayerPose ? 0 : 1;
    if (hostAlpha != alpha) hostAlpha = alpha;
    visual.setVisible(usesLayerPose && !menuArtworkVisible);
    if (usesLayerPose) {
        // The image reaches past the cell by the inset on each side, so the inset has to scale
        // with the cell. With a base of 48, an inset of 12 and a rectangle 96 wide, sx is 2 and
        // the layer covers 96 + 2 × 24 = 144, twice the image's 72. The cell's own frame and
        // bounds keep their earlier values in this pose.
        const double sx = rect.w / baseSize.w, sy = rect.h / baseSize.h;
        visual.place(StripCellGeometry::grown(rect, sx * visualInset, sy * visualInset));
        return;
    }
    if (frame != rect) frame = rect;
    // The bounds stay at the base size while the frame takes the presented size; the difference
    // between them is the scale.
    const ViewRect base{0, 0, baseSize.w, baseSize.h};
    if (bounds != base) bounds = base;
}

void StripCell::setVisual(std::shared_ptr<const void> image, const VisualKey& key, double inset) {
    visualKey = key;
    visualInset = inset;
    visualImage = std::move(image);
    const ViewSize size{baseSize.w + 2 * inset, baseSize.h + 2 * inset};
    // These sizes must be set before the scrims are rebuilt below, since the scrims copy them.
    visual.imageSize = size;
    overflowArtwork.imageSize = size;
    if (menuDimmed || dropDimmed) updateDimming();
}

void StripCell::updateDimming() {
    dimLayers.clear();
    if (!menuDimmed && !dropDimmed) return;
    // With an image, each of the three places the icon can be shown gets its own scrim, so dimming
    // holds when the pose switches between layer and host.
    if (hasImage()) {
        dimLayers.push_back({Scrim::Host::visual, {0, 0, visual.imageSize.w, visual.imageSize.h}, true, 0});
        dimLayers.push_back(
            {Scrim::Host::overflowArtwork, {0, 0, overflowArtwork.imageSize.w, overflowArtwork.imageSize.h}, true, 0});
        dimLayers.push_back({Scrim::Host::host,
                             StripCellGeometry::grown({0, 0, hostFrame.w, hostFrame.h}, visualInset, visualInset), true,
                             0});
        return;
    }
    // An all-zero host rectangle means the content has not been aligned, and the calibrated one is
    // used instead.
    const ViewRect frame = hostAnchorRect == ViewRect{} ? calibratedRect : hostAnchorRect;
    dimLayers.push_back({Scrim::Host::host, frame, false, StripCellGeometry::scrimRadius(frame)});
}

bool StripCell::alignContent(ViewEdge side, const ViewRect& anchor) {
    // Written as negated comparisons so that a NaN size is refused too. A refusal leaves
    // needsCalibration set, so a later call with a usable anchor can still align the cell.
    if (!needsCalibration || !(anchor.w > 0) || !(anchor.h > 0)) return false;
    const StripPoint shift = StripCellGeometry::calibrationShift(side, baseSize, anchor);
    if (std::abs(shift.x) > 0.000001 || std::abs(shift.y) > 0.000001) {
        hostFrame.x += shift.x;
        hostFrame.y += shift.y;
    }
    // The same icon is kept in two coordinate systems: in the cell for finding it on screen, and
    // in the host for the scrim. The second must be computed after hostFrame has moved.
    calibratedRect = {anchor.x + shift.x, anchor.y + shift.y, anchor.w, anchor.h};
    hostAnchorRect = {calibratedRect.x - hostFrame.x, calibratedRect.y - hostFrame.y, anchor.w, anchor.h};
    needsCalibration = false;
    ++calibrationPasses;
    return true;
}

std::optional<zavorovu::Rect> StripCell::presentedAnchorFrame(
    const std::function<zavorovu::Rect(const ViewRect&)>& toScreen) const {
    if (!hasSuperview() || !StripCellGeometry::positive(baseSize)) return std::nullopt;
    // The calibrated rectangle is in base-size coordinates and follows the presented scale. With a
    // base width of 64 presented 96 wide at x 100, an icon at x 8 and 48 wide lands at 112 and is
    // 72 wide.
    const double sx = presentedRect.w / baseSize.w, sy = presentedRect.h / baseSize.h;
    const ViewRect local{presentedRect.x + sx * calibratedRect.x, presentedRect.y + sy * calibratedRect.y,
                         sx * calibratedRect.w, sy * calibratedRect.h};
    if (screenFrame)
        if (const auto frame = screenFrame()) return StripCellGeometry::toScreen(*frame, local);
    if (!toScreen) return std::nullopt;
    return toScreen(local);
}

void StripCell::close() {
    // A second call does nothing. Dropping the callbacks also releases whatever they captured, and
    // from here on hasSuperview is false, so the cell has no layer pose and no anchor on screen.
    if (closed) return;
    menuDimmed = false;
    dropDimmed = false;
    dimLayers.clear();
    wiring = {};
    screenFrame = nullptr;
    reaches = nullptr;
    visual = {};
    overflowArtwork = {};
    visualImage.reset();
    visualKey.reset();
    closed = true;
}

namespace StripCellGeometry {

// For a 64 × 64 cell, the anchor {10, 6, 48, 48} and the bottom side, the shift is (32 - 34, 64 -
// 54) = (-2, 10), which puts the icon at {8, 16, 48, 48} with its lower edge at 64.
StripPoint calibrationShift(ViewEdge side, ViewSize base, const ViewRect& r) {
    const double midX = r.x + r.w / 2, midY = r.y + r.h / 2;
    switch (side) {
        case ViewEdge::top: return {base.w / 2 - midX, -r.y};
        case ViewEdge::leading: return {-r.x, base.h / 2 - midY};
        case ViewEdge::bottom: return {base.w / 2 - midX, base.h - r.bottom()};
        case ViewEdge::trailing: return {base.w - r.right(), base.h / 2 - midY};
    }
    return {};
}

// The offset runs along the edge: x for top and bottom, y for leading and trailing. A square of 6
// at the bottom of {0, 0, 100, 20} with offset 2 is at (49, 14).
ViewRect square(ViewEdge edge, double side, const ViewRect& r, double offset) {
    const double midX = r.x + r.w / 2, midY = r.y + r.h / 2;
    switch (edge) {
        case ViewEdge::top: return {midX + offset - side / 2, r.y, side, side};
        case ViewEdge::bottom: return {midX + offset - side / 2, r.bottom() - side, side, side};
        case ViewEdge::leading: return {r.x, midY + offset - side / 2, side, side};
        case ViewEdge::trailing: return {r.right() - side, midY + offset - side / 2, side, side};
    }
    return {};
}

double scrimRadius(const ViewRect& frame) { return 0.225 * std::min(frame.w, frame.h); }

ViewRect grown(const ViewRect& r, double dx, double dy) { return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy}; }

zavorovu::Rect toScreen(const zavorovu::Rect& s, const ViewRect& p) {
    // Flips the y axis: the local bottom edge becomes the lower y on screen. In a frame whose maxY
    // is 100, a local rectangle at y 10 and 20 high gets y 70.
    return {s.minX() + p.x, s.maxY() - p.bottom(), p.w, p.h};
}

bool positive(ViewSize size) { return size.w > 0 && size.h > 0 && std::isfinite(size.w) && std::isfinite(size.h); }

}  // namespace StripCellGeometry

}  // namespace veskadock
