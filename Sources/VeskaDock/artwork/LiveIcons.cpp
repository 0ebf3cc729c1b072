/*
 * Decides which application items get a live calendar or clock face, and draws those faces from
 * the local wall time. A caller asks for the kind, takes a stamp that stands for what the face
 * shows at a moment, and paints with the matching draw function. The geometry helpers work from a
 * size alone, so the drawing code places their results inside the box it is given. Nothing is kept
 * between calls.
 */
#include "VeskaDock/artwork/LiveIcons.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <numbers>
#include <string_view>

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include "VeskaDock/artwork/SystemColors.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock::LiveIcons {

std::optional<bool> kind(const zavorovu::DockItem& item) {
    if (item.kind != zavorovu::ItemKind::app) return std::nullopt;
    // A custom icon wins over a live face, and so does the live icon option when it is exactly
    // "false"; any other value, or no option, leaves the face on.
    if (!item.icon.empty()) return std::nullopt;
    if (auto live = item.options.find(std::string(zavorovu::ItemOptionKeys::liveIcon));
        live != item.options.end() && live->second == "false")
        return std::nullopt;
    // The match is on the last path component, exact in case:
    // "/usr/share/applications/org.gnome.clocks.desktop" gives "org.gnome.clocks.desktop", a
    // clock. A target ending in a slash gives an empty name and so no live face.
    const auto slash = item.target.find_last_of('/');
    const std::string last = slash == std::string::npos ? item.target : item.target.substr(slash + 1);
    // The desktops' own calendar and clock applications, by their desktop-file ids.
    static constexpr std::string_view calendars[] = {"Calendar.app",
                                                     "org.gnome.Calendar.desktop",
                                                     "gnome-calendar.desktop",
                                                     "org.kde.korganizer.desktop",
                                                     "org.kde.merkuro.calendar.desktop",
                                                     "org.xfce.orage.desktop",
                                                     "org.gnome.Evolution-calendar.desktop"};
    static constexpr std::string_view clocks[] = {"Clock.app", "org.gnome.clocks.desktop", "gnome-clocks.desktop",
                                                  "org.kde.kclock.desktop"};
    if (std::find(std::begin(calendars), std::end(calendars), last) != std::end(calendars)) return true;
    if (std::find(std::begin(clocks), std::end(clocks), last) != std::end(clocks)) return false;
    return std::nullopt;
}

WallTime wallTime(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The C library counts Sunday as 0, while WallTime runs from 1 for Monday to 7 for Sunday; the
    // other days already agree.
    return {local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday, local.tm_wday == 0 ? 7 : local.tm_wday};
}

HandAngles handAngles(const WallTime& time) {
    // Seconds carry into the minute hand and minutes into the hour hand, so both creep instead of
    // jumping. At 15:30:00 m is 30, the hour hand stands at (3 + 0.5) * 30 = 105 degrees and the
    // minute hand at 180.
    const double m = time.minute + time.second / 60.0;
    return {((time.hour % 12) + m / 60.0) * 30.0, m * 6.0, time.second * 6.0};
}

Dial dial(const QSizeF& size) {
    // The centre is relative to the box's own corner, not to the painter. A size of 100 by 80
    // gives the centre (50, 40) and a radius of 35.2.
    return {QPointF(size.width() * 0.5, size.height() * 0.5), std::min(size.width(), size.height()) * 0.44};
}

double pageSide(const QSizeF& size) { return std::min(size.width(), size.height()); }

std::optional<std::string> stamp(const zavorovu::DockItem& item, std::chrono::system_clock::time_point now) {
    const auto live = kind(item);
    if (!live) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (!*live) return std::to_string(seconds);
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // The calendar's stamp is the local midnight that began the day, so it stays the same from one
    // midnight to the next.
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Midnight can lie on the other side of a daylight saving change from `now`. With -1 mktime
    // works out the offset for midnight itself; keeping the flag of `now` could give two stamps
    // within one such day.
    local.tm_isdst = -1;
    return std::to_string(static_cast<long long>(std::mktime(&local)));
}

namespace {

QPointF onDial(const Dial& d, double radians, double length) {
    // Angle 0 points up and grows clockwise, hence sine for x and a subtracted cosine for y, as
    // the painter's y runs downwards. `length` is a fraction of the radius.
    return {d.centre.x() + d.radius * length * std::sin(radians), d.centre.y() - d.radius * length * std::cos(radians)};
}

// One line, shrinking down to `minimumScale` of the size before it would not fit.
QFont fitted(QFont font, const QString& text, double width, double minimumScale) {
    const double size = font.pointSizeF();
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // Size 20 with text 160 wide in a width of 100 becomes 12.5. Text 250 wide would need 8, but a
    // minimum scale of 0.5 stops it at 10, and the line then overhangs.
    if (natural > width && natural > 0) font.setPointSizeF(std::max(size * width / natural, size * minimumScale));
    return font;
}

}  // namespace

void drawClock(QPainter& painter, const QRectF& box, const WallTime& time) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The dial is computed from the size alone, so the origin has to move to the box's corner
    // first.
    painter.translate(box.topLeft());
    const Dial d = dial(box.size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(d.centre, d.radius, d.radius);
    for (bool major : {true, false}) {
        QColor mark(0, 0, 0);
        mark.setAlphaF(0.8);
        painter.setPen(QPen(mark, major ? 1.4 : 0.5));
        for (int i = 0; i < 60; ++i) {
            // The first pass draws the 12 hour marks, the second the 48 minute marks between them;
            // neighbouring marks are 6 degrees apart.
            if ((i % 5 == 0) != major) continue;
            const double theta = i * std::numbers::pi / 30;
            painter.drawLine(onDial(d, theta, 0.9), onDial(d, theta, major ? 0.74 : 0.83));
        }
    }
    const HandAngles angles = handAngles(time);
    struct Hand {
        double degrees, length, width;
        QColor color;
    };
    // Drawn in this order so that the second hand lies on top of the other two.
    for (const Hand& hand : {Hand{angles.hour, 0.5, 2.6, Qt::black}, Hand{angles.minute, 0.72, 1.8, Qt::black},
                             Hand{angles.second, 0.82, 0.8, SystemColors::orange()}}) {
        QPen pen(hand.color, hand.width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawLine(d.centre, onDial(d, hand.degrees * std::numbers::pi / 180, hand.length));
    }
    painter.restore();
}

void drawCalendar(QPainter& painter, const QRectF& box, const WallTime& time, const QString& weekdayName) {
    // The measures below are fractions of the full side, not of the padded page. For a side of 100
    // the page is 88, the header 28 high and the day's area the remaining 60.
    const double d = pageSide(box.size());
    const double pad = d * 0.06;
    const double side = d - 2 * pad;
    const QRectF page(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath clip;
    clip.addRoundedRect(page, d * 0.21, d * 0.21);
    // The clip rounds the header's upper corners along with the page, so both can be filled as
    // plain rectangles. It lasts until the restore at the end.
    painter.setClipPath(clip);
    painter.fillRect(page, Qt::white);
    const QRectF header(page.left(), page.top(), page.width(), d * 0.28);
    painter.fillRect(header, SystemColors::red());
    QFont weekdayFont;
    weekdayFont.setPointSizeF(d * 0.17);
    weekdayFont.setWeight(QFont::DemiBold);
    const QRectF headerText = header.adjusted(d * 0.06, 0, -d * 0.06, 0);
    // The fit looks at the width alone; a long weekday name shrinks to no less than half its size.
    painter.setFont(fitted(weekdayFont, weekdayName, headerText.width(), 0.5));
    painter.setPen(Qt::white);
    painter.drawText(headerText, Qt::AlignCenter | Qt::TextSingleLine, weekdayName);
    QFont dayFont;
    dayFont.setPointSizeF(d * 0.56);
    dayFont.setWeight(QFont::Light);
    const QString day = QString::number(time.day);
    const QRectF body(page.left(), header.bottom(), page.width(), page.bottom() - header.bottom());
    painter.setFont(fitted(dayFont, day, body.width(), 0.5));
    painter.setPen(QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    painter.drawText(body, Qt::AlignCenter | Qt::TextSingleLine, day);
    painter.restore();
}

}  // namespace veskadock::LiveIcons
