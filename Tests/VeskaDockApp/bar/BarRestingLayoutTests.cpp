/*
 * Checks how a bar's strip is laid out while items leave it, how two poses are blended, and how a
 * pose becomes a window frame. The departure tests compute a reference strip with plain(), which
 * calls the magnification code directly, and compare departureStrip with it. Its result is a pair:
 * the pose for the given scale and pointer, and the length of the same items at rest. No state is
 * shared between tests beyond two constants.
 */
#include "VeskaDock/bar/BarRestingLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace veskadock {
namespace {

using zavorovu::MagnifiedStrip;

constexpr double unlimited = std::numeric_limits<double>::infinity();

// The reference strip: every item may magnify and the length has no limit, so the result depends
// on lengths, spacing, scale and pointer alone. The defaults give the strip at rest.
MagnifiedStrip plain(const std::vector<double>& lengths, double spacing, double scale = 1,
                     std::optional<double> pointer = std::nullopt) {
    return zavorovu::PreparedDockMagnification(lengths, std::vector<bool>(lengths.size(), true), spacing, 48, scale,
                                               unlimited)
        .layout(pointer);
}

const std::vector<bool> scalable{true, true, true};

TEST(DepartureStrip, WithEveryItemPresentItIsTheMagnifiedStripItself) {
    const auto [pose, resting] = BarRestingLayout::departureStrip({48, 0.5, 48}, scalable, 8, 48, {}, 2, 10.0);
    EXPECT_EQ(pose, plain({48, 1, 48}, 8, 2, 10.0)) << "lengths below a point count as one";
    // The second value ignores magnification: scale 2 and the pointer at 10 shape the pose, while
    // this equals the strip at scale 1 without a pointer.
    EXPECT_EQ(resting, plain({48, 1, 48}, 8).length);
    const auto unmagnified = BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {}, 1, 10.0).first;
    EXPECT_EQ(unmagnified, plain({48, 48, 48}, 8)) << "without magnification the pointer counts for nothing";
}

TEST(DepartureStrip, APartlyPresentItemGivesUpItsShareOfItsSlotSpacingIncluded) {
    const auto [pose, resting] =
        BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{1, 0.5}}, 1, std::nullopt);
    EXPECT_DOUBLE_EQ(pose.items[1].length, 20) << "(8 + 48) × 0.5 − 8";
    // 28 is half of the 56-point slot. The item alone absorbs it, going from 48 to 20, so nothing
    // needs trimming at the ends.
    EXPECT_DOUBLE_EQ(pose.length, plain({48, 48, 48}, 8).length - 28);
    EXPECT_DOUBLE_EQ(resting, pose.length);

    // Down at the one-point floor, the floor's excess comes off both sides alike.
    const auto floored = BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{1, 0.05}}, 1, std::nullopt);
    const MagnifiedStrip untrimmed = plain({48, 1, 48}, 8);
    // A presence of 0.05 leaves 0.05 × 56 = 2.8 points for the slot, but the floored item and its
    // spacing take 9. The excess is 6.2, so the neighbours each move 3.1 towards the middle item,
    // which stays put.
    const double excess = 8 + 1 - 0.05 * 56;
    EXPECT_NEAR(floored.first.length, untrimmed.length - excess, 1e-9);
    EXPECT_NEAR(floored.first.items[0].center, untrimmed.items[0].center + excess / 2, 1e-9);
    EXPECT_NEAR(floored.first.items[1].center, untrimmed.items[1].center, 1e-9);
    EXPECT_NEAR(floored.first.items[2].center, untrimmed.items[2].center - excess / 2, 1e-9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{1, nan}}, 1, std::nullopt).first.length,
              plain({48, 48}, 8).length)
        << "a presence that is no number is gone";
}

TEST(DepartureStrip, AGoneItemKeepsAPlaceholderInTheGapItLeaves) {
    // With the middle item gone, the other two must match a strip that never had a third, under
    // the same scale and pointer.
    const MagnifiedStrip two = plain({48, 48}, 8, 2, 5.0);
    const auto middle = BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{1, 0}}, 2, 5.0);
    ASSERT_EQ(middle.first.items.size(), 3u);
    EXPECT_EQ(middle.first.items[0], two.items[0]);
    EXPECT_EQ(middle.first.items[2], two.items[1]);
    EXPECT_DOUBLE_EQ(middle.first.items[1].length, 0.001);
    EXPECT_DOUBLE_EQ(middle.first.items[1].scale, 1);
    // Each bound is a neighbour's edge moved out by 4, half the spacing of 8, so the placeholder
    // sits centred in the gap.
    const double end = two.items[0].center + two.items[0].length / 2 + 4;
    const double start = two.items[1].center - two.items[1].length / 2 - 4;
    EXPECT_DOUBLE_EQ(middle.first.items[1].center, (end + start) / 2);
    EXPECT_DOUBLE_EQ(middle.first.length, two.length);
    EXPECT_DOUBLE_EQ(middle.second, plain({48, 48}, 8).length);

    const auto first = BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{0, 0}}, 2, 5.0).first;
    // A gone first item has no left neighbour, so its placeholder lies half a spacing outside the
    // next item's edge.
    EXPECT_DOUBLE_EQ(first.items[0].center, two.items[0].center - two.items[0].length / 2 - 4);

    // Every item gone: no placeholders, every slot at the floor, trimmed away.
    const auto all =
        BarRestingLayout::departureStrip({48, 48, 48}, scalable, 8, 48, {{0, 0}, {1, 0}, {2, 0}}, 2, std::nullopt);
    EXPECT_EQ(all.first.items.size(), 3u);
    EXPECT_DOUBLE_EQ(all.first.items[1].length, 1);
    EXPECT_DOUBLE_EQ(all.first.length, 0);
    EXPECT_DOUBLE_EQ(all.second, 0);
}

TEST(DepartureBlend, ShiftsThePoseByAShareOfTheDifferenceOnlyWhenItCounts) {
    const MagnifiedStrip pose = plain({48, 48}, 8);
    const MagnifiedStrip from = plain({48, 48}, 8, 2, 0.0);
    const MagnifiedStrip to = plain({48, 48}, 8, 2, 30.0);
    const MagnifiedStrip half = BarRestingLayout::blend(pose, from, to, 0.5);
    // from and to differ only in their pointer, 0 against 30, so the shift added to the resting
    // pose is half of what that pointer move changes.
    EXPECT_DOUBLE_EQ(half.items[1].center, pose.items[1].center + 0.5 * (from.items[1].center - to.items[1].center));
    EXPECT_DOUBLE_EQ(half.length, pose.length + 0.5 * (from.length - to.length));
    // A share this small returns the pose itself, which the exact comparison requires.
    EXPECT_EQ(BarRestingLayout::blend(pose, from, to, 0.0005), pose);
    EXPECT_EQ(BarRestingLayout::blend(pose, plain({48}, 8), to, 0.5), pose) << "strips of other item counts";
}

TEST(ResizePreviewFrame, APoseThatFitsTheRestingStripGivesTheRestingFrame) {
    BarRestingLayout::Frame frame;
    frame.resting = {100, 0, 300, 62};
    frame.iconSize = 48;
    frame.restingLength = 280;
    frame.bounds = {0, 0, 1000, 800};
    MagnifiedStrip pose;
    // The excess of 0.00005 on both axes counts as fitting, so rounding noise in a pose does not
    // change the frame.
    pose.length = 280.00005;
    pose.crossSize = 48.00005;
    EXPECT_EQ(frame.logical(pose), frame.resting);
    pose.length = 300;
    pose.crossSize = 60;
    const zavorovu::Rect grown = frame.logical(pose);
    EXPECT_GT(grown.w, frame.resting.w);
    EXPECT_GT(grown.h, frame.resting.h);
}

}  // namespace
}  // namespace veskadock
