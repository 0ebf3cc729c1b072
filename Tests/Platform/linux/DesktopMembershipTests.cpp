/*
 * Checks the pure arithmetic that maps 64-bit Space ids to zero-based desktop indexes and decides
 * what a request to add a window to desktops, or take it off some, does to it. A window can be on
 * one desktop or on all of them, so each request ends in a move, a pin to all, no change or a
 * refusal. The requests run as tables of cases, here with 4 desktops.
 */
#include "Platform/linux/DesktopMembership.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::x11::desktopMembership {
namespace {

TEST(DesktopMembership, SpaceIdsAreDesktopIndexesPlusOne) {
    EXPECT_EQ(spaceOf(0), 1u);
    EXPECT_EQ(desktopOf(1, 4), 0u);
    EXPECT_EQ(desktopOf(4, 4), 3u);
    EXPECT_EQ(desktopOf(0, 4), std::nullopt) << "0 names no Space";
    EXPECT_EQ(desktopOf(5, 4), std::nullopt);
    // The id must be range-checked at its full 64 bits, before it is narrowed to an index.
    EXPECT_EQ(desktopOf(std::uint64_t{1} << 33, 4), std::nullopt);
    // Before the desktops are counted.
    EXPECT_EQ(desktopIndexOf(9), 8u);
    EXPECT_EQ(desktopIndexOf(0), std::nullopt);
    // Widening before adding 1 keeps the sum from wrapping; taking the 1 off again gives
    // allDesktops itself, which is a marker and no index.
    EXPECT_EQ(desktopIndexOf(std::uint64_t{allDesktops} + 1), std::nullopt) << "would read as every desktop";
}

TEST(DesktopMembership, AWindowIsOnItsDesktopOrOnAll) {
    EXPECT_EQ(spacesOf(2, 4), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(spacesOf(allDesktops, 4), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(spacesOf(4, 4), (std::vector<std::uint64_t>{})) << "beyond the desktops";
}

TEST(DesktopMembership, AddingPinsMovesOrLeavesTheWindow) {
    struct Case {
        std::uint32_t desktop;
        std::vector<std::uint32_t> adding;
        std::uint32_t current;
        Change change;
    };
    // Naming all 4 desktops pins the window, in whatever order they come. Otherwise a window
    // already on a named desktop, or on all, stays put. In the last two cases desktop 1 is not
    // among {3, 2}: the current desktop 2 is taken when it is named, and with current 0, which is
    // not, the result is still 2.
    const std::vector<Case> cases{
        {0, {0, 1, 2, 3}, 0, Change::to(allDesktops)},
        {0, {3, 2, 1, 0}, 2, Change::to(allDesktops)},
        {0, {2}, 0, Change::to(2)},
        {2, {2}, 0, Change::none()},
        {allDesktops, {1}, 0, Change::none()},
        {0, {}, 0, Change::none()},
        // Several but not all: the window cannot be on them all.
        {0, {0, 2}, 1, Change::none()},
        {1, {3, 2}, 2, Change::to(2)},
        {1, {3, 2}, 0, Change::to(2)},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& each = cases[index];
        EXPECT_EQ(afterAdding(each.desktop, each.adding, 4, each.current), each.change) << "case " << index;
    }
}

TEST(DesktopMembership, RemovingUnpinsOrIsRefused) {
    struct Case {
        std::uint32_t desktop;
        std::vector<std::uint32_t> removing;
        std::uint32_t current;
        Change change;
    };
    // A pinned window goes to the current desktop if that one is kept, else to the lowest one
    // left: removing {0, 2} with current 2 leaves 1 and 3, so it goes to 1. Removing the last
    // desktop a window has is refused, while removing desktops it is not on changes nothing.
    const std::vector<Case> cases{
        {allDesktops, {0}, 2, Change::to(2)},       {allDesktops, {0, 2}, 2, Change::to(1)},
        {allDesktops, {1, 2, 3}, 2, Change::to(0)}, {allDesktops, {0, 1, 2, 3}, 2, Change::refused()},
        {allDesktops, {}, 2, Change::none()},       {1, {1}, 0, Change::refused()},
        {1, {0, 1}, 0, Change::refused()},          {1, {0, 2}, 0, Change::none()},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& each = cases[index];
        EXPECT_EQ(afterRemoving(each.desktop, each.removing, 4, each.current), each.change) << "case " << index;
    }
}

}  // namespace
}  // namespace platform::x11::desktopMembership
