/*
 * Tests how displays that report the same UUID get distinct and stable ids. An observation holds a
 * UUID, a unit and a display number, and the result maps display numbers to ids. The owners map is
 * both read and updated by resolve, so calls that share one build on each other and their order
 * matters.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/rules/DisplayIdentity.h"

using zavorovu::DisplayIdentity::Observation;
using zavorovu::DisplayIdentity::resolve;

namespace {

using Owners = std::map<std::string, std::uint32_t>;
using Ids = std::map<std::uint32_t, std::string>;

const std::string U = "37D8832A-2D66-02CA-B9F7-8F30A301B230";

TEST(DisplayIdentity, SingleDisplayKeepsItsUuidAndRecordsNothing) {
    Owners owners;
    // A UUID seen once, with no owner recorded, is no collision, so no unit is fixed as its owner
    // yet.
    EXPECT_EQ(resolve({{U, 1, 3}}, owners, {}), (Ids{{3, U}}));
    EXPECT_TRUE(owners.empty());
}

TEST(DisplayIdentity, CollisionPicksLowestUnitAndOwnerSticksAfterwards) {
    Owners owners;
    EXPECT_EQ(resolve({{U, 2, 5}, {U, 1, 7}}, owners, {}), (Ids{{7, U}, {5, U + "-unit-2"}}));
    EXPECT_EQ(owners, (Owners{{U, 1}}));

    // Only the unit-2 display comes back: the recorded owner keeps it from taking over.
    EXPECT_EQ(resolve({{U, 2, 5}}, owners, {}), (Ids{{5, U + "-unit-2"}}));
    // The owner returns, in another order and with new display numbers.
    EXPECT_EQ(resolve({{U, 2, 11}, {U, 1, 10}}, owners, {}), (Ids{{10, U}, {11, U + "-unit-2"}}));
    EXPECT_EQ(owners, (Owners{{U, 1}}));
}

TEST(DisplayIdentity, PreviouslySeenUnitOwnsWhenNothingIsRecorded) {
    Owners owners;
    // The previously seen unit 2 beats the lowest unit 1 and becomes the recorded owner.
    EXPECT_EQ(resolve({{U, 1, 1}, {U, 2, 2}}, owners, {{U, 2}}), (Ids{{1, U + "-unit-1"}, {2, U}}));
    EXPECT_EQ(owners, (Owners{{U, 2}}));
    // A recorded owner wins over the previously seen unit.
    EXPECT_EQ(resolve({{U, 1, 1}, {U, 2, 2}}, owners, {{U, 1}}), (Ids{{1, U + "-unit-1"}, {2, U}}));
}

TEST(DisplayIdentity, SameUnitTwiceGetsDisplaySuffix) {
    Owners owners;
    EXPECT_EQ(resolve({{U, 3, 9}, {U, 3, 4}}, owners, {}), (Ids{{4, U}, {9, U + "-display-9"}}));
    Owners recorded{{U, 1}};
    // The recorded owner, unit 1, is absent, so both displays need the unit suffix; the lower
    // display number 4 takes the shorter id and 9 adds its number.
    EXPECT_EQ(resolve({{U, 3, 9}, {U, 3, 4}}, recorded, {}), (Ids{{4, U + "-unit-3"}, {9, U + "-unit-3-display-9"}}));
}

TEST(DisplayIdentity, GroupsDoNotInfluenceEachOther) {
    const std::string V = "9A0D5B1E-0000-4000-8000-000000000001";
    Owners owners;
    // X keeps its plain id although another unit, 9, was seen before, because nothing else here
    // shares its UUID.
    EXPECT_EQ(resolve({{U, 2, 1}, {V, 1, 2}, {U, 1, 3}, {V, 5, 4}, {"X", 0, 6}}, owners, {{"X", 9}}),
              (Ids{{1, U + "-unit-2"}, {3, U}, {2, V}, {4, V + "-unit-5"}, {6, "X"}}));
    EXPECT_EQ(owners, (Owners{{U, 1}, {V, 1}}));
}

}  // namespace
