/*
 * Tests a window cycle: an ordered list of distinct ids and the id selected last. Reconciling with
 * the ids that exist now reorders, trims or empties that state, while asking for the next or the
 * preferred window leaves it alone. The tests set the state directly and compare with literal
 * values.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/WindowCycle.h"

using zavorovu::WindowCycle;

namespace {

using Ids = std::vector<std::string>;
using Id = std::optional<std::string>;

WindowCycle cycle(Ids order, Id last = std::nullopt) {
    WindowCycle c;
    c.order = std::move(order);
    c.lastSelected = std::move(last);
    return c;
}

TEST(WindowCycle, ReconcileKeepsKnownOrderAndAppendsNewIds) {
    WindowCycle c = cycle({"c", "x", "a"}, "x");
    // x is gone, so it leaves the order and takes lastSelected with it. c and a keep their places
    // although the new list has them the other way round.
    c.reconcile({"a", "b", "c"});
    EXPECT_EQ(c.order, (Ids{"c", "a", "b"}));
    EXPECT_EQ(c.lastSelected, std::nullopt);

    c.selected("a");
    c.reconcile({"d", "b", "a", "c"});
    EXPECT_EQ(c.order, (Ids{"c", "a", "b", "d"}));
    EXPECT_EQ(c.lastSelected, "a");

    c.reconcile({});
    EXPECT_TRUE(c.order.empty());
    EXPECT_EQ(c.lastSelected, std::nullopt);
}

TEST(WindowCycle, ReconcileRefusesTooManyOrRepeatedIds) {
    Ids many;
    for (int i = 0; i < 129; ++i) many.push_back("w" + std::to_string(i));
    WindowCycle c = cycle({"w1", "w2"}, "w1");
    // 128 ids are the limit. One more empties the whole state instead of cutting the list.
    c.reconcile(many);
    EXPECT_EQ(c, WindowCycle());

    many.pop_back();
    c.reconcile(many);
    EXPECT_EQ(c.order, many);

    c = cycle({"a", "b"}, "a");
    c.reconcile({"a", "b", "a"});
    EXPECT_EQ(c, WindowCycle());
}

TEST(WindowCycle, NextAndPreferredChooseTheirAnchorsInDifferentOrders) {
    struct Case {
        Id last;
        Id focused;
        Id main;
        Id next;
        Id preferred;
    };
    // next steps one on from the focused window, else lastSelected, the main window or the first.
    // preferred returns the first it finds of focused, main, lastSelected and the first window.
    const Case cases[] = {
        {"a", "c", std::nullopt, "a", "c"},                    // wraps after the last element
        {"b", std::nullopt, "a", "c", "a"},                    // next follows lastSelected, preferred the main window
        {std::nullopt, std::nullopt, std::nullopt, "b", "a"},  // nothing known: the first window
        {"b", "z", "z", "c", "b"},                             // unknown ids are skipped
        {std::nullopt, "z", "c", "a", "c"},
    };
    for (const Case& c : cases) {
        const WindowCycle w = cycle({"a", "b", "c"}, c.last);
        EXPECT_EQ(w.next(c.focused, c.main), c.next) << c.last.value_or("-") << c.focused.value_or("-");
        EXPECT_EQ(w.preferred(c.focused, c.main), c.preferred) << c.last.value_or("-") << c.focused.value_or("-");
    }

    EXPECT_EQ(cycle({"only"}).next(std::nullopt, std::nullopt), "only");
    EXPECT_EQ(WindowCycle().next("a", "a"), std::nullopt);
    EXPECT_EQ(WindowCycle().preferred("a", "a"), std::nullopt);
}

TEST(WindowCycle, SelectedIgnoresIdsOutsideTheOrder) {
    WindowCycle c = cycle({"a", "b"}, "a");
    c.selected("q");
    EXPECT_EQ(c.lastSelected, "a");
    c.selected("b");
    EXPECT_EQ(c.lastSelected, "b");
    EXPECT_EQ(c.next(std::nullopt, std::nullopt), "a");
}

}  // namespace
