/*
 * Finds a free square beside a bar for its hover handle and answers which kinds of placement a
 * Dock has. hover asks preferredEnd for a side, then tries that end, the other end and the two
 * sides across the bar, and returns the first square that acceptable admits. The y axis points up,
 * so a column starts at its top and ends at its lowest y. Nothing is stored between calls.
 */
#include "ZavoRovu/rules/DockHandleGeometry.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::DockHandleGeometry {

namespace {

constexpr double kSize = 32;
constexpr double kClearance = 4;
// Room that an end must offer: 32 + 4 = 36 points.
constexpr double kNeeded = kSize + kClearance;

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

double clampInto(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Edges may coincide: a square flush with the screen border counts as inside, and one that only
// touches the occupied area does not overlap it.
bool acceptable(const Rect& candidate, const Rect& screen, const Rect& occupied) {
    const bool inside = candidate.x >= screen.x && candidate.y >= screen.y && candidate.maxX() <= screen.maxX() &&
                        candidate.maxY() <= screen.maxY();
    const bool overlaps = candidate.x < occupied.maxX() && occupied.x < candidate.maxX() &&
                          candidate.y < occupied.maxY() && occupied.y < candidate.maxY();
    return inside && !overlaps;
}

}  // namespace

// An unknown mode acts as automatic, which keeps the start unless only the end has 36 points.
// Rooms of 20 and 50 give the end; 20 and 30 give the start.
bool preferredEnd(std::string_view mode, const Rect& bar, const Rect& screen, bool vertical) {
    const double startRoom = vertical ? screen.maxY() - bar.maxY() : bar.x - screen.x;
    const double endRoom = vertical ? bar.y - screen.y : screen.maxX() - bar.maxX();
    switch (fromRawValue<FloatingHandleSide>(mode).value_or(FloatingHandleSide::automatic)) {
        case FloatingHandleSide::start: return false;
        case FloatingHandleSide::end: return true;
        // The end nearer to the screen border wins here, the roomier one for inward; equal rooms
        // give the start in both.
        case FloatingHandleSide::edge: return endRoom < startRoom;
        case FloatingHandleSide::inward: return startRoom < endRoom;
        case FloatingHandleSide::automatic: break;
    }
    return startRoom < kNeeded && endRoom >= kNeeded;
}

std::optional<HoverHandlePlacement> hover(std::string_view mode, const Rect& bar, const Rect& screen, bool vertical,
                                          const std::optional<Rect>& occupiedArea) {
    const Rect occupied = occupiedArea.value_or(bar);
    // A NaN in the occupied area would make the overlap test false and let the handle land on the
    // Dock.
    if (!finite(bar) || !finite(screen) || !finite(occupied)) return std::nullopt;
    if (!(bar.w > 0 && bar.h > 0 && occupied.w > 0 && occupied.h > 0)) return std::nullopt;
    // Keeps the upper bound of the clamps below, such as maxX - 32, from falling under the lower
    // one.
    if (screen.w < kSize || screen.h < kSize) return std::nullopt;

    const bool end = preferredEnd(mode, bar, screen, vertical);

    // Centred across the bar and clamped only in that direction. Along the bar it stays unclamped,
    // so an end without room is rejected by acceptable. A row at x 100 gets its start handle at 64
    // to 96.
    auto beside = [&](bool atEnd) {
        if (vertical) {
            const double x = clampInto(bar.x + (bar.w - kSize) / 2, screen.x, screen.maxX() - kSize);
            return Rect{x, atEnd ? bar.y - kNeeded : bar.maxY() + kClearance, kSize, kSize};
        }
        const double y = clampInto(bar.y + (bar.h - kSize) / 2, screen.y, screen.maxY() - kSize);
        return Rect{atEnd ? bar.maxX() + kClearance : bar.x - kNeeded, y, kSize, kSize};
    };
    for (bool atEnd : {end, !end}) {
        const Rect candidate = beside(atEnd);
        if (acceptable(candidate, screen, occupied)) return HoverHandlePlacement{candidate, atEnd, false};
    }

    // Neither end is free: beside the occupied area, across the bar.
    const double roomBefore = vertical ? occupied.x - screen.x : occupied.y - screen.y;
    const double roomAfter = vertical ? screen.maxX() - occupied.maxX() : screen.maxY() - occupied.maxY();
    // The roomier side goes first; on a tie that is the right of a column or the top of a row.
    const bool afterFirst = roomAfter >= roomBefore;
    for (bool after : {afterFirst, !afterFirst}) {
        double x = 0;
        double y = 0;
        if (vertical) {
            x = after ? occupied.maxX() + kClearance : occupied.x - kNeeded;
            // Flush with the preferred end of the bar, which for a column is its lowest y.
            y = end ? bar.y : bar.maxY() - kSize;
        } else {
            y = after ? occupied.maxY() + kClearance : occupied.y - kNeeded;
            x = end ? bar.maxX() - kSize : bar.x;
        }
        // Where room is short, clamping pushes the square back over the occupied area, and
        // acceptable then refuses it.
        const Rect candidate{clampInto(x, screen.x, screen.maxX() - kSize),
                             clampInto(y, screen.y, screen.maxY() - kSize), kSize, kSize};
        if (acceptable(candidate, screen, occupied)) return HoverHandlePlacement{candidate, end, true};
    }
    return std::nullopt;
}

namespace {
// Tests the Dock's general placement first, then the per-display ones, and stops at the first
// match.
template <typename Test>
bool anyPlacement(const DockConfig& dock, Test test) {
    if (test(dock.placement)) return true;
    for (const auto& [display, placement] : dock.screenPlacements) {
        if (test(placement)) return true;
    }
    return false;
}
}  // namespace

bool hasFloatingPlacement(const DockConfig& dock) {
    if (dock.style.notch) return false;
    return anyPlacement(dock, [](const Placement& p) { return p.edge == Edge::floating; });
}

// Can be true together with hasFloatingPlacement when the displays differ; only a notch makes the
// two exclusive.
bool hasPinnedPlacement(const DockConfig& dock) {
    if (dock.style.notch) return true;
    return anyPlacement(dock, [](const Placement& p) { return p.edge != Edge::floating; });
}

bool showsPermanentHandle(const DockConfig& dock, const Placement& placement) {
    // A notch Dock is judged by the handle position setting even if its placement says floating.
    if (placement.edge == Edge::floating && !dock.style.notch) return dock.behavior.floatingHandleVisible;
    return dock.behavior.setting<HandlePosition>() != HandlePosition::hidden;
}

}  // namespace zavorovu::DockHandleGeometry
