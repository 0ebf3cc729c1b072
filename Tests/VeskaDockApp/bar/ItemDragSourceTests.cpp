#include "VeskaDock/bar/ItemDragSource.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace veskadock {
namespace {

// Armed in the removal zone, the drag shows the removal cursor where nothing takes the
// drop (the zone, to Qt), and at once, though the pointer rests; disarmed, Qt's own
// cursor of a refused drop comes back. Over a Dock that takes the icon, Qt's move cursor
// stays.
TEST(ItemDragCursor, AnArmedDragShowsTheRemovalCursorAtOnceAndQtsOwnOnceDisarmed) {
    QWidget source;
    auto* drag = new QDrag(&source);
    ItemDragCursor cursor;
    cursor.setRemoving(true);  // before the drag runs: remembered
    // The running drag's own cursor, as Qt pushes it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ForbiddenCursor));
    cursor.attach(drag);
    const QPixmap& removal = ItemDragCursor::removalPixmap();
    EXPECT_EQ(drag->dragCursor(Qt::IgnoreAction).cacheKey(), removal.cacheKey());
    EXPECT_TRUE(drag->dragCursor(Qt::MoveAction).isNull());
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().cacheKey(), removal.cacheKey());

    cursor.setRemoving(false);
    EXPECT_TRUE(drag->dragCursor(Qt::IgnoreAction).isNull());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);

    // Once the drag is over nothing is touched.
    cursor.attach(nullptr);
    cursor.setRemoving(true);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the stack as the drag leaves it";

    // A pointer on a transparent ground, its tip on the hot spot.
    const QImage image = removal.toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_GT(qAlpha(image.pixel(2, 4)), 0) << "the arrow at the hot spot";
    EXPECT_EQ(qAlpha(image.pixel(31, 0)), 0);
}

}  // namespace
}  // namespace veskadock
