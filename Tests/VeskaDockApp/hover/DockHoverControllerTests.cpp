/*
 * Drives a DockHoverController in virtual time and compares its poses with layouts computed
 * separately from the same inputs. A move sets the pointer, frames from the animation clock ease
 * the pose towards the layout for it, and holds by menus or text selections stop that until they
 * are released. Callbacks and the recording presentation append to one list, heard, so the tests
 * can check the order across both. Time comes from the scheduler, except where a test sets useNow
 * to choose the exact moment of a step.
 */
#include "VeskaDock/hover/DockHoverController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimDisplays.h"
#include "Platform/sim/SimFrameClock.h"
#include "VeskaDock/docks/DockAnimationClock.h"

namespace veskadock {
namespace {

using zavorovu::MagnifiedStrip;

// Writes into the list it is given rather than one of its own, so its calls appear in sequence
// with the controller's callbacks.
class RecordingPresentation final : public DockHoverPresentation {
public:
    explicit RecordingPresentation(std::vector<std::string>& heard) : heard_(heard) {}
    void prepareHoverPose(const MagnifiedStrip&) override { heard_.push_back("prepare"); }
    void presentHoverPose() override { heard_.push_back("present"); }
    void refreshHoverNames() override { heard_.push_back("names"); }
    // A fixed marker, not a count: a test looks for this 3 in the clock's diagnostics.
    nlohmann::json presentationDiagnostics() const override { return {{"poseCommits", 3}}; }

private:
    std::vector<std::string>& heard_;
};

// A controller on a clock that ticks 120 times a second in virtual time, over a strip of
// five 48 pt icons that magnify to twice their size.
class DockHoverControllerTest : public ::testing::Test {
protected:
    DockHoverControllerTest() {
        displays.addDisplay({.name = "Main", .frame = {0, 0, 1000, 800}, .maximumFramesPerSecond = 60});
        controller.geometryChanged = [this] { heard.push_back("geometry"); };
        controller.posePublished = [this] { heard.push_back("published"); };
        controller.dismissNames = [this] { heard.push_back("dismiss"); };
        controller.closePreviews = [this] { heard.push_back("previews"); };
        // Configured after the callbacks are set, so whatever this reports is cleared and each
        // test starts with an empty list.
        controller.configure(inputs(2), false);
        heard.clear();
    }

    static MagnificationInputs inputs(double scale) {
        MagnificationInputs m;
        m.lengths = {48, 48, 48, 48, 48};
        m.scalable = {true, true, true, true, true};
        m.spacing = 6;
        m.iconSize = 48;
        m.maximumScale = scale;
        m.lengthLimit = std::numeric_limits<double>::infinity();
        return m;
    }
    // The expected pose, worked out without the controller's easing. Only the scale follows the
    // controller; the icon size stays 48, so this does not fit a test that configures another
    // size.
    MagnifiedStrip layout(std::optional<double> pointer) const {
        const MagnificationInputs m = inputs(controller.maximumScale());
        return zavorovu::PreparedDockMagnification(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                   m.lengthLimit)
            .layout(pointer);
    }
    // Frames until the easing ends, at most `limit`; the poses committed on the way.
    std::vector<MagnifiedStrip> runFrames(int limit = 200) {
        // Empty if nothing is easing. Reaching the limit is not reported, so a caller that needs
        // the easing to have ended must check that itself.
        std::vector<MagnifiedStrip> poses;
        for (int i = 0; i < limit && controller.easing(); ++i) {
            scheduler.advance(1.0 / 120);
            poses.push_back(controller.pose());
        }
        return poses;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport(), 50};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimDisplays displays{scheduler, log};
    platform::sim::SimFrameClock frames{scheduler, log};
    // Without a window the clock runs on a timer at 120 frames a second.
    DockAnimationClock clock{
        {.frameClock = &frames, .displays = &displays, .scheduler = &scheduler, .backgroundTest = false, .trace = {}}};
    // The controller reads its time through a lambda: now while useNow is set, the scheduler's
    // uptime otherwise.
    double now = 0;
    bool useNow = false;
    DockHoverController controller{[this] { return useNow ? now : scheduler.uptime(); }, clock};
    std::vector<std::string> heard;
};

// The first step from a still pose covers 1 − (1 + x)·e^(−x) of the way, x = dt / 0.03.
TEST_F(DockHoverControllerTest, TheFirstEasingStepCoversTheCriticallyDampedFraction) {
    // Worked through for 1/120 s: x = 0.00833 / 0.03 = 0.278, e^(−x) = 0.757, and 1 − 1.278 ·
    // 0.757 is about 0.032. Twice the time gives about 0.107, more than three times as far,
    // because the motion starts from a standstill.
    struct Case {
        double dt;
        double fraction;
    };
    for (const Case c : {Case{1.0 / 120, 0.032}, Case{1.0 / 60, 0.107}}) {
        SCOPED_TRACE(c.dt);
        controller.reset();
        ASSERT_FALSE(controller.easing());
        // Fixed before the move, so that the easing starts at 10 and the tick made by hand below
        // sees a step of exactly dt.
        useNow = true;
        now = 10;
        const MagnifiedStrip rest = controller.pose();
        controller.move(0);
        ASSERT_TRUE(controller.easing());
        const MagnifiedStrip target = *controller.target();
        ASSERT_EQ(target, layout(0.0));
        now += c.dt;
        controller.tick();
        const double x = c.dt / DockHoverController::timeConstant;
        const double exact = 1 - (1 + x) * std::exp(-x);
        EXPECT_NEAR(exact, c.fraction, 0.0005);
        const double covered = (controller.pose().crossSize - rest.crossSize) / (target.crossSize - rest.crossSize);
        EXPECT_NEAR(covered, exact, 1e-9);
        // Length and cross size must have covered the same fraction: the whole strip eases by one
        // progress value.
        const double along = (controller.pose().length - rest.length) / (target.length - rest.length);
        EXPECT_NEAR(along, exact, 1e-9);
        useNow = false;
    }
}

TEST_F(DockHoverControllerTest, EasingApproachesTheTargetFrameByFrameAndEndsOnItExactly) {
    const MagnifiedStrip rest = controller.pose();
    controller.move(30);
    const MagnifiedStrip target = layout(30.0);
    const std::vector<MagnifiedStrip> poses = runFrames();
    ASSERT_FALSE(controller.easing()) << "ended";
    // Also keeps the loop below from passing with nothing to compare.
    ASSERT_GT(poses.size(), 5u);
    double previous = rest.crossSize;
    // The last pose is left out because it equals the target and would fail the strict comparison.
    for (std::size_t i = 0; i + 1 < poses.size(); ++i) {
        EXPECT_GE(poses[i].crossSize, previous) << "frame " << i << " moves towards the target";
        EXPECT_LT(poses[i].crossSize, target.crossSize) << "frame " << i << " lies between rest and target";
        EXPECT_LT(poses[i].crossSize - previous, (target.crossSize - rest.crossSize) / 2) << "no jump";
        previous = poses[i].crossSize;
    }
    EXPECT_EQ(controller.pose(), target);
    // Fewer than 48 frames at 120 a second.
    EXPECT_LT(poses.size() / 120.0, 0.4) << "within a fraction of a second";

    // Leaving eases back to rest the same way.
    controller.move(std::nullopt);
    EXPECT_TRUE(controller.easing());
    runFrames();
    EXPECT_EQ(controller.pose(), rest);
    EXPECT_FALSE(controller.keepsNativeCanvas());
}

TEST_F(DockHoverControllerTest, MovesWhileEasingLayOutOncePerFrame) {
    controller.move(0);
    // Counted after the first move, which has already laid out its own target. The 19 moves that
    // follow only replace the pointer, and the next frame lays out once, for the last of them.
    const auto layouts = controller.layoutEvaluations();
    for (double p = 1; p < 20; ++p) controller.move(p);
    EXPECT_EQ(controller.layoutEvaluations(), layouts) << "moves between frames cost nothing";
    scheduler.advance(1.0 / 120);
    EXPECT_EQ(controller.layoutEvaluations(), layouts + 1);
    EXPECT_EQ(*controller.target(), layout(19.0)) << "the newest pointer";
}

TEST_F(DockHoverControllerTest, AMoveToTheCurrentPoseCommitsNothingAndOnlyRefreshesTheNames) {
    RecordingPresentation presentation(heard);
    controller.attach(&presentation);
    controller.move(12);
    // Lets the pose reach the layout for 12 first, so that the second move finds nothing left to
    // change.
    runFrames();
    const auto commits = controller.commits();
    heard.clear();
    controller.move(12);
    EXPECT_EQ(controller.commits(), commits);
    EXPECT_FALSE(controller.easing());
    EXPECT_EQ(heard, std::vector<std::string>{"names"});
    // The presentation is a local that goes before the controller does, so it is detached while it
    // still exists.
    controller.detach(&presentation);
}

TEST_F(DockHoverControllerTest, CommitsGoToThePresentationInOrderOrArePublished) {
    controller.move(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(controller.pointer(), std::nullopt) << "a pointer that is no number is none";
    EXPECT_EQ(controller.pose(), layout(std::nullopt));
    const auto published = controller.posePublications();
    controller.move(0);
    scheduler.advance(1.0 / 120);
    // Without a presentation the pose is published before the geometry callback. With one, as
    // checked below, the geometry callback falls between prepare and present.
    EXPECT_EQ(heard, (std::vector<std::string>{"published", "geometry"}));
    EXPECT_EQ(controller.posePublications(), published + 1);

    RecordingPresentation presentation(heard);
    controller.attach(&presentation);
    heard.clear();
    // The easing from the move to 0 is still under way, so this one frame yields exactly one
    // commit.
    scheduler.advance(1.0 / 120);
    EXPECT_EQ(heard, (std::vector<std::string>{"prepare", "geometry", "present"}));
    EXPECT_EQ(controller.posePublications(), published + 1) << "a presentation takes the commits";
    EXPECT_EQ(clock.diagnosticContext()["usesNativePresentation"], true);
    EXPECT_EQ(clock.diagnosticContext()["nativePresentation"]["poseCommits"], 3);
    RecordingPresentation other(heard);
    controller.detach(&other);
    EXPECT_EQ(controller.presentation(), &presentation) << "only the attached one detaches";
    controller.detach(&presentation);
    EXPECT_EQ(clock.diagnosticContext()["usesNativePresentation"], false);
}

TEST_F(DockHoverControllerTest, ReducedMotionSnapsToEveryPose) {
    controller.configure(inputs(2), true);
    controller.move(40);
    EXPECT_FALSE(controller.easing());
    // No time has been advanced: with reduced motion the move itself puts the pose on its target,
    // and the clock is not needed.
    EXPECT_EQ(controller.pose(), layout(40.0));
    controller.move(std::nullopt);
    EXPECT_EQ(controller.pose(), layout(std::nullopt));
    EXPECT_FALSE(clock.isRunning());
}

TEST_F(DockHoverControllerTest, AContextMenuFreezesThePoseAndResumingEasesOn) {
    const zavorovu::Uuid first = *zavorovu::Uuid::parse("00000000-0000-0000-0000-000000000001");
    const zavorovu::Uuid second = *zavorovu::Uuid::parse("00000000-0000-0000-0000-000000000002");
    controller.move(0);
    // Three frames, enough to leave the resting pose but not to arrive.
    scheduler.advance(3.0 / 120);
    const MagnifiedStrip midway = controller.pose();
    ASSERT_NE(midway, layout(0.0));
    controller.beginContextMenu(first);
    EXPECT_FALSE(controller.easing());
    EXPECT_EQ(heard.back(), "previews");
    // The pose ignores this move but the pointer is remembered: once the menus are gone, the
    // easing ends at the layout for 50, not for 0.
    controller.move(50);
    scheduler.advance(0.5);
    EXPECT_EQ(controller.pose(), midway) << "frozen";

    controller.beginContextMenu(second);
    // Holds are kept per id. Asking to resume has no effect while second is still held; the easing
    // goes on when the last hold ends.
    controller.endContextMenu(first, true);
    EXPECT_FALSE(controller.easing()) << "the other menu still holds";
    controller.endContextMenu(first, true);  // not held any more: nothing
    controller.endContextMenu(second, true);
    EXPECT_TRUE(controller.easing()) << "eases on from where it froze";
    scheduler.advance(1.0 / 120);
    EXPECT_NE(controller.pose(), midway);
    runFrames();
    EXPECT_EQ(controller.pose(), layout(50.0));

    // Without resume the pose stays until the pointer moves; a reset rests anyway.
    controller.beginContextMenu(first);
    controller.endContextMenu(first, false);
    EXPECT_FALSE(controller.easing());
    controller.beginContextMenu(first);
    // The reset puts the pose to rest but leaves the menu's hold in place, unlike a text
    // selection, which a reset ends.
    controller.reset();
    EXPECT_EQ(controller.pose(), layout(std::nullopt));
    controller.move(10);
    EXPECT_FALSE(controller.easing()) << "the menu still holds after the reset";
}

TEST_F(DockHoverControllerTest, ATextSelectionHoldsUntilReleasedOrReset) {
    const zavorovu::Uuid owner = *zavorovu::Uuid::parse("00000000-0000-0000-0000-000000000003");
    controller.setTextSelecting(owner, true);
    controller.move(10);
    EXPECT_FALSE(controller.easing());
    controller.settle();
    EXPECT_EQ(controller.pose(), layout(std::nullopt)) << "settling does nothing while held";
    // The release alone starts the easing, towards the 10 that was set during the hold.
    controller.setTextSelecting(owner, false);
    EXPECT_TRUE(controller.easing());
    controller.setTextSelecting(owner, true);
    controller.reset();
    EXPECT_FALSE(controller.holds()) << "a reset ends the text selections";
    controller.move(10);
    // Settling goes straight to the target without any frames, now that nothing holds.
    controller.settle();
    EXPECT_EQ(controller.pose(), layout(10.0));
}

TEST_F(DockHoverControllerTest, TheNativeCanvasIsKeptWhileEasingOrMagnified) {
    RecordingPresentation presentation(heard);
    EXPECT_FALSE(controller.keepsNativeCanvas()) << "no presentation";
    controller.attach(&presentation);
    EXPECT_FALSE(controller.keepsNativeCanvas()) << "resting, no pointer";
    controller.move(0);
    EXPECT_TRUE(controller.keepsNativeCanvas()) << "easing";
    runFrames();
    EXPECT_TRUE(controller.keepsNativeCanvas()) << "magnified under the pointer";
    // The pointer is still at 0; a scale of 1 alone is enough to give up the canvas once the
    // easing is over.
    controller.configure(inputs(1), false);
    runFrames();
    EXPECT_FALSE(controller.easing());
    EXPECT_FALSE(controller.keepsNativeCanvas()) << "a Dock that does not magnify";
    controller.detach(&presentation);
}

TEST_F(DockHoverControllerTest, ALayoutChangeCommitsTheRestingPoseAndEasesBackIn) {
    controller.move(0);
    runFrames();
    MagnificationInputs bigger = inputs(2);
    bigger.iconSize = 64;
    controller.configure(bigger, false);
    EXPECT_TRUE(controller.easing()) << "back in towards the pointer";
    // Computed here in full because layout() would use an icon size of 48 instead of 64.
    EXPECT_EQ(controller.restingLength(),
              zavorovu::PreparedDockMagnification(bigger.lengths, bigger.scalable, 6, 64, 2, bigger.lengthLimit)
                  .layout(std::nullopt)
                  .length);
    // Works for one configuration only: it skips the easing seen above and is false again
    // afterwards.
    controller.settlesNextConfiguration = true;
    bigger.iconSize = 72;
    controller.configure(bigger, false);
    EXPECT_FALSE(controller.easing()) << "settled at once";
    EXPECT_FALSE(controller.settlesNextConfiguration);
}

}  // namespace
}  // namespace veskadock
