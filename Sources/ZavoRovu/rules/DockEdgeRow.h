#pragma once

#include <vector>

namespace zavorovu {

// Docks on one edge of one display stand side by side along it, never over each other.
// Pure; never fails.
namespace DockEdgeRow {

// Between two Docks that had to be moved apart.
inline constexpr double spacing = 8;

// A Dock's place along the edge as its own placement puts it.
struct Span {
    double start = 0;
    double length = 0;
};

// How far to move each span along the edge (same order as spans, which is the
// configuration's order) so that none overlaps another: spans that collide form a row
// in the order of their wanted centres (ties in the given order), centred where their
// centres were on average and kept within [minimum, maximum] where the row fits. Spans
// that collide with nothing stay where they are.
std::vector<double> shifts(const std::vector<Span>& spans, double minimum, double maximum);

}  // namespace DockEdgeRow

}  // namespace zavorovu
