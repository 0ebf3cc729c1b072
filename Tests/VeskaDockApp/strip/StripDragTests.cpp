/*
 * Tests how the strip makes room for a dragged item or for files, and where a drop would land.
 * Moving the pointer picks an insertion slot, the slot sets a target offset per icon, and a frame
 * clock eases the current offsets toward those targets. After a drag ends, the preview is kept
 * until a timer fires or a new order arrives. Time moves only when a test advances the scheduler
 * or ticks the frames, so the stages can be checked one by one.
 */
#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimFrameClock.h"
#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::ItemKind;

// A strip with simulated time and frames. The hooks hold this fixture's address, so it has to stay
// where it was built.
struct Drag {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimFrameClock frames{scheduler, log};
    bool reduce = false, hidden = false;
    int layouts = 0;
    std::unique_ptr<StripModel> strip;
    DockStripInput input;

    explicit Drag(std::vector<DockRenderedItem> items) {
        StripHooks hooks;
        hooks.needsLayout = [this] { ++layouts; };
        hooks.after = [this](double seconds, std::function<void()> work) {
            return scheduler.after(seconds, std::move(work));
        };
        // Frames run on display 0 at 60 per second, the rate the running clock is checked against.
        hooks.startFrames = [this](std::function<void()> frame) {
            return frames.start(0, 60, [frame](const platform::DisplayFrame&) { frame(); });
        };
        hooks.reduceMotion = [this] { return reduce; };
        hooks.hidden = [this] { return hidden; };
        hooks.hasWindow = [] { return true; };
        hooks.screenToStrip = [](zavorovu::Point p) { return std::optional<StripPoint>({p.x, 48 - p.y}); };
        // Cell i is reported at 48 * i regardless of its offset, so with all icons at rest the
        // centres are 24, 72, 120 and so on; the slots expected below follow from them.
        hooks.cellScreenRect = [this](const StripCell& cell) -> std::optional<zavorovu::Rect> {
            for (std::size_t i = 0; i < strip->cells().size(); ++i)
                if (strip->cells()[i].get() == &cell) return zavorovu::Rect{48.0 * double(i), 0, 48, 48};
            return std::nullopt;
        };
        strip = std::make_unique<StripModel>(std::move(hooks));
        input = stripInput(std::move(items));
        // Without spacing, neighbouring icons are exactly 48 points apart.
        input.dock.style.spacing = 0;
        for (const auto& entry : input.items) input.dock.items.push_back(entry.item);
        strip->update(contents(input), restingPose(input));
        strip->bounds = {0, 0, 48.0 * double(input.items.size()), 48};
    }
    std::string id(int i) const { return strip->cells()[i]->entry.id; }
    // Where an icon stands now, as against target, which is where it is heading. An icon missing
    // from the map has not moved and counts as 0.
    double offset(int i) const {
        const auto found = strip->dragOffsets.find(id(i));
        return found == strip->dragOffsets.end() ? 0 : found->second;
    }
    double target(int i) const {
        const auto found = strip->dragTargets.find(id(i));
        return found == strip->dragTargets.end() ? 0 : found->second;
    }
    // A point along the strip, measured from its start.
    zavorovu::Point along(double x) const { return {x, 24}; }
    // Ticks until the clock stops and returns the number of ticks, with a limit of 1000 so that an
    // ease that does not settle cannot hang the test.
    int settle() {
        int ticks = 0;
        while (frames.runningCount() > 0 && ticks < 1000) ticks += frames.tickAll();
        return ticks;
    }
};

std::vector<DockRenderedItem> files(int count) {
    std::vector<DockRenderedItem> result;
    for (int n = 1; n <= count; ++n) result.push_back(stripEntry(n));
    return result;
}

TEST(StripDrag, OverItsOwnPlaceNothingMoves) {
    Drag d(files(4));
    d.strip->beginDragPreview(d.id(1));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(1));
    EXPECT_TRUE(d.strip->dragTargets.empty());
    // Without the dragged icon the centres are 24, 120 and 168. The pointer at 70 has passed one
    // of them, which is slot 1, the icon's own place.
    d.strip->moveDragPreview(d.along(70));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(1)) << "between the first and the third icon";
    EXPECT_TRUE(d.strip->dragTargets.empty());
}

TEST(StripDrag, TheOthersEaseAsideOnTheFrameClock) {
    Drag d(files(4));
    d.strip->beginDragPreview(d.id(1));
    // At 190 the pointer is past all three other centres, giving slot 3. The two icons after the
    // hole must each move back by one pitch.
    d.strip->moveDragPreview(d.along(190));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(3));
    EXPECT_EQ(d.target(0), 0);
    EXPECT_EQ(d.target(2), -48) << "closing the dragged icon's hole";
    EXPECT_EQ(d.target(3), -48);
    EXPECT_EQ(d.frames.running(0), std::vector<int>{60});
    const int before = d.layouts;
    d.frames.tickAll();
    // Each frame covers 0.28 of what is left, so 48 * 0.72^n points remain after n frames. That
    // falls below 0.4 near the 15th frame, between the bounds checked below.
    EXPECT_DOUBLE_EQ(d.offset(2), -48 * 0.28);
    EXPECT_GT(d.layouts, before) << "each frame lays the cells out again";
    const int ticks = d.settle();
    EXPECT_GT(ticks, 5);
    EXPECT_LT(ticks, 30);
    EXPECT_EQ(d.offset(2), -48) << "the last step snaps within 0.4 points";
    EXPECT_EQ(d.frames.runningCount(), 0u) << "the clock stops once settled";
}

TEST(StripDrag, DraggingTheLastItemToTheFront) {
    Drag d(files(4));
    d.strip->beginDragPreview(d.id(3));
    EXPECT_TRUE(d.strip->dragTargets.empty());
    d.strip->moveDragPreview(d.along(1));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(0));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.target(i), 48) << i;
    // With the targets added, the centres are 72, 120 and 168. The pointer at 50 is past the first
    // icon's resting centre, 24, but short of 72, so the slot holds; this keeps icons from
    // swapping back and forth under the pointer. At 100 it has passed 72 and the slot becomes 1.
    d.strip->moveDragPreview(d.along(50));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(0)) << "positions count with their targets";
    d.strip->moveDragPreview(d.along(100));
    EXPECT_EQ(d.strip->dragInsertion, std::optional(1));
    EXPECT_EQ(d.target(0), 0);
    EXPECT_EQ(d.target(1), 48);
}

TEST(StripDrag, ReducedMotionJumpsInOneFrame) {
    Drag d(files(3));
    d.reduce = true;
    d.strip->beginDragPreview(d.id(0));
    d.strip->moveDragPreview(d.along(140));
    // The targets are still reached through the frame clock, in a single tick.
    EXPECT_EQ(d.settle(), 1);
    EXPECT_EQ(d.offset(1), -48);
}

TEST(StripDrag, ThePreviewClearsAfterTheDragEnds) {
    Drag d(files(3));
    d.strip->endDragPreview();
    EXPECT_FALSE(d.strip->dragOrderAtEnd) << "no drag, nothing to end";
    d.strip->beginDragPreview(d.id(0));
    d.strip->moveDragPreview(d.along(140));
    d.settle();
    d.strip->endDragPreview();
    // The order kept is the strip's own, without the drop applied, so that an update bringing
    // another order can be told apart.
    EXPECT_EQ(d.strip->dragOrderAtEnd, (std::vector<std::string>{d.id(0), d.id(1), d.id(2)}));
    d.scheduler.advance(0.4);
    d.strip->beginDragPreview(d.id(0));
    EXPECT_FALSE(d.strip->dragClearPending()) << "a new drag cancels the pending clear";
    EXPECT_EQ(d.offset(1), -48) << "and keeps the offsets";
    d.strip->endDragPreview();
    // The delay starts afresh with the second end: had the first timer survived, it would have
    // fired by now. Still present at 0.44 seconds and gone at 0.46, the preview lasts about 0.45.
    d.scheduler.advance(0.44);
    EXPECT_TRUE(d.strip->dragEntryID);
    const int before = d.layouts;
    d.scheduler.advance(0.02);
    EXPECT_FALSE(d.strip->dragEntryID);
    EXPECT_TRUE(d.strip->dragOffsets.empty());
    EXPECT_FALSE(d.strip->dragOrderAtEnd);
    EXPECT_GT(d.layouts, before);

    // A new order arriving clears at once.
    d.strip->beginDragPreview(d.id(0));
    d.strip->endDragPreview();
    DockStripInput moved = d.input;
    std::swap(moved.items[0], moved.items[1]);
    // No time is advanced here. The swapped order differs from the one kept at the end of the
    // drag, so the update itself clears the preview and drops its timer.
    d.strip->update(contents(moved), restingPose(moved));
    EXPECT_FALSE(d.strip->dragEntryID);
    EXPECT_FALSE(d.strip->dragClearPending());
}

TEST(StripDrag, ThePitch) {
    Drag d(files(3));
    EXPECT_EQ(d.strip->dragPitch(0), 48);
    EXPECT_EQ(d.strip->dragPitch(2), 48) << "the last uses the gap before it";
    EXPECT_EQ(d.strip->dragPitch(5), 48) << "outside the pose: the icon size";
    zavorovu::MagnifiedStrip single;
    single.items = {{0, 60, 1.25}};
    // With one item there is no neighbour to measure a distance to.
    d.strip->currentPose = single;
    EXPECT_EQ(d.strip->dragPitch(0), 60) << "a single item: its length";
    StripModel empty(StripHooks{});
    EXPECT_EQ(empty.dragPitch(0), 48) << "no pose geometry";
}

TEST(StripDrag, AFileDragGap) {
    Drag d(files(3));
    d.strip->showFileInsertion(std::nullopt);
    EXPECT_EQ(d.frames.runningCount(), 0u) << "no gap shown: nothing to ease back";
    // A file gap adds room instead of closing a hole, so the icons from the slot onward move
    // forward by the gap's length.
    d.strip->showFileInsertion(1);
    EXPECT_EQ(d.strip->fileGapLength(), 48);
    EXPECT_EQ(d.target(0), 0) << "the icons before the gap keep their place";
    EXPECT_EQ(d.target(1), 48);
    EXPECT_EQ(d.target(2), 48);
    d.settle();
    d.strip->showFileInsertion(std::nullopt);
    // The targets go at once, but the offsets stay until they have eased to 0. Dropping both
    // together would make the icons jump.
    EXPECT_TRUE(d.strip->dragTargets.empty());
    d.settle();
    EXPECT_TRUE(d.strip->dragOffsets.empty()) << "the icons eased back";

    d.strip->showFileInsertion(2);
    // The two previews set the same offsets, so only one may run at a time, and the item drag
    // wins.
    d.strip->beginDragPreview(d.id(0));
    EXPECT_FALSE(d.strip->fileDragInsertion) << "an item drag removes the gap";
    d.strip->showFileInsertion(1);
    EXPECT_FALSE(d.strip->fileDragInsertion) << "and ignores file gaps while it runs";
}

// Five cells laid out by hand across 240 points: file manager, application, divider, file and
// Trash. The icon fills each cell, so the centres are 24, 72, 120, 168 and 216.
struct Laid : Drag {
    Laid()
        : Drag({stripEntry(1, ItemKind::finder), stripEntry(2, ItemKind::app), stripEntry(3, ItemKind::divider),
                stripEntry(4, ItemKind::file), stripEntry(5, ItemKind::trash)}) {
        strip->directPresentation = true;
        strip->presentedScreenFrame = zavorovu::Rect{0, 0, 240, 48};
        for (std::size_t i = 0; i < strip->cells().size(); ++i) {
            strip->cells()[i]->presentedRect = {48.0 * double(i), 0, 48, 48};
            strip->cells()[i]->calibratedRect = {0, 0, 48, 48};
            strip->cells()[i]->baseSize = {48, 48};
        }
    }
};

TEST(StripDrag, WhereDroppedFilesGo) {
    Laid d;
    using Insertion = std::optional<zavorovu::DockDropInsertion>;
    // Slots count from 0 and entries from 1, so slot 1 lies before entry 2.
    const auto at = [](int index, int before) { return Insertion({index, numbered(before)}); };
    EXPECT_EQ(d.strip->fileInsertion({10, 20}, true), at(1, 2)) << "applications go after a leading file manager";
    // Past the centre at 72, so the slot is the one before the divider. Applications may go up to
    // the divider's centre at 120; files start beyond it and end at the Trash's centre, 216.
    EXPECT_EQ(d.strip->fileInsertion({80, 20}, true), at(2, 3));
    EXPECT_EQ(d.strip->fileInsertion({150, 20}, true), std::nullopt) << "past the applications";
    EXPECT_EQ(d.strip->fileInsertion({100, 20}, false), std::nullopt)
        << "before the centre of the item just below the files";
    EXPECT_EQ(d.strip->fileInsertion({130, 20}, false), at(3, 4));
    EXPECT_EQ(d.strip->fileInsertion({200, 20}, false), at(4, 5));
    EXPECT_EQ(d.strip->fileInsertion({230, 20}, false), std::nullopt) << "past the Trash";

    // The gap moves the icons, not the slots.
    d.strip->cells()[3]->presentedRect.x += 24;
    // The offset is taken off the presented position again: 192 - 24 gives back the resting
    // centre, 168.
    d.strip->dragOffsets[d.id(3)] = 24;
    EXPECT_EQ(d.strip->fileInsertion({130, 20}, false), at(3, 4));

    // One cell without a usable frame voids the whole answer, even though the pointer is nowhere
    // near it.
    d.strip->cells()[4]->presentedRect.w = 0;
    d.strip->cells()[4]->baseSize = {0, 0};
    EXPECT_EQ(d.strip->fileInsertion({130, 20}, false), std::nullopt) << "a cell without a frame";
    d.hidden = true;
    EXPECT_EQ(d.strip->fileInsertion({130, 20}, false), std::nullopt);
}

// The bar grows by the gap and stays centred, so its leading edge moves back by half the
// gap: a pointer that stays where the gap opened keeps the same slot.
TEST(StripDrag, AGrownBarKeepsTheSlotUnderAPointerThatStays) {
    Laid d;
    using Insertion = std::optional<zavorovu::DockDropInsertion>;
    const Insertion beforeTrash({4, numbered(5)});
    ASSERT_EQ(d.strip->fileInsertion({200, 20}, false), beforeTrash);
    d.strip->showFileInsertion(4);
    // The gap of 48 widens the bar from 240 to 288 and moves its start back by 24. Judged there,
    // the Trash's resting centre would be at 216 - 24 = 192, and the pointer at 200 would fall
    // past it. Allowing for the shift puts the centre back at 216 and keeps slot 4.
    d.strip->presentedScreenFrame->x -= 24;
    d.strip->presentedScreenFrame->w += 48;
    d.strip->cells()[4]->presentedRect.x += 48;
    d.strip->dragOffsets[d.id(4)] = 48;
    EXPECT_EQ(d.strip->fileInsertion({200, 20}, false), beforeTrash);
    EXPECT_EQ(d.strip->fileInsertion({130, 20}, false), Insertion({3, numbered(4)}));
    // Closed, the gap leaves no memory of where the bar stood: it is judged where it stands.
    d.strip->showFileInsertion(std::nullopt);
    // The bar's frame is left at -24 on purpose. With the gap closed the Trash's centre really is
    // at 192, so 200 is past it and 180 is before it.
    d.strip->dragOffsets.clear();
    d.strip->cells()[4]->presentedRect.x -= 48;
    EXPECT_EQ(d.strip->fileInsertion({200, 20}, false), std::nullopt) << "past the Trash";
    EXPECT_EQ(d.strip->fileInsertion({180, 20}, false), beforeTrash);
}

TEST(StripDrag, WhereADirectDropLands) {
    Laid d;
    // The answer is the entry to insert before, and no value stands for the end. At x = 10 the
    // pointer is ahead of the first centre, yet the drop goes after the file manager.
    EXPECT_EQ(d.strip->directDropTarget({10, 20}), numbered(2)) << "never before the file manager";
    EXPECT_EQ(d.strip->directDropTarget({60, 20}), numbered(2));
    EXPECT_EQ(d.strip->directDropTarget({170, 20}), numbered(5));
    EXPECT_EQ(d.strip->directDropTarget({500, 20}), numbered(5)) << "past the last icon: before a trailing Trash";

    Drag plain(files(2));
    EXPECT_EQ(plain.strip->directDropTarget({500, 20}), std::nullopt) << "no Trash at the end";
    plain.strip->beginDragPreview(plain.id(0));
    // The dragged item is left out of the count. Only entry 2 remains, centred at 72: x = 1 is
    // before it and x = 90 is after it.
    EXPECT_EQ(plain.strip->directDropTarget({1, 20}), numbered(2)) << "the k-th of the others";
    EXPECT_EQ(plain.strip->directDropTarget({90, 20}), std::nullopt) << "after the last of the others";

    auto resolve = std::make_unique<Drag>(files(2));
    const auto resolver = resolve->strip->directDropTargetResolver();
    EXPECT_EQ(resolver({1, 20}), numbered(1));
    // Only the strip is destroyed, while the resolver lives on. It must not own the strip or rely
    // on it still being there, since a drop can be resolved later.
    resolve->strip.reset();
    EXPECT_EQ(resolver({1, 20}), std::nullopt) << "nothing once the strip is gone";
}

}  // namespace
}  // namespace veskadock
