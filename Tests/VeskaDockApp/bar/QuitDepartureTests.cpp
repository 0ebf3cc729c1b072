/*
 * Drives a QuitDeparture by hand, with no window, timer or real application. A harness builds a
 * three-entry strip, answers the hooks the departure reads its surroundings from, and records what
 * it draws, logs, freezes and settles. Time is a plain number, and a frame runs when a test calls
 * the stored block, so a test sets the clock first and then runs the frame. The tests follow a
 * departure from its refusals through its curves and drawn frames to its endings: the time limit,
 * the entry leaving the strip, or an explicit stop.
 */
#include "VeskaDock/bar/QuitDeparture.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/runtime/FakeApplication.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::ItemKind;
using zavorovu::MagnifiedStrip;

// Stands in for the display's frame link. Cancelling just sets a flag and leaves the block in
// place, so a test can still ask afterwards whether the link was cancelled.
struct Frames final : platform::Cancellable::Target {
    std::function<void()> block;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
    bool isPending() const override { return !cancelled; }
};

// The hooks capture this, so a harness must stay where it was built and not be copied or moved.
// The departure is built on a reference to the strip, which is why strip is declared before it:
// members are destroyed in reverse order, so the strip outlives the departure.
struct Harness {
    std::unique_ptr<StripModel> strip;
    std::unique_ptr<QuitDeparture> departure;
    DockStripInput input;
    QuitDeparture::Facts facts;
    std::vector<std::string> log;
    std::vector<bool> freezes;
    std::vector<bool> settles;
    double now = 0;
    std::optional<double> pointer;
    double maximumScale = 1;
    MagnifiedStrip hoverPose;
    bool closed = false;
    bool previewRunning = false;
    std::shared_ptr<Frames> frames;
    std::vector<zavorovu::Rect> panelFrames;
    std::vector<MagnifiedStrip> presented;
    int restored = 0;

    Harness() {
        strip = std::make_unique<StripModel>(StripHooks{});
        std::vector<DockRenderedItem> entries;
        // Entries 1 and 2 are running applications with pids 41 and 42, each bound to its
        // instance. Entry 3 is a file with no application, so no pid leads to it.
        for (int n : {1, 2, 3}) {
            auto entry = stripEntry(n, n == 3 ? ItemKind::file : ItemKind::app);
            if (n != 3) {
                entry.app = fakeApplication(40 + n, "/apps/" + std::to_string(n) + ".desktop");
                entry.instanceBound = true;
            }
            entries.push_back(std::move(entry));
        }
        input = stripInput(std::move(entries));
        input.screenFrame = zavorovu::Rect{0, 0, 1920, 1080};
        // The strip has to hold its cells before a departure begins, and the pose on screen starts
        // out as the resting one, with no magnification.
        update();
        hoverPose = restingPose(input);

        QuitDeparture::Hooks hooks;
        hooks.now = [this] { return now; };
        hooks.log = [this](const ActivationLogMessage& line) { log.push_back(line.text()); };
        hooks.facts = [this] { return facts; };
        // The items come from the strip's cells but the dock settings and the fit come from input.
        // A test that edits input.dock is therefore seen at once, while one that edits the items
        // must call update() first.
        hooks.layout = [this]() -> std::optional<BarRestingLayout::Inputs> {
            BarRestingLayout::Inputs in;
            in.dock = input.dock;
            in.screen = DockBarRules::Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
            for (const auto& cell : strip->cells()) in.items.push_back(cell->entry.item);
            in.fit = input.fit;
            return in;
        };
        hooks.hover.pose = [this] { return hoverPose; };
        hooks.hover.maximumScale = [this] { return maximumScale; };
        hooks.hover.pointer = [this] { return pointer; };
        hooks.hover.animating = [] { return false; };
        hooks.hover.freeze = [this](bool frozen) { freezes.push_back(frozen); };
        hooks.hover.settle = [this](bool snap) { settles.push_back(snap); };
        hooks.startFrames = [this](std::function<void()> block) {
            frames = std::make_shared<Frames>();
            frames->block = std::move(block);
            // The handle holds a weak pointer, so the harness alone owns the frames and can still
            // read the cancelled flag after the departure has dropped its handle.
            return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(frames));
        };
        hooks.present = [this](double, const MagnifiedStrip& pose) { presented.push_back(pose); };
        hooks.setHoverContentFrame = [this](const zavorovu::Rect& frame) { panelFrames.push_back(frame); };
        hooks.restoreRequestedFrame = [this] { ++restored; };
        hooks.resizePreviewRunning = [this] { return previewRunning; };
        hooks.closed = [this] { return closed; };
        departure = std::make_unique<QuitDeparture>(*strip, std::move(hooks));
    }

    void update() { strip->update(contents(input), restingPose(input)); }
    // Runs one frame at the given time. Departures here begin while now is 0, so clock time and
    // elapsed time are the same number. The assertion also makes the call a check that the
    // departure had not cancelled its link before this frame.
    void frameAt(double elapsed) {
        now = elapsed;
        ASSERT_TRUE(frames && !frames->cancelled);
        frames->block();
    }
};

// Each case spoils one condition on a fresh harness, so the reason can come from nothing else. The
// whole log is compared, which means one refusal writes exactly one line, such as "quit-skip
// pid=41 reason=busy".
TEST(QuitDeparture, RefusalsAreLoggedWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> set;
        const char* reason;
    } cases[] = {
        {"preview", [](Harness& h) { h.previewRunning = true; }, "busy"},
        {"override", [](Harness& h) { h.strip->resizePreview = StripModel::ResizePreview{}; }, "busy"},
        {"hidden view", [](Harness& h) { h.facts.viewHidden = true; }, "not-shown"},
        {"no panel", [](Harness& h) { h.facts.panel = false; }, "not-shown"},
        {"background", [](Harness& h) { h.facts.backgroundTest = true; }, "not-shown"},
        {"icon size", [](Harness& h) { h.facts.iconResizing = true; }, "editing"},
        {"edited", [](Harness& h) { h.facts.explicitEditing = true; }, "editing"},
        {"collapsible", [](Harness& h) { h.input.dock.behavior.collapse = true; }, "editing"},
        {"panel hidden", [](Harness& h) { h.facts.panelVisible = false; }, "hidden"},
        {"clipped", [](Harness& h) { h.facts.surfaceClipped = true; }, "hidden"},
        {"auto-hidden",
         [](Harness& h) {
             // Both settings matter here: the bar hides itself and is not revealed at the moment.
             h.input.dock.behavior.autoHide = true;
             h.facts.revealed = false;
         },
         "hidden"},
        {"menu", [](Harness& h) { h.facts.contextMenus = 1; }, "menu-open"},
        {"full width", [](Harness& h) { h.input.dock.style.fullWidth = true; }, "layout"},
        {"floating", [](Harness& h) { h.input.dock.placement.edge = zavorovu::Edge::floating; }, "layout"},
        {"scaled",
         [](Harness& h) {
             zavorovu::DockContentFit fit;
             fit.style = h.input.dock.style;
             fit.scale = 0.8;
             h.input.fit = fit;
             // The fit was changed after construction, so the strip is laid out again with it.
             h.update();
         },
         "layout"},
    };
    for (const auto& c : cases) {
        Harness h;
        c.set(h);
        EXPECT_FALSE(h.departure->begin(41)) << c.name;
        EXPECT_EQ(h.log, std::vector<std::string>{std::string("quit-skip pid=41 reason=") + c.reason}) << c.name;
        EXPECT_FALSE(h.departure->running()) << c.name;
    }
}

// These refusals leave no line in the log, unlike those above: there is no entry to take away, or
// the bar is closed.
TEST(QuitDeparture, OnlyAnInstanceBoundApplicationEntryDeparts) {
    Harness h;
    EXPECT_FALSE(h.departure->begin(99));
    h.input.items[0].instanceBound = false;
    h.update();
    EXPECT_FALSE(h.departure->begin(41));
    // Entry 2 is still bound to pid 42, so closing is the one thing that can refuse it.
    h.closed = true;
    EXPECT_FALSE(h.departure->begin(42));
    EXPECT_TRUE(h.log.empty());
}

// The clock stays at 0, so the first departure cannot have ended when the second is asked for. Its
// own start lines are in the log already, hence the look at the last line only.
TEST(QuitDeparture, ASecondQuitWhileOneRunsIsBusy) {
    Harness h;
    ASSERT_TRUE(h.departure->begin(41));
    EXPECT_FALSE(h.departure->begin(42));
    EXPECT_EQ(h.log.back(), "quit-skip pid=42 reason=busy");
}

TEST(QuitDeparture, StartLogsTheMagnificationAndFreezesTheHover) {
    Harness h;
    h.pointer = 12.34;
    // The icon is magnified on screen while the maximumScale hook still answers 1, so the logged
    // max=1.50 cannot come from that hook alone. The pointer 12.34 is logged with one decimal as
    // 12.3.
    h.hoverPose.items[0].scale = 1.5;
    ASSERT_TRUE(h.departure->begin(41));
    const std::string id = h.strip->cells()[0]->entry.id;
    EXPECT_EQ(h.log, (std::vector<std::string>{
                         "quit-magnification pid=41 icon=1.50 max=1.50 pointer=12.3 animating=no",
                         "quit-start pid=41 tile=" + id,
                     }));
    EXPECT_EQ(h.freezes, std::vector<bool>{true});
    ASSERT_TRUE(h.strip->departure);
    EXPECT_EQ(h.strip->departure->id, id);
    // The departure remembers the scale the icon had on screen, so that it shrinks from 1.5 and
    // does not jump to 1 first.
    EXPECT_DOUBLE_EQ(h.strip->departure->start, 1.5);
}

TEST(QuitDeparture, TheCurvesReachNothingOnTime) {
    struct Case {
        double t, presence, scale, opacity, dot;
    } cases[] = {
        {0, 1, 1, 1, 1},
        {0.31, 0.16984, 0, 1 - 0.31 / 0.32, 1 - 0.31 / 0.38},
        {0.32, 0.14307, 0, 0, 1 - 0.32 / 0.38},
        {0.38, 0.02549, 0, 0, 0},
        {0.42, 0, 0, 0, 0},
        {1.0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto f = QuitDeparture::factors(c.t);
        // The expected presences are rounded to five decimals, so they get a wider tolerance than
        // the exact values below.
        EXPECT_NEAR(f.presence, c.presence, 0.0001) << c.t;
        EXPECT_NEAR(f.scale, c.scale, 1e-9) << c.t;
        EXPECT_NEAR(f.opacity, c.opacity, 1e-9) << c.t;
        EXPECT_NEAR(f.dot, c.dot, 1e-9) << c.t;
    }
    // The share of the old on-screen pose starts whole and drops below 0.0005 between 0.3 and 0.35
    // s, before the gap has closed at 0.42.
    EXPECT_DOUBLE_EQ(QuitDeparture::handOverFraction(0), 1);
    EXPECT_LT(QuitDeparture::handOverFraction(0.35), 0.0005);
    EXPECT_GT(QuitDeparture::handOverFraction(0.3), 0.0005);
}

TEST(QuitDeparture, TheFramesDrawTheFactorsAndCloseTheGap) {
    Harness h;
    ASSERT_TRUE(h.departure->begin(41));
    // No frame has run yet: begin() itself presents a first pose and sets a first panel frame, and
    // these are the full-size references.
    const double full = h.presented.front().length;
    const zavorovu::Rect firstFrame = h.panelFrames.front();
    h.frameAt(0.31);
    EXPECT_DOUBLE_EQ(h.strip->departure->scale, 0);
    EXPECT_GT(h.strip->departure->dot, 0);
    h.frameAt(0.38);
    EXPECT_DOUBLE_EQ(h.strip->departure->opacity, 0);
    EXPECT_DOUBLE_EQ(h.strip->departure->dot, 0);
    // Nothing of the icon is visible at 0.38, but about 2.5% of its presence is left, so the gap
    // has not closed and the end is not drawn.
    EXPECT_FALSE(h.departure->drewEnd());
    h.frameAt(0.42);
    EXPECT_TRUE(h.departure->drewEnd());
    // The icon and its spacing are gone from the strip and from the panel.
    const double gone = 48 + h.input.dock.style.spacing;
    EXPECT_NEAR(h.presented.back().length, full - gone, 1e-6);
    EXPECT_NEAR(h.panelFrames.back().w, firstFrame.w - gone, 1e-6);
    const auto draws = h.presented.size();
    h.frameAt(0.9);
    EXPECT_EQ(h.presented.size(), draws);  // the end is drawn; the link waits
}

TEST(QuitDeparture, TheFirstFrameShowsThePoseOnScreen) {
    Harness h;
    h.maximumScale = 2;
    h.pointer = 0;
    // On screen: the pose of an earlier pointer position.
    const auto prepared = zavorovu::PreparedDockMagnification(h.input.lengths(), h.input.scalable(),
                                                              h.input.dock.style.spacing, 48, 2, 1e9);
    // The pose on screen belongs to position -40 while the pointer hook already says 0. A
    // departure that computed its first pose from the pointer would make the icons jump.
    h.hoverPose = prepared.layout(-40);
    ASSERT_TRUE(h.departure->begin(41));
    ASSERT_EQ(h.presented.front().items.size(), h.hoverPose.items.size());
    for (std::size_t i = 0; i < h.hoverPose.items.size(); ++i) {
        EXPECT_NEAR(h.presented.front().items[i].center, h.hoverPose.items[i].center, 1e-9) << i;
        EXPECT_NEAR(h.presented.front().items[i].scale, h.hoverPose.items[i].scale, 1e-9) << i;
    }
    // A quarter of the way through, the pose is kept to show below that the change is gradual.
    h.frameAt(0.1);
    const auto mid = h.presented.back();
    h.frameAt(0.42);
    // Once the hand-over has died away the pose is the departure's own.
    const auto own = BarRestingLayout::departureStrip(h.input.lengths(), h.input.scalable(), h.input.dock.style.spacing,
                                                      48, {{0, 0}}, 2, 0.0)
                         .first;
    // The tolerance is 1e-3 here, against 1e-9 for the first frame, because the old pose fades out
    // and is not cut off.
    for (std::size_t i = 0; i < own.items.size(); ++i)
        EXPECT_NEAR(h.presented.back().items[i].center, own.items[i].center, 1e-3) << i;
    EXPECT_NE(mid.items[1].center, own.items[1].center);
}

// The entry never leaves the strip, as when an application does not quit after all. At 0.5 s the
// curves are over but the departure still waits; 1.51 s is past its limit and it gives up.
TEST(QuitDeparture, TheStopAtTheLimitRestoresAndUnfreezes) {
    Harness h;
    ASSERT_TRUE(h.departure->begin(41));
    h.frameAt(0.5);
    h.frameAt(1.51);
    EXPECT_FALSE(h.departure->running());
    EXPECT_TRUE(h.frames->cancelled);
    EXPECT_EQ(h.log.back(), "quit-end remaining=true");
    EXPECT_FALSE(h.strip->departure);
    EXPECT_FALSE(h.strip->resizePreview);
    // Every freeze needs its release, or the hover would stay frozen after the departure.
    EXPECT_EQ(h.freezes, (std::vector<bool>{true, false}));
    // The settle flag is false when the entry remained and true when it left, as the next test
    // shows; the requested frame is restored only in this case.
    EXPECT_EQ(h.settles, std::vector<bool>{false});
    EXPECT_EQ(h.restored, 1);
    // Back to the unmagnified resting layout with every icon.
    EXPECT_NEAR(h.presented.back().length, h.presented.front().length, 1e-6);
}

TEST(QuitDeparture, TheEntryLeavingEndsTheDeparture) {
    Harness h;
    ASSERT_TRUE(h.departure->begin(41));
    h.input.items.erase(h.input.items.begin());
    h.update();
    // The entry has gone and the curves ended at 0.42, so this frame can finish the departure
    // without waiting for the limit.
    h.frameAt(0.46);
    EXPECT_FALSE(h.departure->running());
    EXPECT_EQ(h.log.back(), "quit-end remaining=false");
    EXPECT_EQ(h.settles, std::vector<bool>{true});
    EXPECT_EQ(h.restored, 0);
}

// Stopping midway must cancel the frames and release the hover. A second stop must not release it
// again, so the count stays at two.
TEST(QuitDeparture, ClosingStopsItAndReleasesTheFreeze) {
    Harness h;
    ASSERT_TRUE(h.departure->begin(41));
    h.departure->stop();
    EXPECT_EQ(h.freezes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h.frames->cancelled);
    h.departure->stop();  // nothing more
    EXPECT_EQ(h.freezes.size(), 2u);
}

}  // namespace
}  // namespace veskadock
