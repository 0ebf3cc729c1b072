/*
 * Finds the largest scale at which a bar of items and controls fits a length, then counts the
 * leading items that stay if even the smallest scale is too long. Lengths are measured once at
 * full size and multiplied by the scale, so the search never measures an item again. The result
 * carries the scaled style together with lengths that belong to it.
 */
#include "ZavoRovu/rules/DockContentFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/rules/DockStyleMeasures.h"
#include "ZavoRovu/rules/ItemSizing.h"

namespace zavorovu {

namespace {

constexpr double kSmallestLimit = 60;
constexpr int kBisectionSteps = 28;
constexpr double kOvershootTolerance = 0.001;

double collapseLengthFor(double iconSize, std::size_t characters) {
    // Characters beyond the fifth add nothing: three give 48, five or more give 72. The icon size,
    // or 32 if that is larger, is the lower bound.
    const double label = 12 + 12 * static_cast<double>(std::min<std::size_t>(characters, 5));
    return std::max(label, iconSize >= 32 ? iconSize : 32.0);
}

}  // namespace

double DockContentFit::crossSize() const { return DockStyleMeasures::crossSize(style); }

double DockContentFit::collapseControlLength(const DockStyle& style, std::string_view text) {
    return collapseLengthFor(style.iconSize, unicode::characterCount(text));
}

DockContentFit DockContentFit::layout(const std::vector<DockItem>& items, const DockStyle& style, bool vertical,
                                      bool handle, bool collapse, double limitIn, std::string_view collapseText) {
    // A limit that is not finite is treated as the smallest one, so the search has a real number
    // to compare with.
    const double limit = std::isfinite(limitIn) ? std::max(limitIn, kSmallestLimit) : kSmallestLimit;
    const std::size_t characters = collapse ? unicode::characterCount(collapseText) : 0;

    std::vector<double> natural;
    natural.reserve(items.size());
    for (const DockItem& item : items) natural.push_back(ItemSizing::length(item, style, vertical));
    const double sum = std::accumulate(natural.begin(), natural.end(), 0.0);
    const double count = static_cast<double>(items.size());
    // One gap between neighbouring items, and one more for each control that stands beside them.
    const double gaps = (items.empty() ? 0 : count - 1) + (handle ? 1 : 0) + (collapse ? 1 : 0);

    // Handle, overflow control and end padding never shrink; items and spacing do.
    auto controlsAt = [&](double scale) {
        return (handle ? handleLength : 0) + (collapse ? collapseLengthFor(style.iconSize * scale, characters) : 0);
    };
    auto lengthAt = [&](double scale) {
        return style.padding + controlsAt(scale) + scale * (sum + style.spacing * gaps);
    };

    // Icons shrink to 24 at the least: a size of 48 allows a scale down to 0.5, while icons
    // already below 24 are not shrunk.
    const double minimumScale = style.iconSize >= smallestIcon ? std::min(smallestIcon / style.iconSize, 1.0) : 1;
    double scale = 1;
    // Written as a negation so that a length that is NaN also enters the search.
    if (!(lengthAt(1) <= limit)) {
        double low = minimumScale;
        double high = 1;
        for (int step = 0; step < kBisectionSteps; ++step) {
            // low moves just to scales that fit, so it ends at the minimum when none does. Ten
            // items of length 48 with spacing 8 and padding 20 need 572; a limit of 300 gives
            // about 280 / 552 = 0.507.
            const double middle = (low + high) / 2;
            if (lengthAt(middle) <= limit)
                low = middle;
            else
                high = middle;
        }
        scale = low;
    }

    const double controls = controlsAt(scale);
    // The tolerance keeps a rounding error from bringing up the overflow control.
    const bool overflow = lengthAt(scale) > limit + kOvershootTolerance;

    std::size_t visible = items.size();
    if (overflow) {
        visible = 0;
        if (!items.empty()) {
            // The overflow control takes a gap of its own, and its length is reserved before the
            // first item is tried; if that item does not fit, none is shown.
            const double controlGaps = 1 + (handle ? 1 : 0) + (collapse ? 1 : 0);
            double length =
                scale * style.spacing * controlGaps + style.padding + controls + overflowLength + scale * natural[0];
            if (length <= limit) {
                visible = 1;
                while (visible < items.size()) {
                    length += scale * style.spacing + scale * natural[visible];
                    if (length > limit) break;
                    ++visible;
                }
            }
        }
    }

    DockContentFit fit;
    fit.style = style;
    fit.style.iconSize = style.iconSize * scale;
    fit.style.spacing = style.spacing * scale;
    fit.scale = scale;
    fit.visibleCount = static_cast<int>(visible);
    fit.hasOverflow = overflow;
    fit.lengths.reserve(visible);
    double visibleSum = 0;
    for (std::size_t i = 0; i < visible; ++i) {
        fit.lengths.push_back(scale * natural[i]);
        visibleSum += natural[i];
    }
    const double controlCount = (handle ? 1 : 0) + (collapse ? 1 : 0) + (overflow ? 1 : 0);
    const double between = visible < 2 ? 0 : static_cast<double>(visible - 1);
    fit.barLength = style.padding + (overflow ? overflowLength : 0) + controls +
                    scale * (style.spacing * (controlCount + between) + visibleSum);
    const double strip = scale * style.spacing * between + std::accumulate(fit.lengths.begin(), fit.lengths.end(), 0.0);
    // The strip may grow into whatever the bar leaves free: a limit of 600, a bar of 500 and a
    // strip of 400 allow 500. It is never less than the strip itself, even when the bar is over
    // the limit.
    fit.stripLimit = std::max(strip, limit - fit.barLength + strip);
    return fit;
}

}  // namespace zavorovu
