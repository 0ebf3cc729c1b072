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

// Another application takes a dragged item's address: its file, folder, stack or
// application entry as an escaped "file:" URL ("~" from the home folder), its link as
// it is; an item that names nothing there gives no address.
TEST(ItemDragAddress, NamesTheItemsFileEntryOrLink) {
    struct Case {
        zavorovu::ItemKind kind;
        std::string target;
        std::optional<std::string> address;
    };
    const std::vector<Case> cases{
        {zavorovu::ItemKind::app, "/usr/share/applications/org.example.Edit.desktop",
         "file:///usr/share/applications/org.example.Edit.desktop"},
        {zavorovu::ItemKind::file, "/home/u/My Notes #1.txt", "file:///home/u/My%20Notes%20%231.txt"},
        {zavorovu::ItemKind::folder, "~/Downloads", "file:///home/u/Downloads"},
        {zavorovu::ItemKind::folderStack, "~", "file:///home/u"},
        {zavorovu::ItemKind::file, "relative/name.txt", std::nullopt},
        {zavorovu::ItemKind::link, "https://example.com/a b", "https://example.com/a%20b"},
        {zavorovu::ItemKind::link, "no scheme", std::nullopt},
        {zavorovu::ItemKind::spacer, "", std::nullopt},
        {zavorovu::ItemKind::trash, "/home/u/.local/share/Trash", std::nullopt},
    };
    for (const Case& c : cases) {
        zavorovu::DockItem item;
        item.kind = c.kind;
        item.target = c.target;
        EXPECT_EQ(itemDragAddress(item, "/home/u"), c.address) << c.target;
    }
    // The bytes of a name that is no UTF-8 come back as they are.
    zavorovu::DockItem odd;
    odd.kind = zavorovu::ItemKind::file;
    odd.target = "/tmp/caf\xe9";
    EXPECT_EQ(itemDragAddress(odd, "/home/u"), "file:///tmp/caf%E9");
}

}  // namespace
}  // namespace veskadock
