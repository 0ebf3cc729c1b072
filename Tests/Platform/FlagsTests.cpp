/*
 * Checks the set operations of Flags on a small enum whose values are separate bits, so that a set
 * is the bitwise or of its members.
 */
#include "Platform/Flags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

enum class Side : std::uint8_t { left = 1, right = 2, top = 4 };
using Sides = Flags<Side>;

TEST(Flags, ContainsMeansEveryFlagOfTheOtherSet) {
    // The first flag is wrapped in Sides because a scoped enum has no | of its own.
    const Sides leftAndRight = Sides(Side::left) | Side::right;
    EXPECT_TRUE(leftAndRight.contains(Side::left));
    EXPECT_TRUE(leftAndRight.contains(leftAndRight));
    EXPECT_FALSE(leftAndRight.contains(Sides(Side::left) | Side::top)) << "one of them is not enough";
    EXPECT_TRUE(leftAndRight.intersects(Sides(Side::left) | Side::top));
    EXPECT_FALSE(leftAndRight.contains(Sides())) << "the empty set is in no set, so a test for nothing fails";
    EXPECT_FALSE(Sides().intersects(leftAndRight));
}

TEST(Flags, CombineAndRemove) {
    Sides sides;
    EXPECT_TRUE(sides.isEmpty());
    sides |= Side::top;
    sides |= Side::left;
    // top is 4 and left is 1, so the set is 4 | 1 = 5, whatever the order of adding.
    EXPECT_EQ(sides.bits(), 5);
    EXPECT_EQ(sides.without(Side::top), Sides(Side::left));
    EXPECT_EQ(sides & Side::left, Sides(Side::left));
    EXPECT_EQ(Sides::fromBits(3), Sides(Side::left) | Side::right);
}

}  // namespace
}  // namespace platform
