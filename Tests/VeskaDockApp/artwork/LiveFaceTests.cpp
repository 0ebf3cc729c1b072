/*
 * Checks the small pieces drawn with an item: the live calendar and clock, the badge, the divider
 * line and the attention effect. The results are computed from the values passed in, the time
 * among them, so the tests need neither a timer nor a painter. For live icons, the kind found for
 * an item also decides whether it has a stamp, and the stamp stays equal for as long as the face
 * need not change. An attention effect is asked about one moment at a time: height, offset, ring
 * opacity and the interval to the next look, where no interval means nothing is left to animate.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "VeskaDock/artwork/AttentionEffect.h"
#include "VeskaDock/artwork/BadgeView.h"
#include "VeskaDock/artwork/LiveIcons.h"

namespace veskadock {
namespace {

using zavorovu::ItemKind;

zavorovu::DockItem appAt(std::string target, ItemKind kind = ItemKind::app) {
    zavorovu::DockItem item;
    item.kind = kind;
    item.target = std::move(target);
    return item;
}

TEST(LiveIconKinds, OnlyExactCalendarAndClockApplications) {
    // The answer has three states: true for a calendar, false for a clock, and no value for an
    // item without a live face. A plain truth test would mix up "clock" with "has a value".
    EXPECT_EQ(LiveIcons::kind(appAt("/System/Applications/Calendar.app")), true);
    EXPECT_EQ(LiveIcons::kind(appAt("/System/Applications/Clock.app")), false);
    // The desktop's calendar and clock applications, by their entries' ids.
    EXPECT_EQ(LiveIcons::kind(appAt("/usr/share/applications/org.gnome.Calendar.desktop")), true);
    EXPECT_EQ(LiveIcons::kind(appAt("/usr/share/applications/org.kde.korganizer.desktop")), true);
    EXPECT_EQ(LiveIcons::kind(appAt("/usr/share/applications/org.gnome.clocks.desktop")), false);
    // The file name has to match exactly, including case and ending; the folder it lies in does
    // not matter, as the /x/ paths below show.
    for (const auto& target : {"/x/calendar.app", "/x/Calendar", "/x/Clock.APP", "/x/org.gnome.calendar.desktop",
                               "/x/org.gnome.Calendar.desktop.bak"})
        EXPECT_EQ(LiveIcons::kind(appAt(target)), std::nullopt) << target;
    // The right name is not enough: the item must be an application, must not have the live icon
    // switched off and must not carry an icon of its own.
    EXPECT_EQ(LiveIcons::kind(appAt("/x/Clock.app", ItemKind::file)), std::nullopt);
    auto off = appAt("/x/Calendar.app");
    off.options["liveIcon"] = "false";
    EXPECT_EQ(LiveIcons::kind(off), std::nullopt);
    auto custom = appAt("/x/Calendar.app");
    custom.icon = "/own.png";
    EXPECT_EQ(LiveIcons::kind(custom), std::nullopt);
}

TEST(LiveIconGeometry, HandsDialAndPage) {
    // Each hand moves on with the smaller units. At 10:08:30 the hour hand is at 10 * 30 + 8 * 0.5
    // + 30 / 120 = 304.25 degrees, the minute hand at 8 * 6 + 30 * 0.1 = 51 and the second hand at
    // 30 * 6 = 180. Hours wrap at twelve, so 13 and 1 give the same 30 degrees.
    const auto at = LiveIcons::handAngles({10, 8, 30});
    EXPECT_DOUBLE_EQ(at.hour, 304.25);
    EXPECT_DOUBLE_EQ(at.minute, 51);
    EXPECT_DOUBLE_EQ(at.second, 180);
    EXPECT_DOUBLE_EQ(LiveIcons::handAngles({13, 0, 0}).hour, 30);
    EXPECT_DOUBLE_EQ(LiveIcons::handAngles({1, 0, 0}).hour, 30);
    // The shorter side decides, so dial and page fit a face that is not square: 60 * 0.44 = 26.4
    // for the radius and 60 for the page. The centre is still that of the whole face.
    const auto dial = LiveIcons::dial(QSizeF(100, 60));
    EXPECT_DOUBLE_EQ(dial.radius, 26.4);
    EXPECT_EQ(dial.centre, QPointF(50, 30));
    EXPECT_DOUBLE_EQ(LiveIcons::pageSide(QSizeF(100, 60)), 60);
}

TEST(LiveIconStamps, ClockEverySecondCalendarEveryDay) {
    using namespace std::chrono;
    // The 400 milliseconds must be cut off in the clock's stamp, or it would change within a
    // second. The moment is 08:00:00 UTC, so the calendar's stamp one second later belongs to the
    // same day.
    const auto now = system_clock::time_point(seconds(1'800'000'000)) + milliseconds(400);
    EXPECT_EQ(LiveIcons::stamp(appAt("/x/Clock.app"), now), "1800000000");
    const auto calendar = LiveIcons::stamp(appAt("/x/Calendar.app"), now);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(LiveIcons::stamp(appAt("/x/Calendar.app"), now + seconds(1)), calendar);
    EXPECT_EQ(LiveIcons::stamp(appAt("/x/Editor.desktop"), now), std::nullopt);
}

TEST(BadgeGeometryTable, SizesByIconSize) {
    struct Case {
        double iconSize, height, font, maxOffset;
    };
    for (const Case& c : std::vector<Case>{{48, 19, 11.5, 4},
                                           {64, 25.5, 15.5, 5.5},
                                           {16, 10, 7, 1.5},
                                           {std::numeric_limits<double>::infinity(), 19, 11.5, 4}}) {
        // An offset of 100 is more than a badge may have at these sizes, so the result is the
        // upper limit itself. At 16 the height stays at 10, although the proportion of the larger
        // sizes, about 0.4, would give 6.4. An infinite icon size falls back to the values for 48.
        const auto geometry = BadgeGeometry::make(c.iconSize, 100, 1);
        EXPECT_DOUBLE_EQ(geometry.height, c.height) << c.iconSize;
        EXPECT_DOUBLE_EQ(geometry.fontSize, c.font) << c.iconSize;
        EXPECT_DOUBLE_EQ(geometry.offset, c.maxOffset) << c.iconSize;
    }
    // A negative offset becomes zero. The third argument divides the offset when it is above one,
    // 3 / 2 = 1.5, and leaves it alone when it is below, so 0.5 does not turn 3 into 6.
    EXPECT_DOUBLE_EQ(BadgeGeometry::make(48, -3, 1).offset, 0);
    EXPECT_DOUBLE_EQ(BadgeGeometry::make(48, 3, 0.5).offset, 3);
    EXPECT_DOUBLE_EQ(BadgeGeometry::make(48, 3, 2).offset, 1.5);
    const auto geometry = BadgeGeometry::make(48, 0, 1);
    EXPECT_DOUBLE_EQ(geometry.width(5), 19);     // one character: a circle
    EXPECT_DOUBLE_EQ(geometry.width(20.2), 30);  // ceil(20.2 + 9.5)
    EXPECT_DOUBLE_EQ(geometry.width(400), 48);   // never wider than the icon
}

TEST(DividerLookTable, ColourAndLine) {
    EXPECT_EQ(DividerLook::color(true), QColor::fromRgbF(1, 1, 1, 0.45f));
    EXPECT_EQ(DividerLook::color(false), QColor::fromRgbF(0, 0, 0, 0.25f));
    // The line is one point thick and centred both ways: (20 - 1) / 2 = 9.5 across and (60 - 48) /
    // 2 = 6 along. The flag swaps the two axes.
    EXPECT_EQ(DividerLook::line(QRectF(0, 0, 20, 60), false, 48), QRectF(9.5, 6, 1, 48));
    EXPECT_EQ(DividerLook::line(QRectF(0, 0, 60, 20), true, 48), QRectF(6, 9.5, 48, 1));
}

TEST(AttentionEffects, InlineBounceHopsAwayFromTheEdge) {
    // The bounce runs from 10 to 20 on the clock, its second number being an end time and not a
    // length; the height is zero at 20 already.
    AttentionEffect effect{.style = "bounce-inline", .bounce = LaunchBounce{10, 20}, .iconSize = 48};
    EXPECT_NEAR(effect.height(10.31), 21.6, 1e-9);
    EXPECT_DOUBLE_EQ(effect.height(9), 0);  // a clock earlier than the start
    EXPECT_DOUBLE_EQ(effect.height(20), 0);
    effect.iconSize = 64;
    // The hop grows with the icon up to a limit: 48 * 0.45 = 21.6, but 64 * 0.45 = 28.8 is held at
    // 28.
    EXPECT_NEAR(effect.height(10.31), 28, 1e-9);
    struct Case {
        ViewEdge edge;
        QPointF direction;
    };
    // The y axis points down, so a hop away from the bottom edge is negative in y.
    for (const Case& c : {Case{ViewEdge::bottom, {0, -1}}, Case{ViewEdge::top, {0, 1}}, Case{ViewEdge::leading, {1, 0}},
                          Case{ViewEdge::trailing, {-1, 0}}}) {
        effect.edge = c.edge;
        // QPointF compares approximately, so the rounding that the height check above allows for
        // does not fail this one.
        EXPECT_EQ(effect.offset(10.31), c.direction * 28);
    }
    // With reduced motion the hop is replaced by the glow for the same span. Hiding the item then
    // ends both the ring and the schedule, although the bounce is still running.
    effect.reduced = true;
    EXPECT_DOUBLE_EQ(effect.height(10.31), 0);
    EXPECT_TRUE(effect.glow());
    EXPECT_DOUBLE_EQ(effect.ringOpacity(10.31), 0.5);
    effect.visible = false;
    EXPECT_DOUBLE_EQ(effect.ringOpacity(10.31), 0);
    EXPECT_EQ(effect.scheduleInterval(10.31), std::nullopt);
}

TEST(AttentionEffects, StylesWithoutAnEffectDrawNothing) {
    for (const std::string style : {"bounce", "", "Glow"}) {
        // Both the request and the bounce are still running at 0.31, so the style alone is what
        // keeps the effect empty. Style names are matched with their case: "Glow" is not "glow".
        AttentionEffect effect{.until = 50, .style = style, .bounce = LaunchBounce{0, 40}};
        EXPECT_DOUBLE_EQ(effect.height(0.31), 0) << style;
        EXPECT_DOUBLE_EQ(effect.ringOpacity(0.31), 0) << style;
        EXPECT_EQ(effect.scheduleInterval(0.31), std::nullopt) << style;
    }
}

TEST(AttentionEffects, AGlowAloneIsScheduledUntilItsEnd) {
    // A ring changes just once, at its end, so ten looks a second will do, while a hop below asks
    // for sixty. 10.05 is past the end of 10.
    AttentionEffect glow{.until = 10, .style = "glow"};
    EXPECT_DOUBLE_EQ(glow.ringOpacity(0), 0.5);
    // No bounce: the schedule still runs, so the ring turns off when the request ends.
    EXPECT_EQ(glow.scheduleInterval(0), 0.1);
    EXPECT_DOUBLE_EQ(glow.ringOpacity(10.05), 0);
    EXPECT_EQ(glow.scheduleInterval(10.05), std::nullopt);
    // A style without an end time or a bounce has nothing that is running, so it draws nothing.
    AttentionEffect neither{.style = "glow"};
    EXPECT_DOUBLE_EQ(neither.ringOpacity(0), 0);
    EXPECT_EQ(neither.scheduleInterval(0), std::nullopt);
    AttentionEffect hop{.style = "bounce-inline", .bounce = LaunchBounce{0, 2}};
    EXPECT_EQ(hop.scheduleInterval(1), 1.0 / 60);
    EXPECT_EQ(hop.scheduleInterval(2), std::nullopt);
}

}  // namespace
}  // namespace veskadock
