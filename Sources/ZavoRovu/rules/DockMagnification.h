#pragma once

#include <optional>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// One item of a magnified strip. Positions along the bar are measured from the centre of
// the resting strip, increasing in item order.
struct MagnifiedItem {
    double center = 0;
    double length = 0;
    double scale = 1;  // length divided by the resting length

    friend bool operator==(const MagnifiedItem&, const MagnifiedItem&) = default;
};

struct MagnifiedStrip {
    std::vector<MagnifiedItem> items;
    double length = 0;     // including the spacing
    double crossSize = 0;  // icon size times the largest scale, never below the icon size
    double offset = 0;     // how far the strip's centre lies from the resting centre

    // Eases towards target; a strip with another item count is jumped to.
    MagnifiedStrip interpolated(const MagnifiedStrip& target, double fraction) const;
    // The largest difference of any measure; infinite when the item counts differ.
    double distance(const MagnifiedStrip& other) const;

    friend bool operator==(const MagnifiedStrip&, const MagnifiedStrip&) = default;
};

// The part of the magnification that depends only on the bar, so that the hover
// animation pays for one cheap layout per tick.
struct PreparedDockMagnification {
    std::vector<double> widths;  // resting lengths, each at least 1
    std::vector<MagnifiedItem> base;
    std::vector<bool> flexible;
    double gap = 0;
    double baseLength = 0;
    double amplitude = 0;
    double iconSize = 0;
    double lengthLimit = 0;
    MagnifiedStrip resting;
    // Start of each item's slot on the magnification field, the coordinate in which only
    // growing items take room.
    std::vector<double> fieldStart;

    PreparedDockMagnification(const std::vector<double>& lengths, const std::vector<bool>& scalable, double spacing,
                              double iconSize, double maximumScale, double lengthLimit);

    MagnifiedStrip layout(std::optional<double> pointer) const;
    double fieldPointer(double pointer) const;
};

namespace DockMagnification {

MagnifiedStrip layout(const std::vector<double>& lengths, const std::vector<bool>& scalable, double spacing,
                      double iconSize, double maximumScale, std::optional<double> pointer, double lengthLimit);

// The panel frame of a bar whose strip is magnified: it grows by alongGrowth along the bar
// (shifted by alongOffset) and by crossGrowth away from its edge, staying on the screen
// across the bar.
Rect frame(const Rect& resting, double alongGrowth, double alongOffset, double crossGrowth, bool vertical, Edge edge,
           const Rect& screen);

// The most that a strip can grow on one side of the pointer.
double maximumEndGrowth(double iconSize, double maximumScale);

}  // namespace DockMagnification

}  // namespace zavorovu
