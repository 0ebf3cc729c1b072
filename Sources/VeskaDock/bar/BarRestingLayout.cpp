#include "VeskaDock/bar/BarRestingLayout.h"

#include <algorithm>
#include <limits>

#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"

namespace veskadock::BarRestingLayout {

using zavorovu::MagnifiedStrip;

namespace {

double presentFactor(double f) { return f < 0 ? 0 : std::min(f, 1.0); }

}  // namespace

zavorovu::Rect Frame::logical(const MagnifiedStrip& shown) const {
    constexpr double tolerance = 0.0001;
    if (shown.length <= restingLength + tolerance && shown.crossSize <= iconSize + tolerance) return resting;
    return zavorovu::DockMagnification::frame(resting, shown.length - restingLength, shown.offset,
                                              shown.crossSize - iconSize, vertical, edge, bounds);
}

std::pair<MagnifiedStrip, double> departureStrip(const std::vector<double>& lengths, const std::vector<bool>& scalable,
                                                 double spacing, double iconSize,
                                                 const std::map<std::size_t, double>& presence, double maximumScale,
                                                 std::optional<double> pointer) {
    std::vector<double> present = lengths;
    for (const auto& [index, factor] : presence)
        if (index < present.size()) present[index] = lengths[index] * presentFactor(factor);
    const zavorovu::PreparedDockMagnification prepared(present, scalable, spacing, iconSize, maximumScale,
                                                       std::numeric_limits<double>::infinity());
    MagnifiedStrip pose = prepared.layout(pointer);
    double restingLength = prepared.resting.length;
    // The magnification keeps every item at least a point long and its spacing whole;
    // a leaving item gives up both, so the neighbours close up completely.
    for (const auto& [index, factor] : presence) {
        if (index >= present.size() || index >= pose.items.size()) continue;
        const double f = presentFactor(factor);
        const double excess = prepared.widths[index] - ((lengths[index] + spacing) * f - spacing);
        if (!(excess > 0)) continue;
        for (std::size_t i = 0; i < pose.items.size(); ++i)
            if (i < index)
                pose.items[i].center += excess / 2;
            else if (i > index)
                pose.items[i].center -= excess / 2;
        pose.length -= excess;
        restingLength -= excess;
    }
    return {pose, restingLength};
}

MagnifiedStrip blend(const MagnifiedStrip& pose, const MagnifiedStrip& drawn, const MagnifiedStrip& first,
                     double fraction) {
    if (!(fraction > 0.0005) || drawn.items.size() != first.items.size() || pose.items.size() != first.items.size())
        return pose;
    MagnifiedStrip result = pose;
    for (std::size_t i = 0; i < result.items.size(); ++i) {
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
    style.iconSize = iconSize;
    const bool handle = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, presented);
    const auto usable =
        SystemDockReservation::usable(inputs.screen->visibleFrame, inputs.screen->frame, inputs.systemDock);
    const auto bounds = zavorovu::DockGeometry::paddedBounds(presented, usable);
    const auto fitted = zavorovu::DockContentFit::layout(inputs.items, style, vertical, handle, false,
                                                         (vertical ? bounds.h : bounds.w) - 40, "");
    double removed = 0;
    for (const auto& [index, factor] : presence)
        if (index < fitted.lengths.size())
            removed += (1 - presentFactor(factor)) * (fitted.lengths[index] + fitted.style.spacing);
    const double along = fitted.barLength - removed;
    const double cross = std::max(fitted.style.thickness, fitted.style.iconSize + 2 * fitted.style.padding + 1);
    const auto resting =
        zavorovu::DockGeometry::frame(presented, usable, vertical ? cross : along, vertical ? along : cross);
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
        const zavorovu::PreparedDockMagnification empty({}, {}, fitted.style.spacing, fitted.style.iconSize, 1,
                                                        std::numeric_limits<double>::infinity());
        pose = empty.layout(std::nullopt);
        restingLength = pose.length;
    }
    Result result;
    result.crossSize = cross;
    result.pose = pose;
    result.iconSize = fitted.style.iconSize;
    result.frame = Frame{resting, cross, pose, fitted.style.iconSize, restingLength, vertical, presented.edge, bounds};
    return result;
}

}  // namespace veskadock::BarRestingLayout
