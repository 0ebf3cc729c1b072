/*
 * Hands simulated file drags to the Docks' windows and checks when the bar under the pointer shows
 * and clears its preview. The bars of all Docks write to one list, so the order of a clear on one
 * Dock and a preview on another can be seen. The mouse button is simulated apart from the drag
 * events: a drag that leaves with the button down clears at once, while one that ends after a
 * release keeps its preview for a short linger. The remaining tests cover refused drags,
 * overlapping Docks, shutdown and an entry that closes during a drag.
 */
#include "DockCoordinatorTestSupport.h"
#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::Point;
using zavorovu::Rect;
using Drag = PanelWindow::DragEvent;
using Phase = Drag::Phase;

// A bar view that notes the previews it is asked for, in one log for every Dock.
class PreviewingBar final : public DockPanelContent {
public:
    PreviewingBar(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    bool containsHoverInput(Point) const override { return false; }
    Rect maximumWindowFrame(const Rect& resting) const override { return resting; }
    void layoutNow() override {}
    void synchronizeGeometry() override {}
    // Logs the name, every file and the x coordinate cut to a whole number; a preview of
    // /tmp/report.pdf at x 700.5 on A reads "A preview /tmp/report.pdf @700". The y coordinate is
    // not logged.
    void previewDraggedFiles(const std::vector<std::string>& files, Point at) override {
        std::string text = name_ + " preview";
        for (const std::string& file : files) text += " " + file;
        log_.push_back(text + " @" + std::to_string(static_cast<int>(at.x)));
    }
    void clearDraggedFilesPreview() override { log_.push_back(name_ + " clear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class DockDragHoverTest : public DockCoordinatorTest {
public:
    DockDragHoverTest() {
        // Set in the constructor, before a start creates the entries. The bar's name comes from
        // the display at the end of the key, so two Docks on display A both log as "A".
        entryParts = [this](const std::string& key, DockPanel&, PanelState&) {
            const std::string name = key.ends_with("/B") ? "B" : "A";
            return DockEntryParts{nullptr, nullptr, std::make_unique<PreviewingBar>(name, previews)};
        };
    }

    // One Dock on each display.
    void startBoth(std::function<void(DockConfig&)> change = [](DockConfig&) {}) {
        // The test's change runs after the display is set and on both Docks, so it could also
        // override the display.
        start(configWith({[&change](DockConfig& d) {
                              d.displayIDs = {"A"};
                              change(d);
                          },
                          [&change](DockConfig& d) {
                              d.displayIDs = {"B"};
                              change(d);
                          }}));
        settle(10);
    }
    std::string onA() const { return key(0, "A"); }
    std::string onB() const { return key(1, "B"); }
    // The middle of the Dock's content.
    Point middle(const std::string& k) {
        const Rect content = entry(k).panel->dockContentFrame();
        return {content.midX(), content.midY()};
    }
    void drag(const std::string& k, Phase phase, std::optional<Point> at = std::nullopt,
              std::vector<std::string> files = {"/tmp/report.pdf"}) {
        // A leave carries no files, whatever the caller passed, but still has a point.
        Drag event{phase, at.value_or(middle(k)), phase == Phase::leave ? std::vector<std::string>{} : files};
        // The window has to accept the event. A failure here returns from this helper only; the
        // calling test goes on.
        ASSERT_TRUE(window(k).deliverDrag(event));
    }
    void holdButton() { desktop.pointer().press(platform::leftMouseButton); }
    void releaseButton() { desktop.pointer().release(platform::leftMouseButton); }
    // Cuts the coordinate in the same way as the bar does, so the two texts can be compared
    // directly.
    std::string previewAt(const std::string& dock, const std::string& k) {
        return dock + " preview /tmp/report.pdf @" + std::to_string(static_cast<int>(middle(k).x));
    }

    std::vector<std::string> previews;
};

TEST_F(DockDragHoverTest, AFileDragOverAShownDockPreviewsEveryMove) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    // Ten points further on, so that the second entry has a different number: with the middle at
    // 720 the log ends in @720 and then @730.
    const Point further{middle(onA()).x + 10, middle(onA()).y};
    drag(onA(), Phase::move, further);
    EXPECT_EQ(previews,
              (std::vector<std::string>{previewAt("A", onA()),
                                        "A preview /tmp/report.pdf @" + std::to_string(static_cast<int>(further.x))}));
    EXPECT_EQ(coordinator->dragHover().previewing(), onA());
    EXPECT_TRUE(coordinator->dragHover().watching());
}

TEST_F(DockDragHoverTest, ADragWithoutFilesPreviewsNothing) {
    startBoth();
    holdButton();
    // Same button, Dock and point as a drag that does preview; only the list of files is empty.
    drag(onA(), Phase::enter, std::nullopt, {});
    drag(onA(), Phase::move, std::nullopt, {});
    EXPECT_TRUE(previews.empty());
}

// One way for a file drag to be refused. The prepare and point functions may be null, but change
// is called for both Docks, so it must be set.
struct NoPreviewCase {
    const char* name;
    std::function<void(DockConfig&)> change;
    // Done to the entry on A before the drag; its point, from the content's middle.
    std::function<void(DockDragHoverTest&)> prepare;
    std::function<Point(DockDragHoverTest&)> point;
};
// GoogleTest finds this through the parameter's namespace and prints the case's name instead of
// its raw bytes.
void PrintTo(const NoPreviewCase& c, std::ostream* out) { *out << c.name; }

class DockDragHoverRefusalTest : public DockDragHoverTest, public ::testing::WithParamInterface<NoPreviewCase> {};

TEST_P(DockDragHoverRefusalTest, NoPreview) {
    const NoPreviewCase& c = GetParam();
    startBoth(c.change);
    // Runs after the start, because it reaches into the entry on A, which does not exist before.
    if (c.prepare) c.prepare(*this);
    holdButton();
    const Point at = c.point ? c.point(*this) : middle(onA());
    // Both phases are sent, since a refused enter must not turn into a preview with the next move.
    drag(onA(), Phase::enter, at);
    drag(onA(), Phase::move, at);
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(coordinator->dragHover().previewing(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockDragHoverRefusalTest,
    ::testing::Values(
        NoPreviewCase{"autoHiddenAndTucked", [](DockConfig& d) { d.behavior.autoHide = true; }, nullptr, nullptr},
        // Its sliver takes input, yet the Dock is not revealed.
        NoPreviewCase{"autoHiddenSliver",
                      [](DockConfig& d) {
                          d.behavior.autoHide = true;
                          d.placement.edge = zavorovu::Edge::floating;
                      },
                      nullptr, nullptr},
        NoPreviewCase{"panelTakesNoInput", [](DockConfig&) {},
                      [](DockDragHoverTest& t) { t.window(t.onA()).setIgnoresMouseEvents(true); }, nullptr},
        NoPreviewCase{"panelHidden", [](DockConfig&) {},
                      [](DockDragHoverTest& t) { t.entry(t.onA()).state->setPanelVisible(false); }, nullptr},
        NoPreviewCase{"besideTheContent", [](DockConfig&) {}, nullptr,
                      [](DockDragHoverTest& t) {
                          // One point to the right of the content, at its middle height, so only
                          // the horizontal position rules it out.
                          const Rect content = t.entry(t.onA()).panel->dockContentFrame();
                          return Point{content.maxX() + 1, content.midY()};
                      }},
        NoPreviewCase{"asleep", [](DockConfig&) {},
                      [](DockDragHoverTest& t) { t.coordinator->wakeRecovery().setSleeping(true); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockDragHoverTest, MovingToAnotherDockClearsTheFirstBeforeTheSecondPreviews) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    // The button is still down, so this is a drag moving on, not a drop, and no linger applies.
    drag(onA(), Phase::leave);
    drag(onB(), Phase::enter);
    // The shared list shows the order: A is cleared before B previews, so two Docks never preview
    // together here.
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("A", onA()), "A clear", previewAt("B", onB())}));
    EXPECT_EQ(coordinator->dragHover().previewing(), onB());
}

TEST_F(DockDragHoverTest, MovingOffTheContentOrThePanelClearsAtOnce) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    const Rect content = entry(onA()).panel->dockContentFrame();
    // Above the content, yet delivered to the same window: the preview has to go without a leave
    // event.
    drag(onA(), Phase::move, Point{content.midX(), content.maxY() + 5});
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("A", onA()), "A clear"}));
    drag(onA(), Phase::move);
    drag(onA(), Phase::leave);
    EXPECT_EQ(previews.back(), "A clear");
    EXPECT_EQ(coordinator->dragHover().previewing(), std::nullopt);
    EXPECT_FALSE(coordinator->dragHover().watching());
}

// How the drag ends once the button is up: with a leave if the drop was refused, or with a drop.
struct ReleaseCase {
    const char* name;
    Phase end;
};
void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class DockDragHoverReleaseTest : public DockDragHoverTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(DockDragHoverReleaseTest, TheReleasedPreviewStaysForAMoment) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    // The release comes before the end event. That order sets this apart from a drag pulled off
    // the Dock, whose preview goes at once.
    releaseButton();
    drag(onA(), GetParam().end);
    EXPECT_FALSE(coordinator->dragHover().watching());
    // No time has passed since the release, so this stops 0.001 short of the linger; the next step
    // reaches it exactly and the clear appears.
    scheduler.advance(DockDragHover::releaseLinger - 0.001);
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("A", onA())}));
    scheduler.advance(0.001);
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("A", onA()), "A clear"}));
    EXPECT_EQ(coordinator->dragHover().previewing(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, DockDragHoverReleaseTest,
                         ::testing::Values(ReleaseCase{"refusedDropEndsAsALeave", Phase::leave},
                                           ReleaseCase{"drop", Phase::drop}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockDragHoverTest, ANewDragSoonAfterAReleaseKeepsItsPreview) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    releaseButton();
    drag(onA(), Phase::leave);
    // Still within the linger, so the clear of the first drag is pending when the second one
    // enters.
    scheduler.advance(0.05);
    holdButton();
    drag(onA(), Phase::enter);
    settle(1);
    // Two previews with no clear between or after them: the pending clear was dropped, even though
    // enough time has passed for it.
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("A", onA()), previewAt("A", onA())}));
    EXPECT_EQ(coordinator->dragHover().previewing(), onA());
}

TEST_F(DockDragHoverTest, OfTwoDocksUnderThePointerTheTopmostOnePreviews) {
    // Both in the bottom left corner of display A, one on each edge, so they overlap;
    // the server hands the drag to the panel on top, here the one whose key sorts last.
    start(configWith({[](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.placement.alignment = 0;
                      },
                      [](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.placement.edge = zavorovu::Edge::left;
                          d.placement.alignment = 0;
                      }}));
    settle(10);
    // Keys are compared as text, so which Dock is first does not depend on its place in the
    // configuration.
    const std::string first = std::min(key(0, "A"), key(1, "A"));
    const std::string last = std::max(key(0, "A"), key(1, "A"));
    const Rect a = entry(first).panel->dockContentFrame();
    const Rect b = entry(last).panel->dockContentFrame();
    // The centre of the area both contents share. With x ranges 0 to 300 and 0 to 60 it is (0 +
    // 60) / 2 = 30. Without an overlap the formula would still give a point, hence the check that
    // follows.
    const Point at{(std::max(a.minX(), b.minX()) + std::min(a.maxX(), b.maxX())) / 2,
                   (std::max(a.minY(), b.minY()) + std::min(a.maxY(), b.maxY())) / 2};
    ASSERT_TRUE(panelGeometry::contains(a, at) && panelGeometry::contains(b, at)) << "they overlap";
    holdButton();
    drag(last, Phase::enter, at);
    ASSERT_EQ(previews.size(), 1u);
    // Both bars log as "A", so only the key tells which Dock previews.
    EXPECT_EQ(coordinator->dragHover().previewing(), last);
}

TEST_F(DockDragHoverTest, ShutdownClearsThePreview) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    // Built before the shutdown, because it asks the entry's panel for its frame.
    const std::string shown = previewAt("A", onA());
    coordinator->shutdown();
    EXPECT_EQ(previews, (std::vector<std::string>{shown, "A clear"}));
    EXPECT_EQ(coordinator->dragHover().previewing(), std::nullopt);
}

TEST_F(DockDragHoverTest, AClosedEntryTakesItsPreviewWithIt) {
    startBoth();
    holdButton();
    drag(onA(), Phase::enter);
    const std::string gone = onA();
    // Moving the first Dock to display B closes its entry on A in the middle of the drag, while it
    // is previewing.
    store->edit(store->config().docks[0].id, [](DockConfig& d) { d.displayIDs = {"B"}; });
    settle();
    ASSERT_EQ(coordinator->entry(gone), nullptr);
    EXPECT_EQ(coordinator->dragHover().previewing(), std::nullopt);
    // A later drag over the other Dock starts afresh, with nothing to clear first.
    previews.clear();
    drag(onB(), Phase::enter);
    EXPECT_EQ(previews, (std::vector<std::string>{previewAt("B", onB())}));
}

}  // namespace
}  // namespace veskadock::test
