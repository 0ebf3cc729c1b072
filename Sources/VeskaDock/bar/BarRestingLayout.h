#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/bar/DockBarRules.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockMagnification.h"

// The bar's resting layout at a chosen icon size, drawn frame by frame by the quit
// departure and the icon-size preview without going through the bar's own pass. Pure.
namespace veskadock::BarRestingLayout {

// What one bar lays out: its Dock, display, screen and the items of its strip cells.
struct Inputs {
    zavorovu::DockConfig dock;
    std::string displayID;
    std::optional<DockBarRules::Screen> screen;
    SystemDockReservation::State systemDock = SystemDockReservation::State::unknown;
    std::vector<zavorovu::DockItem> items;        // the strip cells' items, in order
    std::optional<zavorovu::DockContentFit> fit;  // the strip input's
};

// How the panel frame follows a pose: the resting frame while the pose fits in it,
// else grown by the excess as a magnified bar is.
struct Frame {
    zavorovu::Rect resting;
    double crossSize = 0;
    zavorovu::MagnifiedStrip pose;
    double iconSize = 48;
    double restingLength = 0;
    bool vertical = false;
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    zavorovu::Rect bounds;

    zavorovu::Rect logical(const zavorovu::MagnifiedStrip& shown) const;
};

struct Result {
    double crossSize = 0;
    zavorovu::MagnifiedStrip pose;
    Frame frame;
    double iconSize = 48;  // as fitted
};

// `presence`: cell index → how much of that cell is still there (0 gone, 1 whole).
// None without a screen.
std::optional<Result> compute(const Inputs& inputs, double iconSize, const std::map<std::size_t, double>& presence,
                              double maximumScale, std::optional<double> pointer);

// A strip whose items are present by the given factors: an absent item gives up its
// length and spacing; the rest are magnified as usual. Also the resting length.
std::pair<zavorovu::MagnifiedStrip, double> departureStrip(const std::vector<double>& lengths,
                                                           const std::vector<bool>& scalable, double spacing,
                                                           double iconSize,
                                                           const std::map<std::size_t, double>& presence,
                                                           double maximumScale, std::optional<double> pointer);

// Adds (drawn − first) × fraction to `pose` item by item, when the counts agree and
// the fraction is above 0.0005: the hand-over from the pose that was on screen.
zavorovu::MagnifiedStrip blend(const zavorovu::MagnifiedStrip& pose, const zavorovu::MagnifiedStrip& drawn,
                               const zavorovu::MagnifiedStrip& first, double fraction);

}  // namespace veskadock::BarRestingLayout
