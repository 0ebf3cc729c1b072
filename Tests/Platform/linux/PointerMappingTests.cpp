/*
 * Checks the translation of X11 and Qt pointer input into the platform's own buttons, event types,
 * scroll steps and click counts. The mapping functions are driven by tables and single values,
 * with no display needed. ClickCounter is the one part with state, so its presses form a single
 * sequence in which each row depends on the rows before it.
 */
#include "Platform/linux/PointerMapping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

using Type = PointerEventType;

TEST(X11PointerMapping, ButtonsTheirEventTypesAndWheelSteps) {
    struct Case {
        std::uint32_t x11Button;
        // Empty for the wheel and for buttons out of range; the event types of such a row are then
        // not looked at.
        std::optional<int> number;
        Type down, up, dragged;
        std::optional<ScrollDelta> scroll;
    };
    constexpr double step = pointsPerWheelStep;
    // X buttons from 8 up lie five above ours, since 4 to 7 are the wheel: 8 gives 3 and 36 gives
    // 31, the last bit of a 32-bit mask. 37 would need bit 32 and so has no number.
    const std::vector<Case> table{
        {1, leftMouseButton, Type::leftMouseDown, Type::leftMouseUp, Type::leftMouseDragged, {}},
        {3, rightMouseButton, Type::rightMouseDown, Type::rightMouseUp, Type::rightMouseDragged, {}},
        {2, middleMouseButton, Type::otherMouseDown, Type::otherMouseUp, Type::otherMouseDragged, {}},
        {8, 3, Type::otherMouseDown, Type::otherMouseUp, Type::otherMouseDragged, {}},
        {9, 4, Type::otherMouseDown, Type::otherMouseUp, Type::otherMouseDragged, {}},
        {36, 31, Type::otherMouseDown, Type::otherMouseUp, Type::otherMouseDragged, {}},
        // The wheel: up is away from the user.
        {4, {}, {}, {}, {}, ScrollDelta{0, step}},
        {5, {}, {}, {}, {}, ScrollDelta{0, -step}},
        {6, {}, {}, {}, {}, ScrollDelta{step, 0}},
        {7, {}, {}, {}, {}, ScrollDelta{-step, 0}},
        // Nothing a mask of 32 buttons holds.
        {0, {}, {}, {}, {}, {}},
        {37, {}, {}, {}, {}, {}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE("X button " + std::to_string(c.x11Button));
        EXPECT_EQ(buttonNumberOfX11Button(c.x11Button), c.number);
        EXPECT_EQ(scrollDeltaOfX11Button(c.x11Button), c.scroll);
        // The type functions take a plain number, so a row without one ends here.
        if (!c.number) continue;
        EXPECT_EQ(describe(downType(*c.number)), describe(c.down));
        EXPECT_EQ(describe(upType(*c.number)), describe(c.up));
        EXPECT_EQ(describe(draggedType(*c.number)), describe(c.dragged));
    }
}

TEST(X11PointerMapping, HeldButtonsOfTheCoreStateAndOfQt) {
    // Button1Mask 0x100, Button2Mask 0x200, Button3Mask 0x400; the wheel's 0x800 and
    // 0x1000 and the modifier bits are no buttons.
    EXPECT_EQ(buttonsOfX11State(0x100), mouseButtonBit(leftMouseButton));
    EXPECT_EQ(buttonsOfX11State(0x400), mouseButtonBit(rightMouseButton));
    EXPECT_EQ(buttonsOfX11State(0x200), mouseButtonBit(middleMouseButton));
    // Left and right are held together with two wheel bits, Control (0x4) and Shift (0x1); just
    // the two buttons may come through.
    EXPECT_EQ(buttonsOfX11State(0x100 | 0x400 | 0x800 | 0x1000 | 0x4 | 0x1),
              mouseButtonBit(leftMouseButton) | mouseButtonBit(rightMouseButton));

    // Qt's back button is X button 8, as ours is.
    EXPECT_EQ(buttonNumberOfQtButton(Qt::LeftButton), leftMouseButton);
    EXPECT_EQ(buttonNumberOfQtButton(Qt::RightButton), rightMouseButton);
    EXPECT_EQ(buttonNumberOfQtButton(Qt::MiddleButton), middleMouseButton);
    EXPECT_EQ(buttonNumberOfQtButton(Qt::BackButton), buttonNumberOfX11Button(8));
    EXPECT_EQ(buttonNumberOfQtButton(Qt::ForwardButton), buttonNumberOfX11Button(9));
    EXPECT_EQ(buttonNumberOfQtButton(Qt::NoButton), std::nullopt);
    EXPECT_EQ(buttonsOfQtButtons(Qt::RightButton | Qt::MiddleButton),
              mouseButtonBit(rightMouseButton) | mouseButtonBit(middleMouseButton));

    // A drag belongs to the lowest held button.
    EXPECT_EQ(draggingButton(0), std::nullopt);
    // X numbers the middle button 2 and the right one 3, but here the right button counts as lower
    // and wins the drag.
    EXPECT_EQ(draggingButton(mouseButtonBit(rightMouseButton) | mouseButtonBit(middleMouseButton)), rightMouseButton);
    EXPECT_EQ(draggingButton(mouseButtonBit(middleMouseButton) | mouseButtonBit(leftMouseButton)), leftMouseButton);
}

TEST(X11PointerMapping, ClickCountsOfPressesInTimeAndInPlace) {
    // Times in quarters of a second, which add up exactly.
    constexpr double interval = 0.5;
    // The limit holds for each axis by itself. The last press moves by 5 and 5 from (105, 106) to
    // (110, 101), about 7.1 in a straight line, and still counts as a second click.
    constexpr double distance = 5;
    struct Press {
        const char* what;
        int button;
        zavorovu::Point location;
        double time;
        int count;
    };
    // The order matters. The third press comes 0.5 after the first but 0.25 after the second, so
    // it counts 3; the fourth comes 0.5 after the third, which is no longer within the interval,
    // and starts again at 1.
    const std::vector<Press> presses{
        {"a first press", 0, {100, 100}, 10.0, 1},
        {"the second click", 0, {103, 96}, 10.25, 2},
        {"the third: the interval runs from the last press", 0, {105, 100}, 10.5, 3},
        {"exactly at the interval is too late", 0, {105, 100}, 11.0, 1},
        {"in time", 0, {105, 100}, 11.25, 2},
        {"too far on one axis", 0, {105, 106}, 11.5, 1},
        {"another button begins its own series", 1, {105, 106}, 11.75, 1},
        {"and the first button again", 0, {105, 106}, 12.0, 1},
        {"exactly at the distance", 0, {110, 101}, 12.25, 2},
    };
    ClickCounter counter;
    // The count never falls to 0 here: a release with no press before it reports a single click.
    EXPECT_EQ(counter.release(0), 1) << "a release without its press";
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        EXPECT_EQ(counter.press(press.button, press.location, press.time, interval, distance), press.count);
        // A release carries the count of its own press, so both events of a double click say 2.
        EXPECT_EQ(counter.release(press.button), press.count);
    }
    EXPECT_EQ(counter.release(1), 1) << "the release of a button whose series ended";
}

}  // namespace
}  // namespace platform::x11
