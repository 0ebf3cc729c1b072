/*
 * Tests the message bubble in two layers: first the layout functions for its place, size and time
 * on screen, then the presentation that shows, expires and closes it on a hand-driven clock.
 * `Bubble` supplies the presentation with a scheduler, a pointer position and a factory for fake
 * surfaces, and keeps the callbacks given to each surface so that a test can play the user's hover
 * and press. Factory and surfaces write to one event list, which shows the order of making,
 * showing and closing.
 */
#include "VeskaDock/windows/WindowOpeningPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using zavorovu::Edge;
using zavorovu::Rect;
namespace layout = windowOpeningLayout;

TEST(WindowOpeningLayoutTest, StandsOnTheSideThatFacesTheDisplayAndFallsBackInOrder) {
    // y grows upwards, so "above" means a larger y. The area is the display less 8 points on each
    // side.
    const Rect bounds{0, 0, 1000, 800};  // area: 8…992 × 8…792
    struct Case {
        const char* name;
        Rect anchor;
        Edge edge;
        Rect expected;
    };
    // The bubble stands 12 points from the anchor and is centred along it: above the first anchor,
    // y is 8 + 60 + 12 = 80. With the anchor at 600 and 150 high, above would end at 862, past
    // 792, so it goes below at 600 - 12 - 100 = 488. In the last row, above would start at 804 and
    // is pushed down to 792 - 100 = 692.
    const std::vector<Case> cases = {
        {"bottom: above", Rect{400, 8, 200, 60}, Edge::bottom, Rect{400, 80, 200, 100}},
        {"floating: above", Rect{400, 300, 200, 60}, Edge::floating, Rect{400, 372, 200, 100}},
        {"top: below", Rect{400, 732, 200, 60}, Edge::top, Rect{400, 620, 200, 100}},
        {"left: right", Rect{8, 300, 60, 200}, Edge::left, Rect{80, 350, 200, 100}},
        {"right: left", Rect{932, 300, 60, 200}, Edge::right, Rect{720, 350, 200, 100}},
        // A bottom Dock without room above: below when that fits.
        {"bottom, no room above: below", Rect{400, 600, 200, 150}, Edge::bottom, Rect{400, 488, 200, 100}},
        // Neither above nor below: to the left, else the right.
        {"bottom, tall anchor: left", Rect{400, 20, 200, 760}, Edge::bottom, Rect{188, 350, 200, 100}},
        {"bottom, tall anchor at the left: right", Rect{10, 20, 200, 760}, Edge::bottom, Rect{222, 350, 200, 100}},
        // Nowhere: the first candidate pushed into the area.
        {"fits nowhere", Rect{8, 8, 984, 784}, Edge::bottom, Rect{400, 692, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout::frame(c.anchor, bounds, c.edge, 200, 100), c.expected);
    }
    // Wider than the area: narrowed to it.
    const Rect narrow = layout::frame(Rect{100, 8, 50, 40}, Rect{0, 0, 300, 800}, Edge::bottom, 320, 60);
    // 300 less 8 on each side leaves 284. Centred on the anchor it would start at -17, so it is
    // moved to the area's edge at 8.
    EXPECT_EQ(narrow.w, 284);
    EXPECT_EQ(narrow.x, 8);
}

TEST(WindowOpeningLayoutTest, TheTextAreaGrowsWithTheMessageUpToItsLimit) {
    // One short line still gets 32 points of text: a bubble of 60.
    const auto shortOne = layout::size(
        Rect{0, 0, 1000, 800}, [](double) { return 16.0; }, 15);
    EXPECT_EQ(shortOne.width, 320);
    EXPECT_EQ(shortOne.textWidth, 252);
    // The height is the text area plus 28: 32 + 28 = 60 here, and 240 + 28 = 268 for the long
    // message.
    EXPECT_EQ(shortOne.height, 60);
    EXPECT_FALSE(shortOne.scrolls);
    // A long message on a display 300 high: 240 of text at most, and it scrolls.
    const auto longOne = layout::size(
        Rect{0, 0, 1000, 300}, [](double width) { return 100000.0 / width; }, 15);
    EXPECT_TRUE(longOne.scrolls);
    EXPECT_EQ(longOne.textHeight, 240);
    EXPECT_EQ(longOne.height, 268);
    // When the text scrolls, the last argument, 15, is taken off the text width: 252 - 15 = 237.
    // The text is measured again at that width, as narrower lines make it taller: 100000 / 237
    // rounds up to 422, and 4 more give 426.
    EXPECT_EQ(longOne.documentHeight, std::ceil(100000.0 / 237) + 4);
}

TEST(WindowOpeningLayoutTest, StaysLongerForLongerTexts) {
    // 6 is also what a message of a few letters gets, as the presentation test below shows. At the
    // rate of 180 characters in 10 s, 400 would take over 22 s, but they get 15.
    EXPECT_EQ(layout::duration(std::string(90, 'a')), 6);
    EXPECT_EQ(layout::duration(std::string(180, 'a')), 10);
    EXPECT_EQ(layout::duration(std::string(400, 'a')), 15);
    // Characters, not bytes: 180 Chinese characters are 10 s too.
    std::string chinese;
    for (int index = 0; index < 180; ++index) chinese += "窗";
    // The character takes three bytes in UTF-8, so counting bytes would see 540 and give at least
    // the 15 s of the 400 letters above.
    EXPECT_EQ(layout::duration(chinese), 10);
}

// Writes to an event list it does not own, which has to outlive it. Placing leaves no trace there,
// so the list tells nothing about frames.
struct Surface final : WindowOpeningSurface {
    explicit Surface(std::vector<std::string>* events) : events(events) {}
    void place(const Rect&) override {}
    void orderFront() override { events->push_back("shown"); }
    void close() override { events->push_back("closed"); }
    std::vector<std::string>* events;
};

// The presentation is declared last because its services refer to the members above: it is built
// after them and destroyed before them. Those services also capture `this`, so a Bubble must stay
// where it was built.
struct Bubble {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> events;
    std::vector<WindowOpeningSurface::Callbacks> callbacks;
    // Outside the displays used here, so a bubble does not start hovered unless a test moves the
    // pointer first.
    zavorovu::Point pointer{-100, -100};
    WindowOpeningPresentation presentation{WindowOpeningPresentation::Services{
        scheduler,
        [this](const WindowOpeningSurface::Content& content, WindowOpeningSurface::Callbacks made) {
            events.push_back("made " + content.message);
            // Callbacks of earlier surfaces stay in the list, so `back()` belongs to the latest
            // showing.
            callbacks.push_back(std::move(made));
            return std::make_unique<Surface>(&events);
        },
        [](const std::string&, double) { return 16.0; }, 15, [this] { return pointer; }, "Wharfline", false}};

    // Each message gets new random ids, so two messages never pass for the same one.
    WindowOpeningFeedback message(std::string text) {
        return WindowOpeningFeedback{zavorovu::Uuid::random(), zavorovu::Uuid::random(), std::move(text), "k",
                                     WindowOpeningOrigin{"D1", std::nullopt, false}};
    }
    void show(const WindowOpeningFeedback& feedback, Rect bounds = {0, 0, 1000, 800}) {
        presentation.show(feedback, Rect{400, 8, 200, 60}, bounds, Edge::bottom, "t");
    }
};

TEST(WindowOpeningPresentationTest, ExpiresUnlessHoveredAndOnlyForItsOwnShowing) {
    Bubble bubble;
    const auto first = bubble.message("first");
    bubble.show(first);
    EXPECT_EQ(bubble.presentation.dock(), first.dock);
    EXPECT_EQ(bubble.presentation.origin(), first.origin);
    EXPECT_EQ(bubble.presentation.duration(), 6);
    // Hovered for a minute: it stays; leaving starts the whole duration again.
    bubble.callbacks.back().hovered(true);
    bubble.scheduler.advance(60);
    EXPECT_TRUE(bubble.presentation.isShown());
    bubble.callbacks.back().hovered(false);
    // 5.9 of the 6 s counted from the moment the pointer left, not from the showing.
    bubble.scheduler.advance(5.9);
    EXPECT_TRUE(bubble.presentation.isShown());
    // A second message closes the first at once and gets its own full time; the first's
    // reports and timer cannot touch it.
    auto firstCallbacks = bubble.callbacks.back();
    const auto second = bubble.message("second");
    bubble.show(second);
    // Passes the moment when the first message's timer would have run out, 0.1 s after the second
    // appeared.
    bubble.scheduler.advance(0.2);
    firstCallbacks.closePressed();
    firstCallbacks.hovered(true);
    EXPECT_TRUE(bubble.presentation.isShown());
    EXPECT_FALSE(bubble.presentation.hovered());
    // The second message has now been up for 5.9 s; the next step takes it past its 6.
    bubble.scheduler.advance(5.7);
    EXPECT_TRUE(bubble.presentation.isShown());
    bubble.scheduler.advance(0.2);
    EXPECT_FALSE(bubble.presentation.isShown());
    EXPECT_EQ(bubble.presentation.dock(), std::nullopt);
    // One "closed" for each message: neither the late press nor the old timer closed anything a
    // second time.
    EXPECT_EQ(bubble.events,
              (std::vector<std::string>{"made first", "shown", "closed", "made second", "shown", "closed"}));
}

TEST(WindowOpeningPresentationTest, StartsHoveredUnderThePointerAndClosesOnItsButton) {
    Bubble bubble;
    // The bubble is 320 by 60 and stands 12 points above the anchor, so it covers x 340 to 660 and
    // y 80 to 140.
    bubble.pointer = {500, 120};  // inside the frame above the anchor
    bubble.show(bubble.message("under the pointer"));
    EXPECT_TRUE(bubble.presentation.hovered());
    // A bubble that starts hovered has no timer running, which is why 30 s pass without closing
    // it.
    EXPECT_FALSE(bubble.presentation.expiryPending());
    bubble.scheduler.advance(30);
    EXPECT_TRUE(bubble.presentation.isShown());
    bubble.callbacks.back().closePressed();
    EXPECT_FALSE(bubble.presentation.isShown());
}

TEST(WindowOpeningPresentationTest, TooSmallADisplayShowsNothingAndKeepsWhatWasShown) {
    Bubble bubble;
    bubble.show(bubble.message("kept"));
    // One display is too narrow and the other too low; either is enough to refuse the message.
    for (const Rect small : {Rect{0, 0, 159, 800}, Rect{0, 0, 1000, 79}}) {
        bubble.show(bubble.message("refused"), small);
        EXPECT_TRUE(bubble.presentation.isShown());
    }
    // No "made refused" and no "closed": the size is checked before a surface is made and before
    // the current one is given up.
    EXPECT_EQ(bubble.events, (std::vector<std::string>{"made kept", "shown"}));
}

}  // namespace
}  // namespace veskadock
