/*
 * Checks how the strip turns a pointer position into an answer: the icon hit, the names shown as
 * active, the item a file drop lands on, the hover feedback and the divider's resize cursor. The
 * first two tests call StripHitTesting directly with plain rectangles and event facts. The others
 * build a Strip, whose hooks read its own fields, so a test changes a field and simply asks the
 * model again. Cell geometry is written by hand, and pointer positions go in as screen points made
 * by at().
 */
#include "VeskaDock/strip/StripHitTesting.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;
using platform::PointerEventType;
using zavorovu::ItemKind;
using zavorovu::Rect;

TEST(StripHitTesting, TheNearestIcon) {
    using Frames = std::vector<std::optional<Rect>>;
    // The reach outside an icon is the larger of 4 points and 12 % of its size. For 20 points 12 %
    // is only 2.4, so 4 applies: x = 23 is 3 outside and hits, x = 25 is 5 outside and misses.
    const Frames one = {Rect{0, 0, 20, 20}};
    EXPECT_EQ(StripHitTesting::nearestIcon({25, 10}, one), std::nullopt) << "5 points outside: the tolerance is 4";
    EXPECT_EQ(StripHitTesting::nearestIcon({23, 10}, one), std::optional<std::size_t>(0));
    // At 100 points the percentage wins: the reach is 12, so 11 outside hits and 13 outside
    // misses.
    const Frames big = {Rect{0, 0, 100, 100}};
    EXPECT_EQ(StripHitTesting::nearestIcon({111, 50}, big), std::optional<std::size_t>(0)) << "12 % of 100";
    EXPECT_EQ(StripHitTesting::nearestIcon({113, 50}, big), std::nullopt);
    // The centres are at x = 10 and x = 18. From 16 they are 6 and 2 away, so the second icon
    // wins; from 14 both are 4 away and the lower index is kept.
    const Frames overlapping = {Rect{0, 0, 20, 20}, Rect{8, 0, 20, 20}};
    EXPECT_EQ(StripHitTesting::nearestIcon({16, 10}, overlapping), std::optional<std::size_t>(1)) << "nearer centre";
    EXPECT_EQ(StripHitTesting::nearestIcon({14, 10}, overlapping), std::optional<std::size_t>(0)) << "equal: earlier";
    // The result is an index into the list as passed, so the empty slot and the 1-point-wide frame
    // still count and the third entry is 2. A frame that narrow is no target, even for a point on
    // its edge.
    const Frames skipped = {std::nullopt, Rect{0, 0, 1, 20}, Rect{30, 0, 20, 20}};
    EXPECT_EQ(StripHitTesting::nearestIcon({1, 10}, skipped), std::nullopt);
    EXPECT_EQ(StripHitTesting::nearestIcon({27, 10}, skipped), std::optional<std::size_t>(2));
}

TEST(StripHitTesting, WhetherAnInteractionIsUnderWay) {
    struct Case {
        const char* name;
        StripHitTesting::EventFacts facts;
        bool expected;
    };
    // The age is subtracted from an uptime of 10: 0.05 gives a timestamp of 9.95 and still counts,
    // 0.2 gives 9.8 and is too old.
    const auto event = [](PointerEventType type, double age, bool background = false) {
        StripHitTesting::EventFacts f;
        f.backgroundTest = background;
        f.currentType = type;
        f.uptime = 10;
        f.currentTimestamp = 10 - age;
        return f;
    };
    // No event type is set here, so the pressed button alone makes the case. The headless copy
    // differs just in backgroundTest, which turns off the button query but, as a later row shows,
    // not the event check.
    StripHitTesting::EventFacts held;
    held.pressedButtons = platform::mouseButtonBit(0);
    StripHitTesting::EventFacts heldHeadless = held;
    heldHeadless.backgroundTest = true;
    const std::vector<Case> cases = {
        {"nothing", {}, false},
        {"a button held", held, true},
        {"headless: the buttons are not asked", heldHeadless, false},
        {"a fresh press", event(PointerEventType::leftMouseDown, 0.05), true},
        {"a fresh right release", event(PointerEventType::rightMouseUp, 0.05), true},
        {"a fresh drag of another button", event(PointerEventType::otherMouseDragged, 0.05), true},
        {"headless: the event counts", event(PointerEventType::leftMouseDown, 0.05, true), true},
        {"an old press", event(PointerEventType::leftMouseDown, 0.2), false},
        {"a move", event(PointerEventType::mouseMoved, 0), false},
        {"a scroll", event(PointerEventType::scrollWheel, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(StripHitTesting::interactionEventActive(c.facts), c.expected) << c.name;
}

// A strip model whose presentation is filled in by hand. The hooks capture this and point to
// cursor, so the object must stay where it was constructed; queue and cursor are declared before
// strip so that they are destroyed after it. Flags such as resizing and hidden are read when a
// hook is called, so a change takes effect at the next query without another update.
struct Strip {
    platform::MouseButtonMask none = 0;
    ManualQueue queue;
    bool resizing = false, acceptsPointer = true, hidden = false;
    zavorovu::Point mouse{};
    std::vector<std::pair<std::string, bool>> faces;
    int dismissals = 0;
    // Records what the cursor object reports; an empty optional means that the shape was given up.
    std::vector<std::optional<InteractionCursorShape>> shown;
    DockInteractionCursor cursor{[this](auto shape) { shown.push_back(shape); }};
    std::unique_ptr<StripModel> strip;
    DockStripInput input;

    explicit Strip(std::vector<DockRenderedItem> items) {
        StripHooks hooks;
        hooks.post = [this](std::function<void()> block) { queue.post(std::move(block)); };
        hooks.cellResizing = [this](const StripCell&) { return resizing; };
        hooks.windowAcceptsMouse = [] { return true; };
        hooks.acceptsIconPointer = [this] { return acceptsPointer; };
        hooks.hidden = [this] { return hidden; };
        hooks.mouseLocation = [this] { return mouse; };
        hooks.ejectingFace = [this](StripCell& cell, bool ejecting) { faces.emplace_back(cell.entry.id, ejecting); };
        hooks.dismissNames = [this] { ++dismissals; };
        hooks.surfaceContains = [](zavorovu::Point) { return true; };
        hooks.cursor = &cursor;
        strip = std::make_unique<StripModel>(std::move(hooks));
        input = stripInput(std::move(items));
        // The update creates the cells, so it has to come before the loop that gives them their
        // geometry.
        strip->update(contents(input), restingPose(input));
        strip->directPresentation = true;
        // The frame starts at screen x = 100 and is 60 high. Screen y grows upwards and strip y
        // downwards, so at(20, 5) is the screen point (120, 55). Cells begin at y = 12, which
        // leaves a band above them where the pointer is on the strip but on no icon.
        strip->presentedScreenFrame = Rect{100, 0, 48.0 * double(input.items.size()), 60};
        for (std::size_t i = 0; i < strip->cells().size(); ++i) {
            StripCell& cell = *strip->cells()[i];
            cell.baseSize = {48, 48};
            cell.presentedRect = {48.0 * double(i), 12, 48, 48};
            cell.calibratedRect = {0, 0, 48, 48};
            // Marks the cell as shown by its face, so that the presented rectangle decides a hit.
            cell.usesLayerPose = true;
        }
    }
    StripCell& cell(int i) { return *strip->cells()[i]; }
    // A screen point over the presented strip, from its top-left corner.
    zavorovu::Point at(double x, double y = 30) const { return {100 + x, 60 - y}; }
};

TEST(StripHitTesting, HitsInThePresentedGeometry) {
    Strip s({stripEntry(1), stripEntry(2)});
    EXPECT_EQ(s.strip->hitTest({}, s.at(20, 5), false).kind, StripHit::Kind::nothing) << "the empty background";
    EXPECT_EQ(s.strip->hitTest({}, s.at(20), false).cell.get(), &s.cell(0));
    // Cell 1 moves from 48..96 to 30..78, so x = 40 now lies in both rectangles.
    s.cell(1).presentedRect.x = 30;
    EXPECT_EQ(s.strip->hitTest({}, s.at(40), false).cell.get(), &s.cell(1)) << "overlapping: the later cell";
    // Without a screen point the first argument counts, which is already in strip coordinates;
    // (40, 30) is the same place as at(40).
    EXPECT_EQ(s.strip->hitTest({40, 30}, std::nullopt, false).cell.get(), &s.cell(1)) << "strip point";

    // The last argument marks a press, and such a query changes state: the faces are turned into
    // views before the answer is given. The checks that need faces must therefore come before it.
    const StripHit press = s.strip->hitTest({}, s.at(20), true);
    EXPECT_EQ(press.kind, StripHit::Kind::views) << "a press goes to the click target";
    EXPECT_FALSE(s.cell(0).usesLayerPose) << "the faces became views first";
    EXPECT_EQ(s.strip->hitTest({}, s.at(20), false).kind, StripHit::Kind::views) << "no faces: the views decide";
}

TEST(StripHitTesting, WhichNamesAreActive) {
    Strip s({stripEntry(1), stripEntry(2), stripEntry(3, ItemKind::divider)});
    // Dereferences the decision without a check, so it can be used only while directPresentation
    // is on; with it off there is no decision, as the end of the test shows.
    const auto active = [&](std::optional<zavorovu::Point> p) { return s.strip->nameDecision(p)->active; };
    EXPECT_EQ(active(std::nullopt), std::vector<bool>({false, false, false})) << "pointer unknown";
    EXPECT_EQ(active(s.at(60)), std::vector<bool>({false, true, false})) << "over an icon: rectangles decide";
    EXPECT_EQ(active(s.at(60, 5)), std::vector<bool>({false, true, false})) << "above the icons: the reached cell";
    // Three points to the left of the strip still reaches the first cell.
    EXPECT_EQ(active(s.at(-3)), std::vector<bool>({true, false, false}));
    EXPECT_FALSE(s.strip->nameDecision(s.at(60))->deferDividerCursor);
    EXPECT_TRUE(s.strip->nameDecision(s.at(120))->deferDividerCursor) << "over the divider";
    s.strip->directPresentation = false;
    EXPECT_FALSE(s.strip->nameDecision(s.at(60)));
}

TEST(StripHitTesting, TheFileDropItem) {
    DockRenderedItem recents = DockRenderedItem::recentAppsDivider(numbered(50), true);
    // Once cell 1 has moved, the spans are 0..48, 30..78, 96..144 for the recent-applications
    // divider and 144..192 for the pinned one. So x = 40 tests the overlap, 110 the refused
    // divider and 160 the accepted one.
    Strip s({stripEntry(1), stripEntry(2), recents, stripEntry(4, ItemKind::divider)});
    s.cell(1).presentedRect.x = 30;
    EXPECT_EQ(s.strip->fileDropItem(s.at(40))->id, s.cell(1).entry.id) << "overlapping: the later one";
    EXPECT_EQ(s.strip->fileDropItem(s.at(110)), std::nullopt) << "never a recent-applications divider";
    EXPECT_EQ(s.strip->fileDropItem(s.at(160))->id, s.cell(3).entry.id) << "a pinned divider is a target";
    // No other cell covers x = 10, so hiding this one leaves nothing to drop on. The strip-wide
    // hook set afterwards also refuses x = 40, where cell 1 itself is still visible.
    s.cell(0).hidden = true;
    EXPECT_EQ(s.strip->fileDropItem(s.at(10)), std::nullopt);
    s.hidden = true;
    EXPECT_EQ(s.strip->fileDropItem(s.at(40)), std::nullopt);
}

TEST(StripHitTesting, DropHoverFeedback) {
    Strip s({stripEntry(1), stripEntry(2)});
    const auto hover = [&](int i, DropPreviewAction action) {
        s.strip->applyFileDropHover(FileDropHoverTarget{s.strip->dropOwner(s.cell(i)), action});
    };
    hover(0, DropPreviewAction::pin);
    EXPECT_FALSE(s.cell(0).dropDimmed);
    EXPECT_TRUE(s.faces.empty());
    struct Case {
        DropPreviewAction action;
        bool dimmed;
    };
    for (const Case& c : std::vector<Case>{{DropPreviewAction::open, true},
                                           {DropPreviewAction::copy, true},
                                           {DropPreviewAction::move, true},
                                           {DropPreviewAction::alias, true},
                                           {DropPreviewAction::trash, true}}) {
        hover(0, c.action);
        EXPECT_EQ(s.cell(0).dropDimmed, c.dimmed);
    }
    hover(1, DropPreviewAction::open);
    EXPECT_FALSE(s.cell(0).dropDimmed) << "moving on un-dims the first";
    EXPECT_TRUE(s.cell(1).dropDimmed) << "and dims the second in the same pass";
    hover(1, DropPreviewAction::eject);
    EXPECT_TRUE(s.cell(1).dropEjecting);
    EXPECT_FALSE(s.cell(1).dropDimmed) << "the eject face is not dimmed";
    s.strip->applyFileDropHover(std::nullopt);
    EXPECT_FALSE(s.cell(1).dropEjecting);
    using Face = std::pair<std::string, bool>;
    // Only the eject face is reported: on when the eject hover starts, off when the hover ends.
    // The dimming steps before it add no entry.
    EXPECT_EQ(s.faces, (std::vector<Face>{{s.cell(1).entry.id, true}, {s.cell(1).entry.id, false}}));
    // One pin, five cases, one open and one eject make 8; the last call, which has no target, adds
    // nothing.
    EXPECT_EQ(s.dismissals, 8) << "every hover hides the name label";
}

TEST(StripHitTesting, TheDividerCursor) {
    Strip s({stripEntry(1), stripEntry(2, ItemKind::divider)});
    using S = std::optional<InteractionCursorShape>;
    // The first cell covers 0..48 and the divider 48..96. Nothing is claimed yet, so a point off
    // the divider must not report an empty shape.
    s.strip->refreshDividerCursor(s.at(20));
    EXPECT_TRUE(s.shown.empty());
    s.strip->refreshDividerCursor(s.at(60));
    EXPECT_EQ(s.strip->dividerCursor, S(InteractionCursorShape::resizeUpDown));
    s.strip->refreshDividerCursor(s.at(20));
    EXPECT_EQ(s.shown, (std::vector<S>{InteractionCursorShape::resizeUpDown, std::nullopt}));

    s.acceptsPointer = false;
    s.strip->refreshDividerCursor(s.at(60));
    EXPECT_FALSE(s.strip->dividerCursor) << "a hidden or collapsed Dock shows no resize cursor";
    s.resizing = true;
    s.strip->refreshDividerCursor(s.at(20));
    EXPECT_TRUE(s.strip->dividerCursor) << "but a running divider drag keeps it";

    s.resizing = false;
    s.acceptsPointer = true;
    // The deferred check takes no point, so the position comes from the mouseLocation hook. x = 20
    // is off the divider and resizing is false again, so the claim is given up.
    s.mouse = s.at(20);
    s.strip->deferDividerCursorUpdate();
    s.strip->deferDividerCursorUpdate();
    // This counts the entire queue, so it also requires that no earlier step left a block behind.
    EXPECT_EQ(s.queue.blocks.size(), 1u) << "one re-check";
    s.queue.drain();
    EXPECT_FALSE(s.strip->dividerCursor);
    EXPECT_FALSE(s.cursor.claimed());

    s.strip->refreshDividerCursor(s.at(60));
    DockStripInput hidden = s.input;
    hidden.visible = false;
    s.strip->update(contents(hidden), restingPose(hidden));
    EXPECT_FALSE(s.cursor.claimed()) << "a hidden panel drops the claim";
    s.strip->refreshDividerCursor(s.at(60));
    s.strip->close();
    EXPECT_FALSE(s.cursor.claimed()) << "and so does closing";
}

}  // namespace
}  // namespace veskadock
