/*
 * Drives the edit controls of dock cells against a plain container widget and two mounted cells,
 * with no real strip behind them. The fixture keeps one edit session that is both handed to sync
 * and read back through a hook, so a test changes the session first and then calls sync to make
 * the widgets follow. Clicks and mouse events go to the widgets found by entry id, and their
 * effects come back through the other hooks as recorded removals and ordered event strings. A
 * separate test paints the removal button offscreen and checks its pixels.
 */
#include "VeskaDock/strip/DockCellControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Uuid;

// A name other than "A" gets the id ending in B, so two further names would share one id.
DockItem itemNamed(const std::string& name) {
    DockItem item;
    item.kind = ItemKind::app;
    item.name = name;
    item.id = Uuid::parse(name == "A" ? "00000000-0000-0000-0000-00000000000A" : "00000000-0000-0000-0000-00000000000B")
                  .value();
    return item;
}

// The event is handled before this returns, so a caller can check the outcome on the next line.
// The buttons argument is the state after the event: left held for a press or a move, none for a
// release.
void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class DockCellControlsTest : public ::testing::Test {
protected:
    DockCellControlsTest() {
        container.resize(400, 120);
        input.dock.id = Uuid::parse("00000000-0000-0000-0000-0000000000D0").value();
        input.dock.items = {itemNamed("A"), itemNamed("B")};
        for (int i = 0; i < 2; ++i) {
            auto cell =
                std::make_shared<StripCell>(DockRenderedItem::configured(input.dock.items[i]), ViewSize{48, 48});
            // The cells lie 60 apart, at x = 10 and x = 70, both at y = 20; the geometry
            // expectations below build on these numbers.
            cell->frame = {10.0 + 60 * i, 20, 48, 48};
            cell->mounted = true;
            cells.push_back(cell);
        }
        // Reads the session when it is called, so clearing the session affects a click even before
        // the next sync.
        hooks.editSession = [this] { return session; };
        hooks.remove = [this](const Uuid& item, const Uuid& dock) { removed.push_back({item, dock}); };
        hooks.dragBegan = [this](const std::string& id) { events.push_back("began " + id); };
        hooks.dragEnded = [this](const std::string& id) { events.push_back("ended " + id); };
        hooks.dismissNames = [this] { events.push_back("dismiss"); };
        controls = std::make_unique<DockCellControls>(&container, hooks);
    }

    // The point (100, 5) is added to the cell frames: cell 1 at (70, 20) gets its widgets at (170,
    // 25) in the container.
    void sync() { controls->sync(cells, input, session, QPointF(100, 5), false); }
    const std::string& idOf(int i) const { return cells[i]->entry.id; }

    QWidget container;
    DockStripInput input;
    std::vector<StripCellPtr> cells;
    std::optional<StripEditSession> session;
    DockCellControls::Hooks hooks;
    // Declared after the container and so destroyed before it, while the widget it was given still
    // exists.
    std::unique_ptr<DockCellControls> controls;
    std::vector<std::pair<Uuid, Uuid>> removed;
    std::vector<std::string> events;
};

TEST_F(DockCellControlsTest, EditPiecesBelongToAnExplicitSessionOfThisDockAndItsOwnItems) {
    const DockRenderedItem held = DockRenderedItem::configured(input.dock.items[0]);
    // Same name as a held item but another id: whether an item belongs to the dock is decided by
    // its id.
    DockItem stranger = itemNamed("A");
    stranger.id = Uuid::parse("00000000-0000-0000-0000-0000000000FF").value();
    const DockRenderedItem generated = DockRenderedItem::configured(stranger);
    const StripEditSession mine{input.dock.id, false};
    const StripEditSession quiet{input.dock.id, true};
    const StripEditSession other{Uuid::parse("00000000-0000-0000-0000-0000000000D1").value(), false};
    EXPECT_TRUE(cellControls(held, input, mine, false).editSurface);
    EXPECT_FALSE(cellControls(held, input, quiet, false).editSurface) << "a direct drag's quiet session";
    EXPECT_FALSE(cellControls(held, input, other, false).editSurface);
    EXPECT_FALSE(cellControls(held, input, std::nullopt, false).editSurface);
    EXPECT_FALSE(cellControls(generated, input, mine, false).editSurface);
    EXPECT_TRUE(cellControls(generated, input, std::nullopt, true).popoverAnchor);
}

TEST_F(DockCellControlsTest, WhileEditingEachItemHasADragSurfaceWithItsRemovalButton) {
    sync();
    EXPECT_FALSE(controls->dragSurface(idOf(0)));
    session = StripEditSession{input.dock.id, false};
    sync();
    CellDragSurface* surface = controls->dragSurface(idOf(1));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->parentWidget(), &container);
    EXPECT_EQ(surface->geometry(), QRect(170, 25, 48, 48));
    CellRemovalButton* removal = controls->removalButton(idOf(1));
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->geometry(), QRect(0, 0, 28, 28)) << "at the surface's top leading corner";
    EXPECT_EQ(removal->accessibleName().toStdString(), zavorovu::L("移除 ") + "B");
    EXPECT_EQ(removal->toolTip().toStdString(), zavorovu::L("移除这个组件（可撤销）"));

    removal->click();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].first, input.dock.items[1].id);
    EXPECT_EQ(removed[0].second, input.dock.id);
    // Cleared without a sync, so the button still exists and the click still reaches it. The
    // session is asked for again at the press, which is what prevents a second removal.
    session.reset();
    removal->click();
    EXPECT_EQ(removed.size(), 1u) << "no session at the press: nothing is removed";

    sync();
    EXPECT_FALSE(controls->dragSurface(idOf(1)));
    EXPECT_FALSE(controls->removalButton(idOf(1)));
}

TEST_F(DockCellControlsTest, DraggingBeginsPastTheDragDistanceAndEndsOnlyItsOwnDrag) {
    session = StripEditSession{input.dock.id, false};
    sync();
    CellDragSurface* surface = controls->dragSurface(idOf(0));
    ASSERT_TRUE(surface);
    send(surface, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    send(surface, QEvent::MouseMove, {31, 30}, Qt::LeftButton);
    EXPECT_EQ(events, std::vector<std::string>{"dismiss"}) << "explicit editing began; no drag yet";
    // Taken from the platform's setting, so the move starts a drag whatever the distance is. With
    // a distance of 10 the pointer goes to x = 41, which is 11 from the press.
    send(surface, QEvent::MouseMove, {30 + QApplication::startDragDistance() + 1, 30}, Qt::LeftButton);
    EXPECT_EQ(controls->dragging(), idOf(0));
    send(surface, QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "began " + idOf(0), "ended " + idOf(0)}));
    EXPECT_FALSE(controls->dragging());

    // A drag whose cell leaves editing ends with it.
    events.clear();
    send(surface, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    send(surface, QEvent::MouseMove, {45, 30}, Qt::LeftButton);
    // No release is sent here: sync has to end the drag by itself, or the "began" event would stay
    // without its "ended".
    session.reset();
    sync();
    EXPECT_EQ(events, (std::vector<std::string>{"began " + idOf(0), "ended " + idOf(0)}));
}

TEST_F(DockCellControlsTest, AnOpenStackHasAnAnchorUntilExplicitEditingBegins) {
    controls->setStackShown(idOf(0));
    sync();
    QWidget* anchor = controls->popoverAnchor(idOf(0));
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->geometry(), QRect(110, 25, 48, 48));
    // Mouse events pass through the anchor to whatever lies beneath it, so it gives a popover a
    // place without blocking the cell.
    EXPECT_TRUE(anchor->testAttribute(Qt::WA_TransparentForMouseEvents));
    session = StripEditSession{input.dock.id, true};
    sync();
    EXPECT_TRUE(controls->popoverAnchor(idOf(0))) << "a quiet session leaves it open";
    session = StripEditSession{input.dock.id, false};
    sync();
    EXPECT_FALSE(controls->stackShown());
    EXPECT_FALSE(controls->popoverAnchor(idOf(0)));
    // One dismissal after three syncs: the open stack and the quiet session caused none, the
    // explicit session caused this one.
    EXPECT_EQ(events, std::vector<std::string>{"dismiss"});
}

TEST(CellRemovalButtonRender, TheMinusSitsInAFilledCircle) {
    // Room for two buttons side by side at two pixels per point, the light one on the left and the
    // dark one on the right.
    QImage strip(2 * CellRemovalButton::side * 2, CellRemovalButton::side * 2, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(2);
    strip.fill(QColor(70, 96, 130));
    for (const bool dark : {false, true}) {
        CellRemovalButton button;
        button.setDark(dark);
        QImage image(CellRemovalButton::side * 2, CellRemovalButton::side * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        // Without DrawWindowBackground the widget's own background is not filled in, which would
        // otherwise make the corners opaque.
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // Pixel positions ignore the device pixel ratio, so 12 pixels are 6 points above the
        // centre: clear of the minus but still inside the circle.
        const QColor ring = image.pixelColor(image.width() / 2, image.height() / 2 - 12);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners stay clear";
        EXPECT_GT(std::abs(centre.lightness() - ring.lightness()), 100) << "the minus stands out, dark " << dark;
        // This painter ends with the iteration, since an image can have one active painter at a
        // time and the next round opens another on the same strip.
        QPainter painter(&strip);
        painter.drawImage(QPointF(dark ? CellRemovalButton::side : 0, 0), image);
    }
    const QString folder = QStringLiteral(WHARFLINE_RENDER_DIR "/");
    QDir().mkpath(folder);
    strip.save(folder + "cell-removal-button.png");
}

}  // namespace
}  // namespace veskadock
