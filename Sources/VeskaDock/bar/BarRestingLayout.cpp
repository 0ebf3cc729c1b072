/*
 * Turns a Dock's settings, screen and items into a panel frame and a strip pose for one moment of
 * an animation. compute fits the items at the given icon size, takes the missing shares off the
 * bar's length and has departureStrip place the items along it. The Frame it returns keeps the
 * numbers that logical later needs to size the panel for another pose of the same strip. blend
 * then mixes in what is left of an earlier drawn pose. No state is kept between calls, so a caller
 * passes the full presence map every time.
 */
#include "VeskaDock/bar/BarRestingLayout.h"

#include <algorithm>
#include <limits>

#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"

namespace veskadock::BarRestingLayout {

using zavorovu::MagnifiedStrip;

namespace {

// A presence that is no number counts as gone.
double presentFactor(double f) { return f > 0 ? std::min(f, 1.0) : 0; }

}  // namespace

zavorovu::Rect Frame::logical(const MagnifiedStrip& shown) const {
    // Absorbs rounding, so a pose equal to the resting one up to floating-point noise returns the
    // exact resting rectangle and the panel does not jitter.
    constexpr double tolerance = 0.0001;
    if (shown.length <= restingLength + tolerance && shown.crossSize <= iconSize + tolerance) return resting;
    // Growth is measured against this frame's own restingLength and iconSize: a strip shown at 430
    // over a resting 400 passes 30 as the excess. A pose computed for other presences would be
    // measured from the wrong base.
    return zavorovu::DockMagnification::frame(resting, shown.length - restingLength, shown.offset,
                                              shown.crossSize - iconSize, vertical, edge, bounds);
}

std::pair<MagnifiedStrip, double> departureStrip(const std::vector<double>& lengths, const std::vector<bool>& scalable,
                                                 double spacing, double iconSize,
                                                 const std::map<std::size_t, double>& presence, double maximumScale,
                                                 std::optional<double> pointer) {
    constexpr double unlimited = std::numeric_limits<double>::infinity();
    const std::size_t n = lengths.size();
    // share starts at 1, so a cell missing from the presence map is whole; indices past the strip
    // are ignored below.
    std::vector<double> len(n), share(n, 1.0), shrunk(n), excess(n);
    for (std::size_t i = 0; i < n; ++i) len[i] = std::max(lengths[i], 1.0);
    for (const auto& [index, factor] : presence)
        if (index < n) share[index] = presentFactor(factor);
    const double gap = std::max(spacing, 0.0);
    double total = 0;
    std::size_t gone = 0;
    // With length 48 and gap 8, half present gives 56 × 0.5 − 8 = 20 and no excess. At 0.1 the
    // result would be −2.4, so the floor of 1 applies; the slot then takes 9 with its gap where
    // 5.6 is due, and the 3.4 left over is recorded as excess.
    for (std::size_t i = 0; i < n; ++i) {
        // A shrinking slot gives up its spacing with its length, down to a point.
        shrunk[i] = std::max((gap + len[i]) * share[i] - gap, 1.0);
        excess[i] = std::max(gap + shrunk[i] - share[i] * (gap + len[i]), 0.0);
        total += excess[i];
        if (share[i] <= 0) ++gone;
    }
    // Without magnification the pointer is dropped, so the pose is the resting one wherever the
    // pointer is.
    const std::optional<double> at = maximumScale > 1 ? pointer : std::nullopt;
    const auto flexible = [&](std::size_t i) { return i < scalable.size() && scalable[i]; };

    // Taken when some but not all items are gone. With none left there would be no neighbour to
    // place a placeholder by, so that case goes through the floored path below.
    if (gone > 0 && gone < n) {
        // The remaining items on their own; each gone one a placeholder in the gap it leaves.
        std::vector<double> keptLengths;
        std::vector<bool> keptScalable;
        for (std::size_t i = 0; i < n; ++i)
            if (share[i] > 0) {
                keptLengths.push_back(lengths[i]);
                keptScalable.push_back(flexible(i));
            }
        const zavorovu::PreparedDockMagnification prepared(keptLengths, keptScalable, gap, iconSize, maximumScale,
                                                           unlimited);
        const MagnifiedStrip kept = prepared.layout(at);
        MagnifiedStrip pose;
        pose.length = kept.length;
        pose.crossSize = kept.crossSize;
        pose.offset = kept.offset;
        // Maps a strip index to its place among the kept items, and is empty for a gone one. The
        // pose must still have one entry per original cell, as callers match items by index.
        std::vector<std::optional<std::size_t>> keptIndex(n);
        for (std::size_t i = 0, k = 0; i < n; ++i)
            if (share[i] > 0) keptIndex[i] = k++;
        for (std::size_t i = 0; i < n; ++i) {
            if (keptIndex[i]) {
                pose.items.push_back(kept.items[*keptIndex[i]]);
                continue;
            }
            // The nearest kept item on either side gives the spot: its facing edge moved out by
            // half a gap. Kept items of length 48 centred at 24 and 80 with gap 8 give 52 from
            // both sides, so the placeholder sits at 52. Neighbouring gone items share one spot.
            std::optional<double> after, before;
            for (std::size_t j = i; j-- > 0;)
                if (keptIndex[j]) {
                    const auto& item = kept.items[*keptIndex[j]];
                    after = item.center + item.length / 2 + gap / 2;
                    break;
                }
            for (std::size_t j = i + 1; j < n; ++j)
                if (keptIndex[j]) {
                    const auto& item = kept.items[*keptIndex[j]];
                    before = item.center - item.length / 2 - gap / 2;
                    break;
                }
            // At either end of the strip just one side exists and is used alone; dereferencing
            // before is valid because at least one item is kept.
            const double center = after && before ? (*after + *before) / 2 : after ? *after : *before;
            pose.items.push_back({center, 0.001, 1});
        }
        // The length without a pointer is returned beside the pose, so that magnification can be
        // told apart from the resting size.
        return {pose, prepared.layout(std::nullopt).length};
    }

    const zavorovu::PreparedDockMagnification prepared(shrunk, scalable, gap, iconSize, maximumScale, unlimited);
    MagnifiedStrip pose = prepared.layout(at);
    double restingLength = prepared.layout(std::nullopt).length;
    if (total > 0) {
        // The floors' excess comes off symmetrically about the strip's middle.
        double before = 0;
        // Each centre moves by half the total less the excess in front of it and half its own.
        // Excesses of 0, 3.4 and 0 shift three items by +1.7, 0 and −1.7, closing the strip around
        // its middle.
        for (std::size_t i = 0; i < pose.items.size() && i < n; ++i) {
            pose.items[i].center += total / 2 - before - excess[i] / 2;
            before += excess[i];
        }
        pose.length = std::max(pose.length - total, 0.0);
        restingLength = std::max(restingLength - total, 0.0);
    }
    return {pose, restingLength};
}

MagnifiedStrip blend(const MagnifiedStrip& pose, const MagnifiedStrip& drawn, const MagnifiedStrip& first,
                     double fraction) {
    // Written as a negated comparison so that a fraction that is no number also returns the pose
    // unchanged. Differing counts do the same, since items are paired by index.
    if (!(fraction > 0.0005) || drawn.items.size() != first.items.size() || pose.items.size() != first.items.size())
        return pose;
    MagnifiedStrip result = pose;
    for (std::size_t i = 0; i < result.items.size(); ++i) {
        // The offset between drawn and first fades with the fraction: a pose centre of 100, drawn
        // 110 and first 102 give 104 at 0.5. While pose still equals first, a fraction of 1
        // reproduces drawn exactly, so the hand-over starts without a jump.
        result.items[i].center += (drawn.items[i].center - first.items[i].center) * fraction;
        result.items[i].length += (drawn.items[i].length - first.items[i].length) * fraction;
        result.items[i].scale += (drawn.items[i].scale - first.items[i].scale) * fraction;
    }
    result.length += (drawn.length - first.length) * fraction;
    result.crossSize += (drawn.crossSize - first.crossSize) * fraction;
    result.offset += (drawn.offset - first.offset) * fraction;
    return result;
}

std::optional<Result> compute(const Inputs& inputs, double iconSize, const std::map<std::size_t, double>& presence,
                              double maximumScale, std::optional<double> pointer) {
    if (!inputs.screen) return std::nullopt;
    const auto& dock = inputs.dock;
    const auto presented = dock.presentedPlacement(DockBarRules::effectivePlacement(dock, inputs.displayID));
    const bool vertical = DockBarRules::isVertical(dock, presented);
    auto style = inputs.fit ? inputs.fit->style : dock.style;
    // Set before the fit, which works from this size; the size used from there on is the one the
    // fit hands back, and that is what the result reports.
    style.iconSize = iconSize;
    const bool handle = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, presented);
    const auto usable =
        SystemDockReservation::usable(inputs.screen->visibleFrame, inputs.screen->frame, inputs.systemDock);
    const auto bounds = zavorovu::DockGeometry::paddedBounds(presented, usable);
    const auto fitted = zavorovu::DockContentFit::layout(inputs.items, style, vertical, handle, false,
                                                         (vertical ? bounds.h : bounds.w) - 40, "");
    // A cell's missing share takes its length and one spacing with it: at presence 0.25, a length
    // of 48 with spacing 8 removes 0.75 × 56 = 42. This is the same rule departureStrip applies to
    // slots, which keeps the panel and its strip shrinking together.
    double removed = 0;
    for (const auto& [index, factor] : presence)
        if (index < fitted.lengths.size())
            removed += (1 - presentFactor(factor)) * (fitted.lengths[index] + fitted.style.spacing);
    const double along = fitted.barLength - removed;
    // The thickness acts as a minimum: with thickness 60, icon size 48 and padding 8, the icons
    // need 65 and win.
    const double cross = std::max(fitted.style.thickness, fitted.style.iconSize + 2 * fitted.style.padding + 1);
    const auto resting =
        zavorovu::DockGeometry::frame(presented, usable, vertical ? cross : along, vertical ? along : cross);
    // Dividers and spacers keep their size under the pointer. The list is brought to the count of
    // lengths, and a length without a matching item counts as scalable.
    std::vector<bool> scalable;
    for (std::size_t i = 0; i < fitted.lengths.size() && i < inputs.items.size(); ++i)
        scalable.push_back(inputs.items[i].kind != zavorovu::ItemKind::divider &&
                           inputs.items[i].kind != zavorovu::ItemKind::spacer);
    scalable.resize(fitted.lengths.size(), true);
    MagnifiedStrip pose;
    double restingLength = 0;
    if (!fitted.lengths.empty()) {
        std::tie(pose, restingLength) = departureStrip(fitted.lengths, scalable, fitted.style.spacing,
                                                       fitted.style.iconSize, presence, maximumScale, pointer);
    } else {
        // An empty bar still needs a valid pose, so it comes from a strip without items, with
        // scale 1 and no pointer.
        const zavorovu::PreparedDockMagnification empty({}, {}, fitted.style.spacing, fitted.style.iconSize, 1,
                                                        std::numeric_limits<double>::infinity());
        pose = empty.layout(std::nullopt);
        restingLength = pose.length;
    }
    Result result;
    result.crossSize = cross;
    result.pose = pose;
    result.iconSize = fitted.style.iconSize;
    // The values follow the declaration order of Frame. Several neighbours are plain doubles, so a
    // changed order there would compile and swap them silently.
    result.frame = Frame{resting, cross, pose, fitted.style.iconSize, restingLength, vertical, presented.edge, bounds};
    return result;
}

}  // namespace veskadock::BarRestingLayout
