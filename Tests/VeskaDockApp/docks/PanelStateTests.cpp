/*
 * Checks when the Dock reveals, tucks, expands and collapses, and which interactions hold it open
 * or are refused. PanelState gets pointer and interaction calls together with the current config,
 * schedules delayed transitions on a manual scheduler and reports outwards through hooks and its
 * refresh callback. The fixture turns the hooks into a list of words, so a test can compare both
 * what was called and in which order. The table tests build their own clock and state for each
 * case, so no pending transition carries over from one to the next.
 */
#include "VeskaDock/docks/PanelState.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;

DockConfig autoHiding(double revealDelay = 0.15, double hideDelay = 0.5) {
    DockConfig config;
    config.behavior.autoHide = true;
    config.behavior.revealDelay = revealDelay;
    config.behavior.hideDelay = hideDelay;
    return config;
}

class PanelStateTest : public ::testing::Test {
protected:
    PanelStateTest() {
        // Set in the constructor body, when the refreshes member already exists. Each refresh is
        // stored with its time, which is how a test sees when a delayed transition took effect.
        state.refresh = [this] { refreshes.push_back(Sample{scheduler.uptime(), state.revealed(), state.expanded()}); };
        state.setPanelVisible(true);
    }

    // Each hook adds one entry to a single list, so the order between different hooks can be
    // compared too.
    PanelState::Hooks hooks() {
        return {.resetHover = [this] { heard.push_back("reset hover"); },
                .closeNames = [this] { heard.push_back("close names"); },
                .dismissNames = [this] { heard.push_back("dismiss names"); },
                .holdMagnification = [this](PanelState::Token) { heard.push_back("hold magnification"); },
                .releaseMagnification =
                    [this](PanelState::Token, bool resume) {
                        // The flag gets its own wording because the two ways out differ: ending a
                        // menu resumes the magnification, cancelling it does not.
                        heard.push_back(resume ? "release magnification, resume" : "release magnification");
                    },
                .clearInvertMagnification = [this] { heard.push_back("clear invert"); },
                .refreshPointer = [this] { heard.push_back("refresh pointer"); },
                .clearFileDropHover = [this] { heard.push_back("clear drop hover"); },
                .withdrawGrip = [this] { heard.push_back("withdraw grip"); },
                .log = [this](const ActivationLogMessage& line) { logged.push_back(line.text()); },
                .mouseLocation =
                    [] {
                        // A fixed point, which the log line for tucking has to repeat.
                        return zavorovu::Point{12, 3};
                    }};
    }

    struct Sample {
        double time = 0;
        bool revealed = false;
        bool expanded = false;
    };

    // The scheduler and both lists stand before the state, whose constructor takes the scheduler
    // and the hooks that fill the lists.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> heard;
    std::vector<std::string> logged;
    PanelState state{scheduler, hooks()};
    std::vector<Sample> refreshes;
};

TEST_F(PanelStateTest, RevealAndHideTiming) {
    struct Step {
        // Seconds from the start of the case, not from the step before, so the steps of a case
        // must be in ascending order.
        double at;
        std::function<void(PanelState&, const DockConfig&)> act;
    };
    // The optional delay takes the place of the reveal delay from the config; without one the
    // config decides.
    const auto enter = [](std::optional<double> delay = std::nullopt) {
        return [delay](PanelState& state, const DockConfig& config) { state.hover(true, config, delay); };
    };
    const auto leave = [](PanelState& state, const DockConfig& config) { state.hover(false, config, std::nullopt); };
    const auto suspend = [](PanelState& state, const DockConfig&) { state.suspendInteraction(nullptr); };
    struct Case {
        const char* name;
        DockConfig config;
        bool startRevealed;
        std::vector<Step> steps;
        std::vector<Sample> expected;
    };
    // A new transition replaces the pending one. Leaving at 0.2 voids the reveal due at 0.3 and
    // hides at 0.2 + 0.5 = 0.7. Where the pointer leaves at 0, returns at 0.4 and leaves again at
    // 0.45, the hide due at 0.5 is dropped and the Dock tucks at 0.95. Without auto-hide, leaving
    // still causes one refresh, which ends the expansion but not the reveal.
    const Case cases[] = {
        {"a reveal comes after the reveal delay", autoHiding(0.3), false, {{0, enter()}}, {{0.3, true, true}}},
        {"leaving before the reveal delay voids it; the hide follows the hide delay",
         autoHiding(0.3, 0.5),
         false,
         {{0, enter()}, {0.2, leave}},
         {{0.7, false, false}}},
        {"a given delay of 0 reveals on the next turn", autoHiding(0.3), false, {{0, enter(0.0)}}, {{0, true, true}}},
        {"a revealed Dock tucks after the hide delay",
         autoHiding(0.15, 0.5),
         true,
         {{1, leave}},
         {{1.5, false, false}}},
        {"only the last transition within a delay counts",
         autoHiding(0.15, 0.5),
         true,
         {{0, leave}, {0.4, enter()}, {0.45, leave}},
         {{0.95, false, false}}},
        {"a Dock that does not auto-hide stays revealed", DockConfig{}, true, {{0, leave}}, {{0.1, true, false}}},
        {"suspension voids the reveal scheduled before it", autoHiding(0.3), false, {{0, enter()}, {0.1, suspend}}, {}},
    };
    for (const auto& c : cases) {
        // Starts at 0 for each case, so the expected times can be read as plain sums of steps and
        // delays.
        platform::ManualScheduler clock{platform::failTestOnReport()};
        PanelState subject(clock, {});
        std::vector<Sample> samples;
        subject.refresh = [&] { samples.push_back({clock.uptime(), subject.revealed(), subject.expanded()}); };
        subject.setPanelVisible(true);
        subject.setRevealed(c.startRevealed);
        for (const auto& step : c.steps) {
            clock.advance(step.at - clock.uptime());
            step.act(subject, c.config);
        }
        // Longer than any delay in the table, so a transition that should have been voided would
        // still show up as an extra sample.
        clock.advance(5);
        // Stops the test on a different count, because the loop below indexes both lists. It also
        // shows that the setup calls above cause no refresh.
        ASSERT_EQ(samples.size(), c.expected.size()) << c.name;
        for (std::size_t index = 0; index < samples.size(); ++index) {
            EXPECT_NEAR(samples[index].time, c.expected[index].time, 1e-9) << c.name;
            EXPECT_EQ(samples[index].revealed, c.expected[index].revealed) << c.name;
            EXPECT_EQ(samples[index].expanded, c.expected[index].expanded) << c.name;
        }
    }
}

TEST_F(PanelStateTest, TuckingIsLoggedWithThePointerAndRemembersTheExpansion) {
    state.assignExpanded(true);
    // The state starts out revealed, so a leave without an enter before it is enough to schedule
    // the tuck.
    state.hover(false, autoHiding(0.15, 0.5), std::nullopt);
    scheduler.advance(0.5);
    EXPECT_FALSE(state.revealed());
    // Tucking ends the expansion, so the earlier value is kept apart for a later reader.
    EXPECT_EQ(state.expandedBeforeTuck(), true);
    EXPECT_EQ(logged, std::vector<std::string>{"dock-tucked pointer={12, 3}"});
}

TEST_F(PanelStateTest, AnOpenPopoverHoldsTheDockRevealed) {
    const auto config = autoHiding(0.15, 0.5);
    const auto token = state.beginPopover(config);
    ASSERT_TRUE(token);
    EXPECT_EQ(state.popoverCount(), 1);
    // Nothing is scheduled, but the state still notes that the pointer is outside. When the
    // popover closes, that is what starts the hide delay, and no second leave is needed.
    state.hover(false, config, std::nullopt);
    EXPECT_FALSE(state.hasPendingHide()) << "leaving schedules nothing while a popover is open";
    scheduler.advance(2);
    EXPECT_TRUE(state.revealed());

    state.endPopover(*token, config);
    EXPECT_EQ(state.popoverCount(), 0);
    EXPECT_TRUE(state.hasPendingHide()) << "closing the last popover with the pointer outside schedules the hide";
    scheduler.advance(0.5);
    EXPECT_FALSE(state.revealed());
    // Ending by token and not by count: a second end of the same popover must not bring the count
    // to -1 or close another one.
    state.endPopover(*token, config);  // unknown now: ignored
    EXPECT_EQ(state.popoverCount(), 0);
}

TEST_F(PanelStateTest, WhichInteractionsMayOpenTogether) {
    const DockConfig config;
    const auto popover = state.beginPopover(config);
    ASSERT_TRUE(popover);
    const auto menu = state.beginContextMenu(config, [] {});
    EXPECT_TRUE(menu) << "a context menu may open while a popover is open";
    EXPECT_FALSE(state.beginPopover(config)) << "no popover while a context menu is open";
    // Clears the menu and the popover first. With the menu still open, the next refusal could not
    // be put down to editing.
    state.cancelPopoverInteractions();

    state.setEditing(true, &config);
    EXPECT_FALSE(state.beginPopover(config)) << "no popover while editing";
    EXPECT_TRUE(state.beginContextMenu(config, [] {})) << "a context menu may open while editing";
}

TEST_F(PanelStateTest, ARefusedMenuWritesOneLineOfEightValues) {
    // The one condition that stands in the way here; the log line has to show it among the values
    // that do not.
    state.windowOccluded = true;
    EXPECT_FALSE(state.beginContextMenu(DockConfig{}, [] {}));
    EXPECT_EQ(logged, std::vector<std::string>{"menu-refused allowed=true visible=true revealed=true moving=false "
                                               "repositioning=false pointerBlocked=false occluded=true "
                                               "expanded=false"});
}

TEST_F(PanelStateTest, CancellingEverythingReleasesMenusThenClosesPopovers) {
    const DockConfig config;
    int cancelled = 0;
    const auto generation = state.popoverGeneration();
    ASSERT_TRUE(state.beginPopover(config));
    ASSERT_TRUE(state.beginContextMenu(config, [&] { ++cancelled; }));
    // Drops what opening the menu reported, so that the list below holds the effects of the
    // cancellation alone.
    heard.clear();
    state.cancelPopoverInteractions();
    // The menu is told through its own callback, once. Magnification is released without resuming.
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(heard, std::vector<std::string>{"release magnification"});
    EXPECT_EQ(state.popoverCount(), 0);
    EXPECT_EQ(state.contextMenuCount(), 0);
    // The number changes with the cancellation, so one noted earlier no longer matches.
    EXPECT_NE(state.popoverGeneration(), generation);
}

TEST_F(PanelStateTest, EndingTheLastMenuReevaluatesTheDock) {
    const auto config = autoHiding(0.15, 0.5);
    const auto menu = state.beginContextMenu(config, [] {});
    ASSERT_TRUE(menu);
    heard.clear();
    state.endContextMenu(*menu, config);
    // Magnification is released before the pointer is looked at again. The pointer was never
    // inside, so the hide that the open menu held back is scheduled now.
    EXPECT_EQ(heard, (std::vector<std::string>{"release magnification, resume", "refresh pointer"}));
    EXPECT_TRUE(state.hasPendingHide());
}

TEST_F(PanelStateTest, CollapsingKeepsTheDockRevealedAndClosesPopovers) {
    DockConfig config;
    config.behavior.collapse = true;
    state.setExpanded(true);
    ASSERT_TRUE(state.beginPopover(config));
    state.setRevealed(true);
    // Expanded and revealed are separate: collapsing shrinks the Dock without tucking it. The
    // popover closes all the same.
    state.setExpanded(false);
    EXPECT_TRUE(state.revealed());
    EXPECT_FALSE(state.expanded());
    EXPECT_EQ(state.popoverCount(), 0);
    EXPECT_TRUE(state.isCollapsed(config, false));
}

TEST_F(PanelStateTest, TheOverviewRestoresWhatItFound) {
    struct Case {
        const char* name;
        bool revealedBefore;
        bool pointerInside;
        bool revealedAtEnd;
        bool tucksAfterHideDelay;
    };
    const Case cases[] = {
        {"tucked, pointer outside: tucked again at once", false, false, false, false},
        {"tucked, pointer inside: revealed", false, true, true, false},
        {"revealed, pointer outside: revealed, tucks after its hide delay", true, false, true, true},
        {"revealed, pointer inside: stays revealed", true, true, true, false},
    };
    for (const auto& c : cases) {
        platform::ManualScheduler clock{platform::failTestOnReport()};
        PanelState subject(clock, {});
        const auto config = autoHiding(0.15, 0.5);
        subject.setPanelVisible(true);
        subject.setRevealed(c.revealedBefore);
        if (c.pointerInside) {
            subject.hover(true, config, std::nullopt);
            // The hover has noted the pointer as inside and scheduled a reveal. Setting the flag
            // back gives a Dock that is still tucked with the pointer already over it.
            subject.setRevealed(c.revealedBefore);  // the reveal has not fired yet
        }
        EXPECT_TRUE(subject.synchronizeOverview(true, config)) << c.name;
        // The return value tells whether anything changed, so repeating the same overview state
        // gives false and must not overwrite what is to be restored.
        EXPECT_FALSE(subject.synchronizeOverview(true, config)) << c.name;
        EXPECT_TRUE(subject.revealed()) << c.name << ": revealed during the overview";
        EXPECT_TRUE(subject.expanded()) << c.name;
        // Four times the hide delay: the Dock has to stay revealed throughout the overview, even
        // with the pointer outside.
        clock.advance(2);
        // The pointer stays where it was while the overview is up.
        if (c.pointerInside) subject.hover(true, config, std::nullopt);
        EXPECT_TRUE(subject.synchronizeOverview(false, config)) << c.name;
        EXPECT_EQ(subject.revealed(), c.revealedAtEnd) << c.name;
        EXPECT_EQ(subject.overviewRestoration(), std::nullopt) << c.name;
        // Exactly the hide delay, counted from the end of the overview. In the third case the Dock
        // is revealed at the end and tucks here; in the first it was tucked without waiting.
        clock.advance(0.5);
        EXPECT_EQ(subject.revealed(), c.revealedAtEnd && !c.tucksAfterHideDelay) << c.name << ": after the hide delay";
    }
}

TEST_F(PanelStateTest, SuspensionWithdrawsEverything) {
    const auto config = autoHiding();
    // Sets each interaction going first, so that the checks below show it being withdrawn and not
    // merely absent.
    state.isMoving = true;
    state.resizeTracking = true;
    state.setSnapEdge(zavorovu::Edge::left);
    state.assignExpanded(true);
    const auto epoch = state.presentationEpoch();
    heard.clear();
    state.suspendInteraction(&config);
    EXPECT_FALSE(state.presentationAllowed);
    EXPECT_NE(state.presentationEpoch(), epoch);
    EXPECT_FALSE(state.isMoving);
    EXPECT_FALSE(state.resizeTracking);
    EXPECT_EQ(state.snapEdge(), std::nullopt);
    EXPECT_FALSE(state.revealed());
    EXPECT_FALSE(state.expanded());
    // The order is part of the check: drop hover and grip go first, and the names are closed last.
    EXPECT_EQ(heard, (std::vector<std::string>{"clear drop hover", "withdraw grip", "clear invert", "reset hover",
                                               "close names"}));
    // A delay of 0 would reveal on the next turn in a Dock that is allowed to show, so the refusal
    // is not a matter of waiting too briefly.
    state.hover(true, config, 0.0);
    scheduler.advance(1);
    EXPECT_FALSE(state.revealed()) << "nothing happens while presentation is not allowed";
}

TEST_F(PanelStateTest, RevealSettingsChange) {
    zavorovu::DockBehavior behavior;
    // The first call has nothing to compare with and only stores its input. Later calls compare
    // with the call before, so a change is reported once and then becomes the new basis.
    EXPECT_FALSE(state.revealInputChanged(behavior)) << "the first call";
    EXPECT_FALSE(state.revealInputChanged(behavior));
    behavior.revealDelay = 0.4;
    EXPECT_TRUE(state.revealInputChanged(behavior));
    EXPECT_FALSE(state.revealInputChanged(behavior));
}

TEST_F(PanelStateTest, TheIconPointerGate) {
    DockConfig config;
    EXPECT_TRUE(state.acceptsIconPointer(config));
    config.behavior.collapse = true;
    EXPECT_FALSE(state.acceptsIconPointer(config)) << "a collapsed Dock";
    // Expanding opens the gate again, although the config still asks for collapsing.
    state.assignExpanded(true);
    EXPECT_TRUE(state.acceptsIconPointer(config));
    // The Dock stays expanded, so the block alone closes the gate.
    state.setDesktopPointerBlocked(true);
    EXPECT_FALSE(state.acceptsIconPointer(config));
}

}  // namespace
}  // namespace veskadock
