/*
 * Checks where the panel beside a Dock is placed and how long it stays, for both editing sessions
 * and hints. The placement is tested as plain arithmetic on rectangles. The rest drives a real
 * DockStore and a DockEditPresentation whose panel callbacks record their arguments, with time
 * moved by hand through the scheduler. A panel's recorded action stands in for pressing its button
 * and leads back to the store, where the session begins or ends.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <QWidget>

#include "VeskaDock/editing/DockEditPresentation.h"
#include "VeskaDock/store/DockEditState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;

// Beside the Dock by its edge, 12 pt off, then held 8 pt inside the visible frame; with
// bounds too small, the lower limit wins.
TEST(DockEditPresentationFrame, ThePanelSitsBesideTheDockAndInsideTheVisibleFrame) {
    const Rect display{0, 0, 1600, 1000};
    struct Case {
        const char* name;
        Rect anchor;
        Rect bounds;
        Edge edge;
        Rect expected;
    };
    // Y grows upwards, and the panel is centred along the Dock's edge. At the bottom, x is 400 +
    // (800 - 300) / 2 = 650 and y is 70 + 12 = 82. On the right, centring gives y = 940 + (60 -
    // 64) / 2 = 938, which the upper limit of 928 pulls down. In the 200 by 50 bounds the upper
    // limit for x is 200 - 300 - 8 = -108, below the lower limit of 8, so 8 is used.
    const std::vector<Case> cases{
        {"bottom", {400, 0, 800, 70}, display, Edge::bottom, {650, 82, 300, 64}},
        {"floating goes above too", {400, 300, 800, 70}, display, Edge::floating, {650, 382, 300, 64}},
        {"top", {400, 930, 800, 70}, display, Edge::top, {650, 930 - 64 - 12, 300, 64}},
        {"left", {0, 200, 70, 600}, display, Edge::left, {82, 468, 300, 64}},
        {"right near the top: pushed down",
         {1530, 940, 70, 60},
         display,
         Edge::right,
         {1530 - 312, 1000 - 64 - 8, 300, 64}},
        {"bottom at the left end", {-100, 0, 200, 70}, display, Edge::bottom, {8, 82, 300, 64}},
        {"bounds too small", {0, 0, 100, 40}, {0, 0, 200, 50}, Edge::bottom, {8, 8, 300, 64}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(DockEditPresentation::frame(each.anchor, each.bounds, each.edge), each.expected);
    }
}

// The presentation over panels that only record what they were asked.
class DockEditPresentationTest : public DockStoreTest {
protected:
    // The store's configuration must hold at least two docks, as the ids of the first two are
    // taken here. The tests need both to tell one dock's session from another's.
    void SetUp() override {
        writeSettled(settledConfig(2));
        store = makeStore();
        a = store->config().docks[0].id;
        b = store->config().docks[1].id;
        DockEditPresentation::Panels panels;
        // Making a panel records its content and its frame, while placing records only the frame.
        // So the size of made counts panels created, and frames.back() is the latest position
        // asked for either way.
        panels.make = [this](const DockEditPresentation::Panel& panel, const Rect& frame) {
            made.push_back(panel);
            frames.push_back(frame);
            return std::make_unique<QWidget>();
        };
        panels.place = [this](QWidget&, const Rect& frame) { frames.push_back(frame); };
        presentation = std::make_unique<DockEditPresentation>(*store, scheduler, panels);
    }

    std::unique_ptr<DockStore> store;
    zavorovu::Uuid a, b;
    std::vector<DockEditPresentation::Panel> made;
    std::vector<Rect> frames;
    // Declared last so that it is destroyed first, while the store and the vectors its callbacks
    // write to still exist.
    std::unique_ptr<DockEditPresentation> presentation;
    const Rect dockFrame{400, 0, 800, 70};
    const Rect display{0, 0, 1600, 1000};
};

TEST_F(DockEditPresentationTest, OnePanelPerSessionWhoseButtonEndsOnlyThatSession) {
    const auto first = store->beginDockEditing(a, "A", false);
    ASSERT_TRUE(first);
    presentation->sync(first, "Main", dockFrame, display, Edge::bottom);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].editing);
    EXPECT_EQ(made[0].title, zavorovu::L("正在编辑 · ") + "Main");
    EXPECT_EQ(made[0].detail, zavorovu::L("拖动排序 · Esc / Return 完成"));
    EXPECT_EQ(made[0].button, zavorovu::L("完成"));
    EXPECT_EQ(frames.back(), (Rect{650, 82, 300, 64}));
    // Synced again: moved, not made again.
    presentation->sync(first, "Main", {400, 10, 800, 70}, display, Edge::bottom);
    EXPECT_EQ(made.size(), 1u);
    // The Dock moved up by 10, so the panel does too: 10 + 70 + 12 = 92.
    EXPECT_EQ(frames.back(), (Rect{650, 92, 300, 64}));

    // A copy of the action, kept to be called after the second session has replaced the first.
    const auto firstAction = made[0].action;
    const auto second = store->beginDockEditing(b, "A", false);
    presentation->sync(second, "Side", dockFrame, display, Edge::bottom);
    ASSERT_EQ(made.size(), 2u);
    // The first panel's button, pressed late, leaves the newer session alone.
    firstAction();
    EXPECT_EQ(store->editing().dockEditSession(), second);
    made[1].action();
    EXPECT_FALSE(store->editing().dockEditSession());
    // Syncing without a session takes the panel away and forgets the session it was shown for; the
    // name and rectangles can then be empty.
    presentation->sync(std::nullopt, {}, {}, {}, Edge::bottom);
    EXPECT_FALSE(presentation->editPanel());
    EXPECT_FALSE(presentation->shownSession());
}

TEST_F(DockEditPresentationTest, AHintShowsForThreeAndAHalfSecondsAndItsButtonBeginsEditing) {
    presentation->hint(DockEditHint{b, "locked", {}}, dockFrame, display, Edge::bottom);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].editing);
    EXPECT_EQ(made[0].button, zavorovu::L("编辑"));
    scheduler.advance(3);
    // A newer hint starts the time again.
    presentation->hint(DockEditHint{b, "locked", {}}, dockFrame, display, Edge::bottom);
    // Six seconds after the first hint but three after the second, so the panel is still up only
    // if the wait was restarted. Another 0.6 s makes 3.6 s, past the limit of 3.5 s.
    scheduler.advance(3);
    EXPECT_TRUE(presentation->hintPanel());
    scheduler.advance(0.6);
    EXPECT_FALSE(presentation->hintPanel());

    // The second hint made a panel of its own, hence index 1. Its recorded action can still be
    // called although the panel has gone.
    made[1].action();
    const auto& session = store->editing().dockEditSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->dock, b);
    EXPECT_FALSE(session->quiet);
    EXPECT_EQ(session->displayID, "") << "no display named";
    // An explicit session's panel takes the hint away at once.
    presentation->hint(DockEditHint{b, "locked", {}}, dockFrame, display, Edge::bottom);
    // No time is advanced after the hint, so its timer cannot be what clears the panel.
    presentation->sync(session, "Side", dockFrame, display, Edge::bottom);
    EXPECT_FALSE(presentation->hintPanel());
}

}  // namespace
}  // namespace veskadock::test
