#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QPainter>
#include <QRectF>

#include "ZavoRovu/model/DockItem.h"

namespace veskadock::LiveIcons {

// true: the calendar page, false: the clock face, none: the item's own icon.
std::optional<bool> kind(const zavorovu::DockItem& item);

// The local wall time a face shows.
struct WallTime {
    int hour = 0, minute = 0, second = 0;
    int day = 1;      // of the month
    int weekday = 1;  // 1 Monday ... 7 Sunday
};
WallTime wallTime(std::chrono::system_clock::time_point now);

// Hand angles in degrees clockwise from the top; the second hand jumps whole seconds.
struct HandAngles {
    double hour = 0, minute = 0, second = 0;
};
HandAngles handAngles(const WallTime& time);

struct Dial {
    QPointF centre;
    double radius = 0;
};
Dial dial(const QSizeF& size);
// The calendar page's side: the smaller of the offered width and height.
double pageSide(const QSizeF& size);

// The key of what a live face shows: the whole second for a clock, the day for a
// calendar; none for an item without a live face.
std::optional<std::string> stamp(const zavorovu::DockItem& item, std::chrono::system_clock::time_point now);

void drawClock(QPainter& painter, const QRectF& box, const WallTime& time);
// `weekdayName` is the full weekday in the user's language.
void drawCalendar(QPainter& painter, const QRectF& box, const WallTime& time, const QString& weekdayName);

}  // namespace veskadock::LiveIcons
