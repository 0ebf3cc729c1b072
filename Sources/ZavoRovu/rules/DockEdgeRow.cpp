/*
 * Moves colliding spans apart by building groups from left to right in the order of their centres.
 * A group that runs into the one before it is merged with it and placed anew, until the groups no
 * longer overlap; the shifts are then read off the merged groups.
 */
#include "ZavoRovu/rules/DockEdgeRow.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace zavorovu::DockEdgeRow {

namespace {

struct Group {
    std::vector<std::size_t> members;  // in row order
    double start = 0;
    double length = 0;
    double wanted = 0;  // sum of the members' wanted centres
};

double place(const Group& group, double minimum, double maximum) {
    double start = group.wanted / static_cast<double>(group.members.size()) - group.length / 2;
    if (group.members.size() == 1) return start;
    start = std::min(start, maximum - group.length);
    // The minimum is applied last, so a row longer than the range starts at the minimum and runs
    // over the maximum.
    return std::max(start, minimum);
}

}  // namespace

std::vector<double> shifts(const std::vector<Span>& spans, double minimum, double maximum) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto centre = [&](std::size_t i) { return spans[i].start + spans[i].length / 2; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return centre(a) < centre(b); });

    std::vector<Group> row;
    for (const std::size_t index : order) {
        Group next{{index}, spans[index].start, spans[index].length, centre(index)};
        // Merge with the group before while the two collide; the merged group is placed
        // again and may then reach the one before it.
        while (!row.empty() && row.back().start + row.back().length > next.start) {
            Group merged = row.back();
            row.pop_back();
            merged.members.insert(merged.members.end(), next.members.begin(), next.members.end());
            merged.length += spacing + next.length;
            merged.wanted += next.wanted;
            // Spans 0 to 100 and 60 to 160 merge to length 208 around the mean centre 80. That
            // start of -24 is raised to a minimum of 0, and the shifts become 0 and 48.
            merged.start = place(merged, minimum, maximum);
            next = std::move(merged);
        }
        row.push_back(std::move(next));
    }

    std::vector<double> result(spans.size(), 0);
    for (const Group& group : row) {
        // A group of one was never placed again and keeps its shift of 0, even outside the range.
        if (group.members.size() == 1) continue;
        double at = group.start;
        for (const std::size_t index : group.members) {
            result[index] = at - spans[index].start;
            at += spans[index].length + spacing;
        }
    }
    return result;
}

}  // namespace zavorovu::DockEdgeRow
