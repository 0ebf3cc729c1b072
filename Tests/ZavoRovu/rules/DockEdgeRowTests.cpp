#include <gtest/gtest.h>

#include <vector>

#include "ZavoRovu/rules/DockEdgeRow.h"

using zavorovu::DockEdgeRow::shifts;
using zavorovu::DockEdgeRow::spacing;
using zavorovu::DockEdgeRow::Span;

namespace {

struct Case {
    const char* name;
    std::vector<Span> spans;
    double minimum;
    double maximum;
    std::vector<double> starts;  // where each span starts afterwards
};

TEST(DockEdgeRow, CollidingDocksStandSideBySide) {
    static_assert(spacing == 8, "the expected places below count 8 points between Docks");
    const std::vector<Case> cases = {
        {"one Dock stays", {{400, 200}}, 0, 1000, {400}},
        {"apart stay apart", {{0, 100}, {500, 100}}, 0, 1000, {0, 500}},
        {"touching is no collision", {{100, 100}, {200, 100}}, 0, 1000, {100, 200}},
        // Both centred: a row of 308 centred at 500, the first configured first.
        {"two centred", {{400, 200}, {450, 100}}, 0, 1000, {346, 554}},
        // The Dock whose centre lies further left goes left, whatever the order given.
        {"order by centre", {{600, 200}, {100, 600}}, 0, 1000, {754, 146}},
        // A row that would leave the bounds is pushed back inside.
        {"kept inside", {{900, 100}, {900, 100}}, 0, 1000, {792, 900}},
        // Moving two apart makes them reach a third: all three form one row.
        {"chain", {{300, 100}, {300, 100}, {150, 100}}, 0, 1000, {250, 358, 142}},
        // A row longer than the edge starts at its beginning.
        {"longer than the edge", {{0, 600}, {0, 600}}, 0, 1000, {0, 608}},
    };
    for (const Case& c : cases) {
        const std::vector<double> moved = shifts(c.spans, c.minimum, c.maximum);
        ASSERT_EQ(moved.size(), c.spans.size()) << c.name;
        std::vector<double> starts;
        for (std::size_t i = 0; i < moved.size(); ++i) starts.push_back(c.spans[i].start + moved[i]);
        for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_DOUBLE_EQ(starts[i], c.starts[i]) << c.name;
        // Whatever the case: no two overlap afterwards.
        for (std::size_t a = 0; a < starts.size(); ++a)
            for (std::size_t b = a + 1; b < starts.size(); ++b)
                EXPECT_TRUE(starts[a] + c.spans[a].length <= starts[b] || starts[b] + c.spans[b].length <= starts[a])
                    << c.name << ": " << a << " and " << b;
    }
}

}  // namespace
