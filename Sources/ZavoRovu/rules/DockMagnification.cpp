/*
 * Computes how the items of a bar grow around the pointer and how the panel frame follows. The
 * constructor cleans the measures and prepares the resting strip and the field; layout then maps a
 * pointer onto that field, derives each item's growth, scales it to the length limit and places
 * the items. Two finished strips can be blended with interpolated and compared with distance. A
 * prepared object is not changed by layout, so one serves many pointer positions.
 */
#include "ZavoRovu/rules/DockMagnification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zavorovu {

namespace {

// 2·sin(π/12): makes the growth of one icon span centred on the pointer exactly one
// amplitude.
constexpr double kFalloffDivisor = 0.5176380902050415;
// sin(π/2) / 0.5176 = 1.9319. Beyond 3 spans the curve is flat, so items out there do not grow.
constexpr double kFalloffPeak = 1.9318516525781368;  // S(±3)
constexpr double kSpans = 3;

// An item grows by the difference of this curve between the two ends of its slot, so the growth of
// adjoining slots adds up without gaps or double counting.
double falloff(double spans) {
    return std::sin(std::numbers::pi * std::clamp(spans, -kSpans, kSpans) / 6) / kFalloffDivisor;
}

// The growth of a centred icon in points: size 48 at scale 1.5 gives 24. Scales above 4 count as
// 4; scales below 1 or NaN give 0.
double amplitudeFor(double iconSize, double maximumScale) {
    double amplitude = maximumScale >= 1 ? iconSize * (std::min(maximumScale, 4.0) - 1) : 0;
    // A non-finite icon size would turn every length into NaN; grow nothing instead.
    if (!std::isfinite(amplitude) || amplitude < 0) return 0;
    return amplitude;
}

double eased(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

// Lengths 40 and 40 with spacing 10 give a base length of 90 and centres at -25 and 25. Items
// without an entry in scalable do not grow.
PreparedDockMagnification::PreparedDockMagnification(const std::vector<double>& lengths,
                                                     const std::vector<bool>& scalable, double spacing,
                                                     double iconSize_, double maximumScale, double lengthLimit_)
    : iconSize(iconSize_), lengthLimit(lengthLimit_) {
    const std::size_t count = lengths.size();
    gap = spacing >= 0 ? spacing : 0;  // negative or NaN
    widths.reserve(count);
    flexible.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        widths.push_back(std::max(1.0, lengths[i]));  // NaN falls to 1 as well
        flexible.push_back(i < scalable.size() && scalable[i]);
    }
    double sum = 0;
    for (double width : widths) sum += width;
    // An empty bar is handled apart because count - 1 would wrap around at zero.
    baseLength = count == 0 ? 0 : sum + gap * static_cast<double>(count - 1);
    amplitude = amplitudeFor(iconSize, maximumScale);

    base.reserve(count);
    double position = -baseLength / 2;
    for (double width : widths) {
        base.push_back({position + width / 2, width, 1});
        position += width + gap;
    }

    fieldStart.reserve(count);
    // Each slot holds an item and half a gap on either side. A fixed item advances the field by
    // nothing, so its neighbours behave as if adjacent: widths 40, 40 fixed and 40 with gap 10
    // start at -75, -25 and -25.
    double field = -baseLength / 2 - gap / 2;
    for (std::size_t i = 0; i < count; ++i) {
        fieldStart.push_back(field);
        if (flexible[i]) field += gap + widths[i];
    }

    resting = MagnifiedStrip{base, baseLength, iconSize, 0};
}

// Converts a position on the resting bar to the field by finding the slot under it and keeping the
// distance from that slot's start.
double PreparedDockMagnification::fieldPointer(double pointer) const {
    if (widths.empty()) return pointer;
    std::size_t index = widths.size() - 1;
    double slotStart = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const double start = base[i].center - (widths[i] + gap) / 2;
        if (start + widths[i] + gap > pointer) {
            index = i;
            slotStart = start;
            break;
        }
        // A pointer past the last slot never breaks out of the loop, so the last slot is used.
        if (i == widths.size() - 1) slotStart = start;
    }
    // Before the first slot the distance carries on even if that item is fixed, so the effect
    // fades as the pointer moves away.
    if (flexible[index] || pointer < slotStart) return pointer - slotStart + fieldStart[index];
    // Over an item that does not grow: the field stands still.
    return fieldStart[index];
}

MagnifiedStrip PreparedDockMagnification::layout(std::optional<double> pointer) const {
    if (!pointer || !std::isfinite(*pointer) || widths.empty() || !(amplitude > 0)) return resting;

    const std::size_t count = widths.size();
    const double field = fieldPointer(*pointer);
    // A positive amplitude implies a positive icon size, so this divisor cannot be zero.
    const double span = iconSize + gap;

    // Growth of each item before and after the pointer.
    double before = 0;
    double after = 0;
    std::vector<double> growth(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (!flexible[i]) continue;
        // The slot's two ends, in spans from the pointer.
        const double m = (fieldStart[i] - field) / span;
        const double o = m + (gap + widths[i]) / span;
        if (!(m < kSpans && o > -kSpans)) continue;
        // Clamping at 0 splits the slot at the pointer. With icon and item 40, gap 10 and
        // amplitude 40, a centred pointer gives ends -0.5 and 0.5, so 20 on each side and 40 in
        // all.
        const double b = amplitude * (falloff(std::min(o, 0.0)) - falloff(std::min(m, 0.0)));
        const double a = amplitude * (falloff(std::max(o, 0.0)) - falloff(std::max(m, 0.0)));
        before += b;
        after += a;
        growth[i] = a + b;
    }

    const double total = before + after;
    const double room = lengthLimit - baseLength;
    // One factor shrinks all growth alike to fit the limit: room 20 for a total of 40 gives 0.5. A
    // bar already over the limit does not grow, and a NaN limit leaves the growth whole.
    double k = 1;
    if (room >= total) {
        k = 1;
    } else if (room >= 0) {
        k = room / total;
    } else if (room < 0 && total > 0) {
        k = 0;
    }

    MagnifiedStrip strip;
    strip.length = baseLength + k * total;
    strip.items.reserve(count);
    // Items are laid out around the grown strip's own middle; its shift from the resting centre is
    // kept apart in offset.
    double position = -strip.length / 2;
    double largestScale = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double length = widths[i] + k * growth[i];
        const double scale = length / widths[i];
        strip.items.push_back({position + length / 2, length, scale});
        largestScale = std::max(largestScale, scale);
        position += length + gap;
    }
    strip.crossSize = iconSize * largestScale;
    // Growth pushes outward on both sides of the pointer, so the centre moves by half the
    // difference: 30 after and 10 before shift it by 10.
    strip.offset = k * (after - before) / 2;
    return strip;
}

MagnifiedStrip MagnifiedStrip::interpolated(const MagnifiedStrip& target, double fraction) const {
    if (items.size() != target.items.size()) return target;
    const double t = fraction > 0 ? std::min(fraction, 1.0) : 0;  // NaN counts as 0
    MagnifiedStrip result;
    result.items.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MagnifiedItem& from = items[i];
        const MagnifiedItem& to = target.items[i];
        result.items.push_back(
            {eased(from.center, to.center, t), eased(from.length, to.length, t), eased(from.scale, to.scale, t)});
    }
    result.length = eased(length, target.length, t);
    result.crossSize = eased(crossSize, target.crossSize, t);
    result.offset = eased(offset, target.offset, t);
    return result;
}

// Points and scale ratios are compared unweighted, so a scale difference of 0.5 counts as much as
// half a point.
double MagnifiedStrip::distance(const MagnifiedStrip& other) const {
    if (items.size() != other.items.size()) return std::numeric_limits<double>::infinity();
    double largest = std::max(
        {std::abs(length - other.length), std::abs(crossSize - other.crossSize), std::abs(offset - other.offset)});
    for (std::size_t i = 0; i < items.size(); ++i) {
        largest = std::max({largest, std::abs(items[i].center - other.items[i].center),
                            std::abs(items[i].length - other.items[i].length),
                            std::abs(items[i].scale - other.items[i].scale)});
    }
    return largest;
}

namespace DockMagnification {

MagnifiedStrip layout(const std::vector<double>& lengths, const std::vector<bool>& scalable, double spacing,
                      double iconSize, double maximumScale, std::optional<double> pointer, double lengthLimit) {
    return PreparedDockMagnification(lengths, scalable, spacing, iconSize, maximumScale, lengthLimit).layout(pointer);
}

Rect frame(const Rect& resting, double alongGrowth, double alongOffset, double crossGrowth, bool vertical, Edge edge,
           const Rect& screen) {
    const double along = alongGrowth > 0 ? alongGrowth : 0;  // NaN too
    const double cross = crossGrowth > 0 ? crossGrowth : 0;
    if (!vertical) {
        // Capping the height at the screen's first lets the clamp of y always find a valid
        // position.
        const double height = std::min(screen.h, resting.h + cross);
        double candidate = resting.y;
        // The side at the Dock's edge must stay put. At the top, y 800 and height 60 growing by 20
        // become 780 and 80, with the upper side still at 860; a floating bar grows both ways.
        if (edge == Edge::top)
            candidate = resting.y - cross;
        else if (edge == Edge::floating)
            candidate = resting.y - cross / 2;
        const double y = std::min(screen.maxY() - height, std::max(screen.y, candidate));
        return {resting.x - along / 2 + alongOffset, y, resting.w + along, height};
    }
    const double width = std::min(screen.w, resting.w + cross);
    double candidate = resting.x;
    if (edge == Edge::right)
        candidate = resting.x - cross;
    else if (edge == Edge::floating)
        candidate = resting.x - cross / 2;
    const double x = std::min(screen.maxX() - width, std::max(screen.x, candidate));
    // Along a column the offset runs downward, in item order.
    return {x, resting.y - alongOffset - along / 2, width, resting.h + along};
}

double maximumEndGrowth(double iconSize, double maximumScale) {
    // The curve's rise from 0 to 3 spans: icon size 48 at scale 1.5 gives 24 · 1.9319, about 46.4
    // points.
    return amplitudeFor(iconSize, maximumScale) * kFalloffPeak;
}

}  // namespace DockMagnification

}  // namespace zavorovu
